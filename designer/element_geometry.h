#pragma once
// Element boxes on the canvas, the hit tests, the resize handles of one element and of a group, and
// the rotation grip. Every box is the unrotated one: a rotated element is picked, moved and resized
// through the box it had before turning.
#include <QPoint>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "designer/design_session.h"
#include "designer/view_transform.h"

namespace tavorin {

// Canvas pixels, both corners included.
struct PxBox {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int cx() const;  // middle, halves rounded down
  int cy() const;
  bool holds(double px, double py) const { return px >= x1 && px <= x2 && py >= y1 && py <= y2; }
  PxBox widened(int by) const { return {x1 - by, y1 - by, x2 + by, y2 + by}; }
  bool operator==(const PxBox&) const = default;
};

struct DotBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const DotBox&) const = default;
};

struct Handle {
  const char* name;
  QPoint at;
};
// nw, n, ne, w, e, sw, s, se: the order the hit tests try them in.
std::array<Handle, 8> handle_positions(const PxBox& b);
QPoint rotation_grip(const PxBox& b);  // ROT_HANDLE_DIST above the top edge's middle

inline constexpr int MIN_HIT_PX = 4;        // a hit box is never narrower than this
inline constexpr int HANDLE_HIT_PX = 8;     // HANDLE_R + 3
inline constexpr int GRIP_HIT_PX = 10;      // ROT_HANDLE_R + 4
inline constexpr int GROUP_BOX_PAD_PX = 6;  // the group box lies this far outside its members

struct CanvasGeometry {
  const DesignSession& s;
  const ViewTransform& v;

  SizeDots _elem_size_dots(const ojson& e) const { return s._elem_size_dots(e); }
  PxBox _bbox_px(const ojson& e) const;       // hit box: at least MIN_HIT_PX on each side
  PxBox _elem_bbox_px(const ojson& e) const;  // extent box: no minimum
  std::optional<QString> _hit_element(double px, double py) const;
  std::optional<DotBox> _multi_sel_bbox_dots() const;
  // The group box: the selected extent boxes' union widened by GROUP_BOX_PAD_PX.
  std::optional<PxBox> group_box_px() const;
  std::optional<QString> _hit_multi_handle(double px, double py) const;
  std::optional<QString> _hit_handle(double px, double py) const;
  bool _hit_rotation_handle(double px, double py) const;
  // Every element's box in dots, for Zoom All.
  std::vector<QRectF> element_boxes_dots() const;
};

}  // namespace tavorin
