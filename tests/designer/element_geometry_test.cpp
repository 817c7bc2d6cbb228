// Element sizes by type, the hit box and the extent box, hits, handles, the group box and the
// rotation grip, on the logic alone.
#include <gtest/gtest.h>

#include "designer/element_geometry.h"
#include "designer_test_util.h"

namespace tavorin::test {
namespace {

// One pixel per dot with the label origin at (10, 10).
ViewTransform unit_view(double scale = 1.0) {
  ViewTransform v;
  v._scale = scale;
  v._cx_off = v._cy_off = 10;
  return v;
}

TEST(ElementGeometry, SizesByTypeWithEachReadersDefaults) {
  struct Case {
    ojson extra;
    std::string type;
    double w, h;
  } cases[] = {
      {{{"content", "Hello"}, {"font_size", 40}, {"width", 200}}, "text", 130, 40},  // 0.65 x 40 x 5
      {ojson::object(), "text", 26, 40},                                               // absent content: one character
      {{{"content", ""}}, "text", 26, 40},
      {{{"content", std::string(20, 'A')}, {"width", 180}}, "text", 180, 40},          // never wider than its box
      {{{"content", "Hi"}, {"font_size", 30.5}}, "text", 39, 30.5},                    // whole part of 39.65
      {{{"content", "😀😀"}}, "text", 52, 40},                                          // characters, not UTF-16 units
      {ojson::object(), "barcode128", 200, 100},
      {ojson::object(), "upca", 200, 100},  // hit tests assume less than the renderer's 280 x 120
      {{{"bar_width", 280}, {"bar_height", 120}}, "upca", 280, 120},
      {ojson::object(), "qrcode", 120, 120},
      {{{"size", 77}}, "qrcode", 77, 77},
      {ojson::object(), "line_h", 300, 4},
      {ojson::object(), "line_v", 4, 300},
      {{{"length", 50}, {"thickness", 9}}, "line_v", 9, 50},
      {ojson::object(), "box", 200, 100},
      {ojson::object(), "circle", 100, 100},
      {ojson::object(), "grid", 200, 100},
      {ojson::object(), "image", 200, 100},
      {{{"width", 999}}, "hologram", 20, 20},  // an unknown type counts as 20 x 20
  };
  DesignSession s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + c.extra.dump());
    const ojson e = elem_at("e_1", c.type, 0, 0, c.extra);
    const SizeDots sz = s._elem_size_dots(e);
    EXPECT_DOUBLE_EQ(sz.w, c.w);
    EXPECT_DOUBLE_EQ(sz.h, c.h);
  }
  // A measured text has its measured size.
  s._text_auto_size[QStringLiteral("e_1")] = {321, 44};
  const SizeDots m = s._elem_size_dots(elem_at("e_1", "text", 0, 0, {{"content", "Hello"}}));
  EXPECT_DOUBLE_EQ(m.w, 321);
  EXPECT_DOUBLE_EQ(m.h, 44);
}

TEST(ElementGeometry, HitBoxHasAMinimumTheExtentBoxHasNot) {
  DesignSession s;
  load_session(s, {elem_at("e_line", "line_h", 100, 200, {{"length", 300}, {"thickness", 1}}),
                   elem_at("e_far", "box", -50, -20, {{"width", 10}, {"height", 3}})});
  const ViewTransform v = unit_view(0.5);
  const CanvasGeometry g{s, v};
  EXPECT_EQ(g._bbox_px(s.elements[0]), (PxBox{60, 110, 210, 114}));
  EXPECT_EQ(g._elem_bbox_px(s.elements[0]), (PxBox{60, 110, 210, 110}));
  // Negative positions are cut toward the origin: -8.5 pixels down becomes -8.
  EXPECT_EQ(g._bbox_px(s.elements[1]), (PxBox{-15, 0, -10, 4}));
  EXPECT_EQ(g._elem_bbox_px(s.elements[1]), (PxBox{-15, 0, -10, 2}));
  EXPECT_EQ(g._hit_element(60, 114), QString("e_line"));  // edges included
  EXPECT_EQ(g._hit_element(60, 115), std::nullopt);
}

TEST(ElementGeometry, TheTopmostUnrotatedBoxWinsTheHit) {
  DesignSession s;
  load_session(s, {elem_at("e_under", "box", 100, 100, {{"width", 200}, {"height", 100}}),
                   elem_at("e_over", "box", 150, 120, {{"width", 50}, {"height", 50}}),
                   elem_at("e_turned", "box", 400, 400, {{"width", 200}, {"height", 100}, {"rotation", 45}})});
  const ViewTransform v = unit_view();
  const CanvasGeometry g{s, v};
  EXPECT_EQ(g._hit_element(170, 140), QString("e_over"));
  EXPECT_EQ(g._hit_element(115, 115), QString("e_under"));
  // The turned outline's top corner lies above the unrotated box: it hits nothing there.
  EXPECT_EQ(g._hit_element(520, 380), std::nullopt);
  EXPECT_EQ(g._hit_element(420, 420), QString("e_turned"));
}

TEST(ElementGeometry, HandlesOfThePrimaryElementInTheirOrderAndReach) {
  DesignSession s;
  load_session(s, {elem_at("e_box", "box", 100, 100, {{"width", 200}, {"height", 101}})});
  const ViewTransform v = unit_view();
  const CanvasGeometry g{s, v};
  EXPECT_EQ(g._hit_handle(110, 110), std::nullopt);  // nothing selected
  s.select_only("e_box");
  const PxBox b = g._bbox_px(s.elements[0]);
  EXPECT_EQ(b, (PxBox{110, 110, 310, 211}));
  const auto hs = handle_positions(b);
  const char* names[] = {"nw", "n", "ne", "w", "e", "sw", "s", "se"};
  const QPoint at[] = {{110, 110}, {210, 110}, {310, 110}, {110, 160}, {310, 160}, {110, 211}, {210, 211}, {310, 211}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(hs[i].name, names[i]);
    EXPECT_EQ(hs[i].at, at[i]) << names[i];
    EXPECT_EQ(g._hit_handle(at[i].x() + 8, at[i].y() - 8), QString(names[i]));
    EXPECT_EQ(g._hit_handle(at[i].x() + 9, at[i].y()), std::nullopt) << names[i];
  }
  // The grip sits 24 pixels above the top edge's middle and is hit within 10 pixels.
  EXPECT_EQ(rotation_grip(b), QPoint(210, 86));
  EXPECT_TRUE(g._hit_rotation_handle(220, 76));
  EXPECT_FALSE(g._hit_rotation_handle(221, 86));
  // On a box of four pixels every handle is within reach: the first in the order wins.
  load_session(s, {elem_at("e_dot", "box", 0, 0, {{"width", 1}, {"height", 1}})});
  s.select_only("e_dot");
  EXPECT_EQ(g._hit_handle(14, 14), QString("nw"));
  // A primary id that is gone hits nothing.
  s.select_only("e_gone");
  EXPECT_EQ(g._hit_handle(10, 10), std::nullopt);
  EXPECT_FALSE(g._hit_rotation_handle(12, -14));
}

TEST(ElementGeometry, GroupBoxAndHandlesLieSixPixelsOutsideTheSelection) {
  DesignSession s;
  load_session(s, {elem_at("e_a", "box", 100, 100, {{"width", 100}, {"height", 50}}),
                   elem_at("e_b", "line_h", 300, 400, {{"length", 100}, {"thickness", 2}}),
                   elem_at("e_c", "box", 0, 0, {{"width", 10}, {"height", 10}})});
  const ViewTransform v = unit_view();
  const CanvasGeometry g{s, v};
  s.select_only("e_a");
  EXPECT_EQ(g._hit_multi_handle(104, 104), std::nullopt);  // one selected: no group handles
  s.select_exactly({"e_a", "e_b"});
  EXPECT_EQ(s._sel_id, QString("e_b"));  // the topmost of the selection is the primary one
  const DotBox dots = *g._multi_sel_bbox_dots();
  EXPECT_EQ(dots, (DotBox{100, 100, 400, 402}));
  EXPECT_EQ(*g.group_box_px(), (PxBox{104, 104, 416, 418}));
  EXPECT_EQ(g._hit_multi_handle(104, 104), QString("nw"));
  EXPECT_EQ(g._hit_multi_handle(420, 422), QString("se"));
  EXPECT_EQ(g._hit_multi_handle(260, 418), QString("s"));
  EXPECT_EQ(g._hit_multi_handle(260, 300), std::nullopt);
  // Selected ids that name no element give no group box.
  s._sel_ids = {"e_x", "e_y"};
  EXPECT_EQ(g._multi_sel_bbox_dots(), std::nullopt);
  EXPECT_EQ(g._hit_multi_handle(104, 104), std::nullopt);
}

}  // namespace
}  // namespace tavorin::test
