#pragma once
// Where the house is assembled: each subsystem adds its area objects and operations to the shell's table.
#include <QPointer>
#include <functional>
#include <memory>

#include "core/label_builder_link.h"
#include "core/ui/sticker_app.h"
#include "core/update_config.h"

namespace tavorin {

// Start-up steps 1 to 9 on `window`: the store prepared, the palettes loaded, the main window object
// built with every subsystem. All waits for a lock held by another PC share one busy timeout until
// end_startup_lock_wait(), which the caller runs once the window shows; a failure of the store on the
// way (a damaged page, for one) ends the program with "Database Error".
StickerApp* start_program(QMainWindow& window, const std::function<void()>& load_palettes);

// Every subsystem's operations, in the order the shell needs them: the table the main window is built with.
StickerAppOps subsystem_operations();

// Statistics tab: built into tab_stats, refreshed when the tab is entered, its caption kept up to date.
void add_statistics(StickerAppOps& ops);

// The printer list of the system's print service for every printer chooser.
void add_printing(StickerAppOps& ops);

// The image editor and the missing-image finder behind the sticker form's "🎨" and "🔍 Find...",
// reaching the form through one small link that this wiring fills from the tab.
class StickerManagerTab;
struct StickerTabHooks;
void connect_image_tools(StickerApp& app, StickerTabHooks& hooks, std::shared_ptr<QPointer<StickerManagerTab>> tab);
// Database Tools > PDF / Image Capture...: a region of a document or picture becomes a new sticker.
void add_image_capture(StickerAppOps& ops);

// The two manager tabs once their builders have run.
class KitManagerTab;
struct ManagerTabs {
  QPointer<StickerManagerTab> stickers;
  QPointer<KitManagerTab> kits;
};
// Sticker Manager tab: the sticker form, the saved-sticker list pane with its tree, search, sort and pills.
// `link` carries the designer's hand-off into the sticker form and the form's pencil back to the designer.
void add_sticker_manager(StickerAppOps& ops, std::shared_ptr<LabelBuilderLink> link, std::shared_ptr<ManagerTabs> tabs);

// Kit Manager tab: the kit print station with the scanner (every scan outside text fields runs the kit
// with that barcode), then the kit form, the Add Sticker to Kit dialog and the saved-kit list pane, the
// form's print buttons joined to the station.
void add_kit_manager(StickerAppOps& ops, std::shared_ptr<ManagerTabs> tabs);
// The shell's one autosave timer: each form is saved and judged ready by its own tab.
void add_manager_autosave(StickerAppOps& ops, std::shared_ptr<ManagerTabs> tabs);
// Joins the kit form's print buttons, its quantity widget and the locked-kit selection to the kit print road.
class KitPrintStation;
void connect_kit_printing(KitManagerTab& tab, KitPrintStation& station);

// Label Builder tab: built into tab_label_builder with the designer bridge installed. `link` carries
// the hand-off to the sticker side and, once the tab exists, its load_design_json.
void add_label_builder(StickerAppOps& ops, std::shared_ptr<LabelBuilderLink> link = std::make_shared<LabelBuilderLink>());

// The core's own dialogs of the Settings and Help menus: database location and join, preview sizes,
// import resolution, the palette editor, the update check (at start and on demand) and the About box.
void add_settings_dialogs(StickerAppOps& ops, UpdateServiceConfig update_config = build_update_config());

// Database Tools: the six archive commands (export and import of stickers and kits) and the bulk image
// import. Each import announces library_changed, which reloads both lists.
void add_archives(StickerAppOps& ops, std::shared_ptr<ManagerTabs> tabs);
void add_bulk_import(StickerAppOps& ops);

}  // namespace tavorin
