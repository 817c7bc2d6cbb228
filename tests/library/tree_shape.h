#pragma once
// A node tree written as text, one row a line: indentation for depth, the key, and "+" or "-" for an
// open or closed folder row. Tables of expected trees read like the tree on screen.
#include <QString>
#include <QStringList>

#include "library/tree_builder.h"

namespace tavorin::test {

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
