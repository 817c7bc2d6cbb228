#include "designer/ui/design_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include "core/error_log.h"
#include "designer/editor_constants.h"
#include "designer/element_geometry.h"
#include "designer/ui/designer_keys.h"
#include "designer/ui/label_builder_tab.h"

namespace tavorin {

DesignCanvas::DesignCanvas(LabelBuilderTab* tab, QWidget* parent)
    : QWidget(parent), gesture(tab->session, tab->history, view), tab_(tab), _drag_redraw_id(new QTimer(this)) {
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(1, 1);
  _drag_redraw_id->setSingleShot(true);
  _drag_redraw_id->setInterval(0);
  connect(_drag_redraw_id, &QTimer::timeout, this, &DesignCanvas::coalesced_redraw);
}

namespace {
// No exception may leave an event handler: what a gesture cannot finish is logged, and the canvas
// stays usable.
template <class F>
void guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    _tv_log(QStringLiteral("Designer canvas, %1: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
  }
}
}  // namespace

int DesignCanvas::modifier_state(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? MOD_SHIFT : 0) | (m & Qt::ControlModifier ? MOD_CONTROL : 0) |
         (m & Qt::AltModifier ? MOD_ALT : 0);
}

QString DesignCanvas::excluded_id() const { return tab_ ? tab_->inline_edit_elem_id() : QString(); }

// View.

void DesignCanvas::_recalc_scale() {
  view.canvas_w = width();
  view.canvas_h = height();
  if (tab_) {
    view.label_w = tab_->session._label_w;
    view.label_h = tab_->session._label_h;
  }
  view._recalc_scale();
  emit zoom_changed(view.zoom_text());
}

void DesignCanvas::_do_zoom(double factor, std::optional<QPointF> pivot_px) {
  _recalc_scale();
  view._do_zoom(factor, pivot_px);
  emit zoom_changed(view.zoom_text());
  _redraw();
}

void DesignCanvas::_zoom_fit_label() {
  _recalc_scale();
  view._zoom_fit_label();
  emit zoom_changed(view.zoom_text());
  _redraw();
}

void DesignCanvas::_zoom_fit_all() {
  if (!tab_) return;
  _recalc_scale();
  view._zoom_fit_all(CanvasGeometry{tab_->session, view}.element_boxes_dots());
  emit zoom_changed(view.zoom_text());
  _redraw();
}

// Redraw.

void DesignCanvas::_redraw(bool with_guides) {
  if (!tab_) return;
  tab_->session.measure_texts(excluded_id(), gesture.resizing_ids());
  show_guides_ = with_guides;
  update();
  tab_->place_inline_editor();
}

bool DesignCanvas::redraw_pending() const { return _drag_redraw_id->isActive(); }
void DesignCanvas::cancel_pending_redraw() { _drag_redraw_id->stop(); }

void DesignCanvas::coalesced_redraw() {
  guarded("redraw", [&] { _redraw(redraw_with_guides_); });
}

void DesignCanvas::cancel_gestures() {
  cancel_pending_redraw();
  gesture.cancel();
  _pan_drag.reset();
  show_guides_ = false;
}

void DesignCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  guarded("paint", [&] { paint_label(p); });
}

void DesignCanvas::paint_label(QPainter& p) {
  p.fillRect(rect(), QColor(CANVAS_BG));
  if (!tab_) return;
  const QRect label = view.label_rect();
  p.setPen(QPen(LABEL_FRAME_COLOR, LABEL_FRAME_PX));
  p.setBrush(Qt::white);
  p.drawRect(label);
  const QImage& photo = label_bitmap._preview_photo(tab_->session, view, size(), excluded_id());
  if (!photo.isNull()) p.drawImage(label_bitmap.visible_rect().topLeft(), photo);
  chrome_ = build_chrome({tab_->session, view, &gesture, show_guides_, width(), height()});
  paint_chrome(p, chrome_);
}

void DesignCanvas::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  guarded("resize", [&] { _on_canvas_resize(); });
}

void DesignCanvas::_on_canvas_resize() {
  _recalc_scale();
  _redraw();
}

// Gestures.

void DesignCanvas::carry_out(const GestureOutcome& out) {
  if (!tab_) return;
  if (out.cancel_scheduled) cancel_pending_redraw();
  if (out.show_xy)
    if (const DragGesture* d = gesture._drag())
      if (const ojson* e = tab_->session._get_elem(d->id)) tab_->show_position_in_panel(*e);
  if (out.show_rotation)
    if (const RotatingGesture* r = gesture._rotating())
      if (const ojson* e = tab_->session._get_elem(r->elem)) tab_->show_rotation_in_panel(*e);
  if (out.schedule_redraw && !redraw_pending()) {
    redraw_with_guides_ = out.with_guides;
    _drag_redraw_id->start();
  } else if (out.schedule_redraw) {
    redraw_with_guides_ = out.with_guides;
  }
  if (out.repaint) update();
  if (!out.redraw && !out.refresh_zpl && out.panel == GestureOutcome::Panel::None) return;
  using Pane = DesignerRefresh::Pane;
  DesignerRefresh what(Pane::Keep, out.refresh_zpl ? DesignerRefresh::Zpl::Revision : DesignerRefresh::Zpl::Later,
                       out.redraw);
  switch (out.panel) {
    case GestureOutcome::Panel::Selection: what.pane = Pane::Selection; break;
    case GestureOutcome::Panel::NoSelection: what.pane = Pane::NoSelection; break;
    case GestureOutcome::Panel::FromElem: what.pane = Pane::PrimaryNumbers; break;
    case GestureOutcome::Panel::None: break;
  }
  tab_->after_edit(what);
}

void DesignCanvas::_on_press(QPointF pos, int state) {
  setFocus();
  if (!tab_) return;
  // An open inline edit keeps presses on its element; a press elsewhere finishes it first.
  if (const QString editing = tab_->inline_edit_elem_id(); !editing.isEmpty()) {
    const ojson* e = tab_->session._get_elem(editing);
    if (e && CanvasGeometry{tab_->session, view}._bbox_px(*e).holds(pos.x(), pos.y())) return;
    tab_->_commit_inline_edit();
  }
  carry_out(gesture._on_press(pos.x(), pos.y(), state));
}

void DesignCanvas::_on_drag(QPointF pos, int state) { carry_out(gesture._on_drag(pos.x(), pos.y(), state)); }

void DesignCanvas::_on_release(QPointF pos) { carry_out(gesture._on_release(pos.x(), pos.y())); }

void DesignCanvas::_on_right_click(QPointF pos, QPoint global_pos) {
  setFocus();
  if (!tab_) return;
  if (!tab_->inline_edit_elem_id().isEmpty()) tab_->_commit_inline_edit();
  if (gesture.right_click_select(pos.x(), pos.y()))
    tab_->after_edit({DesignerRefresh::Pane::Selection, DesignerRefresh::Zpl::Later});
  open_context_menu(global_pos);
}

void DesignCanvas::open_context_menu(QPoint global_pos) {
  QPointer<LabelBuilderTab> tab = tab_;
  const bool selected = !tab->session._sel_ids.isEmpty();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("canvas_menu"));
  menu->setTearOffEnabled(false);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  auto add = [&](const QString& text, const QString& keys, bool enabled, void (LabelBuilderTab::*command)()) {
    QAction* a = menu->addAction(text, menu, [tab, command] {
      if (tab) (tab->*command)();
    });
    if (!keys.isEmpty()) a->setShortcut(QKeySequence(keys));
    a->setShortcutVisibleInContextMenu(true);
    a->setEnabled(enabled);
  };
  add(QStringLiteral("Copy"), QStringLiteral("Ctrl+C"), selected, &LabelBuilderTab::_copy_selected);
  add(QStringLiteral("Paste"), QStringLiteral("Ctrl+V"), !LabelBuilderTab::_lb_elem_clipboard.empty(),
      &LabelBuilderTab::_paste_elements);
  menu->addSeparator();
  add(QStringLiteral("Duplicate"), QString(), selected, &LabelBuilderTab::_duplicate_selected);
  menu->addSeparator();
  add(QStringLiteral("Delete"), QStringLiteral("Del"), selected, &LabelBuilderTab::_delete_selected);
  // The menu's keys are only shown: the canvas and window bindings act on them.
  for (QAction* a : menu->actions()) a->setShortcutContext(Qt::WidgetShortcut);
  context_menu = menu;
  menu->popup(global_pos);
}

void DesignCanvas::_on_mousewheel(QWheelEvent* event) {
  if (!(modifier_state(event->modifiers()) & MOD_CONTROL)) return;
  _do_zoom(event->angleDelta().y() > 0 ? WHEEL_ZOOM : 1.0 / WHEEL_ZOOM, event->position());
}

void DesignCanvas::_on_pan_start(QPointF pos) {
  _pan_drag = PanGesture{pos.x(), pos.y(), view._pan_x, view._pan_y};
  setCursor(Qt::SizeAllCursor);
}

void DesignCanvas::_on_pan_drag(QPointF pos) {
  if (!_pan_drag) return;
  const double m = double(MAX_CANVAS_COORD);
  view._pan_x = _pan_drag->orig_pan_x + int(std::clamp(std::trunc(pos.x() - _pan_drag->start_px), -m, m));
  view._pan_y = _pan_drag->orig_pan_y + int(std::clamp(std::trunc(pos.y() - _pan_drag->start_py), -m, m));
  _redraw();
}

void DesignCanvas::_on_pan_end() {
  _pan_drag.reset();
  setCursor(Qt::ArrowCursor);
}

// Qt events.

void DesignCanvas::mousePressEvent(QMouseEvent* e) {
  guarded("press", [&] {
    const int state = modifier_state(e->modifiers());
    switch (e->button()) {
      case Qt::LeftButton: _on_press(e->position(), state); break;
      case Qt::MiddleButton: _on_pan_start(e->position()); break;
      case Qt::RightButton: _on_right_click(e->position(), e->globalPosition().toPoint()); break;
      default: break;
    }
  });
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
  guarded("motion", [&] {
    if (e->buttons() & Qt::LeftButton) _on_drag(e->position(), modifier_state(e->modifiers()));
    if (e->buttons() & Qt::MiddleButton) _on_pan_drag(e->position());
  });
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
  guarded("release", [&] {
    if (e->button() == Qt::LeftButton) _on_release(e->position());
    if (e->button() == Qt::MiddleButton) _on_pan_end();
  });
}

// The second press of a double click comes only here, not to the press handler: the first press
// has already selected the element.
void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
  guarded("double click", [&] {
    if (tab_ && e->button() == Qt::LeftButton) tab_->_on_double_click(e);
  });
}

void DesignCanvas::wheelEvent(QWheelEvent* e) {
  guarded("wheel", [&] { _on_mousewheel(e); });
}

// The canvas's bindings; a key they do not stop (Delete, BackSpace, every other key) goes on to the
// window level.
void DesignCanvas::keyPressEvent(QKeyEvent* e) {
  if (tab_ && tab_->keys && tab_->keys->canvas_key(*e)) return e->accept();
  QWidget::keyPressEvent(e);
}

void DesignCanvas::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  if (tab_) tab_->_on_canvas_enter();
}

}  // namespace tavorin
