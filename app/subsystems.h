#pragma once
// Where the house is assembled: each subsystem adds its area objects and operations to the shell's table.
#include <functional>
#include <memory>

#include "core/label_builder_link.h"
#include "core/ui/sticker_app.h"

namespace tavorin {

// Statistics tab: built into tab_stats, refreshed when the tab is entered, its caption kept up to date.
void add_statistics(StickerAppOps& ops);

// The printer list of the system's print service for every printer chooser.
void add_printing(StickerAppOps& ops);
// Sticker Manager tab: the sticker form, the saved-sticker tree, its search, sort and filter pills.
void add_sticker_manager(StickerAppOps& ops);

// Kit Manager tab: the kit form, the Add Sticker to Kit dialog and the saved-kit tree. on_built gets the
// tab once it exists, to connect its kit printing entries (set_print_entries).
class KitManagerTab;
void add_kit_manager(StickerAppOps& ops, std::function<void(KitManagerTab&)> on_built = {});

// Label Builder tab: built into tab_label_builder with the designer bridge installed. `link` carries
// the hand-off to the sticker side and, once the tab exists, its load_design_json.
void add_label_builder(StickerAppOps& ops, std::shared_ptr<LabelBuilderLink> link = std::make_shared<LabelBuilderLink>());

}  // namespace tavorin
