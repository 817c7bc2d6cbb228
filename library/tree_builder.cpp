#include "library/tree_builder.h"

#include <QHash>

#include "library/tree_item_id.h"

namespace tavorin {

namespace {

const QString FOLDER_ROW_PREFIX = QStringLiteral("  📁  ");
const QString PRIVATE_ROOT_TEXT = QStringLiteral("  👁️  Private/Local");

// One section's folder structure: which folders stand at its top and which children each has.
struct Section {
  std::vector<int> folders;                 // indices into the folder list, in folder order
  QHash<std::int64_t, int> by_id;           // folder id to index
  QHash<int, std::vector<int>> children;    // folder index to child folder indices, in folder order
  std::vector<int> top;                     // top-level folder indices, in folder order
  QHash<std::int64_t, std::vector<int>> leaves;  // folder id to leaf indices, in sorted order
  std::vector<int> loose_leaves;            // leaves at the top of the section
};

void mark_reachable(const Section& s, int f, std::vector<char>& reached) {
  std::vector<int> stack{f};
  while (!stack.empty()) {
    const int cur = stack.back();
    stack.pop_back();
    if (reached[cur]) continue;
    reached[cur] = 1;
    const auto it = s.children.constFind(cur);
    if (it != s.children.cend()) stack.insert(stack.end(), it->begin(), it->end());
  }
}

Section make_section(const std::vector<FolderRecord>& all, const std::vector<int>& members) {
  Section s;
  s.folders = members;
  for (int i : members) s.by_id.insert(all[i].id, i);
  std::vector<char> is_root(all.size(), 0);
  for (int i : members) {
    const auto& p = all[i].parent_id;
    const bool rooted = !p || *p == all[i].id || !s.by_id.contains(*p);
    if (rooted) is_root[i] = 1;
    else s.children[s.by_id.value(*p)].push_back(i);
  }
  // Folders still unreached lie in a cycle of parents (or below one): the first of each cycle, in
  // folder order, stands at the top, which also ends the cycle.
  std::vector<char> reached(all.size(), 0);
  for (int i : members) {
    if (is_root[i]) mark_reachable(s, i, reached);
  }
  for (int i : members) {
    if (reached[i]) continue;
    is_root[i] = 1;
    mark_reachable(s, i, reached);
  }
  for (int i : members) {
    if (is_root[i]) s.top.push_back(i);
  }
  return s;
}

class Builder {
 public:
  Builder(const TreeBuildInput& in) : in_(in), none_open_(in.open_before.isEmpty()) {}

  TreeNodes build() {
    std::vector<int> priv_members, reg_members;
    const bool with_private = in_.sections == TreeSections::WithPrivate;
    for (int i = 0; i < int(in_.folders.size()); ++i) {
      (with_private && in_.folders[i].local_only ? priv_members : reg_members).push_back(i);
    }
    Section priv = make_section(in_.folders, priv_members);
    Section reg = make_section(in_.folders, reg_members);
    bool any_private_leaf = false;
    for (int i = 0; i < int(in_.leaves.size()); ++i) {
      const TreeLeaf& l = in_.leaves[i];
      const bool is_private = with_private && l.private_item;
      any_private_leaf = any_private_leaf || is_private;
      Section& s = is_private ? priv : reg;
      if (l.folder_id && s.by_id.contains(*l.folder_id)) s.leaves[*l.folder_id].push_back(i);
      else s.loose_leaves.push_back(i);
    }
    if (with_private && (any_private_leaf || !priv_members.empty())) {
      const int root = add_node(-1, PRIVATE_ROOT_KEY, PRIVATE_ROOT_TEXT, {}, TreeRowTag::FolderPrivate);
      out_.nodes[root].open = in_.open_before.contains(PRIVATE_ROOT_KEY) || none_open_;
      emit_section(priv, root);
    }
    emit_section(reg, -1);
    if (in_.force_expand) open_matching();
    return std::move(out_);
  }

 private:
  int add_node(int parent, const QString& key, const QString& text, const QString& value, TreeRowTag tag) {
    const int idx = int(out_.nodes.size());
    TreeNode n;
    n.key = key;
    n.text = text;
    n.value = value;
    n.tag = tag;
    n.parent = parent;
    auto& siblings = parent < 0 ? out_.top : out_.nodes[parent].children;
    n.row = int(siblings.size());
    siblings.push_back(idx);
    out_.nodes.push_back(std::move(n));
    return idx;
  }

  void emit_section(const Section& s, int parent) {
    for (int f : s.top) emit_folder(s, f, parent);
    emit_leaves(s.loose_leaves, parent);
  }

  // Depth first with a stack of its own: a file may hold a chain of folders of any length, and the
  // call stack must not grow with it. A folder's subfolders come before its own rows.
  void emit_folder(const Section& s, int top_folder, int parent) {
    struct Frame {
      int node;
      int folder;
      const std::vector<int>* kids;
      std::size_t next = 0;
    };
    std::vector<Frame> stack;
    auto open_folder = [&](int f, int under) {
      const FolderRecord& folder = in_.folders[f];
      if (inserted_.contains(folder.id)) return;
      inserted_.insert(folder.id);
      const QString key = folder_key(folder.id);
      const int node = add_node(under, key, FOLDER_ROW_PREFIX + folder.name, {}, TreeRowTag::Folder);
      // Search opens are decided afterwards from where the shown rows landed.
      out_.nodes[node].open = !in_.force_expand && (none_open_ || in_.open_before.contains(key));
      const auto kids = s.children.constFind(f);
      stack.push_back({node, f, kids != s.children.cend() ? &*kids : nullptr});
    };
    open_folder(top_folder, parent);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.kids && top.next < top.kids->size()) {
        const int child = (*top.kids)[top.next++];
        open_folder(child, top.node);  // may grow the stack: top is not used after this
        continue;
      }
      const auto leaves = s.leaves.constFind(in_.folders[top.folder].id);
      const int node = top.node;
      stack.pop_back();
      if (leaves != s.leaves.cend()) emit_leaves(*leaves, node);
    }
  }

  void emit_leaves(const std::vector<int>& leaves, int parent) {
    for (int i : leaves) {
      const TreeLeaf& l = in_.leaves[i];
      add_node(parent, l.key, l.text, l.value, l.tag);
    }
  }

  // A search opens the folders that hold a shown row, with their ancestors; the private root keeps the
  // state it was given.
  void open_matching() {
    for (TreeNode& n : out_.nodes) {
      if (n.is_folder_row()) continue;
      for (int p = n.parent; p >= 0 && out_.nodes[p].tag == TreeRowTag::Folder && !out_.nodes[p].open;
           p = out_.nodes[p].parent) {
        out_.nodes[p].open = true;
      }
    }
  }

  const TreeBuildInput& in_;
  const bool none_open_;
  QSet<std::int64_t> inserted_;
  TreeNodes out_;
};

}  // namespace

TreeNodes build_tree(const TreeBuildInput& in) { return Builder(in).build(); }

QSet<QString> open_keys(const TreeNodes& tree) {
  QSet<QString> keys;
  for (const TreeNode& n : tree.nodes) {
    if (n.open) keys.insert(n.key);
  }
  return keys;
}

}  // namespace tavorin
