/*
 * Places a label measured in printer dots on a canvas measured in pixels. The fit scale follows
 * from the two sizes, the zoom level multiplies it, and a centring offset and the pan shift the
 * result. The conversions read these stored values, so _recalc_scale must run after a change of
 * canvas size, label size or zoom level.
 */
#include "designer/view_transform.h"

#include <QRect>
#include <algorithm>
#include <cmath>

namespace tavorin {

namespace {
constexpr int DEFAULT_CANVAS_W = 400, DEFAULT_CANVAS_H = 500;
constexpr int FIT_MARGIN_PX = 20;
constexpr int FIT_ALL_MARGIN_PX = 40;
constexpr int MIN_OFFSET_PX = 8;
constexpr double MIN_FIT_SCALE = 0.05;
constexpr double MIN_DIVISOR = 0.001;

int clamp_px(double v) {
  const double m = double(MAX_CANVAS_COORD);
  return int(std::trunc(std::clamp(v, -m, m)));
}
}  // namespace

int ViewTransform::cw() const { return canvas_w > 0 ? canvas_w : DEFAULT_CANVAS_W; }
int ViewTransform::ch() const { return canvas_h > 0 ? canvas_h : DEFAULT_CANVAS_H; }

void ViewTransform::_recalc_scale() {
  const double W = double(std::max<std::int64_t>(1, label_w)), H = double(std::max<std::int64_t>(1, label_h));
  // On a 400 x 500 canvas an 812 x 1218 label gets min(380 / 812, 480 / 1218) = 0.394, and at zoom
  // 1 the offsets come to 40 and 10.
  _fit_scale = std::max(MIN_FIT_SCALE, std::min((cw() - FIT_MARGIN_PX) / W, (ch() - FIT_MARGIN_PX) / H));
  _scale = _fit_scale * _zoom_level;
  const double lw = std::trunc(W * _scale), lh = std::trunc(H * _scale);
  // A label larger than the canvas would give a negative offset; it starts at the minimum instead,
  // and the pan reaches the rest.
  _cx_off = std::max(MIN_OFFSET_PX, clamp_px(std::floor((cw() - lw) / 2)));
  _cy_off = std::max(MIN_OFFSET_PX, clamp_px(std::floor((ch() - lh) / 2)));
}

QPoint ViewTransform::_d2p(double dx, double dy) const {
  return {clamp_px(double(_cx_off) + _pan_x + std::trunc(dx * _scale)),
          clamp_px(double(_cy_off) + _pan_y + std::trunc(dy * _scale))};
}

QPointF ViewTransform::p2d(double px, double py) const {
  const double s = std::max(MIN_DIVISOR, _scale);
  return {(px - _cx_off - _pan_x) / s, (py - _cy_off - _pan_y) / s};
}

QRect ViewTransform::label_rect() const {
  const QPoint o = _d2p(0, 0), e = _d2p(double(label_w), double(label_h));
  return QRect(o, QSize(e.x() - o.x(), e.y() - o.y()));
}

void ViewTransform::_do_zoom(double factor, std::optional<QPointF> pivot_px) {
  const double old_scale = _scale;
  const int old_cx = _cx_off, old_cy = _cy_off, old_px = _pan_x, old_py = _pan_y;
  _zoom_level = std::clamp(_zoom_level * factor, ZOOM_MIN, ZOOM_MAX);
  _recalc_scale();
  if (pivot_px && old_scale > 0) {
    const double mx = pivot_px->x(), my = pivot_px->y();
    // The dot under the pivot is found with the old scale and offsets, then the pan is solved to
    // put it back under the same pixel. Pivot 110 at scale 1, offset 10 and pan 0 is dot 100; at
    // scale 2 and offset 8 the pan becomes 110 - 8 - 200 = -98.
    const double dot_x = (mx - old_cx - old_px) / old_scale, dot_y = (my - old_cy - old_py) / old_scale;
    _pan_x = clamp_px(mx - _cx_off - dot_x * _scale);
    _pan_y = clamp_px(my - _cy_off - dot_y * _scale);
  }
}

void ViewTransform::_zoom_fit_label() {
  _zoom_level = 1.0;
  _pan_x = _pan_y = 0;
  _recalc_scale();
}

void ViewTransform::_zoom_fit_all(const std::vector<QRectF>& boxes) {
  double x1 = 0, x2 = double(label_w), y1 = 0, y2 = double(label_h);
  for (const QRectF& b : boxes) {
    // Both edges are compared, so a box with a negative width or height counts in full.
    x1 = std::min({x1, b.x(), b.x() + b.width()});
    x2 = std::max({x2, b.x(), b.x() + b.width()});
    y1 = std::min({y1, b.y(), b.y() + b.height()});
    y2 = std::max({y2, b.y(), b.y() + b.height()});
  }
  const double uw = std::max(1.0, x2 - x1), uh = std::max(1.0, y2 - y1);
  const double target = std::max(MIN_FIT_SCALE, std::min((cw() - FIT_ALL_MARGIN_PX) / uw, (ch() - FIT_ALL_MARGIN_PX) / uh));
  _zoom_fit_label();
  // Not held to the zoom limits: the next zoom step brings the level back within them.
  _zoom_level = target / std::max(MIN_DIVISOR, _fit_scale);
  _recalc_scale();
  _pan_x = clamp_px(cw() / 2.0 - _cx_off - (x1 + x2) / 2 * _scale);
  _pan_y = clamp_px(ch() / 2.0 - _cy_off - (y1 + y2) / 2 * _scale);
}

QString ViewTransform::zoom_text() const {
  // Cut, not rounded: a level of 1.259 shows as 125%.
  return QString::number(std::int64_t(std::trunc(std::clamp(_zoom_level * 100, -1e12, 1e12)))) + QLatin1Char('%');
}

}  // namespace tavorin
