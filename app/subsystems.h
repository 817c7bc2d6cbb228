#pragma once
// Where the house is assembled: each subsystem adds its area objects and operations to the shell's table.
#include <QPointer>
#include <functional>
#include <memory>

#include "core/label_builder_link.h"
#include "core/ui/sticker_app.h"

namespace tavorin {

// Every subsystem's operations, in the order the shell needs them: the table the main window is built with.
StickerAppOps subsystem_operations();

// Statistics tab: built into tab_stats, refreshed when the tab is entered, its caption kept up to date.
void add_statistics(StickerAppOps& ops);

// The printer list of the system's print service for every printer chooser.
void add_printing(StickerAppOps& ops);

// The two manager tabs once their builders have run.
class StickerManagerTab;
class KitManagerTab;
struct ManagerTabs {
  QPointer<StickerManagerTab> stickers;
  QPointer<KitManagerTab> kits;
};
// Sticker Manager tab: the sticker form, the saved-sticker list pane with its tree, search, sort and pills.
// `link` carries the designer's hand-off into the sticker form and the form's pencil back to the designer.
void add_sticker_manager(StickerAppOps& ops, std::shared_ptr<LabelBuilderLink> link, std::shared_ptr<ManagerTabs> tabs);

// Kit Manager tab: the kit form, the Add Sticker to Kit dialog and the saved-kit list pane. on_built gets the
// tab once it exists, to connect its kit printing entries (set_print_entries).
void add_kit_manager(StickerAppOps& ops, std::shared_ptr<ManagerTabs> tabs, std::function<void(KitManagerTab&)> on_built = {});
// The shell's one autosave timer: each form is saved and judged ready by its own tab.
void add_manager_autosave(StickerAppOps& ops, std::shared_ptr<ManagerTabs> tabs);
// Joins the kit form's print buttons, its quantity widget and the locked-kit selection to the kit print road.
void connect_kit_printing(KitManagerTab& tab);

// Label Builder tab: built into tab_label_builder with the designer bridge installed. `link` carries
// the hand-off to the sticker side and, once the tab exists, its load_design_json.
void add_label_builder(StickerAppOps& ops, std::shared_ptr<LabelBuilderLink> link = std::make_shared<LabelBuilderLink>());

// Kit printing and the scanner: every scan outside text fields runs the kit with that barcode. Wraps
// the kit tab builder set before it, so it is added after the library's tabs.
void add_kit_printing(StickerAppOps& ops);

}  // namespace tavorin
