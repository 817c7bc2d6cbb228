#pragma once
// The design canvas: owns the view and the gesture in progress, turns pointer events into the
// gesture machine's steps, and paints the label bitmap for the current design and view with the
// editing aids over it. The label is rendered again only when the design changes.
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <optional>

#include "designer/canvas_chrome.h"
#include "designer/canvas_gesture.h"
#include "designer/label_bitmap.h"
#include "designer/view_transform.h"

class QPainter;
class QTimer;

namespace tavorin {

class DesignerEditor;

class DesignCanvas : public QWidget {
  Q_OBJECT
 public:
  static inline const QString CANVAS_BG = QStringLiteral("#AAAAAA");
  static constexpr int LABEL_FRAME_PX = 2;

  DesignCanvas(DesignerEditor* editor, QWidget* parent);

  ViewTransform view;
  GestureMachine gesture;
  LabelBitmap label_bitmap;
  QPointer<QMenu> context_menu;  // the right-button menu while it is open

  // View.
  void _on_canvas_resize();
  void _recalc_scale();
  QPoint _d2p(double dx, double dy) const { return view._d2p(dx, dy); }
  void _do_zoom(double factor, std::optional<QPointF> pivot_px = std::nullopt);
  void _zoom_fit_label();
  void _zoom_fit_all();

  // Measures the texts and repaints; `with_guides` shows the move's snap guides.
  void _redraw(bool with_guides = false);
  bool redraw_pending() const;  // a coalesced redraw is waiting for the next idle turn
  void cancel_pending_redraw();
  // Ends any gesture without finishing it (undo, delete, loading).
  void cancel_gestures();
  QRect label_rect() const { return view.label_rect(); }
  // What the last paint drew over the label, in order.
  const ChromeList& chrome() const { return chrome_; }

  // Pointer handlers, with the modifier bits the gestures read.
  void _on_press(QPointF pos, int state);
  void _on_drag(QPointF pos, int state);
  void _on_release(QPointF pos);
  void _on_right_click(QPointF pos, QPoint global_pos);
  void _on_mousewheel(QWheelEvent* event);
  void _on_pan_start(QPointF pos);
  void _on_pan_drag(QPointF pos);
  void _on_pan_end();

  static int modifier_state(Qt::KeyboardModifiers m);

 signals:
  void zoom_changed(const QString& percentage);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void enterEvent(QEnterEvent*) override;

 private:
  QPointer<DesignerEditor> editor_;        // the frame may outlive the editor while it is taken down
  QTimer* drag_redraw_timer_;              // the one pending coalesced redraw of a drag
  std::optional<PanGesture> pan_gesture_;  // the middle-button pan under way
  bool redraw_with_guides_ = false;
  bool show_guides_ = false;
  ChromeList chrome_;

  void paint_label(QPainter& p);
  void carry_out(const GestureOutcome& out);
  void coalesced_redraw();
  void open_context_menu(QPoint global_pos);
  QString excluded_id() const;
};

}  // namespace tavorin
