// The press, motion and release state machine on the logic alone: what a press starts, in which
// order the targets win, what each gesture records for undo, and what the canvas is told to do.
#include <gtest/gtest.h>

#include "designer/canvas_gesture.h"
#include "designer/editor_constants.h"
#include "designer_test_util.h"

namespace tavorin::test {
namespace {

using Panel = GestureOutcome::Panel;

// One pixel per dot, the label origin at (10, 10): pixel = dot + 10.
class Machine : public ::testing::Test {
 protected:
  DesignSession s;
  DesignHistory h;
  ViewTransform v;
  GestureMachine m{s, h, v};

  void SetUp() override {
    v._scale = 1, v._cx_off = v._cy_off = 10;
    load_session(s, {elem_at("e_a", "box", 100, 100, {{"width", 200}, {"height", 100}}),
                     elem_at("e_b", "box", 400, 500, {{"width", 100}, {"height", 60}}),
                     elem_at("e_c", "circle", 350, 120, {{"width", 40}, {"height", 40}})});
  }
  ojson& el(const char* id) { return *s._get_elem(id); }
  double x(const char* id) { return el(id)["x"].get<double>(); }
  double y(const char* id) { return el(id)["y"].get<double>(); }
  // A drag in pixel steps from a press point.
  void drag(QPointF from, QPointF to, int state = 0, int steps = 4) {
    m._on_press(from.x(), from.y(), state);
    for (int i = 1; i <= steps; ++i) {
      const QPointF p = from + (to - from) * (double(i) / steps);
      m._on_drag(p.x(), p.y(), state);
    }
  }
};

TEST_F(Machine, AClickSelectsRecordsNoUndoStepAndRefreshesTheZplAtRelease) {
  GestureOutcome out = m._on_press(460, 540, 0);
  EXPECT_EQ(s._sel_id, QString("e_b"));
  EXPECT_EQ(s._sel_ids, QSet<QString>{"e_b"});
  EXPECT_TRUE(out.redraw);
  EXPECT_EQ(out.panel, Panel::Selection);
  ASSERT_NE(m._drag(), nullptr);
  out = m._on_release(460, 540);
  EXPECT_TRUE(out.refresh_zpl);
  EXPECT_TRUE(out.redraw);
  EXPECT_TRUE(out.cancel_scheduled);
  EXPECT_EQ(out.panel, Panel::None);  // a move does not rebuild the panel
  EXPECT_TRUE(h._history.empty());
  EXPECT_TRUE(m.idle());
}

TEST_F(Machine, APressOnAHandleOrTheGripIsOneUndoStepEvenWithoutMotion) {
  s.select_only("e_a");
  m._on_press(310, 210, 0);  // the se handle
  ASSERT_NE(m._resize(), nullptr);
  EXPECT_EQ(m._resize()->handle, "se");
  GestureOutcome out = m._on_release(310, 210);
  EXPECT_EQ(h._history.size(), 1u);
  EXPECT_EQ(out.panel, Panel::FromElem);
  m._on_press(210, 86, 0);  // the grip, 24 pixels above the top's middle
  ASSERT_NE(m._rotating(), nullptr);
  m._on_release(210, 86);
  EXPECT_EQ(h._history.size(), 2u);
}

TEST_F(Machine, HandlesWinOverTheElementUnderThemAndGroupHandlesOverTheGrip) {
  // With e_a selected, its w handle wins over e_a's own box under it: a resize, not a move.
  s.select_only("e_a");
  m._on_press(110, 160, 0);
  ASSERT_NE(m._resize(), nullptr);
  EXPECT_EQ(m._resize()->elem, "e_a");
  m._on_release(110, 160);
  // With a group selected, its handles come first.
  s.select_exactly({"e_a", "e_c"});  // e_c is the primary one
  m._on_press(104, 104, 0);          // the group's nw, 6 pixels outside e_a's corner
  ASSERT_NE(m._multi_resize(), nullptr);
  EXPECT_EQ(m._multi_resize()->handle, "nw");
  EXPECT_EQ(m._multi_resize()->origins.size(), 2u);
  m._on_release(104, 104);
  // The primary element's own handles still work in a group.
  m._on_press(400, 170, 0);  // e_c's se
  ASSERT_NE(m._resize(), nullptr);
  EXPECT_EQ(m._resize()->elem, "e_c");
}

TEST_F(Machine, ControlClickTogglesAndPicksTheTopmostSelectedAsPrimary) {
  m._on_press(460, 540, MOD_CONTROL);  // add e_b
  m._on_press(380, 150, MOD_CONTROL);  // add e_c
  EXPECT_EQ(s._sel_ids, (QSet<QString>{"e_b", "e_c"}));
  EXPECT_EQ(s._sel_id, QString("e_c"));
  EXPECT_TRUE(m.idle());  // no gesture starts
  GestureOutcome out = m._on_press(380, 150, MOD_CONTROL);  // remove e_c: e_b becomes the primary one
  EXPECT_EQ(s._sel_id, QString("e_b"));
  EXPECT_EQ(out.panel, Panel::Selection);
  m._on_press(460, 540, MOD_CONTROL);
  EXPECT_TRUE(s._sel_ids.isEmpty());
  EXPECT_FALSE(s._sel_id.has_value());
  EXPECT_TRUE(h._history.empty());
}

TEST_F(Machine, AnAltDragCopiesOnlyThePressedElement) {
  // An Alt click without motion copies nothing.
  m._on_press(460, 540, MOD_ALT);
  m._on_release(460, 540);
  EXPECT_EQ(s.elements.size(), 3u);
  EXPECT_TRUE(h._history.empty());
  // Two selected; an Alt drag of one copies that one alone, and the copy alone ends up selected.
  s.select_exactly({"e_a", "e_b"});
  drag({460, 540}, {560, 560}, MOD_ALT);
  m._on_release(560, 560);
  ASSERT_EQ(s.elements.size(), 4u);
  const ojson& copy = s.elements.back();
  EXPECT_NE(copy["id"], "e_b");
  EXPECT_EQ(copy["type"], "box");
  EXPECT_EQ(s._sel_ids, QSet<QString>{elem_id(copy)});
  EXPECT_EQ(s._sel_id, elem_id(copy));
  // The first motion sets the offset, so the copy follows the pointer from there: 75 pixels.
  EXPECT_EQ(copy["x"], 475);
  EXPECT_EQ(x("e_b"), 400);  // the pressed element stays
  EXPECT_EQ(x("e_a"), 100);
  EXPECT_EQ(h._history.size(), 1u);
  h._undo(s);
  EXPECT_EQ(s.elements.size(), 3u);
}

TEST_F(Machine, AGroupMovesTogetherAndOnlyThePressedElementSnaps) {
  s.select_exactly({"e_a", "e_b"});
  // Press on e_b (selected: the group moves) and drag so e_b's left edge lands 4 dots off the
  // label's centre line.
  drag({420, 520}, {422 + (406 - 400) - 4, 520 + 33});
  EXPECT_EQ(x("e_b"), 406);  // snapped onto the centre line
  EXPECT_EQ(m._drag_snap_guides.first, std::vector<double>{406});
  EXPECT_EQ(y("e_b") - 500, y("e_a") - 100);  // same shift for the group
  EXPECT_EQ(x("e_b") - 400, x("e_a") - 100);
  EXPECT_EQ(x("e_c"), 350);  // not selected
  GestureOutcome out = m._on_release(0, 0);
  EXPECT_TRUE(out.refresh_zpl);
  EXPECT_EQ(h._history.size(), 1u);
}

TEST_F(Machine, ShiftLocksTheAxisTheDragMostlyFollows) {
  drag({460, 540}, {530, 560}, MOD_SHIFT);
  EXPECT_EQ(y("e_b"), 500);
  EXPECT_GT(x("e_b"), 450);
  m._on_release(0, 0);
  const double kept_x = x("e_b");
  drag({kept_x + 78, 540}, {kept_x + 88, 700}, MOD_SHIFT);
  EXPECT_EQ(x("e_b"), kept_x);
  EXPECT_GT(y("e_b"), 600);
}

TEST_F(Machine, SelectionRectangleByWindowOrByCrossing) {
  // Dragged to the right: only wholly enclosed elements (e_c, not e_a whose edge it crosses).
  GestureOutcome out = m._on_press(300, 120, 0);
  EXPECT_EQ(out.panel, Panel::Selection);  // on e_a: a click, not a rectangle
  m._on_release(300, 120);
  out = m._on_press(340, 120, 0);
  EXPECT_EQ(out.panel, Panel::NoSelection);
  ASSERT_NE(m._rubber_band(), nullptr);
  EXPECT_TRUE(m._on_drag(420, 180, 0).repaint);
  EXPECT_FALSE(m._rubber_band()->crossing);
  m._on_release(420, 180);
  EXPECT_EQ(s._sel_ids, QSet<QString>{"e_c"});
  // Dragged to the left from there to inside e_a: everything it touches.
  m._on_press(420, 180, 0);
  m._on_drag(300, 120, 0);
  EXPECT_TRUE(m._rubber_band()->crossing);
  out = m._on_release(300, 120);
  EXPECT_EQ(s._sel_ids, (QSet<QString>{"e_a", "e_c"}));
  EXPECT_EQ(s._sel_id, QString("e_c"));  // the topmost
  EXPECT_EQ(out.panel, Panel::Selection);
  // Released without motion: window mode over nothing.
  m._on_press(700, 900, 0);
  m._on_release(700, 900);
  EXPECT_TRUE(s._sel_ids.isEmpty());
  EXPECT_TRUE(h._history.empty());
}

TEST_F(Machine, ARotationDragIsOneUndoStep) {
  s.select_only("e_a");
  // The grip of e_a's box (110..310, 110..210) is at (210, 86); its middle at (210, 160).
  m._on_press(210, 86, 0);
  for (double a : {-80.0, -60.0, -40.0, -5.0, 20.4}) {
    const double r = a * M_PI / 180;
    GestureOutcome out = m._on_drag(210 + 74 * std::cos(r), 160 + 74 * std::sin(r), 0);
    EXPECT_TRUE(out.redraw);
    EXPECT_TRUE(out.show_rotation);
  }
  EXPECT_EQ(el("e_a")["rotation"], 110);
  GestureOutcome out = m._on_release(0, 0);
  EXPECT_EQ(out.panel, Panel::FromElem);
  EXPECT_EQ(h._history.size(), 1u);
  h._undo(s);
  EXPECT_FALSE(el("e_a").contains("rotation"));
}

TEST_F(Machine, ResizeMotionSchedulesOneCoalescedRedrawAndSparesTheTextWidth) {
  load_session(s, {elem_at("e_t", "text", 100, 100, {{"content", "Hello"}, {"font_size", 40}, {"width", 200}})});
  s.select_only("e_t");
  const PxBox b = CanvasGeometry{s, v}._bbox_px(s.elements[0]);
  m._on_press(b.x2, b.y2, 0);
  EXPECT_EQ(m.resizing_ids(), QSet<QString>{"e_t"});
  GestureOutcome out = m._on_drag(b.x2 - 60, b.y2, 0);
  EXPECT_TRUE(out.schedule_redraw);
  EXPECT_FALSE(out.redraw);
  s._text_auto_size[QStringLiteral("e_t")] = {70, 40};
  m._on_release(b.x2 - 60, b.y2);
  EXPECT_TRUE(s._text_auto_size.empty());  // measured again at the next redraw
  EXPECT_TRUE(m.resizing_ids().isEmpty());
}

// Stored values at the edge of what a design may hold: every gesture step stays within that range.
TEST_F(Machine, ValuesAtTheEdgeOfTheRangeNeverEndAGesture) {
  load_session(s, {elem_at("e_far", "box", -1e9, -1e9, {{"width", 1e9}, {"height", 1e9}, {"rotation", 1e9}}),
                   elem_at("e_t", "text", 0, 0, {{"content", "x"}, {"font_size", 1e9}, {"width", 1e9}}),
                   elem_at("e_q", "qrcode", 1e9, 1e9, {{"size", 1e9}})});
  v._scale = 0.05;
  s.select_exactly({"e_far", "e_t", "e_q"});
  for (const char* h : {"se", "nw", "e"}) {
    MultiResizeGesture g{h, 0, 0, -1e9, -1e9, 2e9, 2e9, {}};
    for (const ojson* e : s.selected())
      g.origins.push_back({elem_id(*e), (*e)["x"].get<double>(), (*e)["y"].get<double>(), 1e9, 1e9, 1e9});
    for (double p : {-1e7, 0.0, 1e7}) EXPECT_NO_THROW(group_resize_step(g, s, p, p, MOD_CONTROL, v));
  }
  for (const ojson& e : s.elements)
    for (const char* k : {"x", "y", "width", "height", "size", "font_size"})
      if (e.contains(k)) {
        EXPECT_LE(std::fabs(e[k].get<double>()), 1e9) << k;
      }
  s.select_only("e_t");
  ResizeGesture r;
  r.handle = "nw", r.orig_bbox = {0, 0, 1 << 24, 1 << 24}, r.orig_font_size = 1e9, r.elem = "e_t";
  EXPECT_NO_THROW(resize_step(r, *s._get_elem("e_t"), -1e7, -1e7, MOD_CONTROL, 0.001));
  EXPECT_NO_THROW(m._on_press(10, 10, 0));
  EXPECT_NO_THROW(m._on_drag(-2e9, 2e9, MOD_SHIFT));
  EXPECT_NO_THROW(m._on_release(0, 0));
}

TEST_F(Machine, TheRightButtonSelectsAnUnselectedElementOnly) {
  s.select_exactly({"e_a", "e_b"});
  EXPECT_FALSE(m.right_click_select(460, 540));  // selected: the selection stays
  EXPECT_FALSE(m.right_click_select(700, 900));  // empty canvas: the selection stays
  EXPECT_EQ(s._sel_ids.size(), 2u);
  EXPECT_TRUE(m.right_click_select(380, 150));
  EXPECT_EQ(s._sel_ids, QSet<QString>{"e_c"});
}

}  // namespace
}  // namespace tavorin::test
