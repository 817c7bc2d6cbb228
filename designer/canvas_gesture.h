#pragma once
// The left-button gestures on the design canvas as one state machine over typed states: move (with
// its Alt copy, Shift axis lock and snapping), resize, group resize, rotation and the selection
// rectangle; and the step functions that turn a pointer position into new positions, sizes and
// angles. No widgets: the canvas feeds it pointer positions and modifier bits and carries out the
// outcome it returns (redraws, panel updates, the ZPL refresh).
#include <QPoint>
#include <QSet>
#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "designer/design_history.h"
#include "designer/design_session.h"
#include "designer/element_geometry.h"
#include "designer/view_transform.h"

namespace tavorin {

struct DragGesture {
  QString id;                            // the element being moved
  std::optional<double> off_x, off_y;    // pointer offset from its top-left pixel; none until the first motion
  bool alt_copy = false;
  bool history_pushed = false;           // the Alt copy has taken its snapshot
  std::vector<std::pair<QString, QPointF>> multi_origins;  // every selected element's x, y at the first motion
};

struct RotatingGesture {
  QString elem;
  int cx_px = 0, cy_px = 0;  // middle of its hit box
  double start_angle = 0;    // the pointer's angle about that middle at the press, degrees
  double orig_rot = 0;
};

struct ResizeGesture {
  QString handle;
  double start_px = 0, start_py = 0;
  PxBox orig_bbox;
  double orig_x = 0, orig_y = 0;
  double orig_hr_font_size = 0;
  double orig_bar_width = 0;
  std::optional<double> orig_font_size;  // a text element's font size
  QString elem;
};

struct GroupOrigin {
  QString id;
  double x = 0, y = 0, w = 0, h = 0;
  std::optional<double> fs;
};

struct MultiResizeGesture {
  QString handle;
  double start_px = 0, start_py = 0;
  double gx1 = 0, gy1 = 0, gx2 = 0, gy2 = 0;  // the group box in dots at the press
  std::vector<GroupOrigin> origins;
};

struct RubberBandGesture {
  double start_px = 0, start_py = 0;
  std::optional<QPoint> rect_to;  // the corner of the drawn rectangle; none before the first motion
  bool crossing = false;          // the mode of the last drawn rectangle
};

// The middle-button pan, which may overlap a left-button gesture.
struct PanGesture {
  double start_px = 0, start_py = 0;
  int orig_pan_x = 0, orig_pan_y = 0;
};

using Gesture = std::variant<std::monostate, DragGesture, RotatingGesture, ResizeGesture, MultiResizeGesture, RubberBandGesture>;

// What the canvas must do after a pointer event, in this order.
struct GestureOutcome {
  enum class Panel { None, Selection, NoSelection, FromElem };
  bool redraw = false;           // redraw now
  bool schedule_redraw = false;  // one coalesced redraw at the next idle turn
  bool with_guides = false;      // the coalesced redraw shows the move's guides
  bool repaint = false;          // only the rubber band changed
  bool cancel_scheduled = false;
  bool refresh_zpl = false;
  bool show_xy = false;          // the panel's X and Y fields follow the moved element
  bool show_rotation = false;    // the panel's rotation control follows the turned element
  Panel panel = Panel::None;
};

// Rotation step: the angle for a pointer position, with the detents.
std::int64_t rotation_step(const RotatingGesture& g, double px, double py);
// Resize step: writes the element's new position and size keys.
void resize_step(const ResizeGesture& g, ojson& elem, double px, double py, int state, double scale);
// Group resize step: writes every member's position and size keys. The factors lie between 0.01 and
// the one that stretches the group to twice the label's longer side.
void group_resize_step(const MultiResizeGesture& g, DesignSession& s, double px, double py, int state,
                       const ViewTransform& v);
std::pair<double, double> group_factor_limits(const MultiResizeGesture& g, const DesignSession& s);

class GestureMachine {
 public:
  GestureMachine(DesignSession& s, DesignHistory& h, const ViewTransform& v) : s_(s), h_(h), v_(v) {}

  Gesture gesture;
  std::pair<std::vector<double>, std::vector<double>> _drag_snap_guides;  // (vertical, horizontal), dots

  DragGesture* _drag() { return std::get_if<DragGesture>(&gesture); }
  RotatingGesture* _rotating() { return std::get_if<RotatingGesture>(&gesture); }
  ResizeGesture* _resize() { return std::get_if<ResizeGesture>(&gesture); }
  MultiResizeGesture* _multi_resize() { return std::get_if<MultiResizeGesture>(&gesture); }
  RubberBandGesture* _rubber_band() { return std::get_if<RubberBandGesture>(&gesture); }
  const RubberBandGesture* _rubber_band() const { return std::get_if<RubberBandGesture>(&gesture); }
  bool idle() const { return std::holds_alternative<std::monostate>(gesture); }

  // The left button went down; the canvas has taken the focus and settled any inline edit.
  GestureOutcome _on_press(double px, double py, int state);
  GestureOutcome _on_drag(double px, double py, int state);
  GestureOutcome _on_release(double px, double py);
  // The right button selects an unselected element under the pointer; true when the selection changed.
  bool right_click_select(double px, double py);
  // Undo, delete and loading end any gesture without finishing it.
  void cancel();
  // The elements whose text width the redraw must not widen while they are resized.
  QSet<QString> resizing_ids() const;

  void _apply_rotation(double px, double py);
  void _apply_resize(double px, double py, int state);
  void _apply_multi_resize(double px, double py, int state);

 private:
  DesignSession& s_;
  DesignHistory& h_;
  const ViewTransform& v_;

  CanvasGeometry geo() const { return {s_, v_}; }
  bool start_group_resize(const QString& handle, double px, double py);
  void start_rotation(double px, double py);
  void start_resize(const QString& handle, double px, double py);
  GestureOutcome press_element(const QString& id, int state);
  void move_step(DragGesture& d, double px, double py, int state);
  GestureOutcome release_rubber_band(const RubberBandGesture& rb, double px, double py);
};

}  // namespace tavorin
