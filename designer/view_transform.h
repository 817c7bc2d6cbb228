#pragma once
// The canvas view: the scale at which the label fits, the zoom on top of it and the pan, with the
// conversion between printer dots and canvas pixels that hit tests, gestures and drawing share.
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavorin {

inline constexpr double ZOOM_MIN = 0.05, ZOOM_MAX = 20.0;
inline constexpr double ZOOM_STEP_OUT = 0.8, ZOOM_STEP_IN = 1.25;  // the zoom bar's "−" and "+"
inline constexpr double WHEEL_ZOOM = 1.12;                          // one Ctrl+wheel notch
// Pixel positions are kept within this distance of the canvas origin: nothing farther can show.
inline constexpr std::int64_t MAX_CANVAS_COORD = 1 << 24;

struct ViewTransform {
  double _fit_scale = 1.0;   // pixels per dot at which the label fits the canvas
  double _zoom_level = 1.0;  // on top of the fit; 1.0 shows as "100%"
  double _scale = 1.0;       // pixels per dot in use
  int _cx_off = 10, _cy_off = 10;  // label origin on the canvas before panning
  int _pan_x = 0, _pan_y = 0;

  // What the fit is computed from; a canvas side that reads 0 counts as 400 x 500.
  int canvas_w = 0, canvas_h = 0;
  std::int64_t label_w = 812, label_h = 1218;

  int cw() const;
  int ch() const;
  void _recalc_scale();
  QPoint _d2p(double dx, double dy) const;
  // The dot position under a canvas pixel, as fractions.
  QPointF p2d(double px, double py) const;
  // The label's rectangle on the canvas.
  QRect label_rect() const;

  void _do_zoom(double factor, std::optional<QPointF> pivot_px = std::nullopt);
  void _zoom_fit_label();
  // Fits the label and every element box (x, y, width, height in dots) with a 40 px margin.
  void _zoom_fit_all(const std::vector<QRectF>& element_boxes);
  QString zoom_text() const;  // "125%"
};

}  // namespace tavorin
