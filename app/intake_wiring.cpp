/*
 * Hangs the archive commands and the bulk image import on the menu by wrapping the table's menu
 * builder. Nothing is constructed until that builder runs, because the command objects need a live
 * shell. The resulting operations are then plain forwards to those objects.
 */
#include <QMainWindow>

#include "app/subsystems.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/sticker_manager_tab.h"
#include "library/ui/archive_commands.h"
#include "printing/ui/bulk_image_import.h"
#include "printing/ui/message_box_reporter.h"

namespace tavorin {

namespace {
// Runs `fill` when the menu is built, after the tabs' own entries are known and before the menu reads them.
void on_menu_build(StickerAppOps& ops, std::function<void(StickerApp&)> fill) {
  // Wrappers nest, so the one added last fills first: if A and then B are added, building runs B's
  // fill, A's fill, then the original builder. An empty earlier builder is skipped.
  auto previous = ops.build_menu;
  ops.build_menu = [previous, fill = std::move(fill)](StickerApp& app) {
    fill(app);
    if (previous) previous(app);
  };
}
}  // namespace

void add_archives(StickerAppOps& ops, std::shared_ptr<ManagerTabs> tabs) {
  on_menu_build(ops, [tabs](StickerApp& app) {
    // The selection is asked for at the time of the command. A manager tab that is not built yet,
    // or is already gone, counts as an empty selection.
    auto* commands = new ArchiveCommands(
        app, app.preferences(), std::make_shared<MessageBoxReporter>(app.root),
        [tabs] { return tabs->stickers ? tabs->stickers->selected_sticker_ids() : std::vector<std::int64_t>{}; },
        [tabs] { return tabs->kits ? tabs->kits->selected_kit_ids() : std::vector<std::int64_t>{}; });
    app.ops.export_stickers = [commands] { commands->export_stickers(); };
    app.ops.export_all_stickers = [commands] { commands->export_all_stickers(); };
    app.ops.import_stickers = [commands] { commands->import_stickers(); };
    app.ops.export_kits = [commands] { commands->export_kits(); };
    app.ops.export_all_kits = [commands] { commands->export_all_kits(); };
    app.ops.import_kits = [commands] { commands->import_kits(); };
  });
}

void add_bulk_import(StickerAppOps& ops) {
  on_menu_build(ops, [](StickerApp& app) {
    auto* bulk = new BulkImageImport(app, app.preferences(), std::make_shared<MessageBoxReporter>(app.root));
    app.ops.bulk_import_images = [bulk] { bulk->bulk_import_images(); };
  });
}

}  // namespace tavorin
