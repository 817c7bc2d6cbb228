// Snapping of a moving box to the label and to other boxes, with its guides, and the session's
// wrapper with real text baselines.
#include <gtest/gtest.h>

#include "designer/snapping.h"
#include "designer_test_util.h"

namespace tavorin::test {
namespace {

TEST(Snapping, NearestEdgeCentreOrBaselineWithinTheThreshold) {
  const SnapBox box100{0, 0, 100, 50, std::nullopt};
  const SnapBox other{500, 700, 200, 40, std::nullopt};
  const SnapBox text_moving{0, 0, 100, 40, 30.0};
  const SnapBox text_other{300, 100, 120, 40, 32.0};
  struct Case {
    const char* what;
    double raw_x, raw_y;
    SnapBox moving;
    std::vector<SnapBox> others;
    double threshold;
    SnapResult want;
  } cases[] = {
      {"centre 3 dots from the label's centre line", 359, 300, box100, {}, 10, {356, 300, {406}, {}}},
      {"11 dots away: no snap", 367, 300, box100, {}, 10, {367, 300, {}, {}}},
      {"exactly at the threshold snaps", 366, 300, box100, {}, 10, {356, 300, {406}, {}}},
      {"at scale 0.5 the threshold is 20 dots", 374, 300, box100, {}, 20, {356, 300, {406}, {}}},
      {"left edge onto another box's centre", 596, 300, box100, {other}, 10, {600, 300, {600}, {}}},
      {"bottom onto another box's top", 200, 652, box100, {other}, 10, {200, 650, {}, {700}}},
      {"a tie goes to the first pair: left edge to 0", 5, 300, box100, {{110, 900, 10, 10, std::nullopt}}, 10,
       {0, 300, {0}, {}}},
      {"text baseline onto another text's baseline", 150, 104, text_moving, {text_other}, 10, {150, 102, {}, {132}}},
      {"both axes snap at once", 806, 1212, {0, 0, 4, 4, std::nullopt}, {}, 10, {808, 1214, {812}, {1218}}},
      {"fractions are cut toward zero", 150.9, -200.7, box100, {}, 10, {150, -200, {}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(snap_position(c.raw_x, c.raw_y, c.moving, c.others, 812, 1218, c.threshold), c.want);
  }
}

TEST(Snapping, TheSessionSnapsToOthersNeverToTheMovingElement) {
  DesignSession s;
  load_session(s, {elem_at("e_a", "box", 200, 200, {{"width", 100}, {"height", 60}}),
                   elem_at("e_b", "box", 550, 800, {{"width", 100}, {"height", 60}})});
  // Three dots from where it was: its old position is no target.
  SnapResult r = _apply_snap(s, s.elements[0], 203, 203, 1.0);
  EXPECT_EQ(r, (SnapResult{203, 203, {}, {}}));
  // Near the other box's left edge, at a scale where 10 pixels are 5 dots: 6 dots off stays.
  r = _apply_snap(s, s.elements[0], 544, 500, 2.0);
  EXPECT_EQ(r.x, 544);
  r = _apply_snap(s, s.elements[0], 546, 500, 2.0);
  EXPECT_EQ(r.x, 550);
  EXPECT_EQ(r.v_guides, std::vector<double>{550});
}

TEST(Snapping, TwoTextsInDifferentFontsSnapBaselineToBaseline) {
  DesignSession s;
  load_session(s, {elem_at("e_big", "text", 100, 200, {{"content", "Big"}, {"font", "Roboto"}, {"font_size", 200}}),
                   elem_at("e_small", "text", 400, 500, {{"content", "small"}, {"font", "Open Sans"}, {"font_size", 24}})});
  const double a_big = _text_ascent_dots(s.elements[0], 4.0), a_small = _text_ascent_dots(s.elements[1], 4.0);
  EXPECT_GT(a_big, a_small);
  EXPECT_GT(a_small, 0);
  EXPECT_EQ(_text_ascent_dots(elem_at("e_box", "box", 0, 0), 1.0), 0.0);
  // Drop the small text a dot off the big one's baseline; at scale 4 the reach is 2.5 dots, short of
  // every edge and centre.
  const double target = 200 + a_big;
  const double raw_y = std::floor(target - a_small) + 1;
  for (double off : {0.0, 12.0, 24.0})
    for (double t : {200.0, 300.0, 400.0}) ASSERT_GT(std::fabs(raw_y + off - t), 2.5) << off << " " << t;
  const SnapResult r = _apply_snap(s, s.elements[1], 400, raw_y, 4.0);
  ASSERT_EQ(r.h_guides.size(), 1u);
  EXPECT_DOUBLE_EQ(r.h_guides[0], target);
  EXPECT_EQ(r.y, std::int64_t(std::trunc(target - a_small)));
}

}  // namespace
}  // namespace tavorin::test
