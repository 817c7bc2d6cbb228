/*
 * Feeds Qt's pointer, wheel and key events to the gesture machine, the view and the editor, and
 * paints from the state they leave. Left-button events become gesture steps whose outcomes all
 * pass through carry_out, which updates the panel's live rows, queues a redraw or calls the
 * editor's after_edit. Middle-button pans and Ctrl+wheel zooms change the view directly and redraw
 * at once. _redraw measures the texts before it asks Qt for a paint, so painting finds them
 * measured. The editor is held weakly, and the drawing and editing paths return early once it is
 * gone.
 */
#include "designer/ui/design_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include "core/error_log.h"
#include "designer/design_session.h"
#include "designer/editor_constants.h"
#include "designer/element_geometry.h"
#include "designer/ui/designer_editor.h"
#include "designer/ui/designer_keys.h"

namespace tavorin {

// `editor` must not be null here: its session and history are bound into the gesture machine.
// `view` is declared before `gesture`, so it exists by the time it is passed on.
DesignCanvas::DesignCanvas(DesignerEditor* editor, QWidget* parent)
    : QWidget(parent),
      gesture(editor->session(), editor->history(), view),
      editor_(editor),
      drag_redraw_timer_(new QTimer(this)) {
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, motion events arrive only while a button is held.
  setMouseTracking(false);
  // Qt does not clear the widget before a paint with this set, so paint_label has to fill the
  // whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(1, 1);
  drag_redraw_timer_->setSingleShot(true);
  // A zero interval fires once the events already queued are handled, so a burst of motions ends
  // in one redraw.
  drag_redraw_timer_->setInterval(0);
  connect(drag_redraw_timer_, &QTimer::timeout, this, &DesignCanvas::coalesced_redraw);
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

// The element under inline edit, empty when there is none; text measuring and the label bitmap
// both receive it.
QString DesignCanvas::excluded_id() const { return editor_ ? editor_->inline_edit_elem_id() : QString(); }

// View.

void DesignCanvas::_recalc_scale() {
  // The view computes from its own copies of the canvas and label sizes, so they are refreshed
  // first. Without an editor the last label size stays.
  view.canvas_w = width();
  view.canvas_h = height();
  if (editor_) {
    view.label_w = editor_->session()._label_w;
    view.label_h = editor_->session()._label_h;
  }
  view._recalc_scale();
  emit zoom_changed(view.zoom_text());
}

void DesignCanvas::_do_zoom(double factor, std::optional<QPointF> pivot_px) {
  // Brings the sizes up to date before the factor is applied. It also emits the old zoom text,
  // hence the second signal after the zoom.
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
  if (!editor_) return;
  _recalc_scale();
  view._zoom_fit_all(CanvasGeometry{editor_->session(), view}.element_boxes_dots());
  emit zoom_changed(view.zoom_text());
  _redraw();
}

// Redraw.

void DesignCanvas::_redraw(bool with_guides) {
  if (!editor_) return;
  editor_->session().measure_texts(excluded_id(), gesture.resizing_ids());
  // Kept until the next _redraw or cancel_gestures: a plain update() shows the guides as they last
  // were.
  show_guides_ = with_guides;
  update();
  editor_->place_inline_editor();
}

bool DesignCanvas::redraw_pending() const { return drag_redraw_timer_->isActive(); }
void DesignCanvas::cancel_pending_redraw() { drag_redraw_timer_->stop(); }

void DesignCanvas::coalesced_redraw() {
  // Runs from the timer, outside the guarded event handlers, so it needs its own guard. The guide
  // flag is read now and is thus the latest one asked for.
  guarded("redraw", [&] { _redraw(redraw_with_guides_); });
}

void DesignCanvas::cancel_gestures() {
  // A redraw still queued would otherwise run after the cancel and could turn the guides on again.
  // Nothing is repainted here; the caller does that.
  cancel_pending_redraw();
  gesture.cancel();
  pan_gesture_.reset();
  show_guides_ = false;
}

void DesignCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  guarded("paint", [&] { paint_label(p); });
}

void DesignCanvas::paint_label(QPainter& p) {
  // Filled before the editor check, so the canvas has a background even while the window is taken
  // down.
  p.fillRect(rect(), QColor(CANVAS_BG));
  if (!editor_) return;
  const QRect label = view.label_rect();
  p.setPen(QPen(LABEL_FRAME_COLOR, LABEL_FRAME_PX));
  p.setBrush(Qt::white);
  p.drawRect(label);
  const QImage& photo = label_bitmap._preview_photo(editor_->session(), view, size(), excluded_id());
  if (!photo.isNull()) p.drawImage(label_bitmap.visible_rect().topLeft(), photo);
  // Built after the photo, so it lies on top, and kept for chrome() to return.
  chrome_ = build_chrome({editor_->session(), view, &gesture, show_guides_, width(), height()});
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
  if (!editor_) return;
  // Cancelling precedes scheduling, so an outcome that asks for both still ends with a redraw
  // queued.
  if (out.cancel_scheduled) cancel_pending_redraw();
  // The gesture holds only an id, so the element is looked up again; one no longer in the session
  // is skipped.
  if (out.show_xy)
    if (const DragGesture* d = gesture._drag())
      if (const ojson* e = editor_->session()._get_elem(d->id)) editor_->show_position_in_panel(*e);
  if (out.show_rotation)
    if (const RotatingGesture* r = gesture._rotating())
      if (const ojson* e = editor_->session()._get_elem(r->elem)) editor_->show_rotation_in_panel(*e);
  // Three motions before the timer fires give one redraw: the first starts the timer, the others
  // only replace the guide flag, and the third's value is used.
  if (out.schedule_redraw && !redraw_pending()) {
    redraw_with_guides_ = out.with_guides;
    drag_redraw_timer_->start();
  } else if (out.schedule_redraw) {
    redraw_with_guides_ = out.with_guides;
  }
  if (out.repaint) update();
  // A step that only schedules or repaints ends here, so after_edit does not run for every motion.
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
  editor_->after_edit(what);
}

void DesignCanvas::_on_press(QPointF pos, int state) {
  setFocus();
  if (!editor_) return;
  // An open inline edit keeps presses on its element; a press elsewhere finishes it first.
  if (const QString editing = editor_->inline_edit_elem_id(); !editing.isEmpty()) {
    // A press inside the edited element starts no gesture. Elsewhere, or when the element is gone,
    // the edit is committed and the same press goes on to the gesture machine.
    const ojson* e = editor_->session()._get_elem(editing);
    if (e && CanvasGeometry{editor_->session(), view}._bbox_px(*e).holds(pos.x(), pos.y())) return;
    editor_->_commit_inline_edit();
  }
  carry_out(gesture._on_press(pos.x(), pos.y(), state));
}

void DesignCanvas::_on_drag(QPointF pos, int state) { carry_out(gesture._on_drag(pos.x(), pos.y(), state)); }

void DesignCanvas::_on_release(QPointF pos) { carry_out(gesture._on_release(pos.x(), pos.y())); }

void DesignCanvas::_on_right_click(QPointF pos, QPoint global_pos) {
  setFocus();
  if (!editor_) return;
  // Unlike a left press, this commits the edit even over its own element.
  if (!editor_->inline_edit_elem_id().isEmpty()) editor_->_commit_inline_edit();
  // Selecting comes before the menu opens, because the menu reads the selection to enable its
  // entries.
  if (gesture.right_click_select(pos.x(), pos.y()))
    editor_->after_edit({DesignerRefresh::Pane::Selection, DesignerRefresh::Zpl::Later});
  open_context_menu(global_pos);
}

void DesignCanvas::open_context_menu(QPoint global_pos) {
  // The caller has checked the editor. The actions capture this weak pointer, since the menu stays
  // open after this function returns.
  QPointer<DesignerEditor> editor = editor_;
  const bool selected = !editor->session()._sel_ids.isEmpty();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("canvas_menu"));
  menu->setTearOffEnabled(false);
  // popup() does not wait, so the menu lives on the heap and deletes itself on closing;
  // `context_menu` then becomes null.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  auto add = [&](const QString& text, const QString& keys, bool enabled, DesignerCommand command) {
    QAction* a = menu->addAction(text, menu, [editor, command] {
      if (editor) editor->run(command);
    });
    if (!keys.isEmpty()) a->setShortcut(QKeySequence(keys));
    a->setShortcutVisibleInContextMenu(true);
    a->setEnabled(enabled);
  };
  add(QStringLiteral("Copy"), QStringLiteral("Ctrl+C"), selected, DesignerCommand::Copy);
  add(QStringLiteral("Paste"), QStringLiteral("Ctrl+V"), editor->has_copied_elements(), DesignerCommand::Paste);
  menu->addSeparator();
  add(QStringLiteral("Duplicate"), QString(), selected, DesignerCommand::Duplicate);
  menu->addSeparator();
  add(QStringLiteral("Delete"), QStringLiteral("Del"), selected, DesignerCommand::Delete);
  // The menu's keys are only shown: the canvas and window bindings act on them.
  for (QAction* a : menu->actions()) a->setShortcutContext(Qt::WidgetShortcut);
  context_menu = menu;
  menu->popup(global_pos);
}

void DesignCanvas::_on_mousewheel(QWheelEvent* event) {
  if (!(modifier_state(event->modifiers()) & MOD_CONTROL)) return;
  // Only the wheel's direction counts, not its distance. The two factors are reciprocals, so a
  // step up and a step down multiply to 1, and the pointer is the pivot.
  _do_zoom(event->angleDelta().y() > 0 ? WHEEL_ZOOM : 1.0 / WHEEL_ZOOM, event->position());
}

void DesignCanvas::_on_pan_start(QPointF pos) {
  // Keeps the starting pointer and pan, so each motion is computed from the start and rounding
  // does not add up.
  pan_gesture_ = PanGesture{pos.x(), pos.y(), view._pan_x, view._pan_y};
  setCursor(Qt::SizeAllCursor);
}

void DesignCanvas::_on_pan_drag(QPointF pos) {
  // Cancelling the gestures drops the pan while the button may still be down; later motions are
  // then ignored.
  if (!pan_gesture_) return;
  const double m = double(MAX_CANVAS_COORD);
  // Whole pixels, cut towards zero: from 100 to 112.7 with a starting pan of 20 gives 32, and to
  // 95.4 gives 16. The clamp comes before the cast, as a double outside int's range has no defined
  // conversion.
  view._pan_x = pan_gesture_->orig_pan_x + int(std::clamp(std::trunc(pos.x() - pan_gesture_->start_px), -m, m));
  view._pan_y = pan_gesture_->orig_pan_y + int(std::clamp(std::trunc(pos.y() - pan_gesture_->start_py), -m, m));
  _redraw();
}

void DesignCanvas::_on_pan_end() {
  pan_gesture_.reset();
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
    // A motion carries the set of held buttons, so with left and middle both down it feeds the
    // drag and the pan.
    if (e->buttons() & Qt::LeftButton) _on_drag(e->position(), modifier_state(e->modifiers()));
    if (e->buttons() & Qt::MiddleButton) _on_pan_drag(e->position());
  });
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
  guarded("release", [&] {
    // Here button() is the one just let go, so releasing one leaves the other's gesture running.
    if (e->button() == Qt::LeftButton) _on_release(e->position());
    if (e->button() == Qt::MiddleButton) _on_pan_end();
  });
}

// The second press of a double click comes only here, not to the press handler: the first press
// has already selected the element.
void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
  guarded("double click", [&] {
    // Qt sends another release after this event, so _on_release also runs without a press of its
    // own.
    if (editor_ && e->button() == Qt::LeftButton) editor_->_on_double_click(e);
  });
}

void DesignCanvas::wheelEvent(QWheelEvent* e) {
  guarded("wheel", [&] { _on_mousewheel(e); });
}

// The canvas's bindings; a key they do not stop (Delete, BackSpace, every other key) goes on to the
// window level.
void DesignCanvas::keyPressEvent(QKeyEvent* e) {
  if (editor_ && editor_->canvas_key(*e)) return e->accept();
  // The base class ignores the key, which is what lets Qt pass it to the parent widget.
  QWidget::keyPressEvent(e);
}

void DesignCanvas::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  if (editor_) editor_->_on_canvas_enter();
}

}  // namespace tavorin
