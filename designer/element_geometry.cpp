/*
 * Converts element positions and sizes from dots to canvas pixels and answers hit tests on the
 * results. Picking, the primary element's handles and the rotation grip use the hit box with its
 * minimum side, while the group box is built from the exact extent boxes. The session and view are
 * only read, so results follow their current state.
 */
#include "designer/element_geometry.h"

#include <algorithm>
#include <cmath>

#include "designer/editor_constants.h"
#include "designer/element_values.h"

namespace tavorin {

namespace {
// Floor keeps the rounding downward for negative coordinates: -3 and 0 give -2, where integer
// division would give -1. Adding as doubles also avoids integer overflow.
int floor_half(int a, int b) { return int(std::floor((double(a) + double(b)) / 2.0)); }

// The clamp comes before the cast because converting an out-of-range double to int is undefined.
// Fractions are cut: 33 dots at scale 0.5 give 16.
int px_length(double dots, double scale) {
  const double m = double(MAX_CANVAS_COORD);
  return int(std::trunc(std::clamp(dots * scale, -m, m)));
}

// The first match wins, so overlapping handles on a small box resolve by array order: in a box
// from 0,0 to 10,10 the point 5,5 is near all eight and gives nw.
std::optional<QString> hit_of(const std::array<Handle, 8>& handles, double px, double py) {
  for (const Handle& h : handles)
    if (std::fabs(px - h.at.x()) <= HANDLE_HIT_PX && std::fabs(py - h.at.y()) <= HANDLE_HIT_PX)
      return QString::fromLatin1(h.name);
  return std::nullopt;
}
}  // namespace

int PxBox::cx() const { return floor_half(x1, x2); }
int PxBox::cy() const { return floor_half(y1, y2); }

std::array<Handle, 8> handle_positions(const PxBox& b) {
  const int cx = b.cx(), cy = b.cy();
  return {{{"nw", {b.x1, b.y1}},
           {"n", {cx, b.y1}},
           {"ne", {b.x2, b.y1}},
           {"w", {b.x1, cy}},
           {"e", {b.x2, cy}},
           {"sw", {b.x1, b.y2}},
           {"s", {cx, b.y2}},
           {"se", {b.x2, b.y2}}}};
}

QPoint rotation_grip(const PxBox& b) { return {b.cx(), b.y1 - ROT_HANDLE_DIST}; }

PxBox CanvasGeometry::_bbox_px(const ojson& e) const {
  const SizeDots sz = _elem_size_dots(e);
  const QPoint o = v._d2p(geometry_num(e, "x", 0), geometry_num(e, "y", 0));
  return {o.x(), o.y(), o.x() + std::max(MIN_HIT_PX, px_length(sz.w, v._scale)),
          o.y() + std::max(MIN_HIT_PX, px_length(sz.h, v._scale))};
}

PxBox CanvasGeometry::_elem_bbox_px(const ojson& e) const {
  const SizeDots sz = _elem_size_dots(e);
  const double x = geometry_num(e, "x", 0), y = geometry_num(e, "y", 0);
  // Both corners go through the same transform, so elements that meet at one dot position also
  // meet at one pixel.
  const QPoint a = v._d2p(x, y), b = v._d2p(x + sz.w, y + sz.h);
  return {a.x(), a.y(), b.x(), b.y()};
}

std::optional<QString> CanvasGeometry::_hit_element(double px, double py) const {
  // Later elements are drawn on top, so the search runs backwards to pick the visible one.
  for (auto it = s.elements.rbegin(); it != s.elements.rend(); ++it)
    if (_bbox_px(*it).holds(px, py)) return elem_id(*it);
  return std::nullopt;
}

std::optional<DotBox> CanvasGeometry::_multi_sel_bbox_dots() const {
  std::optional<DotBox> box;
  for (const ojson* e : s.selected()) {
    const SizeDots sz = _elem_size_dots(*e);
    const double x = geometry_num(*e, "x", 0), y = geometry_num(*e, "y", 0);
    const DotBox b{x, y, x + sz.w, y + sz.h};
    // The first box seeds the union; starting from a zero box would pull the origin into it.
    if (!box) box = b;
    else box = DotBox{std::min(box->left, b.left), std::min(box->top, b.top), std::max(box->right, b.right),
                      std::max(box->bottom, b.bottom)};
  }
  return box;
}

std::optional<PxBox> CanvasGeometry::group_box_px() const {
  std::optional<PxBox> box;
  for (const ojson* e : s.selected()) {
    const PxBox b = _elem_bbox_px(*e);
    if (!box) box = b;
    else box = PxBox{std::min(box->x1, b.x1), std::min(box->y1, b.y1), std::max(box->x2, b.x2), std::max(box->y2, b.y2)};
  }
  // Padding is added once, after the union: members spanning 100 to 200 give 94 to 206.
  if (box) box = box->widened(GROUP_BOX_PAD_PX);
  return box;
}

std::optional<QString> CanvasGeometry::_hit_multi_handle(double px, double py) const {
  if (s._sel_ids.size() <= 1) return std::nullopt;
  const std::optional<PxBox> g = group_box_px();
  return g ? hit_of(handle_positions(*g), px, py) : std::nullopt;
}

std::optional<QString> CanvasGeometry::_hit_handle(double px, double py) const {
  const ojson* e = s.primary();
  return e ? hit_of(handle_positions(_bbox_px(*e)), px, py) : std::nullopt;
}

bool CanvasGeometry::_hit_rotation_handle(double px, double py) const {
  const ojson* e = s.primary();
  if (!e) return false;
  // For a hit box from x 100 to 140 with its top at 80, the grip is at 120,56 and is hit from 110
  // to 130 across and 46 to 66 down.
  const QPoint g = rotation_grip(_bbox_px(*e));
  return std::fabs(px - g.x()) <= GRIP_HIT_PX && std::fabs(py - g.y()) <= GRIP_HIT_PX;
}

std::vector<QRectF> CanvasGeometry::element_boxes_dots() const {
  std::vector<QRectF> out;
  for (const ojson& e : s.elements) {
    const SizeDots sz = _elem_size_dots(e);
    out.emplace_back(geometry_num(e, "x", 0), geometry_num(e, "y", 0), sz.w, sz.h);
  }
  return out;
}

}  // namespace tavorin
