// The motion steps of a rotation, a resize and a group resize, as tables on the logic alone.
#include <gtest/gtest.h>

#include <cmath>

#include "designer/canvas_gesture.h"
#include "designer/editor_constants.h"
#include "designer_test_util.h"

namespace tavorin::test {
namespace {

// Feeds pointer positions to the rotation, single resize and group resize steps and checks the
// numbers they give. A rotation is computed from a hand-built gesture and comes back in whole
// degrees. A single resize takes the full path: load a session, select the element, press a
// handle, then drag through GestureMachine. A group resize has no press, so the test records the
// elements' origins itself before it calls the step. An angle less than 8 degrees from a detent is
// caught: 30 + 10.4 gives 45, while 37 stays 37.
TEST(GestureSteps, RotationCatchesDetentsWithinEightDegrees) {
  // The grip was pressed straight above the middle (-90 degrees); the pointer has turned by `turn`
  // about it since, on top of the rotation at the press. A turn of 0 gives the rotation exactly.
  struct Case {
    double orig, turn;
    std::int64_t want;
  } cases[] = {
      {40, 0, 45},     {355, 0, 0},     {37, 0, 37},      {53, 0, 53},     {352, 0, 352},  {353, 0, 0},
      {0, 37.3, 45},   {0, 52.5, 45},   {0, 100.4, 100},  {0, 176.2, 180}, {0, 268.9, 270}, {30, 10.4, 45},
      {300, 70.5, 10}, {-30, 20.2, 350}, {720, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.orig) + " + " + std::to_string(c.turn));
    const RotatingGesture g{"e_1", 0, 0, -90, c.orig};
    // The cosine of -90 degrees is not exactly 0 in floating point. The exact point (0, -100)
    // keeps that error away from the border cases 37 and 53, which lie exactly 8 degrees from 45.
    if (c.turn == 0) {
      EXPECT_EQ(rotation_step(g, 0, -100), c.want);
      continue;
    }
    // Puts the pointer 100 pixels from the middle, at the pressed angle plus the turn. For 300 +
    // 70.5 the sum of 370.5 must come out as 10, so the result is wrapped to a full circle as well
    // as rounded.
    const double a = (c.turn - 90) * M_PI / 180;
    EXPECT_EQ(rotation_step(g, 100 * std::cos(a), 100 * std::sin(a)), c.want);
  }
}

// One drag on one element. dx and dy are counted from the pressed handle, and state holds the
// modifier keys during the drag.
struct ResizeCase {
  const char* what;
  ojson elem;
  const char* handle;
  double dx, dy;
  int state;
  ojson want;  // keys that must hold these values afterwards
  std::vector<std::string> unchanged;
};

// A resize pressed on `handle` of the element's box at one pixel per dot, the box at (x + 10, y + 10).
void run_resize(const ResizeCase& c) {
  SCOPED_TRACE(c.what);
  DesignSession s;
  load_session(s, {c.elem});
  ViewTransform v;
  // At scale 1 a drag of 50 pixels is 50 dots, so the tables can give both in the same numbers.
  // The offset of 10 shows that the canvas origin is taken into account.
  v._scale = 1, v._cx_off = v._cy_off = 10;
  s.select_only("e_1");
  const PxBox box = CanvasGeometry{s, v}._bbox_px(s.elements[0]);
  QPoint at;
  for (const Handle& h : handle_positions(box))
    if (QString(h.name) == c.handle) at = h.at;
  DesignHistory history;
  GestureMachine m(s, history, v);
  m._on_press(at.x(), at.y(), 0);
  // The drag means nothing unless the press took hold of a handle, so the run stops here if no
  // resize began.
  ASSERT_NE(m._resize(), nullptr);
  m._on_drag(at.x() + c.dx, at.y() + c.dy, c.state);
  const ojson& e = s.elements[0];
  for (auto it = c.want.begin(); it != c.want.end(); ++it) EXPECT_EQ(e[it.key()], it.value()) << it.key();
  // A key missing from both the table's element and the resized one compares as null with null, so
  // a step that adds such a key is noticed too.
  for (const std::string& k : c.unchanged) EXPECT_EQ(e.value(k, ojson()), c.elem.value(k, ojson())) << k;
}

TEST(GestureSteps, SingleResizeWritesEachTypesKeys) {
  // This box spans 100 to 300 across and 100 to 200 down. That explains the rows where the far
  // side stays: dragging w past the right edge gives x 295 and width 5, which still ends at 300.
  const ojson box = elem_at("e_1", "box", 100, 100, {{"width", 200}, {"height", 100}, {"thickness", 4}});
  const ojson text = elem_at("e_1", "text", 100, 100, {{"content", "Hello"}, {"font_size", 40}, {"width", 200}});
  const ojson bc = elem_at("e_1", "barcode128", 100, 100, {{"bar_width", 200}, {"bar_height", 100}, {"hr_font_size", 28}});
  // With Control on a corner the larger factor wins: 100 across and 10 down on a 200 x 100 box are
  // factors of 1.5 and 1.1, so the box becomes 300 x 150. From nw the corner at (300, 200) stays,
  // which gives x 0 and y 50. The text's bottom edge stays at 140: pulled up by 20 it has y 80 and
  // size 60, and pushed far down it has y 135, 5 dots above the bottom, while the font size stops
  // at 8.
  const ResizeCase cases[] = {
      {"box, se", box, "se", 50, 30, 0, {{"x", 100}, {"y", 100}, {"width", 250}, {"height", 130}}, {"thickness"}},
      {"box, nw keeps the far corner", box, "nw", 30, 20, 0, {{"x", 130}, {"y", 120}, {"width", 170}, {"height", 80}}, {}},
      {"box, e never below 5 dots", box, "e", -500, 0, 0, {{"x", 100}, {"width", 5}, {"height", 100}}, {}},
      {"box, w past the right edge", box, "w", 500, 0, 0, {{"x", 295}, {"width", 5}}, {}},
      {"box, Control on a corner keeps the proportions", box, "se", 100, 10, MOD_CONTROL, {{"width", 300}, {"height", 150}}, {}},
      {"box, Control on nw anchors the far corner", box, "nw", -100, -10, MOD_CONTROL,
       {{"x", 0}, {"y", 50}, {"width", 300}, {"height", 150}}, {}},
      {"box, Control on an edge is a plain resize", box, "e", 100, 0, MOD_CONTROL, {{"width", 300}, {"height", 100}}, {}},
      // An unmeasured "Hello" at 40 is a 130 x 40 box: the width written is the box's.
      {"text, top up: the bottom stays", text, "n", 0, -20, 0, {{"y", 80}, {"font_size", 60}, {"width", 130}}, {}},
      {"text, top far down: font size 8 at least", text, "n", 0, 100, 0, {{"y", 135}, {"font_size", 8}}, {}},
      {"text, se", text, "se", 40, 10, 0, {{"y", 100}, {"width", 170}, {"font_size", 50}}, {}},
      {"Code 128, Control corner to twice the width doubles its text", bc, "se", 200, 0, MOD_CONTROL,
       {{"bar_width", 400}, {"bar_height", 100}, {"hr_font_size", 56}}, {}},
      {"Code 128 without Control keeps its text size", bc, "se", 200, 0, 0, {{"bar_width", 400}}, {"hr_font_size"}},
      {"QR code: the larger side", elem_at("e_1", "qrcode", 100, 100, {{"size", 120}}), "e", 50, 0, 0, {{"size", 170}}, {}},
      {"QR code: at least 5", elem_at("e_1", "qrcode", 100, 100, {{"size", 120}}), "se", -400, -400, 0, {{"size", 5}}, {}},
      // On a line's thin box the first handle in the order wins: ne over se, sw over s.
      {"H-line: length only", elem_at("e_1", "line_h", 100, 100, {{"length", 300}, {"thickness", 4}}), "ne", -30, 40, 0,
       {{"length", 270}}, {"thickness"}},
      {"V-line: length only", elem_at("e_1", "line_v", 100, 100, {{"length", 300}, {"thickness", 4}}), "sw", 0, 50, 0,
       {{"length", 350}}, {"thickness"}},
      {"image, Control corner", elem_at("e_1", "image", 0, 0, {{"width", 100}, {"height", 50}}), "se", 100, 0, MOD_CONTROL,
       {{"width", 200}, {"height", 100}}, {}},
      {"an unknown type only moves", elem_at("e_1", "hologram", 100, 100, {{"depth", 3}}), "nw", 10, 0, 0,
       {{"x", 110}, {"y", 100}}, {"depth"}},
  };
  for (const auto& c : cases) run_resize(c);
}

TEST(GestureSteps, TextWithoutAUsableFontSizeResizesFromTheTop) {
  // A loaded file may hold no font size, or 0: the step that keeps the bottom edge divides by it.
  const ResizeCase cases[] = {
      {"no font size counts as 40", elem_at("e_1", "text", 100, 100, {{"content", "Hello"}}), "n", 0, -20, 0,
       {{"y", 80}, {"font_size", 60}}, {}},
      {"font size 0 counts as the 8 it is drawn at", elem_at("e_1", "text", 100, 100, {{"content", "Hi"}, {"font_size", 0}}), "nw",
       0, -10, 0, {{"y", 95}, {"font_size", 18}}, {}},
      {"a negative font size too", elem_at("e_1", "text", 100, 100, {{"content", "Hi"}, {"font_size", -12}}), "nw", 0, -10, 0,
       {{"y", 95}, {"font_size", 18}}, {}},
  };
  // The pull is added to the size the text is taken to have: 40 + 20 = 60 when the key is missing,
  // and 8 + 10 = 18 for both 0 and -12.
  for (const auto& c : cases) run_resize(c);
}

// One drag of the whole group. Unlike ResizeCase, px and py are the pointer's final position and
// not a distance from the press.
struct GroupCase {
  const char* what;
  const char* handle;
  double px, py;
  int state;
  // element index -> keys it must hold
  std::vector<std::pair<int, ojson>> want;
};

TEST(GestureSteps, GroupResizeScalesAboutTheAnchor) {
  // Group box (100, 100) to (300, 200); one pixel per dot with the origin at the canvas corner.
  auto group = [] {
    return std::vector<ojson>{
        elem_at("e_box", "box", 100, 100, {{"width", 100}, {"height", 50}}),
        elem_at("e_qr", "qrcode", 240, 140, {{"size", 60}}),
        elem_at("e_txt", "text", 100, 160, {{"content", "Hi"}, {"font_size", 40}, {"width", 200}}),
        elem_at("e_h", "line_h", 200, 100, {{"length", 100}, {"thickness", 4}}),
        elem_at("e_v", "line_v", 296, 100, {{"length", 100}, {"thickness", 4}}),
    };
  };
  // Factors are the pointer's distance from the anchor over the group's size. For se at (500, 300)
  // the anchor is (100, 100), so both are 400 / 200 = 200 / 100 = 2, and the QR code at x 240
  // moves to 100 + 140 * 2 = 380. For nw the anchor is (300, 200) and both are 0.5; the QR code
  // would shrink to 30 but stops at 50. In the last row the group stops at 2 * 1218 = 2436 dots, a
  // factor of 12.18, so a width of 100 becomes 1218.
  const GroupCase cases[] = {
      {"se twice as large", "se", 500, 300, 0,
       {{0, {{"x", 100}, {"y", 100}, {"width", 200}, {"height", 100}}},
        {1, {{"x", 380}, {"y", 180}, {"size", 120}}},
        {2, {{"x", 100}, {"y", 220}, {"font_size", 80}}}}},
      {"e: vertical positions and the H-line's thickness stay", "e", 500, 150, 0,
       {{0, {{"y", 100}, {"width", 200}, {"height", 50}}},
        {2, {{"y", 160}, {"font_size", 40}}},
        {3, {{"x", 300}, {"y", 100}, {"length", 200}, {"thickness", 4}}},
        {4, {{"x", 492}, {"length", 100}, {"thickness", 8}}}}},
      {"nw half as large: a QR code is never below 50", "nw", 200, 150, 0,
       {{0, {{"x", 200}, {"y", 150}, {"width", 50}, {"height", 25}}}, {1, {{"size", 50}}}}},
      {"past the opposite side collapses with factors of 0.01", "se", 50, 50, 0,
       {{0, {{"x", 100}, {"y", 100}, {"width", 5}, {"height", 5}}}, {1, {{"x", 101}, {"y", 100}, {"size", 50}}}}},
      {"Control on a corner: the larger pull sets both factors", "se", 500, 220, MOD_CONTROL,
       {{0, {{"width", 200}, {"height", 100}}}, {2, {{"y", 220}, {"font_size", 80}}}}},
      {"no further than twice the label's longer side", "e", 1e6, 150, 0, {{0, {{"width", 1218}}}, {3, {{"length", 1218}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DesignSession s;
    // Each case starts from new elements, so one resize cannot carry over into the next.
    const auto els = group();
    load_session(s, {els[0], els[1], els[2], els[3], els[4]});
    s.select_exactly({"e_box", "e_qr", "e_txt", "e_h", "e_v"});
    ViewTransform v;
    v._scale = 1, v._cx_off = v._cy_off = 0;
    MultiResizeGesture g{c.handle, 300, 200, 100, 100, 300, 200, {}};
    for (const ojson* e : s.selected()) {
      const SizeDots sz = s._elem_size_dots(*e);
      // Origins are taken before the step writes to the elements, so they hold positions and sizes
      // as they were at the press. An element without font_size records none.
      g.origins.push_back({elem_id(*e), (*e)["x"].get<double>(), (*e)["y"].get<double>(), sz.w, sz.h,
                           e->contains("font_size") ? std::optional<double>((*e)["font_size"].get<double>()) : std::nullopt});
    }
    group_resize_step(g, s, c.px, c.py, c.state, v);
    // The index counts in load order: 0 is the box, 1 the QR code, 2 the text, 3 the horizontal
    // line and 4 the vertical one.
    for (const auto& [i, keys] : c.want)
      for (auto it = keys.begin(); it != keys.end(); ++it)
        EXPECT_EQ(s.elements[i][it.key()], it.value()) << elem_id(s.elements[i]).toStdString() << " " << it.key();
  }
}

}  // namespace
}  // namespace tavorin::test
