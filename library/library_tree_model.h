#pragma once
// The item model under both library trees (sticker and kit): a read-only view of the node tree the
// builder made, two columns (the row text, then the value the tooltip shows), and the open flags of
// the rows, kept here so the open-state rules never depend on what a view remembers.
#include <QAbstractItemModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QSet>
#include <optional>

#include "library/folder_record.h"
#include "library/tree_builder.h"

namespace tavorin {

// The look of one row tag, set by the widget layer from the theme.
struct TreeRowStyle {
  std::optional<QColor> foreground;
  std::optional<QColor> background;
  std::optional<QFont> font;
};

// The deepest level the view is asked to open: the deepest folder the program makes, under the private root.
inline constexpr int VIEW_OPEN_DEPTH_MAX = FOLDER_MAX_DEPTH + 1;

class LibraryTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  enum Column { TextColumn = 0, ValueColumn = 1, ColumnCount = 2 };
  // ValueRole is what the tree's hover tooltip reads (the widget layer's value role).
  enum Role { ValueRole = Qt::UserRole + 1, KeyRole, TagRole, OpenRole };

  explicit LibraryTreeModel(QObject* parent = nullptr);

  // Replaces every row (a model reset); the view then opens the rows of open_indexes().
  void set_tree(TreeNodes tree);
  const TreeNodes& tree() const { return tree_; }

  // `_collect_open_items`: the keys of every open row at any depth, closed branches included.
  QSet<QString> open_keys() const { return tavorin::open_keys(tree_); }
  // The open rows, parents before children, for the view to expand after a reset; none deeper than
  // VIEW_OPEN_DEPTH_MAX levels (QTreeView's layout recurses once per open level).
  QModelIndexList open_indexes() const;
  // The view's expanded and collapsed signals come back here.
  void set_open(const QModelIndex& index, bool open);
  bool is_open(const QModelIndex& index) const;
  // `_expand_all_tree` / `_collapse_all_tree`: every row whose key begins with "f_", at any depth.
  // Returns those rows, for the view to follow. Opening leaves rows deeper than VIEW_OPEN_DEPTH_MAX shut.
  QModelIndexList set_all_folders_open(bool open);

  // Rows whose text or tag differs from their look take it, without a reset: selection, open rows and
  // scrolling stay. Keys with no row are skipped. Returns how many rows changed.
  int set_row_looks(const std::vector<TreeLeaf>& looks);

  QModelIndex index_for_key(const QString& key) const;
  QString key(const QModelIndex& index) const;
  // A row's place in tree order (depth first, closed branches included); -1 for no row.
  int tree_order(const QModelIndex& index) const { return node_index(index); }
  // Rows above index, nearest first.
  QModelIndexList ancestors(const QModelIndex& index) const;
  // `_sticker_in_private_section`: the private root and every row below it.
  bool in_private_section(const QModelIndex& index) const;

  // The drag highlight swaps a folder row's tag and gives it back afterwards.
  TreeRowTag tag(const QModelIndex& index) const;
  void set_tag(const QModelIndex& index, TreeRowTag tag);
  void set_tag_style(TreeRowTag tag, const TreeRowStyle& style);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const TreeNode* node(const QModelIndex& index) const;
  int node_index(const QModelIndex& index) const;
  QModelIndex index_of(int node, int column = TextColumn) const;

  // Made on the first look-up after a new tree: a keystroke's filter redraws the whole tree and most
  // drawings are never asked for a key.
  const QHash<QString, int>& by_key() const;

  TreeNodes tree_;
  mutable std::optional<QHash<QString, int>> by_key_;
  QHash<int, TreeRowStyle> styles_;
};

}  // namespace tavorin
