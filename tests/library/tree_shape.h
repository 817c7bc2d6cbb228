#pragma once
// A node tree written as text, one row a line: indentation for depth, the key, and "+" or "-" for an
// open or closed folder row. Tables of expected trees read like the tree on screen. Also the folder
// rows the tree tests build their trees from.
#include <QString>
#include <QStringList>
#include <optional>

#include "library/tree_builder.h"

namespace tavorin::test {

// A sticker folder named "F{id}".
inline FolderRecord folder(std::int64_t id, std::optional<std::int64_t> parent, bool local_only = false) {
  FolderRecord f;
  f.id = id;
  f.name = QStringLiteral("F%1").arg(id);
  f.parent_id = parent;
  f.type = QStringLiteral("sticker");
  f.local_only = local_only;
  return f;
}

inline void shape_rows(const TreeNodes& t, const std::vector<int>& rows, int depth, QStringList& out) {
  for (int i : rows) {
    const TreeNode& n = t.nodes[std::size_t(i)];
    QString line = QString(depth * 2, QLatin1Char(' ')) + n.key;
    if (n.is_folder_row()) line += n.open ? QStringLiteral(" +") : QStringLiteral(" -");
    out << line;
    shape_rows(t, n.children, depth + 1, out);
  }
}

inline QString tree_shape(const TreeNodes& t) {
  QStringList out;
  shape_rows(t, t.top, 0, out);
  return out.join(QLatin1Char('\n'));
}

}  // namespace tavorin::test
