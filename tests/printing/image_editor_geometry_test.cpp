/*
 * Checks the image editor's geometry against the compositor that makes the printed page. A page is
 * fitted onto a fixed canvas, the edits give image and caption shapes on it, a press picks a shape
 * and writes its place into the edits as page fractions, and drags then change those edits from
 * the state stored at the press. Shapes therefore have to be computed before the press, and the
 * drag needs the value the press returned. Where printing matters, the page is composed before and
 * after a press and the ink boxes are compared. The last test draws whole pictures and samples
 * single pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "image_oracle.h"
#include "printing/compositor.h"
#include "printing/image_editor_geometry.h"
#include "printing/image_editor_picture.h"

using namespace tavorin;
using namespace tavorin::test;

namespace {

// Starts from fresh defaults, so no test sees another one's changes. The check on f lets table
// rows pass an empty function, which would throw if it were called.
ImageEdits edits(const std::function<void(ImageEdits&)>& f = {}) {
  ImageEdits e = _default_edits();
  if (f) f(e);
  return e;
}

void expect_point(QPointF got, QPointF want, const char* what) {
  EXPECT_NEAR(got.x(), want.x(), 1e-6) << what;
  EXPECT_NEAR(got.y(), want.y(), 1e-6) << what;
}

}  // namespace

// The scale is the smaller of 500 / width and 360 / height, and the shown page is centred on a 540
// x 400 canvas. For 850 x 1100, 360 / 1100 is the smaller: 850 x 0.32727 is 278.18, shown as 278,
// and x0 is (540 - 278) / 2 = 131. In the landscape row (400 - 333) / 2 is 33.5, which becomes 33.
TEST(EditorCanvas, PageScaleShownSizeAndCorner) {
  struct Case {
    QSize page;
    double s;
    int disp_w, disp_h, x0, y0;
  } cases[] = {
      {{850, 1100}, 360.0 / 1100, 278, 360, 131, 20},   // the fallback page
      {{812, 1218}, 360.0 / 1218, 240, 360, 150, 20},   // 812 x 360 / 1218 is exactly 240
      {{1218, 812}, 500.0 / 1218, 500, 333, 20, 33},    // the same printer, landscape
      {{1200, 1800}, 0.2, 240, 360, 150, 20},           // 4 x 6 inches at 300 dpi
      {{5000, 100}, 0.1, 500, 10, 20, 195},
  };
  for (const Case& c : cases) {
    const EditorCanvas v = EditorCanvas::for_page(c.page);
    EXPECT_NEAR(v.s, c.s, 1e-12) << c.page.width();
    EXPECT_EQ(v.disp_w, c.disp_w) << c.page.width();
    EXPECT_EQ(v.disp_h, c.disp_h) << c.page.width();
    EXPECT_EQ(v.x0, c.x0) << c.page.width();
    EXPECT_EQ(v.y0, c.y0) << c.page.width();
  }
  const EditorCanvas v = EditorCanvas::for_page({850, 1100});
  EXPECT_NEAR(v.s, 0.32727, 1e-5);
  // Points are mapped with the exact scale and not with the whole-pixel size: the right edge lies
  // at 131 + 278.18 = 409.18, not at 131 + 278 = 409.
  expect_point(v.to_canvas(QPointF(850, 1100)), QPointF(131 + 850 * v.s, 380), "page corner");
  EXPECT_NEAR(v.frac_x(v.s * 850), 1.0, 1e-12);
  // A canvas distance becomes a page fraction by dividing by the exact shown length: 36 / (1100 x
  // 360 / 1100) = 0.1.
  EXPECT_NEAR(v.frac_y(36), 0.1, 1e-12);
}

// The image is first fitted to the page, then multiplied by the scale, then placed. Both positions
// must be set for them to count; with one missing, the alignment words decide on both axes. A turn
// by 90 degrees swaps the sides before fitting: 200 x 400 fits by min(850 / 200, 1100 / 400) =
// 2.75, giving 550 x 1100 with (850 - 550) / 2 = 150 at the left.
TEST(EditorCanvas, ImageRectangleFollowsTheCompositorWithoutRounding) {
  struct Case {
    const char* what;
    // The size before rotation. In the odd overhang row the fit factor 850 / 851 and the scale 851
    // / 850 cancel out, so the image is 851 wide and its left edge is (850 - 851) / 2 = -0.5.
    QSize image;
    std::function<void(ImageEdits&)> edit;
    QRectF want;  // dots on an 850 x 1100 page
  } cases[] = {
      {"fits the width, centred", {100, 100}, {}, {0, 125, 850, 850}},
      {"turned 90: fitted as 200 x 400", {400, 200}, [](ImageEdits& e) { e.rotation = 90; }, {150, 0, 550, 1100}},
      {"scale 2 centred: negative, not rounded", {100, 100}, [](ImageEdits& e) { e.scale = 2.0; }, {-425, -300, 1700, 1700}},
      {"odd overhang keeps its half dot", {851, 850}, [](ImageEdits& e) { e.scale = 851.0 / 850; }, {-0.5, 125, 851, 850}},
      {"right and bottom", {100, 100}, [](ImageEdits& e) { e.align_h = "right"; e.align_v = "bottom"; e.scale = 0.5; }, {425, 675, 425, 425}},
      {"an unknown word acts as right", {100, 100}, [](ImageEdits& e) { e.align_h = "middle"; e.scale = 0.5; }, {425, 337.5, 425, 425}},
      {"only pos_x: alignment on both axes", {100, 100}, [](ImageEdits& e) { e.pos_x = 0.25; }, {0, 125, 850, 850}},
      {"both positions", {100, 100}, [](ImageEdits& e) { e.pos_x = 0.1; e.pos_y = -0.2; }, {85, -220, 850, 850}},
  };
  for (const Case& c : cases) {
    // The rectangle may start at negative dots or reach past the page; nothing is cut to the page
    // here.
    const QRectF r = editor_image_rect(c.image, 850, 1100, edits(c.edit));
    EXPECT_NEAR(r.left(), c.want.left(), 1e-9) << c.what;
    EXPECT_NEAR(r.top(), c.want.top(), 1e-9) << c.what;
    EXPECT_NEAR(r.width(), c.want.width(), 1e-9) << c.what;
    EXPECT_NEAR(r.height(), c.want.height(), 1e-9) << c.what;
  }
}

// Pins the order of the tests, which decides wherever shapes overlap, and the reach of a corner
// handle: a square of 8 pixels each way, limit included. At (92, 108) both distances from the
// corner (100, 100) are 8, so it hits; at (91, 100) one is 9, so it misses.
TEST(EditorHitTest, CornersThenCaptionThenImage) {
  EditorShapes s;
  s.image = QRectF(100, 100, 200, 150);  // right 300, bottom 250
  // Spans x 150 to 250 and y 200 to 260, so (150, 260) lies below the image and can be hit through
  // the caption alone.
  s.caption = QRectF(150, 200, 100, 60);  // overlaps the image's lower part
  struct Case {
    QPointF p;
    EditorHit want;
  } cases[] = {
      {{100, 100}, EditorHit::TopLeft},      {{92, 108}, EditorHit::TopLeft},     // 8 px each way
      {{91, 100}, EditorHit::None},          {{100, 91}, EditorHit::None},        // 9 px misses
      {{305, 95}, EditorHit::TopRight},      {{95, 255}, EditorHit::BottomLeft},
      {{300, 250}, EditorHit::BottomRight},  {{200, 220}, EditorHit::Caption},    // caption over image
      {{150, 260}, EditorHit::Caption},      {{250, 200}, EditorHit::Caption},    // its edges count
      {{200, 150}, EditorHit::Image},        {{300, 175}, EditorHit::Image},      // the image's edge
      {{301, 175}, EditorHit::None},         {{50, 50}, EditorHit::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(int(editor_hit_test(s, c.p)), int(c.want)) << c.p.x() << "," << c.p.y();

  // A corner handle wins over a caption lying on it; an image that did not load offers nothing to grab.
  s.caption = QRectF(90, 90, 50, 50);
  EXPECT_EQ(editor_hit_test(s, {100, 100}), EditorHit::TopLeft);
  EditorShapes failed;
  failed.caption = QRectF(150, 200, 100, 60);
  // Both points lie in the 10 x 10 placeholder box that stands for a failed image, and still
  // nothing is hit.
  EXPECT_EQ(editor_hit_test(failed, {5, 5}), EditorHit::None);
  EXPECT_EQ(editor_hit_test(failed, {0, 0}), EditorHit::None);
  EXPECT_EQ(editor_hit_test(failed, {200, 220}), EditorHit::Caption);
}

// A press turns a place given by alignment words into explicit fractions. This must not shift the
// print, or merely clicking in the editor would change the page.
TEST(EditorPress, GivesTheImageItsCurrentPlaceAndTheCompositorAgrees) {
  const EditorCanvas c = EditorCanvas::for_page({850, 1100});
  const QImage img = solid(100, 60, 0xffff0000);
  for (const auto& align : {std::pair{"center", "center"}, std::pair{"right", "bottom"}, std::pair{"left", "top"}}) {
    ImageEdits e = edits([&](ImageEdits& x) {
      x.align_h = align.first;
      x.align_v = align.second;
      // The 100 x 60 image fits the page at 850 x 510, so 0.6 makes it 510 x 306, small enough for
      // the three alignments to give different places.
      x.scale = 0.6;
    });
    // Measured while the alignment words still place the image; the press below writes into e, so
    // this has to come first.
    const QRect before = ink_box(apply_image_edits(img, 850, 1100, e));
    const EditorShapes shapes = editor_shapes(c, img.size(), e);
    // A press on empty canvas also fixes the position.
    const EditorDrag d = editor_press(e, c, shapes, QPointF(2, 2));
    EXPECT_EQ(d.mode, EditorHit::None);
    // The values are read through the optionals below, so the test has to stop here if the press
    // left one unset.
    ASSERT_TRUE(e.pos_x && e.pos_y) << align.first;
    // Undoes the canvas mapping: taking off the page's corner and dividing by the scale gives
    // dots, the unit of pos_x times the page width.
    EXPECT_NEAR(*e.pos_x * 850, (shapes.image->left() - c.x0) / c.s, 1e-9);
    // The printed page does not move by more than the compositor's own rounding.
    const QRect after = ink_box(apply_image_edits(img, 850, 1100, e));
    EXPECT_LE(std::abs(after.left() - before.left()), 1) << align.first;
    EXPECT_LE(std::abs(after.top() - before.top()), 1) << align.first;
    EXPECT_EQ(after.size(), before.size()) << align.first;
  }
  // Centred 850 x 510 on the page: the fractions of that place.
  ImageEdits e = edits([](ImageEdits& x) { x.scale = 1.0; });
  // The returned drag is not needed, as the press itself fills the positions. The height is 510,
  // so pos_y becomes 295 / 1100, about 0.268.
  editor_press(e, c, editor_shapes(c, img.size(), e), QPointF(5, 5));
  EXPECT_NEAR(*e.pos_x, 0.0, 1e-12);
  EXPECT_NEAR(*e.pos_y, (1100 - 510) / 2.0 / 1100, 1e-12);
}

// The placeholder sits at the canvas corner, outside the page. Taken for the image's place it
// would give pos_x = (0 - 131) / 278.18, about -0.47, and the edits would keep that wrong place.
TEST(EditorPress, NeverTakesAPositionFromThePlaceholderOfAFailedImage) {
  const EditorCanvas c = EditorCanvas::for_page({850, 1100});
  ImageEdits e = _default_edits();
  const EditorShapes shapes = editor_shapes(c, std::nullopt, e);
  EXPECT_FALSE(shapes.image);
  EXPECT_EQ(shapes.image_outline(), QRectF(0, 0, 10, 10));
  const EditorDrag d = editor_press(e, c, shapes, QPointF(5, 5));
  EXPECT_EQ(d.mode, EditorHit::None);
  // A drag whose mode is None leaves the edits as they are, so callers may pass on mouse moves
  // after any press.
  editor_drag_to(e, c, d, QPointF(200, 200));
  EXPECT_EQ(e, _default_edits());
}

TEST(EditorPress, AGrabbedCaptionKeepsItsPlaceOnThePrintedPage) {
  const EditorCanvas c = EditorCanvas::for_page({850, 1100});
  // Fully transparent, so the ink on the composed page comes from the caption alone.
  const QImage blank = solid(10, 10, 0x00000000);
  for (const auto& align : {std::pair{"center", "bottom"}, std::pair{"left", "top"}, std::pair{"right", "center"}}) {
    ImageEdits e = edits([&](ImageEdits& x) {
      x.text = "Fragile";
      x.text_size = 10;
      x.text_align_h = align.first;
      x.text_align_v = align.second;
    });
    const QRect before = ink_box(apply_image_edits(blank, 850, 1100, e));
    const EditorShapes shapes = editor_shapes(c, blank.size(), e);
    ASSERT_TRUE(shapes.caption);
    // The canvas box is the printed ink, scaled.
    EXPECT_NEAR(shapes.caption->left(), c.x0 + before.left() * c.s, 1.0 * c.s + 1e-9) << align.first;
    // QRect::bottom() is the last row inside the box, so one is added to get the lower edge that
    // QRectF uses. The allowance is one printed dot, shrunk to canvas size.
    EXPECT_NEAR(shapes.caption->bottom(), c.y0 + (before.bottom() + 1) * c.s, 1.0 * c.s + 1e-9) << align.first;
    // The centre of the caption is used because it is away from the box's edges, so the hit does
    // not hang on rounding.
    const EditorDrag d = editor_press(e, c, shapes, shapes.caption->center());
    EXPECT_EQ(d.mode, EditorHit::Caption);
    ASSERT_TRUE(e.text_pos_x && e.text_pos_y);
    const QRect after = ink_box(apply_image_edits(blank, 850, 1100, e));
    EXPECT_LE(std::abs(after.left() - before.left()), 1) << align.first;
    EXPECT_LE(std::abs(after.top() - before.top()), 1) << align.first;
    // Dragged 36 canvas pixels down: a tenth of the page.
    editor_drag_to(e, c, d, shapes.caption->center() + QPointF(0, 36));
    // The shown page is 360 pixels high, so 36 pixels are 0.1. The drag is measured from the
    // caption place stored at the press, which was itself worked out from the alignment.
    EXPECT_NEAR(*e.text_pos_y - d.start_text_pos.y(), 0.1, 1e-12);
    EXPECT_EQ(e.align_h, "center") << "a caption drag leaves the image's alignment alone";
  }
}

// Movement is divided by the exact shown page size. 27.8 / 278.18 is 0.09993, while the rounded
// width 278 would give 0.1, a difference the tolerance of 1e-12 catches.
TEST(EditorDrag, MovingTheImage) {
  const EditorCanvas c = EditorCanvas::for_page({850, 1100});
  const QSize img(100, 100);
  ImageEdits e = edits([](ImageEdits& x) { x.scale = 0.5; });
  const EditorShapes shapes = editor_shapes(c, img, e);
  const EditorDrag d = editor_press(e, c, shapes, shapes.image->center());
  ASSERT_EQ(d.mode, EditorHit::Image);
  // Read after the press, since the default edits hold no positions before it.
  const QPointF start(*e.pos_x, *e.pos_y);
  editor_drag_to(e, c, d, shapes.image->center() + QPointF(27.8, -36));
  EXPECT_NEAR(*e.pos_x, start.x() + 27.8 / (850 * c.s), 1e-12);
  EXPECT_NEAR(*e.pos_y, start.y() - 0.1, 1e-12);
  // Moving the image also sets both alignment words; a drag of the caption does not.
  EXPECT_EQ(e.align_h, "left");
  EXPECT_EQ(e.align_v, "top");
  EXPECT_DOUBLE_EQ(e.scale, 0.5);
  // Back to the press point: back to the start.
  editor_drag_to(e, c, d, shapes.image->center());
  // Every move is worked out from the press point and not added to the one before, so a drag that
  // returns leaves no remainder.
  EXPECT_NEAR(*e.pos_x, start.x(), 1e-12);
  EXPECT_NEAR(*e.pos_y, start.y(), 1e-12);
}

// The new scale is the start scale times new width over old width. Right handles add dx to the
// width and left handles subtract it: top-right +25 gives 2.0 x 125 / 100 = 2.5. The width is held
// at 10 or more first, then the scale is held within 0.05 to 5.0.
TEST(EditorDrag, CornerScalesAboutTheOppositeCorner) {
  const EditorCanvas c = EditorCanvas::for_page({850, 1100});
  // A 100-pixel-wide image on the canvas at scale 1.0.
  EditorShapes shapes;
  // Set by hand, not derived from the edits, so that a pixel of movement is one percent of the
  // width.
  shapes.image = QRectF(200, 100, 100, 80);
  struct Case {
    const char* what;
    QPointF press;
    double dx;
    double start_scale;
    double want_scale;
    QPointF fixed;  // the corner that must stay
    // Tell which edges the fixed corner lies on, and so whether the new size must be added to the
    // stored top-left to reach it.
    bool fixed_right, fixed_bottom;
  } cases[] = {
      {"bottom-right +50", {300, 180}, 50, 1.0, 1.5, {200, 100}, false, false},
      {"bottom-right -50", {300, 180}, -50, 1.0, 0.5, {200, 100}, false, false},
      {"top-left +50", {200, 100}, 50, 1.0, 0.5, {300, 180}, true, true},
      {"top-right +25", {300, 100}, 25, 2.0, 2.5, {200, 180}, false, true},
      {"bottom-left -100", {200, 180}, -100, 1.0, 2.0, {300, 100}, true, false},
      {"left handle far right: width stops at 10", {200, 180}, 500, 1.0, 0.1, {300, 100}, true, false},
      {"beyond 5.0 is clamped", {300, 180}, 1000, 1.0, 5.0, {200, 100}, false, false},
      {"below 0.05 is clamped", {300, 180}, -95, 0.1, 0.05, {200, 100}, false, false},
  };
  for (const Case& k : cases) {
    ImageEdits e = edits([&](ImageEdits& x) { x.scale = k.start_scale; });
    const EditorDrag d = editor_press(e, c, shapes, k.press);
    ASSERT_TRUE(is_corner(d.mode)) << k.what;
    // Vertical movement does not count.
    editor_drag_to(e, c, d, k.press + QPointF(k.dx, 33));
    EXPECT_NEAR(e.scale, k.want_scale, 1e-12) << k.what;
    // Uses the scale after clamping, so the corner must stay put in the clamped rows too. The last
    // row asks for 0.1 x 10 / 100 = 0.01, gets 0.05, and grow is 0.5.
    const double grow = e.scale / k.start_scale;
    const double left = c.x0 + *e.pos_x * 850 * c.s, top = c.y0 + *e.pos_y * 1100 * c.s;
    // For top-left +50, grow is 0.5, so the stored corner must have moved to (250, 140): 250 + 50
    // = 300 and 140 + 40 = 180 give the fixed corner again.
    const QPointF moved(k.fixed_right ? left + 100 * grow : left, k.fixed_bottom ? top + 80 * grow : top);
    expect_point(moved, k.fixed, k.what);
  }
}

// Joins the drag to the shapes computed from the edits it wrote; the previous test uses a
// rectangle made by hand.
TEST(EditorDrag, CornerDragOfARealImageAgreesWithItsNewRectangle) {
  // 850 x 1100: a square image is 278.18 canvas pixels wide; half of that more gives 1.5.
  const EditorCanvas c = EditorCanvas::for_page({850, 1100});
  const QSize img(300, 300);
  ImageEdits e = _default_edits();
  // Copied before the press and the drag change the edits, as the later rectangle is compared with
  // it.
  const QRectF start = *editor_shapes(c, img, e).image;
  const EditorDrag d = editor_press(e, c, editor_shapes(c, img, e), start.bottomRight());
  ASSERT_EQ(d.mode, EditorHit::BottomRight);
  editor_drag_to(e, c, d, start.bottomRight() + QPointF(start.width() / 2, 0));
  EXPECT_NEAR(e.scale, 1.5, 1e-12);
  const QRectF now = *editor_shapes(c, img, e).image;
  // The image was centred at first and would grow about its middle if the alignment still placed
  // it. The stored positions hold the top-left instead.
  expect_point(now.topLeft(), start.topLeft(), "top-left stays");
  EXPECT_NEAR(now.width(), start.width() * 1.5, 1e-9);
}

// Samples pixels well inside flat areas, so smoothing at edges does not matter. The image takes
// 425 x 283.3 dots of the page, about 139 x 93 canvas pixels from (131, 20).
TEST(EditorPicture, ShowsThePrintedPageScaledDownWithItsOutlines) {
  const QImage img = solid(120, 80, 0xff0000ff);
  EditorPicture picture({850, 1100}, img);
  const ImageEdits e = edits([](ImageEdits& x) { x.scale = 0.5; x.align_h = "left"; x.align_v = "top"; });
  const QImage canvas = picture.draw(e);
  ASSERT_EQ(canvas.size(), QSize(540, 400));
  const EditorCanvas& c = picture.canvas();
  EXPECT_EQ(canvas.pixel(3, 3), EDITOR_CANVAS_FILL.rgb());
  EXPECT_EQ(canvas.pixel(c.x0 + c.disp_w - 5, c.y0 + c.disp_h - 5), 0xffffffffu) << "white page";
  // The outline runs just past the shown page: x0 + disp_w is the first column to its right.
  EXPECT_EQ(canvas.pixel(c.x0 + c.disp_w, c.y0 + 100), EDITOR_PAGE_OUTLINE.rgb());
  // The blue image in the page's top-left quarter, as the compositor places it.
  const QRectF r = *picture.shapes(e).image;
  const QRgb inside = canvas.pixel(int(r.center().x()), int(r.center().y()));
  // Limits instead of exact colours leave room for blending when the page is scaled down.
  EXPECT_LT(qRed(inside), 10);
  EXPECT_GT(qBlue(inside), 245);
  // The dashed outline: some pixels of its top edge are the outline blue, some are not.
  int on = 0, off = 0;
  // Starting and ending 12 pixels in keeps the corner handles out of the count; about 115 pixels
  // of the edge remain.
  for (int x = int(r.left()) + 12; x < int(r.right()) - 12; ++x)
    (canvas.pixel(x, int(std::round(r.top()))) == EDITOR_IMAGE_OUTLINE.rgb() ? on : off)++;
  EXPECT_GT(on, 10);
  EXPECT_GT(off, 5);
  // The quick picture of a drag puts the image in the same place.
  const QImage quick = picture.draw_quick(e);
  const QRgb q = quick.pixel(int(r.center().x()), int(r.center().y()));
  EXPECT_GT(qBlue(q), 245);
  EXPECT_EQ(quick.pixel(c.x0 + c.disp_w - 5, c.y0 + c.disp_h - 5), 0xffffffffu);

  // An image that did not load: a blank page and the placeholder box in the corner.
  EditorPicture failed({850, 1100}, QImage());
  const QImage blank = failed.draw(e);
  // With a loaded image this point would be blue under the same edits. Both pictures have the same
  // page size, so the first one's canvas numbers hold here too.
  EXPECT_EQ(blank.pixel(c.x0 + 20, c.y0 + 20), 0xffffffffu);
  EXPECT_EQ(blank.pixel(2, 2), 0xffffffffu) << "the placeholder's handle";
  EXPECT_EQ(blank.pixel(5, 5), EDITOR_IMAGE_OUTLINE.rgb());
}
