// What the redraw computes without a window: the selection chrome and warning marks, the text
// measuring that widens non-wrapping texts, and the label bitmap kept per design revision.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "designer/canvas_chrome.h"
#include "designer/editor_constants.h"
#include "designer/label_bitmap.h"
#include "designer/label_fonts.h"
#include "designer_test_util.h"

namespace tavorin::test {
namespace {

ViewTransform unit_view() {
  ViewTransform v;
  v._scale = 1, v._cx_off = v._cy_off = 10;
  return v;
}

std::vector<const ChromeItem*> tagged(const ChromeList& c, const QString& tag) {
  std::vector<const ChromeItem*> out;
  for (const ChromeItem& i : c)
    if (i.tag == tag) out.push_back(&i);
  return out;
}

TEST(CanvasChrome, ARotatedSelectionTurnsItsOutlineButNotItsHandles) {
  DesignSession s;
  load_session(s, {elem_at("e_a", "box", 100, 100, {{"width", 200}, {"height", 100}, {"rotation", 30}})});
  s.select_only("e_a");
  const ViewTransform v = unit_view();
  const ChromeList c = build_chrome({s, v});
  // Box (110, 110)-(310, 210), middle (210, 160); the outline is 2 pixels outside, turned 30 degrees.
  const auto outline = tagged(c, "outline");
  ASSERT_EQ(outline.size(), 1u);
  const QPolygonF& p = outline[0]->points;
  ASSERT_EQ(p.size(), 4);
  const double r = 30 * M_PI / 180;
  const QPointF tl(210 + (-102) * std::cos(r) - (-52) * std::sin(r), 160 + (-102) * std::sin(r) + (-52) * std::cos(r));
  EXPECT_NEAR(p[0].x(), tl.x(), 1e-9);
  EXPECT_NEAR(p[0].y(), tl.y(), 1e-9);
  EXPECT_EQ(outline[0]->pen, SELECTION_COLOR);
  // The arc: radius min(18, 200 // 3, 100 // 3) = 18 in the top-left corner, from the top, 30 clockwise.
  const auto arc = tagged(c, "arc");
  ASSERT_EQ(arc.size(), 1u);
  EXPECT_EQ(arc[0]->rect, QRectF(112, 112, 36, 36));
  EXPECT_EQ(arc[0]->start_deg, 90);
  EXPECT_EQ(arc[0]->span_deg, -30);
  EXPECT_EQ(arc[0]->pen, ROTATION_COLOR);
  const auto angle = tagged(c, "angle");
  ASSERT_EQ(angle.size(), 1u);
  EXPECT_EQ(angle[0]->text, QString::fromUtf8("↻30°"));
  EXPECT_EQ(angle[0]->anchor, QPointF(210, 221));
  EXPECT_EQ(angle[0]->font.pointSize(), 8);
  // Eight handles where the hit tests look for them, and the grip 24 pixels above the top.
  const auto handles = tagged(c, "handle");
  ASSERT_EQ(handles.size(), 8u);
  EXPECT_EQ(handles[0]->rect.center(), QPointF(110, 110));
  EXPECT_EQ(handles[7]->rect.center(), QPointF(310, 210));
  EXPECT_EQ(handles[0]->rect.width(), 2 * HANDLE_R);
  ASSERT_EQ(tagged(c, "grip").size(), 1u);
  EXPECT_EQ(tagged(c, "grip")[0]->rect.center(), QPointF(210, 86));
  // Unrotated, there is no arc and no angle.
  s.elements[0]["rotation"] = 0;
  EXPECT_TRUE(tagged(build_chrome({s, v}), "arc").empty());
}

TEST(CanvasChrome, BarcodeWarningsShowUnlessTurned) {
  DesignSession s;
  // Five letters at 150 dots: 1 dot per module, so the symbol warns.
  load_session(s, {elem_at("e_bc", "barcode128", 100, 100, {{"content", "ABCDE"}, {"bar_width", 150}, {"bar_height", 80}}),
                   elem_at("e_ok", "barcode128", 100, 400, {{"content", "ABCDE"}, {"bar_width", 400}, {"bar_height", 80}}),
                   elem_at("e_up", "upca", 100, 700, {{"content", "12345"}})});
  const ViewTransform v = unit_view();
  ChromeList c = build_chrome({s, v});
  auto marks = tagged(c, "warn_mark");
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0]->anchor, QPointF(257, 113));  // inside the top-right corner of (110, 110)-(260, 190)
  EXPECT_EQ(marks[0]->pen, WARNING_COLOR);
  EXPECT_EQ(marks[0]->align, int(Qt::AlignRight | Qt::AlignTop));
  EXPECT_TRUE(tagged(c, "warn_text").empty());  // texts only for a selected symbol
  s.select_only("e_up");
  c = build_chrome({s, v});
  auto texts = tagged(c, "warn_text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "UPC-A requires 12 digits (got 5)");
  // hd 20, hs 20, th 26, gap 2: the text's top is 32 pixels below the box (bottom at 810).
  EXPECT_EQ(texts[0]->anchor, QPointF(210, 810 + 2 + 26 + 4));
  // Turned, a symbol shows no mark at all.
  s.elements[0]["rotation"] = 90;
  s.elements[2]["rotation"] = 180;
  EXPECT_TRUE(tagged(build_chrome({s, v}), "warn_mark").empty());
}

TEST(CanvasChrome, GroupBoxGuidesAndTheSelectionRectangle) {
  DesignSession s;
  DesignHistory h;
  load_session(s, {elem_at("e_a", "box", 100, 100, {{"width", 100}, {"height", 50}}),
                   elem_at("e_b", "box", 300, 300, {{"width", 100}, {"height", 50}})});
  const ViewTransform v = unit_view();
  GestureMachine m(s, h, v);
  s.select_exactly({"e_a", "e_b"});
  ChromeList c = build_chrome({s, v, &m, false, 800, 600});
  auto box = tagged(c, "group_box");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0]->rect, QRectF(QPointF(104, 104), QPointF(416, 366)));
  EXPECT_EQ(box[0]->dashes, (QVector<qreal>{6, 3}));
  EXPECT_EQ(tagged(c, "group_handle").size(), 8u);
  EXPECT_EQ(tagged(c, "outline").size(), 2u);  // every selected element gets its chrome

  m._drag_snap_guides = {{406}, {609}};
  EXPECT_TRUE(tagged(build_chrome({s, v, &m, false, 800, 600}), "v_guide").empty());
  c = build_chrome({s, v, &m, true, 800, 600});
  ASSERT_EQ(tagged(c, "v_guide").size(), 1u);
  EXPECT_EQ(tagged(c, "v_guide")[0]->points, (QPolygonF{QPointF(416, 0), QPointF(416, 600)}));
  EXPECT_EQ(tagged(c, "h_guide")[0]->points, (QPolygonF{QPointF(0, 619), QPointF(800, 619)}));
  EXPECT_EQ(tagged(c, "h_guide")[0]->dashes, (QVector<qreal>{6, 4}));

  m._on_press(700, 500, 0);
  m._on_drag(600, 450, 0);
  c = build_chrome({s, v, &m, false, 800, 600});
  ASSERT_EQ(tagged(c, "rubber_band").size(), 1u);
  EXPECT_EQ(tagged(c, "rubber_band")[0]->rect, QRectF(600, 450, 100, 50));
  EXPECT_EQ(tagged(c, "rubber_band")[0]->dashes, (QVector<qreal>{5, 3}));  // to the left: crossing
}

double advance_of(const QString& text, const QString& font, int size) {
  return layout_line(_cached_font(_resolve_font_file(font), size), text).advance;
}

TEST(CanvasRedraw, NonWrappingTextsGrowToTheirContentAndNeverShrink) {
  DesignSession s;
  load_session(s, {elem_at("e_t", "text", 10, 10, {{"content", "A rather long line of text"}, {"font", "Roboto"}, {"font_size", 40}, {"width", 100}}),
                   elem_at("e_w", "text", 10, 100, {{"content", "A rather long line of text"}, {"font", "Roboto"}, {"width", 100}, {"wrap", true}}),
                   elem_at("e_s", "text", 10, 200, {{"content", "Hi"}, {"font", "Roboto"}, {"font_size", 5}, {"width", 300}})});
  const std::uint64_t r0 = s.revision();
  EXPECT_TRUE(s.measure_texts({}, {}));
  EXPECT_GT(s.revision(), r0);
  const double adv = advance_of("A rather long line of text", "Roboto", 40);
  EXPECT_EQ(s.elements[0]["width"], std::int64_t(adv) + 4);
  EXPECT_DOUBLE_EQ(s._text_auto_size.at("e_t").w, double(std::int64_t(adv) + 4));
  EXPECT_DOUBLE_EQ(s._text_auto_size.at("e_t").h, 40);
  EXPECT_EQ(s.elements[1]["width"], 100);  // a wrapping text keeps its width
  EXPECT_DOUBLE_EQ(s._text_auto_size.at("e_w").w, 100);
  EXPECT_EQ(s.elements[2]["width"], 300);  // wider than its content: never narrowed
  EXPECT_DOUBLE_EQ(s._text_auto_size.at("e_s").h, 8);  // measured at the smallest drawn size
  // Measuring again changes nothing, so the design is not rendered again for it.
  const std::uint64_t r1 = s.revision();
  EXPECT_FALSE(s.measure_texts({}, {}));
  EXPECT_EQ(s.revision(), r1);
  // Shorter content leaves the wider width; a text being resized is not widened.
  s.elements[0]["content"] = "A";
  s.elements[0]["width"] = 20;
  EXPECT_FALSE(s.measure_texts({}, {QStringLiteral("e_t")}));
  EXPECT_EQ(s.elements[0]["width"], 20);
  // The element edited inline is left out.
  s._text_auto_size.clear();
  s.measure_texts(QStringLiteral("e_w"), {});
  EXPECT_EQ(s._text_auto_size.count("e_w"), 0u);
}

TEST(LabelBitmap, RendersWhenTheDesignChangesNeverForAPanOrZoom) {
  DesignSession s;
  load_session(s, {elem_at("e_a", "box", 100, 100, {{"width", 200}, {"height", 100}, {"thickness", 6}})}, 1200, 1800);
  ViewTransform v;
  v.canvas_w = 800, v.canvas_h = 900, v.label_w = 1200, v.label_h = 1800;
  v._recalc_scale();
  LabelBitmap b;
  const QImage first = b._preview_photo(s, v, QSize(800, 900), {});
  EXPECT_EQ(b.renders(), 1);
  EXPECT_EQ(first.size(), v.label_rect().size());
  for (int i = 0; i < 10; ++i) {
    v._pan_x += 7;
    b._preview_photo(s, v, QSize(800, 900), {});
    v._do_zoom(i % 2 ? ZOOM_STEP_OUT : ZOOM_STEP_IN, QPointF(300, 300));
    b._preview_photo(s, v, QSize(800, 900), {});
  }
  EXPECT_EQ(b.renders(), 1);
  // At 2000 % the picture made is the visible part only, never larger than the canvas.
  for (int i = 0; i < 20; ++i) v._do_zoom(ZOOM_STEP_IN, QPointF(400, 450));
  EXPECT_DOUBLE_EQ(v._zoom_level, 20);
  const QImage deep = b._preview_photo(s, v, QSize(800, 900), {});
  EXPECT_LE(deep.width(), 800);
  EXPECT_LE(deep.height(), 900);
  EXPECT_GT(v.label_rect().width(), 10000);
  EXPECT_EQ(b.renders(), 1);
  // A change of the design, or of the element left out, renders again.
  s.set_position(s.elements[0], 150, 150);
  b._preview_photo(s, v, QSize(800, 900), {});
  EXPECT_EQ(b.renders(), 2);
  b._preview_photo(s, v, QSize(800, 900), QStringLiteral("e_a"));
  EXPECT_EQ(b.renders(), 3);
  // A label too small to see gives no picture.
  v._zoom_level = 1e-6;
  v._recalc_scale();
  v._fit_scale = 0.0001, v._scale = 0.0001;
  EXPECT_TRUE(b._preview_photo(s, v, QSize(800, 900), {}).isNull());
}

TEST(LabelBitmap, TheScaledPictureShowsTheLabelWhereTheViewPutsIt) {
  DesignSession s;
  load_session(s, {elem_at("e_a", "box", 0, 0, {{"width", 400}, {"height", 300}, {"fill_color", "#000000"}})}, 800, 600);
  ViewTransform v;
  v.canvas_w = 420, v.canvas_h = 320, v.label_w = 800, v.label_h = 600;
  v._recalc_scale();  // scale 0.5: the box fills the top-left quarter
  LabelBitmap b;
  const QImage img = b._preview_photo(s, v, QSize(420, 320), {});
  ASSERT_EQ(img.size(), QSize(400, 300));
  EXPECT_LT(qGray(img.pixel(100, 75)), 20);
  EXPECT_GT(qGray(img.pixel(300, 225)), 235);
  // A design that cannot be rendered leaves no picture, and the tab goes on.
  s.elements[0] = ojson{{"id", "e_qr"}, {"type", "qrcode"}, {"content", std::string(5000, 'x')}};  // past any QR version
  s.touch();
  EXPECT_TRUE(b._preview_photo(s, v, QSize(420, 320), {}).isNull());
}

}  // namespace
}  // namespace tavorin::test
