#include <QMainWindow>
#include <QTreeView>

#include "app/subsystems.h"
#include "library/sticker_tree_model.h"
#include "library/tree_item_id.h"
#include "library/ui/archive_commands.h"
#include "printing/ui/bulk_image_import.h"
#include "printing/ui/message_box_reporter.h"

namespace tavorin {

namespace {
// The ids of a library tree's selected rows of one kind (folders and the private root left out). The one
// place these commands read a tree's selection.
std::vector<std::int64_t> selected_tree_ids(const QTreeView* tree, TreeItemId::Kind kind) {
  std::vector<std::int64_t> ids;
  if (!tree || !tree->selectionModel()) return ids;
  for (const QModelIndex& row : tree->selectionModel()->selectedRows()) {
    const TreeItemId id = TreeItemId::parse(row.data(StickerTreeModel::KeyRole).toString());
    if (id.kind == kind) ids.push_back(id.id);
  }
  return ids;
}

// Runs `fill` when the menu is built, after the tabs' own entries are known and before the menu reads them.
void on_menu_build(StickerAppOps& ops, std::function<void(StickerApp&)> fill) {
  auto previous = ops.build_menu;
  ops.build_menu = [previous, fill = std::move(fill)](StickerApp& app) {
    fill(app);
    if (previous) previous(app);
  };
}
}  // namespace

void add_archives(StickerAppOps& ops) {
  on_menu_build(ops, [](StickerApp& app) {
    auto* commands = new ArchiveCommands(
        app, std::make_shared<MessageBoxReporter>(app.root),
        [&app] { return selected_tree_ids(app.sticker_tree, TreeItemId::Kind::Sticker); },
        [&app] { return selected_tree_ids(app.kits_tree, TreeItemId::Kind::Kit); });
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
    auto* bulk = new BulkImageImport(app, std::make_shared<MessageBoxReporter>(app.root));
    app.ops.bulk_import_images = [bulk] { bulk->bulk_import_images(); };
  });
}

}  // namespace tavorin
