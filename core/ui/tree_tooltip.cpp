/*
 * Mouse events on the tree's viewport drive the tip: entering a row that has a value stores its
 * text and the pointer position and starts a single-shot timer, whose timeout opens the window.
 * Reaching another row, leaving the viewport or pressing a button stops the timer and closes an
 * open tip.
 */
#include "core/ui/tree_tooltip.h"

#include <QMouseEvent>
#include <QTreeView>

#include "core/theme_manager.h"
#include "core/ui/widget_kit.h"

namespace tavorin {

TreeTooltip::TreeTooltip(QTreeView* tree, int delay) : QObject(tree), _tree(tree), _delay(delay) {
  _after_id.setSingleShot(true);
  connect(&_after_id, &QTimer::timeout, this, &TreeTooltip::show_tip);
  // Without tracking, Qt sends move events only while a button is held, so hovering would not
  // start the delay.
  tree->viewport()->setMouseTracking(true);
  tree->viewport()->installEventFilter(this);
}

bool TreeTooltip::eventFilter(QObject*, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      on_motion(me->position().toPoint(), me->globalPosition().toPoint());
      break;
    }
    case QEvent::Leave:
      hide();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::ContextMenu:  // a right-click menu is about to cover the row
      hide();
      break;
    default:
      break;
  }
  return false;  // the tree's own handling goes on
}

void TreeTooltip::on_motion(const QPoint& pos, const QPoint& global) {
  const QModelIndex idx = _tree->indexAt(pos);
  const QPersistentModelIndex row = idx.isValid() ? QPersistentModelIndex(idx.siblingAtColumn(0)) : QPersistentModelIndex();
  // Cells of one row all map to its column-0 index, so motion within a row does not restart the
  // delay.
  if (row == _last) return;
  _last = row;
  hide();
  if (!row.isValid()) return;
  const QString text = row.data(TREE_VALUE_ROLE).toString();
  if (text.isEmpty()) return;
  pending_text_ = text;
  pending_pos_ = global;
  _after_id.start(_delay);
}

void TreeTooltip::hide() {
  _after_id.stop();
  if (_win) _win->close();
}

void TreeTooltip::show_tip() {
  _win = new TipWindow(pending_text_, {TM().tooltip_fg(), TM().tooltip_bg(), 6, 3, 0});
  _win->show_near(pending_pos_);
}

}  // namespace tavorin
