// Undo and redo over whole snapshots: the cap of 50, the redo stack, the selection, and coalescing.
#include <gtest/gtest.h>

#include "designer/design_history.h"
#include "designer_test_util.h"

namespace tavorin::test {
namespace {

// Edit number n sets the box's x to n and selects the box.
void edit(DesignSession& s, DesignHistory& h, int n) {
  h._push_history(s);
  s.elements[0]["x"] = n;
  s.select_only("e_box");
  s.touch();
}

TEST(DesignHistory, FiftyStepsBackAndNoFurther) {
  DesignSession s;
  DesignHistory h;
  load_session(s, {elem_at("e_box", "box", 0, 0)});
  for (int n = 1; n <= 60; ++n) edit(s, h, n);
  EXPECT_EQ(h._history.size(), 50u);
  int undone = 0;
  while (h._undo(s)) ++undone;
  EXPECT_EQ(undone, 50);
  // Back to the state before the 11th edit, and a further undo changes nothing.
  EXPECT_EQ(s.elements[0]["x"], 10);
  EXPECT_FALSE(h._undo(s));
  EXPECT_EQ(h._history.size() + h._redo_stack.size(), 50u);
  while (h._redo(s)) {}
  EXPECT_EQ(s.elements[0]["x"], 60);
}

TEST(DesignHistory, UndoRestoresTheSelectionAndANewEditEmptiesRedo) {
  DesignSession s;
  DesignHistory h;
  load_session(s, {elem_at("e_a", "box", 0, 0), elem_at("e_b", "box", 50, 50)});
  s.select_exactly({"e_a", "e_b"});
  h._push_history(s);
  s.elements[1]["x"] = 99;
  s.select_only("e_a");
  const std::uint64_t before = s.revision();
  s._text_auto_size[QStringLiteral("e_a")] = {1, 2};

  ASSERT_TRUE(h._undo(s));
  EXPECT_GT(s.revision(), before);  // the canvas renders the restored design
  EXPECT_EQ(s.elements[1]["x"], 50);
  EXPECT_EQ(s._sel_ids, (QSet<QString>{"e_a", "e_b"}));
  EXPECT_EQ(s._sel_id, QString("e_b"));
  EXPECT_TRUE(s._text_auto_size.empty());
  ASSERT_TRUE(h._redo(s));
  EXPECT_EQ(s.elements[1]["x"], 99);
  EXPECT_EQ(s._sel_ids, QSet<QString>{"e_a"});

  ASSERT_TRUE(h._undo(s));
  EXPECT_EQ(h._redo_stack.size(), 1u);
  h._push_history(s);
  EXPECT_TRUE(h._redo_stack.empty());
  EXPECT_FALSE(h._redo(s));
}

TEST(DesignHistory, ARunOfOneKindOfEditSharesOneSnapshot) {
  DesignSession s;
  DesignHistory h;
  load_session(s, {elem_at("e_a", "box", 0, 0), elem_at("e_b", "box", 50, 50)});
  const CoalesceKey width_a{"e_a", "width"}, width_b{"e_b", "width"};
  EXPECT_TRUE(h.push_coalesced(s, width_a));
  EXPECT_FALSE(h.push_coalesced(s, width_a));
  EXPECT_FALSE(h.push_coalesced(s, width_a));
  EXPECT_TRUE(h.push_coalesced(s, width_b));
  EXPECT_TRUE(h.push_coalesced(s, width_a));  // A, then B, then A again: three steps
  EXPECT_EQ(h._history.size(), 3u);
  // Any other snapshot, and every undo, starts a new run.
  h._push_history(s);
  EXPECT_TRUE(h.push_coalesced(s, width_a));
  h._undo(s);
  EXPECT_TRUE(h.push_coalesced(s, width_a));
  h.clear();
  EXPECT_TRUE(h._history.empty());
  EXPECT_FALSE(h._last_prop_push.has_value());
}

}  // namespace
}  // namespace tavorin::test
