#pragma once
// The right-click menus of both trees as data: which items a row offers, in order, for the row under the
// pointer and the selected items. The widget layer turns the entries into menu items and runs them.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "library/folder_record.h"
#include "library/library_list.h"
#include "library/tree_item_id.h"

namespace tavorin {

enum class MenuCommand {
  NewFolder,      // `_add_folder` with folder_id as the parent and local_only
  AddSubfolder,   // likewise, inside the folder row
  RenameFolder,   // `_rename_folder(folder_id)`
  DeleteFolder,   // `_delete_folder(folder_id)`
  Load,           // `_on_sticker_tree_select` / `load_selected_kit`
  Rename,         // `_rename_sticker` / `_rename_kit`
  Duplicate,      // `_duplicate_sticker` / `_duplicate_kit`
  Print,          // the row's print (see the tabs)
  AddTags,        // `_multi_add_csv(ids, type_, "tags", "Add Tags")`
  AddBrands,      // `_multi_add_csv(ids, type_, "brands", "Add Brands")`
  ChangePrinter,  // `_multi_change_printer(ids)`
  MoveToFolder,   // `_set_items_folder(ids, folder_id)`; none: no folder
  TogglePrivate,  // `_toggle_sticker_local_only(ids)`
  DeleteItems,    // `_delete_stickers_by_ids` / `_delete_kits_by_ids`
};

struct MenuEntry {
  enum class Kind { Item, Separator, Cascade };
  Kind kind = Kind::Item;
  QString emoji, label;
  MenuCommand command = MenuCommand::Load;
  std::optional<std::int64_t> folder_id;
  bool local_only = false;          // NewFolder and AddSubfolder: a folder of the Private/Local section
  std::vector<MenuEntry> children;  // a cascade's items
};

struct TreeMenuInput {
  ListKind kind = ListKind::Sticker;
  TreeItemId row;                     // the row under the pointer; Kind::None for empty space
  std::vector<std::int64_t> ids;      // the selected items of the list's kind, in tree order
  bool all_private = false;           // every selected sticker is Private/Local
  std::vector<FolderRecord> folders;  // this tree's folders in folder order
};

std::vector<MenuEntry> tree_menu_entries(const TreeMenuInput& in);

}  // namespace tavorin
