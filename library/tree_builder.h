#pragma once
// Both library trees are built by one pure function: rows already sorted and with their texts, the
// folders in folder order, the open set of the last drawing and the expand flag give a node tree with
// open flags. The model shows that tree; nothing else decides what is open.
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "library/folder_record.h"

namespace tavorin {

// A row's look; the widget layer maps each one to the theme's colours and fonts.
enum class TreeRowTag { Folder, FolderPrivate, Sticker, StickerLocked, StickerMissing, Kit, KitLocked, DragTarget };

// A sticker or kit row, already sorted, with its finished texts.
struct TreeLeaf {
  QString key;    // TreeItemId key
  QString text;   // the row text
  QString value;  // the one value column: what the hover tooltip shows (empty: no tooltip)
  TreeRowTag tag = TreeRowTag::Sticker;
  std::optional<std::int64_t> folder_id;
  bool private_item = false;  // sticker tree: a Private/Local sticker
};

struct TreeNode {
  QString key;
  QString text;
  QString value;
  TreeRowTag tag = TreeRowTag::Folder;
  bool open = false;  // folder rows and the private root only
  int parent = -1;    // index into TreeNodes::nodes; -1 at the top level
  int row = 0;        // position among its parent's children
  std::vector<int> children;
  bool is_folder_row() const { return tag == TreeRowTag::Folder || tag == TreeRowTag::FolderPrivate; }
};

struct TreeNodes {
  std::vector<TreeNode> nodes;  // depth-first, parents before their children
  std::vector<int> top;         // the top-level rows in order
};

// The sticker tree has the Private/Local section; the kit tree ignores local_only of its folders.
enum class TreeSections { WithPrivate, RegularOnly };

struct TreeBuildInput {
  std::vector<TreeLeaf> leaves;
  std::vector<FolderRecord> folders;  // this tree's folders, in folder order
  QSet<QString> open_before;          // keys of the rows open before this drawing
  bool force_expand = false;          // a search: open exactly the folders that hold a shown row
  TreeSections sections = TreeSections::WithPrivate;
};

// Every folder of a section is listed whatever the filter. A row never goes missing: a row whose folder
// is gone or lies in the other section, and a folder whose parent is gone, lies in the other section or
// is caught in a cycle of parents, is placed at the top level of its own section.
TreeNodes build_tree(const TreeBuildInput& in);

// The keys of every open row at any depth (what `_collect_open_items` returns).
QSet<QString> open_keys(const TreeNodes& tree);

}  // namespace tavorin
