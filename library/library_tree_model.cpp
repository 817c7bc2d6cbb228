/*
 * Presents a node tree to Qt views as rows and columns. Each index carries its node's position in
 * the flat node array as internal id, so a call from a view goes from index to position to node,
 * and answers go back the same way. Replacing the tree is the one step that moves nodes, and it
 * runs inside a model reset. Everything else changes text, tags or open flags in place, so
 * positions and the lazily built key map hold until the next tree.
 */
#include "library/library_tree_model.h"

#include "library/shown_text.h"

#include "library/tree_item_id.h"

namespace tavorin {

LibraryTreeModel::LibraryTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void LibraryTreeModel::set_tree(TreeNodes tree) {
  beginResetModel();
  tree_ = std::move(tree);
  // The map holds positions in the old array, so it goes before the reset ends: a receiver of the
  // reset signal may look up a key at once.
  by_key_.reset();
  endResetModel();
}

const QHash<QString, int>& LibraryTreeModel::by_key() const {
  if (!by_key_) {
    by_key_.emplace();
    by_key_->reserve(qsizetype(tree_.nodes.size()));
    // If two nodes shared a key, the later one would win, as insert replaces the earlier position.
    for (int i = 0; i < int(tree_.nodes.size()); ++i) by_key_->insert(tree_.nodes[i].key, i);
  }
  return *by_key_;
}

namespace {
// Each node's level, the top being 1: parents come before their children.
std::vector<int> node_levels(const TreeNodes& tree) {
  std::vector<int> level(tree.nodes.size(), 1);
  // One forward pass is enough because a parent's level is final when its child is reached: a top
  // row has 1, its child 2, its grandchild 3.
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    const int p = tree.nodes[i].parent;
    if (p >= 0) level[i] = level[std::size_t(p)] + 1;
  }
  return level;
}
}  // namespace

QModelIndexList LibraryTreeModel::open_indexes() const {
  // The view lays out an open chain one call per level: a chain as deep as a damaged file may hold
  // would overflow the stack, so rows below the folder bound are never opened for it.
  const std::vector<int> level = node_levels(tree_);
  QModelIndexList out;
  for (int i = 0; i < int(tree_.nodes.size()); ++i) {
    // An open row under a closed parent is listed too. A row below the bound is left out but keeps
    // its flag.
    if (tree_.nodes[i].open && level[std::size_t(i)] <= VIEW_OPEN_DEPTH_MAX) out << index_of(i);
  }
  return out;
}

void LibraryTreeModel::set_open(const QModelIndex& index, bool open) {
  const int n = node_index(index);
  // Rows that are not folders ignore the call, and no signal is emitted for the flag.
  if (n >= 0 && tree_.nodes[n].is_folder_row()) tree_.nodes[n].open = open;
}

bool LibraryTreeModel::is_open(const QModelIndex& index) const {
  const TreeNode* n = node(index);
  return n && n->open;
}

QModelIndexList LibraryTreeModel::set_all_folders_open(bool open) {
  const std::vector<int> level = node_levels(tree_);
  QModelIndexList out;
  for (int i = 0; i < int(tree_.nodes.size()); ++i) {
    TreeNode& n = tree_.nodes[i];
    if (!is_folder_key(n.key)) continue;
    // Opening skips a row this deep and leaves its flag as it was; closing has no such bound and
    // clears the flag at every depth.
    if (open && level[std::size_t(i)] > VIEW_OPEN_DEPTH_MAX) continue;  // see open_indexes
    n.open = open;
    out << index_of(i);
  }
  return out;
}

int LibraryTreeModel::set_row_looks(const std::vector<TreeLeaf>& looks) {
  // The changed rows of each parent, as the first and last of them: one dataChanged per parent. Kept by
  // parent node (the top level last), in the order the parents first change.
  struct Span {
    int first = -1, last = -1;  // node indexes
  };
  std::vector<Span> spans(tree_.nodes.size() + 1);
  std::vector<int> parents;
  int changed = 0;
  for (const TreeLeaf& look : looks) {
    const auto it = by_key().constFind(look.key);
    if (it == by_key().cend()) continue;
    TreeNode& n = tree_.nodes[std::size_t(*it)];
    if (n.text == look.text && n.tag == look.tag) continue;
    n.text = look.text;
    n.tag = look.tag;
    ++changed;
    Span& s = spans[n.parent < 0 ? tree_.nodes.size() : std::size_t(n.parent)];
    if (s.first < 0) {
      s = {*it, *it};
      parents.push_back(n.parent);
    } else {
      // First and last are compared by row, not by order of arrival. Changes at rows 2, 7 and 4 of
      // one parent end as the span 2 to 7, and the unchanged rows between are announced with them.
      if (n.row < tree_.nodes[std::size_t(s.first)].row) s.first = *it;
      if (n.row > tree_.nodes[std::size_t(s.last)].row) s.last = *it;
    }
  }
  // Signals wait until every look is stored, so a slot that reads other rows sees the new state.
  // Qt wants both corners of a dataChanged range under the same parent, hence one range for each.
  for (int p : parents) {
    const Span& s = spans[p < 0 ? tree_.nodes.size() : std::size_t(p)];
    emit dataChanged(index_of(s.first, TextColumn), index_of(s.last, ValueColumn));
  }
  return changed;
}

QModelIndex LibraryTreeModel::index_for_key(const QString& key) const {
  const auto it = by_key().constFind(key);
  return it == by_key().cend() ? QModelIndex() : index_of(*it);
}

QString LibraryTreeModel::key(const QModelIndex& index) const {
  const TreeNode* n = node(index);
  return n ? n->key : QString();
}

QModelIndexList LibraryTreeModel::ancestors(const QModelIndex& index) const {
  QModelIndexList out;
  for (QModelIndex p = parent(index); p.isValid(); p = parent(p)) out << p;
  return out;
}

bool LibraryTreeModel::in_private_section(const QModelIndex& index) const {
  // The walk starts at the row itself, so the private root counts as inside; an invalid index
  // gives -1 and ends it at once.
  for (int n = node_index(index); n >= 0; n = tree_.nodes[n].parent) {
    if (tree_.nodes[n].key == PRIVATE_ROOT_KEY) return true;
  }
  return false;
}

TreeRowTag LibraryTreeModel::tag(const QModelIndex& index) const {
  const TreeNode* n = node(index);
  // An index without a row also answers Sticker, so a caller who must tell the two apart checks
  // the index first.
  return n ? n->tag : TreeRowTag::Sticker;
}

void LibraryTreeModel::set_tag(const QModelIndex& index, TreeRowTag tag) {
  const int n = node_index(index);
  if (n < 0 || tree_.nodes[n].tag == tag) return;
  tree_.nodes[n].tag = tag;
  emit dataChanged(index_of(n, TextColumn), index_of(n, ValueColumn));
}

void LibraryTreeModel::set_tag_style(TreeRowTag tag, const TreeRowStyle& style) {
  // Stored before the empty-tree return, so a style set before the first tree applies to the rows
  // that come later.
  styles_.insert(int(tag), style);
  // Every row may change its look; an empty layout change repaints the views without moving a row.
  if (tree_.nodes.empty()) return;
  emit layoutAboutToBeChanged();
  emit layoutChanged();
}

QModelIndex LibraryTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= ColumnCount || row < 0) return {};
  const std::vector<int>* siblings = &tree_.top;
  if (parent.isValid()) {
    const TreeNode* p = node(parent);
    if (!p) return {};
    siblings = &p->children;
  }
  if (row >= int(siblings->size())) return {};
  // The id is the child's node position, not its row: row 1 under a parent whose children are 4
  // and 9 gets id 9.
  return createIndex(row, column, quintptr((*siblings)[row]));
}

QModelIndex LibraryTreeModel::parent(const QModelIndex& child) const {
  const TreeNode* n = node(child);
  if (!n || n->parent < 0) return {};
  return index_of(n->parent);
}

int LibraryTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(tree_.top.size());
  // By Qt's convention children hang under the first column alone; the value cell of a folder
  // reports none.
  if (parent.column() != TextColumn) return 0;
  const TreeNode* n = node(parent);
  return n ? int(n->children.size()) : 0;
}

int LibraryTreeModel::columnCount(const QModelIndex&) const { return ColumnCount; }

bool LibraryTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant LibraryTreeModel::data(const QModelIndex& index, int role) const {
  const TreeNode* n = node(index);
  if (!n) return {};
  switch (role) {
    case Qt::DisplayRole:
      // Only the displayed text is cut; the tooltip and ValueRole hand out the full value.
      return shown_text(index.column() == TextColumn ? n->text : n->value);
    case Qt::ToolTipRole:
      // The hover tooltip has its own delay and look in the widget layer; an empty value shows none.
      return n->value.isEmpty() ? QVariant() : QVariant(n->value);
    case ValueRole:
      return n->value;
    case KeyRole:
      return n->key;
    case TagRole:
      return int(n->tag);
    case OpenRole:
      return n->open;
    default:
      break;
  }
  const auto style = styles_.constFind(int(n->tag));
  // A tag without a style, or a style without the asked part, gives an empty variant, and the view
  // falls back to its own look.
  if (style == styles_.cend()) return {};
  if (role == Qt::ForegroundRole && style->foreground) return *style->foreground;
  if (role == Qt::BackgroundRole && style->background) return *style->background;
  if (role == Qt::FontRole && style->font) return *style->font;
  return {};
}

Qt::ItemFlags LibraryTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

const TreeNode* LibraryTreeModel::node(const QModelIndex& index) const {
  const int n = node_index(index);
  return n < 0 ? nullptr : &tree_.nodes[n];
}

int LibraryTreeModel::node_index(const QModelIndex& index) const {
  // An index of another model, such as a proxy, carries an id that means something else there, so
  // it counts as no row.
  if (!index.isValid() || index.model() != this) return -1;
  const auto n = qsizetype(index.internalId());
  // The bound catches just some indexes kept across a set_tree: after a change from 10 nodes to 4,
  // id 7 gives -1, but id 2 names whatever node is now at 2. Look rows up again by key instead.
  return n < qsizetype(tree_.nodes.size()) ? int(n) : -1;
}

QModelIndex LibraryTreeModel::index_of(int node, int column) const {
  // The node must be a valid position, as nothing checks it here. Its stored row has to match its
  // place among its siblings, or this index would differ from the one index() makes for the same
  // node.
  return createIndex(tree_.nodes[node].row, column, quintptr(node));
}

}  // namespace tavorin
