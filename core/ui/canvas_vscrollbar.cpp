/*
 * Draws the scrollbar and turns mouse input into ScrollRequests. The widget does not move its own
 * thumb: a press, drag or wheel step goes out through the command, the view scrolls, and its
 * report comes back through set(), which repaints. bind_vscrollbar builds that loop for a
 * QAbstractScrollArea.
 */
#include "core/ui/canvas_vscrollbar.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "core/theme_manager.h"
#include "core/widget_kit_geometry.h"

namespace tavorin {

CanvasVScrollbar::CanvasVScrollbar(QWidget* parent, int width) : QWidget(parent) {
  setFixedWidth(width);
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::NoFocus);
  // Without tracking, move events arrive only while a button is down and the hover colour would
  // not follow the pointer.
  setMouseTracking(true);
  refresh_theme();
}

// The colours are kept as copies, so this has to run again after a theme change.
void CanvasVScrollbar::refresh_theme() {
  _c_thumb = TM().scrollbar();
  _c_trough = TM().bg_alt();
  _c_active = active_thumb_colour(_c_thumb);
  update();
}

QRect CanvasVScrollbar::thumb() const {
  const ThumbRect t = thumb_rect(_lo, _hi, width(), height());
  return QRect(QPoint(t.x0, t.y0), QPoint(t.x1, t.y1));
}

void CanvasVScrollbar::set(double lo, double hi) {
  _lo = lo;
  _hi = hi;
  update();
}

void CanvasVScrollbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(_c_trough));
  if (!thumb_visible()) return;
  const ThumbRect t = thumb_rect(_lo, _hi, width(), height());
  p.fillRect(QRect(t.x0, t.y0, t.x1 - t.x0, t.y1 - t.y0), QColor(thumb_colour()));
}

void CanvasVScrollbar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !thumb_visible()) return;
  const int y = int(e->position().y());
  const ThumbRect t = thumb_rect(_lo, _hi, width(), height());
  if (y >= t.y0 && y <= t.y1) {
    // A drag is anchored to the press position and the start of the visible part at that moment;
    // later moves are measured from these two, not from the previous move.
    _drag_y = y;
    _drag_lo = _lo;
  } else if (_cmd) {
    _cmd({ScrollRequest::Scroll, y < t.y0 ? -1 : 1, true, 0});
  }
}

void CanvasVScrollbar::mouseMoveEvent(QMouseEvent* e) {
  const int y = int(e->position().y());
  const ThumbRect t = thumb_rect(_lo, _hi, width(), height());
  const bool over = thumb_visible() && y >= t.y0 && y <= t.y1;
  if (over != hover_) {
    hover_ = over;
    update();
  }
  if (!_drag_y || !_cmd || !(e->buttons() & Qt::LeftButton)) return;
  if (auto f = thumb_drag_fraction(_lo, _hi, height(), *_drag_y, _drag_lo, y)) {
    _cmd({ScrollRequest::MoveTo, 0, false, *f});
  }
}

void CanvasVScrollbar::mouseReleaseEvent(QMouseEvent*) { _drag_y.reset(); }

void CanvasVScrollbar::leaveEvent(QEvent*) {
  if (hover_) {
    hover_ = false;
    update();
  }
}

void CanvasVScrollbar::wheelEvent(QWheelEvent* e) {
  if (!_cmd) return;
  _cmd({ScrollRequest::Scroll, e->angleDelta().y() > 0 ? -1 : 1, false, 0});
}

void bind_vscrollbar(CanvasVScrollbar* bar, QAbstractScrollArea* view) {
  QScrollBar* sb = view->verticalScrollBar();
  auto report = [bar, sb] {
    const double total = double(sb->maximum() - sb->minimum() + sb->pageStep());
    // With nothing to measure, the whole range counts as visible, which hides the thumb.
    if (total <= 0) return bar->set(0.0, 1.0);
    // With a range of 0 to 300, a page of 100 and the value at 100, the total is 400 and the
    // visible part runs from 0.25 to 0.5. MoveTo reverses this: 0.25 * 400 gives 100 again.
    const double lo = (sb->value() - sb->minimum()) / total;
    bar->set(lo, lo + sb->pageStep() / total);
  };
  QObject::connect(sb, &QScrollBar::valueChanged, bar, report);
  QObject::connect(sb, &QScrollBar::rangeChanged, bar, report);
  bar->config([sb](const ScrollRequest& r) {
    if (r.kind == ScrollRequest::MoveTo) {
      const double total = double(sb->maximum() - sb->minimum() + sb->pageStep());
      sb->setValue(sb->minimum() + int(std::lround(r.fraction * total)));
    } else {
      sb->setValue(sb->value() + r.count * (r.pages ? sb->pageStep() : sb->singleStep()));
    }
  });
  // The signals tell of changes only, so the present state is reported once here.
  report();
}

}  // namespace tavorin
