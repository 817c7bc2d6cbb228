// Alignment to the label and to one another (texts by their baselines) and the four layer moves,
// as session commands read back from the elements' keys.
#include <gtest/gtest.h>

#include "designer/arrange.h"
#include "designer/snapping.h"
#include "designer_test_util.h"

namespace tavorin::test {
namespace {

// Alignment and the expected text ascents must use the same scale, or the baselines computed here
// would not match.
constexpr double SCALE = 1.0;

// Loading and selecting act on the session alone, so the history starts empty and its size counts
// just the steps of the command under test.
struct Arranged {
  DesignSession s;
  DesignHistory h;
  explicit Arranged(std::initializer_list<ojson> elements, QSet<QString> selected) {
    load_session(s, elements);
    s.select_exactly(selected);
  }
  // The id must exist, since the lookup is dereferenced unchecked; a missing key makes get throw.
  double num(const char* id, const char* key) { return (*s._get_elem(id))[key].get<double>(); }
};

ojson box(const char* id, double x, double y, double w, double h) {
  return elem_at(id, "box", x, y, {{"width", w}, {"height", h}});
}

// The expected numbers follow from a label of 812 x 1218 dots: right is 812 - 201 = 611, and
// hcenter is 305.5 cut to 305. The other axis keeps its value.
TEST(Align, OneElementGoesToTheLabelsEdgesAndCentre) {
  struct Case {
    const char* direction;
    double x, y;
  } cases[] = {
      {"left", 0, 300},   {"hcenter", 305, 300}, {"right", 611, 300},
      {"top", 250, 0},    {"vcenter", 250, 559}, {"bottom", 250, 1118},
  };
  for (const Case& c : cases) {
    Arranged a({box("e_b", 250, 300, 201, 100)}, {"e_b"});
    ASSERT_TRUE(align_selection(a.s, a.h, c.direction, SCALE));
    EXPECT_EQ(a.num("e_b", "x"), c.x) << c.direction;
    EXPECT_EQ(a.num("e_b", "y"), c.y) << c.direction;
    EXPECT_EQ(a.h._history.size(), 1u);
  }
  // Larger than the label: never placed below 0.
  Arranged wide({box("e_w", 50, 50, 900, 1300)}, {"e_w"});
  // Unclamped, right would give 812 - 900 = -88 and bottom 1218 - 1300 = -82. Starting at 50 shows
  // that the element really moved to 0.
  for (const char* d : {"hcenter", "right", "vcenter", "bottom"}) align_selection(wide.s, wide.h, d, SCALE);
  EXPECT_EQ(wide.num("e_w", "x"), 0);
  EXPECT_EQ(wide.num("e_w", "y"), 0);
}

TEST(Align, AOneTextBottomPutsItsBaselineOnTheLabelEdge) {
  const ojson t = elem_at("e_t", "text", 10, 10, {{"content", "Ag"}, {"font", "Roboto"}, {"font_size", 60}});
  Arranged a({t}, {"e_t"});
  align_selection(a.s, a.h, "bottom", SCALE);
  const double ascent = _text_ascent_dots(t, SCALE);
  // Rules out a missing or tiny ascent, with which the next check would say little about
  // baselines.
  EXPECT_GT(ascent, 20);
  // The ascent is cut to whole dots: 55.7 would give y = 1163. The tail of the "g" hangs below the
  // label edge.
  EXPECT_EQ(a.num("e_t", "y"), 1218 - std::trunc(ascent));
}

// Edges come from the box around the selected elements, but the centre is the mean of their own
// centres. For hcenter that is (60 + 150) / 2 = 105, so a goes to 55 and b to 5; the middle of the
// surrounding box would be 130.
TEST(Align, SeveralAlignToOneAnother) {
  struct Case {
    const char* direction;
    double ax, ay, bx, by;
  } cases[] = {
      {"left", 10, 100, 10, 400},    {"right", 150, 100, 50, 400},  {"hcenter", 55, 100, 5, 400},
      {"top", 10, 100, 50, 100},     {"bottom", 10, 440, 50, 400}, {"vcenter", 10, 260, 50, 240},
  };
  // a: 100 x 40 at (10, 100); b: 200 x 80 at (50, 400).
  for (const Case& c : cases) {
    Arranged g({box("e_a", 10, 100, 100, 40), box("e_b", 50, 400, 200, 80), box("e_c", 700, 700, 10, 10)},
               {"e_a", "e_b"});
    ASSERT_TRUE(align_selection(g.s, g.h, c.direction, SCALE));
    EXPECT_EQ(g.num("e_a", "x"), c.ax) << c.direction;
    EXPECT_EQ(g.num("e_a", "y"), c.ay) << c.direction;
    EXPECT_EQ(g.num("e_b", "x"), c.bx) << c.direction;
    EXPECT_EQ(g.num("e_b", "y"), c.by) << c.direction;
    EXPECT_EQ(g.num("e_c", "x"), 700) << c.direction;  // not selected
  }
  // A group reaching left of the label ends at 0, never below.
  Arranged neg({box("e_a", -30, -10, 10, 10), box("e_b", 50, 20, 10, 10)}, {"e_a", "e_b"});
  // The leftmost edge is -30, yet both elements land on 0; the top edge at -10 is treated alike.
  align_selection(neg.s, neg.h, "left", SCALE);
  align_selection(neg.s, neg.h, "top", SCALE);
  EXPECT_EQ(neg.num("e_a", "x"), 0);
  EXPECT_EQ(neg.num("e_b", "x"), 0);
  EXPECT_EQ(neg.num("e_b", "y"), 0);
}

TEST(Align, BottomBringsTextBaselinesAndBoxBottomsOntoOneLine) {
  const ojson t1 = elem_at("e_1", "text", 0, 100, {{"content", "Ag"}, {"font", "Roboto"}, {"font_size", 40}});
  const ojson t2 = elem_at("e_2", "text", 300, 160, {{"content", "Ag"}, {"font", "DejaVu Serif"}, {"font_size", 90}});
  Arranged g({t1, t2, box("e_b", 600, 50, 100, 100)}, {"e_1", "e_2", "e_b"});
  align_selection(g.s, g.h, "bottom", SCALE);
  const double line1 = g.num("e_1", "y") + _text_ascent_dots(t1, SCALE);
  const double line2 = g.num("e_2", "y") + _text_ascent_dots(t2, SCALE);
  const double box_bottom = g.num("e_b", "y") + 100;
  // The tolerance of one dot leaves room for positions cut to whole dots.
  EXPECT_NEAR(line1, line2, 1.0);
  EXPECT_NEAR(line1, box_bottom, 1.0);
  // The box bottom at 150 lies above even the top of e_2 at 160, so the baseline of e_2 sets the
  // line.
  EXPECT_NEAR(line2, 160 + _text_ascent_dots(t2, SCALE), 1.0);  // the lowest line of the group
}

TEST(Align, NothingSelectedTakesNoUndoStepAStillGroupTakesOne) {
  Arranged none({box("e_a", 0, 0, 10, 10)}, {});
  EXPECT_FALSE(align_selection(none.s, none.h, "left", SCALE));
  EXPECT_TRUE(none.h._history.empty());
  Arranged still({box("e_a", 0, 0, 10, 10)}, {"e_a"});
  // The result tells that the command ran, not that something moved: this element is already at 0.
  EXPECT_TRUE(align_selection(still.s, still.h, "left", SCALE));
  EXPECT_EQ(still.h._history.size(), 1u);
}

// Joins the last letter of each id in drawing order, so the rightmost letter is the front element.
std::string order(const DesignSession& s) {
  std::string out;
  for (const ojson& e : s.elements) out += e["id"].get<std::string>().back();
  return out;
}

TEST(Layers, EachMoveShiftsThePrimaryElementOnly) {
  struct Case {
    bool (*move)(DesignSession&, DesignHistory&);
    const char* primary;
    const char* result;  // "" when the move is not possible
  } cases[] = {
      {layer_bring_to_front, "e_a", "bcda"}, {layer_bring_to_front, "e_d", ""},
      {layer_bring_forward, "e_b", "acbd"},  {layer_bring_forward, "e_d", ""},
      {layer_send_backward, "e_c", "acbd"},  {layer_send_backward, "e_a", ""},
      {layer_send_to_back, "e_c", "cabd"},   {layer_send_to_back, "e_a", ""},
  };
  for (const Case& c : cases) {
    // e_b is selected as well in each case, which shows that a selected element other than the
    // primary one is not moved along.
    Arranged l({box("e_a", 0, 0, 1, 1), box("e_b", 0, 0, 1, 1), box("e_c", 0, 0, 1, 1), box("e_d", 0, 0, 1, 1)},
               {"e_b", c.primary});
    // select_exactly takes a set without order, so the primary element has to be named separately.
    l.s._sel_id = c.primary;
    const bool moved = c.move(l.s, l.h);
    EXPECT_EQ(moved, *c.result != 0) << c.primary;
    EXPECT_EQ(order(l.s), *c.result ? c.result : "abcd") << c.primary;
    // A move that is blocked at either end of the stack must leave no undo step behind.
    EXPECT_EQ(l.h._history.size(), moved ? 1u : 0u) << c.primary;
    EXPECT_EQ(l.s._sel_id, QString(c.primary));  // the selection stays
  }
  // Without a primary element there is nothing to move, so the command reports false.
  Arranged none({box("e_a", 0, 0, 1, 1), box("e_b", 0, 0, 1, 1)}, {});
  EXPECT_FALSE(layer_bring_to_front(none.s, none.h));
}

}  // namespace
}  // namespace tavorin::test
