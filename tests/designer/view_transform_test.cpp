// The canvas view on its own: the fit, the zoom steps and their limits, zooming about a point, Fit
// Label, Zoom All and the dots-to-pixels transform.
#include <gtest/gtest.h>

#include "designer/view_transform.h"

namespace tavorin::test {
namespace {

ViewTransform view_of(int cw, int ch, std::int64_t w = 812, std::int64_t h = 1218) {
  ViewTransform v;
  v.canvas_w = cw, v.canvas_h = ch, v.label_w = w, v.label_h = h;
  v._recalc_scale();
  return v;
}

TEST(ViewTransform, FitCentresTheLabelOrStartsItEightPixelsIn) {
  struct Case {
    int cw, ch;
    std::int64_t w, h;
    double fit;
    int cx, cy, lw, lh;
  } cases[] = {
      // min(580/812, 800/1218): the label is 533 x 800 pixels, centred across.
      {600, 820, 812, 1218, 0.6568144499178982, 33, 10, 533, 800},
      // A size that reads 0 counts as 400 x 500.
      {0, 0, 812, 1218, 480.0 / 1218, 40, 10, 320, 480},
      // A tiny canvas: the fit stops at 0.05 and the larger label starts 8 pixels in.
      {30, 30, 812, 1218, 0.05, 8, 8, 40, 60},
      // A landscape label on a wide canvas is fitted by its height.
      {1000, 400, 406, 203, 380.0 / 203, 120, 10, 760, 380},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cw) + "x" + std::to_string(c.ch));
    const ViewTransform v = view_of(c.cw, c.ch, c.w, c.h);
    EXPECT_DOUBLE_EQ(v._fit_scale, c.fit);
    EXPECT_DOUBLE_EQ(v._scale, c.fit);
    EXPECT_EQ(v._cx_off, c.cx);
    EXPECT_EQ(v._cy_off, c.cy);
    EXPECT_EQ(v.label_rect(), QRect(c.cx, c.cy, c.lw, c.lh));
    EXPECT_EQ(v.zoom_text(), "100%");
  }
}

TEST(ViewTransform, DotsBecomePixelsWithTheFractionDroppedTowardZero) {
  ViewTransform v = view_of(600, 820);
  v._pan_x = 5, v._pan_y = -7;
  const double s = v._scale;
  EXPECT_EQ(v._d2p(0, 0), QPoint(38, 3));
  EXPECT_EQ(v._d2p(100, 200), QPoint(38 + int(100 * s), 3 + int(200 * s)));
  // -10 dots is -6.57 pixels: toward zero, so one pixel nearer the origin than a floor would put it.
  EXPECT_EQ(v._d2p(-10, -10), QPoint(38 - 6, 3 - 6));
  const QPointF back = v.p2d(v._d2p(300, 400).x(), v._d2p(300, 400).y());
  EXPECT_NEAR(back.x(), 300, 1 / s);
  EXPECT_NEAR(back.y(), 400, 1 / s);
  // A position no label can reach stays a sane pixel coordinate.
  EXPECT_EQ(v._d2p(1e9, -1e9), QPoint(int(MAX_CANVAS_COORD), -int(MAX_CANVAS_COORD)));
}

TEST(ViewTransform, ZoomStepsStopAtTheLimitsAndUndoEachOther) {
  ViewTransform v = view_of(600, 820);
  for (int i = 0; i < 40; ++i) v._do_zoom(ZOOM_STEP_IN);
  EXPECT_DOUBLE_EQ(v._zoom_level, 20.0);
  EXPECT_EQ(v.zoom_text(), "2000%");
  v._do_zoom(ZOOM_STEP_IN);
  EXPECT_DOUBLE_EQ(v._zoom_level, 20.0);
  for (int i = 0; i < 80; ++i) v._do_zoom(ZOOM_STEP_OUT);
  EXPECT_DOUBLE_EQ(v._zoom_level, 0.05);
  EXPECT_EQ(v.zoom_text(), "5%");

  v._zoom_fit_label();
  v._do_zoom(ZOOM_STEP_IN);
  EXPECT_EQ(v.zoom_text(), "125%");
  v._do_zoom(ZOOM_STEP_OUT);
  EXPECT_NEAR(v._zoom_level, 1.0, 1e-12);
  v._do_zoom(ZOOM_STEP_OUT);
  EXPECT_EQ(v.zoom_text(), "80%");
  v._do_zoom(WHEEL_ZOOM, QPointF(100, 100));
  v._do_zoom(1 / WHEEL_ZOOM, QPointF(100, 100));
  EXPECT_NEAR(v._zoom_level, 0.8, 1e-12);
  // Without a pivot the pan stays, so a label smaller than the canvas stays centred.
  v._pan_x = 0, v._pan_y = 0;
  v._do_zoom(ZOOM_STEP_OUT);
  EXPECT_EQ(v._pan_x, 0);
  EXPECT_NEAR(v.label_rect().center().x(), 300, 1);
}

TEST(ViewTransform, ZoomAboutAPointKeepsThatPointUnderIt) {
  struct Case {
    double factor;
    QPointF pivot;
    int steps;
  } cases[] = {
      {WHEEL_ZOOM, {300, 400}, 10},     {1 / WHEEL_ZOOM, {50, 700}, 10}, {ZOOM_STEP_IN, {590, 10}, 14},
      {WHEEL_ZOOM, {-40, 900}, 5},      {ZOOM_STEP_OUT, {120, 60}, 6},
  };
  for (const auto& c : cases) {
    ViewTransform v = view_of(600, 820);
    for (int i = 0; i < c.steps; ++i) {
      const QPointF dot = v.p2d(c.pivot.x(), c.pivot.y());
      v._do_zoom(c.factor, c.pivot);
      const QPoint now = v._d2p(dot.x(), dot.y());
      EXPECT_LE(std::abs(now.x() - c.pivot.x()), 1.0) << c.factor << " step " << i;
      EXPECT_LE(std::abs(now.y() - c.pivot.y()), 1.0) << c.factor << " step " << i;
    }
  }
}

TEST(ViewTransform, ZoomAllFitsTheLabelAndEveryElement) {
  ViewTransform v = view_of(600, 820);
  v._pan_x = 77;
  // Everything inside the label: a little below 100 % (the larger margin), centred on the label.
  v._zoom_fit_all({QRectF(10, 10, 100, 50), QRectF(700, 1100, 100, 100)});
  EXPECT_LT(v._zoom_level, 1.0);
  EXPECT_GT(v._zoom_level, 0.9);
  const QRect r = v.label_rect();
  EXPECT_NEAR(r.center().x(), 300, 1);
  EXPECT_NEAR(r.center().y(), 410, 1);

  // A small label with an element far to the right: both are in view, and the zoom falls below the
  // zoom bar's limit, which the next step out restores at once.
  ViewTransform small = view_of(1000, 820, 406, 203);
  small._zoom_fit_all({QRectF(8000, 0, 200, 100)});
  EXPECT_LT(small._zoom_level, 0.05);
  for (QPoint p : {small._d2p(8200, 100), small._d2p(0, 0)}) {
    EXPECT_GE(p.x(), 0);
    EXPECT_LE(p.x(), 1000);
  }
  small._do_zoom(ZOOM_STEP_OUT);
  EXPECT_DOUBLE_EQ(small._zoom_level, 0.05);

  // Fit Label forgets the pan.
  v._zoom_fit_label();
  EXPECT_EQ(v._pan_x, 0);
  EXPECT_EQ(v._pan_y, 0);
  EXPECT_DOUBLE_EQ(v._zoom_level, 1.0);
}

TEST(ViewTransform, ACanvasResizeKeepsZoomAndPanAndCentresAgain) {
  ViewTransform v = view_of(600, 820);
  v._do_zoom(ZOOM_STEP_OUT);
  v._pan_x = 12;
  v.canvas_w = 900;
  v._recalc_scale();
  EXPECT_EQ(v.zoom_text(), "80%");
  EXPECT_EQ(v._pan_x, 12);
  EXPECT_NEAR(v.label_rect().center().x(), 450 + 12, 1);
}

}  // namespace
}  // namespace tavorin::test
