/*
 * Turns presses, drags and releases on the canvas into changes of the selected elements. A press
 * hit-tests the pointer and stores one gesture with the positions and sizes it began with; each
 * drag step computes the result afresh from those, so rounding does not build up over a long drag.
 * Release ends the gesture and, for a rubber band, makes the selection. Undo steps are taken
 * before the first change: at the press for resizing and rotating, at the first motion for a move.
 * The returned outcome tells the caller what to redraw or refresh.
 */
#include "designer/canvas_gesture.h"

#include <algorithm>
#include <cmath>

#include "designer/editor_constants.h"
#include "designer/element_values.h"
#include "designer/snapping.h"
#include "designer/units.h"

namespace tavorin {

namespace {

constexpr double DETENT_CATCH_DEG = 8;
// Keeps a group from collapsing or turning inside out when a handle is dragged past the opposite
// edge, where the raw factor is zero or negative.
constexpr double MIN_GROUP_FACTOR = 0.01;
constexpr double GROUP_STRETCH_LIMIT = 2;  // a group may grow to twice the label's longer side
// Lower bound for a scale used as a divisor, so a zero scale cannot divide by zero.
constexpr double MIN_SCALE = 0.001;
constexpr double DEFAULT_TEXT_FONT = 40;
constexpr double SMALLEST_DRAWN_FONT = 8;

double degrees(double rad) { return rad * 180.0 / M_PI; }

// Handles are named by compass point. A corner answers to one horizontal and one vertical test
// below, so it runs both branches of a resize.
bool is_corner(const QString& h) { return h == "nw" || h == "ne" || h == "sw" || h == "se"; }
bool moves_left(const QString& h) { return h == "nw" || h == "w" || h == "sw"; }
bool moves_right(const QString& h) { return h == "ne" || h == "e" || h == "se"; }
bool moves_top(const QString& h) { return h == "nw" || h == "n" || h == "ne"; }
bool moves_bottom(const QString& h) { return h == "sw" || h == "s" || h == "se"; }

std::int64_t at_least(std::int64_t lo, double v) { return std::max<std::int64_t>(lo, rounded_sat(v)); }

// The font size a text resize divides by: a loaded file may hold none, or 0, which the formula that
// keeps the bottom edge cannot use. None counts as the default every reader assumes; a size that is
// not positive as the smallest size the text is drawn at.
double text_resize_font_size(const std::optional<double>& fs) {
  if (!fs) return DEFAULT_TEXT_FONT;
  return *fs > 0 ? *fs : SMALLEST_DRAWN_FONT;
}

// Missing and non-numeric sizes give nothing, which is kept apart from a stored 0: the first
// resizes from 40, the second from 8.
std::optional<double> font_size_of(const ojson& e) {
  auto it = e.find("font_size");
  if (it == e.end() || !it->is_number()) return std::nullopt;
  return geometry_num(e, "font_size", DEFAULT_TEXT_FONT);
}

}  // namespace

// Adds the angle the pointer has swept since the press to the original rotation. Canvas y grows
// downwards, so positive is clockwise. A start of 350 swept by 15 gives 365, hence 5.
std::int64_t rotation_step(const RotatingGesture& g, double px, double py) {
  const double current = degrees(std::atan2(py - g.cy_px, px - g.cx_px));
  double raw = std::fmod(g.orig_rot + (current - g.start_angle), 360.0);
  // fmod keeps the sign of its dividend, so -10 has to become 350 before it is compared with the
  // detents.
  if (raw < 0) raw += 360.0;
  for (int d : ROTATION_DETENTS()) {
    const double away = std::fabs(raw - d);
    // The second test catches the wrap: 355 is 355 away from a detent at 0 but really 5, so it
    // snaps. Exactly 8 degrees away does not.
    if (away < DETENT_CATCH_DEG || away > 360.0 - DETENT_CATCH_DEG) {
      raw = d;
      break;
    }
  }
  return whole(raw);
}

// Rebuilds size and position from the values at the press, with the pointer's travel converted
// from pixels to dots.
void resize_step(const ResizeGesture& g, ojson& e, double px, double py, int state, double scale) {
  const double s = std::max(MIN_SCALE, scale);
  const std::int64_t ddx = rounded_sat((px - g.start_px) / s), ddy = rounded_sat((py - g.start_py) / s);
  const bool text = elem_type(e) == "text";
  const double fs = text_resize_font_size(g.orig_font_size);
  const std::int64_t ow = at_least(MIN_DOTS, (g.orig_bbox.x2 - g.orig_bbox.x1) / s);
  // A text's height here is its font size, not its box height; lh keeps the box height for placing
  // the top edge.
  const std::int64_t oh = text ? at_least(MIN_DOTS, fs) : at_least(MIN_DOTS, (g.orig_bbox.y2 - g.orig_bbox.y1) / s);
  const std::int64_t lh = at_least(1, (g.orig_bbox.y2 - g.orig_bbox.y1) / s);
  const QString& h = g.handle;

  std::int64_t nw = ow, nh = oh;
  double nx = g.orig_x, ny = g.orig_y;
  // A text keeps the bottom of its box where it was when its top moves.
  auto anchor = [&] {
    // Uses the width after its lower limit, so the right edge holds still even at the minimum:
    // from 100 to 80 wide, x moves right by 20.
    if (moves_left(h)) nx = g.orig_x + double(ow - nw);
    // The text box is taken to grow in step with the font. With size 40 and a box 50 high, going
    // to 60 makes the box 75, so y moves up by 25 and the bottom stays.
    if (moves_top(h)) ny = text ? double(rounded_sat(g.orig_y + double(lh) * (1.0 - double(nh) / fs))) : g.orig_y + double(oh - nh);
  };
  if (moves_right(h)) nw = std::max<std::int64_t>(MIN_DOTS, ow + ddx);
  if (moves_left(h)) nw = std::max<std::int64_t>(MIN_DOTS, ow - ddx);
  if (moves_bottom(h)) nh = std::max<std::int64_t>(MIN_DOTS, oh + ddy);
  if (moves_top(h)) nh = std::max<std::int64_t>(MIN_DOTS, oh - ddy);
  anchor();

  const ElementKind* kind = element_kind(elem_type(e));
  const bool ctrl_corner = (state & MOD_CONTROL) && is_corner(h);
  if (ctrl_corner && kind && kind->keeps_proportions) {
    // The axis with the larger relative change leads; cross-multiplying compares the two without
    // dividing. For a 100 x 50 element dragged by 10 both ways at "se", 500 is less than 1000, so
    // height leads: 60 / 50 = 1.2 gives 120 x 60.
    const double factor = std::fabs(double(ddx) * double(oh)) >= std::fabs(double(ddy) * double(ow)) ? double(nw) / double(ow)
                                                                                                        : double(nh) / double(oh);
    nw = at_least(MIN_DOTS, double(ow) * factor);
    nh = at_least(MIN_DOTS, double(oh) * factor);
    // Run again because the sizes have changed; it starts from the original position, so the
    // second call replaces the first rather than adding to it.
    anchor();
  }
  set_number(e, "x", nx);
  set_number(e, "y", ny);
  if (kind) kind->write_resize(e, {nw, nh, ctrl_corner, g.orig_hr_font_size, g.orig_bar_width});
}

// On a 400 x 200 label the reach is 800 dots, so a group 100 wide may grow eightfold. The floor of
// 1 lets a group already beyond the reach keep its size, though not grow.
std::pair<double, double> group_factor_limits(const MultiResizeGesture& g, const DesignSession& s) {
  const double gw = std::max(1.0, g.gx2 - g.gx1), gh = std::max(1.0, g.gy2 - g.gy1);
  const double reach = GROUP_STRETCH_LIMIT * double(std::max<std::int64_t>({1, s._label_w, s._label_h}));
  return {std::max(1.0, reach / gw), std::max(1.0, reach / gh)};
}

// Scales the stored origins about the edge opposite the handle. For a group from x = 100 to 300
// with its right handle at 400, fx is 300 / 200 = 1.5 and an element at 200 goes to 100 + 100 *
// 1.5 = 250.
void group_resize_step(const MultiResizeGesture& g, DesignSession& s, double px, double py, int state,
                       const ViewTransform& v) {
  const double sc = std::max(MIN_SCALE, v._scale);
  const double gw = std::max(1.0, g.gx2 - g.gx1), gh = std::max(1.0, g.gy2 - g.gy1);
  // The group box is in dots, so the pointer is brought there too, by taking off the canvas offset
  // and pan before dividing by the scale.
  const double cx = (px - v._cx_off - v._pan_x) / sc, cy = (py - v._cy_off - v._pan_y) / sc;
  const QString& h = g.handle;
  double fx = 1, fy = 1, ax = g.gx1, ay = g.gy1;
  if (moves_right(h)) fx = (cx - g.gx1) / gw;
  if (moves_left(h)) fx = (g.gx2 - cx) / gw, ax = g.gx2;
  if (moves_bottom(h)) fy = (cy - g.gy1) / gh;
  if (moves_top(h)) fy = (g.gy2 - cy) / gh, ay = g.gy2;
  if ((state & MOD_CONTROL) && is_corner(h)) {
    const double dpx = std::fabs(px - g.start_px), dpy = std::fabs(py - g.start_py);
    // Compares travel relative to the group's width and height, again by cross-multiplying; the
    // leading axis gives its factor to the other.
    if (dpx * gh >= dpy * gw) fy = fx;
    else fx = fy;
  }
  const auto [max_fx, max_fy] = group_factor_limits(g, s);
  fx = std::clamp(fx, MIN_GROUP_FACTOR, max_fx);
  fy = std::clamp(fy, MIN_GROUP_FACTOR, max_fy);
  for (const GroupOrigin& o : g.origins) {
    // Looked up by id at each step, and skipped if the element is no longer there.
    ojson* e = s._get_elem(o.id);
    if (!e) continue;
    set_number(*e, "x", double(rounded_sat(ax + (o.x - ax) * fx)));
    set_number(*e, "y", double(rounded_sat(ay + (o.y - ay) * fy)));
    if (const ElementKind* kind = element_kind(elem_type(*e)))
      kind->write_group_resize(*e, {at_least(MIN_DOTS, o.w * fx), at_least(MIN_DOTS, o.h * fy), fx, fy, o.w, o.h, o.fs});
  }
  s.touch();
}

// Press.

GestureOutcome GestureMachine::_on_press(double px, double py, int state) {
  // The order decides what overlapping targets do: group handles first, then rotation, then resize
  // handles, and only then elements. A press on empty canvas clears the selection, whatever keys
  // are held, and starts a rubber band.
  const CanvasGeometry g = geo();
  if (s_._sel_ids.size() > 1)
    if (std::optional<QString> h = g._hit_multi_handle(px, py)) {
      start_group_resize(*h, px, py);
      return {};
    }
  if (g._hit_rotation_handle(px, py)) {
    start_rotation(px, py);
    return {};
  }
  if (std::optional<QString> h = g._hit_handle(px, py)) {
    start_resize(*h, px, py);
    return {};
  }
  if (std::optional<QString> id = g._hit_element(px, py)) return press_element(*id, state);
  s_.clear_selection();
  gesture = RubberBandGesture{px, py, std::nullopt, false};
  GestureOutcome out;
  out.redraw = true;
  out.panel = GestureOutcome::Panel::NoSelection;
  return out;
}

bool GestureMachine::start_group_resize(const QString& handle, double px, double py) {
  h_._push_history(s_);
  const std::optional<DotBox> box = geo()._multi_sel_bbox_dots();
  if (!box) return false;
  MultiResizeGesture m{handle, px, py, box->left, box->top, box->right, box->bottom, {}};
  for (const ojson* e : s_.selected()) {
    const SizeDots sz = s_._elem_size_dots(*e);
    // Kept in dots, unlike the pixel box of a single resize, so the factors apply to these values
    // directly.
    m.origins.push_back({elem_id(*e), geometry_num(*e, "x", 0), geometry_num(*e, "y", 0), sz.w, sz.h,
                         elem_type(*e) == "text" ? font_size_of(*e) : std::nullopt});
  }
  gesture = std::move(m);
  return true;
}

// Needs a primary element. The box centre is fixed here, so the pivot does not wander while the
// angle changes.
void GestureMachine::start_rotation(double px, double py) {
  h_._push_history(s_);
  const ojson& e = *s_.primary();
  const PxBox b = geo()._bbox_px(e);
  gesture = RotatingGesture{elem_id(e), b.cx(), b.cy(), degrees(std::atan2(py - b.cy(), px - b.cx())),
                            geometry_num(e, "rotation", 0)};
}

void GestureMachine::start_resize(const QString& handle, double px, double py) {
  h_._push_history(s_);
  const ojson& e = *s_.primary();
  const std::string type = elem_type(e);
  ResizeGesture r;
  r.handle = handle;
  r.start_px = px, r.start_py = py;
  r.orig_bbox = geo()._bbox_px(e);
  r.orig_x = geometry_num(e, "x", 0), r.orig_y = geometry_num(e, "y", 0);
  // Fallbacks for elements that store no such value: 20 for UPC-A and 28 for the other types.
  r.orig_hr_font_size = geometry_num(e, "hr_font_size", type == "upca" ? 20 : 28);
  r.orig_bar_width = geometry_num(e, "bar_width", 200);
  if (type == "text") r.orig_font_size = font_size_of(e);
  r.elem = elem_id(e);
  gesture = std::move(r);
}

GestureOutcome GestureMachine::press_element(const QString& id, int state) {
  GestureOutcome out;
  out.redraw = true;
  out.panel = GestureOutcome::Panel::Selection;
  if (state & MOD_CONTROL) {
    // With Ctrl the press just toggles the element and starts no drag.
    s_.toggle_selected(id);
    return out;
  }
  // Pressing an element that is already selected keeps the whole selection, so several can be
  // dragged by one of them.
  if (!s_._sel_ids.contains(id)) s_._sel_ids = {id};
  s_._sel_id = id;
  DragGesture d;
  d.id = id;
  d.alt_copy = (state & MOD_ALT) != 0;
  gesture = std::move(d);
  // Called once per press, before any motion. No undo step is taken here, so a plain click leaves
  // none.
  prepare_snap_targets(s_, v_._scale);
  return out;
}

// Motion.

GestureOutcome GestureMachine::_on_drag(double px, double py, int state) {
  GestureOutcome out;
  if (_rotating()) {
    _apply_rotation(px, py);
    out.redraw = out.show_rotation = true;
  } else if (_multi_resize()) {
    _apply_multi_resize(px, py, state);
    out.schedule_redraw = true;
  } else if (_resize()) {
    _apply_resize(px, py, state);
    out.schedule_redraw = true;
  } else if (RubberBandGesture* rb = _rubber_band()) {
    rb->rect_to = QPoint(int(px), int(py));
    // Dragging leftwards makes a crossing band, and the mode can flip while the button is down.
    rb->crossing = px < rb->start_px;
    out.repaint = true;
  } else if (DragGesture* d = _drag()) {
    move_step(*d, px, py, state);
    out.show_xy = out.schedule_redraw = out.with_guides = true;
  }
  return out;
}

void GestureMachine::_apply_rotation(double px, double py) {
  RotatingGesture* r = _rotating();
  ojson* e = r ? s_._get_elem(r->elem) : nullptr;
  if (!e) return;
  (*e)["rotation"] = rotation_step(*r, px, py);
  s_.touch();
}

void GestureMachine::_apply_resize(double px, double py, int state) {
  ResizeGesture* r = _resize();
  ojson* e = r ? s_._get_elem(r->elem) : nullptr;
  if (!e) return;
  resize_step(*r, *e, px, py, state, v_._scale);
  s_.touch();
}

void GestureMachine::_apply_multi_resize(double px, double py, int state) {
  if (MultiResizeGesture* m = _multi_resize()) group_resize_step(*m, s_, px, py, state, v_);
}

void GestureMachine::move_step(DragGesture& d, double px, double py, int state) {
  // An unset off_x marks the first motion, when the undo step, any copy and the origins are set
  // up; later steps skip this.
  if (!d.off_x) {
    if (d.alt_copy) {
      // A full design takes no copy: the drag then does nothing rather than move the original.
      if (!s_.has_room(1) || !s_._get_elem(d.id)) return;
      h_._push_history(s_);
      d.history_pushed = true;
      const QString copy = s_.append_copy(d.id);
      if (copy.isEmpty()) return;
      d.id = copy;
      // Leaves the copy as the sole selection, so the origins gathered below hold it and not the
      // original.
      s_.select_only(copy);
    } else {
      h_._push_history(s_);
    }
    const ojson* moved = s_._get_elem(d.id);
    if (!moved) return;
    const QPoint tl = v_._d2p(geometry_num(*moved, "x", 0), geometry_num(*moved, "y", 0));
    // Distance from the element's corner to the pointer; without it the corner would jump to the
    // pointer.
    d.off_x = px - tl.x();
    d.off_y = py - tl.y();
    d.multi_origins.clear();
    for (const ojson* e : s_.selected()) d.multi_origins.emplace_back(elem_id(*e), QPointF(geometry_num(*e, "x", 0), geometry_num(*e, "y", 0)));
  }
  ojson* moved = s_._get_elem(d.id);
  if (!moved) return;
  const double sc = std::max(MIN_SCALE, v_._scale);
  // Clamped before the conversion so that a huge quotient stays within the whole numbers allowed.
  auto whole_dots = [](double v) { return double(whole(std::clamp(v, -MAX_WHOLE_MAGNITUDE, MAX_WHOLE_MAGNITUDE))); };
  double x = whole_dots((px - *d.off_x - v_._cx_off - v_._pan_x) / sc);
  double y = whole_dots((py - *d.off_y - v_._cy_off - v_._pan_y) / sc);
  // The element's present position already includes earlier steps, so the stored origin replaces
  // it; the axis lock and the offset for the others need the starting point.
  QPointF start(geometry_num(*moved, "x", 0), geometry_num(*moved, "y", 0));
  for (const auto& [id, at] : d.multi_origins)
    if (id == d.id) start = at;
  if (state & MOD_SHIFT) {
    // Shift keeps the axis with the larger travel from the start; a tie goes to horizontal.
    if (std::fabs(x - start.x()) >= std::fabs(y - start.y())) y = start.y();
    else x = start.x();
  }
  const SnapResult snap = _apply_snap(s_, *moved, x, y, v_._scale);
  s_.set_position(*moved, double(snap.x), double(snap.y));
  // Only the dragged element is snapped, and the others get the same offset. If it goes from (10,
  // 10) to (50, 10), one that began at (30, 80) is set to (70, 80).
  const double dx = double(snap.x) - start.x(), dy = double(snap.y) - start.y();
  for (const auto& [id, at] : d.multi_origins) {
    if (id == d.id) continue;
    if (ojson* e = s_._get_elem(id)) s_.set_position(*e, at.x() + dx, at.y() + dy);
  }
  _drag_snap_guides = {snap.v_guides, snap.h_guides};
}

// Release.

GestureOutcome GestureMachine::_on_release(double px, double py) {
  if (const RubberBandGesture* rb = _rubber_band()) {
    // Copied first, because rb points into the gesture that the next line overwrites.
    const RubberBandGesture band = *rb;
    gesture = std::monostate{};
    return release_rubber_band(band, px, py);
  }
  // What ran must be read before the gesture is reset, since the accessors look at the gesture
  // itself.
  const bool resized = _resize() != nullptr, group_resized = _multi_resize() != nullptr;
  const bool turned = _rotating() != nullptr;
  const bool any = !idle();
  gesture = std::monostate{};
  GestureOutcome out;
  out.cancel_scheduled = true;
  if (resized || group_resized) {
    std::vector<QString> texts;
    for (const ojson* e : s_.selected())
      if (elem_type(*e) == "text") texts.push_back(elem_id(*e));
    s_.drop_text_sizes(texts);
  }
  if (any) out.refresh_zpl = out.redraw = true;
  if ((resized || turned) && s_.primary()) out.panel = GestureOutcome::Panel::FromElem;
  return out;
}

GestureOutcome GestureMachine::release_rubber_band(const RubberBandGesture& rb, double px, double py) {
  const double rx1 = std::min(rb.start_px, px), rx2 = std::max(rb.start_px, px);
  const double ry1 = std::min(rb.start_py, py), ry2 = std::max(rb.start_py, py);
  const CanvasGeometry g = geo();
  QSet<QString> picked;
  for (const ojson& e : s_.elements) {
    const PxBox b = g._elem_bbox_px(e);
    const double ex1 = std::min(b.x1, b.x2), ex2 = std::max(b.x1, b.x2), ey1 = std::min(b.y1, b.y2), ey2 = std::max(b.y1, b.y2);
    // A crossing band takes whatever it overlaps, the other kind what lies wholly inside. For a
    // band from 0 to 50 and an element from 40 to 80, only crossing takes it. Merely touching
    // edges do not count as overlap, but equal edges count as inside.
    const bool take = rb.crossing ? ex1 < rx2 && ex2 > rx1 && ey1 < ry2 && ey2 > ry1
                                  : ex1 >= rx1 && ex2 <= rx2 && ey1 >= ry1 && ey2 <= ry2;
    if (take) picked.insert(elem_id(e));
  }
  s_.select_exactly(picked);
  GestureOutcome out;
  out.redraw = true;
  out.panel = GestureOutcome::Panel::Selection;
  return out;
}

bool GestureMachine::right_click_select(double px, double py) {
  const std::optional<QString> id = geo()._hit_element(px, py);
  // False also when the element is already selected, so a right click on one of several keeps them
  // all selected.
  if (!id || s_._sel_ids.contains(*id)) return false;
  s_.select_only(*id);
  return true;
}

// Drops the gesture and guides; positions and sizes already written by the drag stay as they are.
void GestureMachine::cancel() {
  gesture = std::monostate{};
  _drag_snap_guides = {};
}

// Empty for moves, rotations and rubber bands. A group resize reports the current selection, not
// the stored origins.
QSet<QString> GestureMachine::resizing_ids() const {
  if (const auto* r = std::get_if<ResizeGesture>(&gesture)) return {r->elem};
  if (std::holds_alternative<MultiResizeGesture>(gesture)) return s_._sel_ids;
  return {};
}

}  // namespace tavorin
