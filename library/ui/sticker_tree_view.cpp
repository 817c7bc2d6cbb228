/*
 * A tree view preset for library lists, with whole-row multi-selection and no in-place editing,
 * that intercepts right clicks and tooltip events before QTreeView handles them.
 */
#include "library/ui/sticker_tree_view.h"

#include <QEvent>

#include <QHeaderView>
#include <QMouseEvent>

namespace tavorin {

LibraryTreeView::LibraryTreeView(QWidget* parent) : QTreeView(parent) {
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setExpandsOnDoubleClick(true);
  header()->setStretchLastSection(true);
}

void LibraryTreeView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    // The context menu acts on the selection; a right click never changes it here.
    e->accept();
    return;
  }
  QTreeView::mousePressEvent(e);
}

bool LibraryTreeView::viewportEvent(QEvent* e) {
  // Returning true marks the event as handled, so the view's standard item tooltips stay off;
  // other viewport events pass through.
  if (e->type() == QEvent::ToolTip) return true;
  return QTreeView::viewportEvent(e);
}

}  // namespace tavorin
