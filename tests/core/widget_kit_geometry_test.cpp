/*
 * Pins down with worked numbers the rules behind wrapping rows, scroll thumbs, colour shades,
 * button sizes, collapsible sections and tab swaps. Those tests pass plain values to free
 * functions and compare what comes back, so no widget is created and no test depends on another.
 * The last test, on file stamps, works on real files in a temporary folder and relies on the order
 * in which it writes them.
 */
#include "core/widget_kit_geometry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/db_file_stamp.h"
#include "core/tab_order.h"

namespace tavorin {
namespace {

// A row adds its tallest child plus the 4 px gap, the last row too: 2 * (20 + 4) = 48. With no
// height to add the result is 1, not 0 or a bare gap.
TEST(WrapPositions, RowsBreakBeforeAChildThatWouldOverflow) {
  struct Case {
    const char* what;
    std::vector<QSize> sizes;
    int width;
    std::vector<QPoint> positions;
    int height;
  };
  const std::vector<Case> cases{
      {"three 90 px children in 200 px", {{90, 20}, {90, 20}, {90, 20}}, 200, {{0, 0}, {94, 0}, {0, 24}}, 2 * 20 + 2 * 4},
      {"a child wider than the frame stands alone", {{50, 10}, {300, 30}, {50, 10}}, 200,
       {{0, 0}, {0, 14}, {0, 48}}, 48 + 10 + 4},
      {"the first child never moves down", {{300, 30}}, 200, {{0, 0}}, 34},
      {"exactly filling the width stays on the row", {{100, 10}, {96, 12}}, 200, {{0, 0}, {104, 0}}, 16},
      {"no children", {}, 200, {}, 1},
      {"children without height", {{10, 0}}, 200, {{0, 0}}, 1},
  };
  for (const Case& c : cases) {
    const WrapLayoutResult r = wrap_positions(c.sizes, c.width, 4, 4);
    EXPECT_EQ(r.positions, c.positions) << c.what;
    EXPECT_EQ(r.height, c.height) << c.what;
  }
}

// The thumb's offset is its start divided by the hidden share, times the free travel. For 0.25 to
// 0.75 that is 0.25 / 0.5 of 100 px, so it spans 50 to 150, drawn one pixel in at both ends.
TEST(ScrollThumb, NeverShorterThanAFifthAndFollowsTheVisiblePart) {
  EXPECT_EQ(thumb_rect(0.0, 0.1, 16, 200), (ThumbRect{2, 1, 14, 39}));       // 10 % visible: 40 px thumb
  EXPECT_EQ(thumb_rect(0.9, 1.0, 16, 200), (ThumbRect{2, 161, 14, 199}));    // at the end of its travel
  EXPECT_EQ(thumb_rect(0.25, 0.75, 16, 200), (ThumbRect{2, 51, 14, 149}));   // half visible
  EXPECT_EQ(thumb_rect(0.0, 1.0, 16, 200), (ThumbRect{2, 1, 14, 199}));
  EXPECT_EQ(thumb_rect(0.3, 0.5, 16, 1), (ThumbRect{2, 0, 14, 20}));         // not yet shown
}

TEST(ScrollThumb, DraggingTheWholeTravelScrollsFromStartToEnd) {
  // 10 % visible in 200 px: the thumb is 40 px and can travel 160 px.
  EXPECT_DOUBLE_EQ(*thumb_drag_fraction(0.0, 0.1, 200, 20, 0.0, 180), 0.9);
  EXPECT_DOUBLE_EQ(*thumb_drag_fraction(0.0, 0.1, 200, 20, 0.0, 100), 0.45);
  EXPECT_DOUBLE_EQ(*thumb_drag_fraction(0.0, 0.1, 200, 20, 0.0, 400), 0.9);  // kept within the end
  // 100 px upwards is worth 100 / 160 * 0.9 = 0.5625, more than the 0.5 already scrolled, so the
  // result stops at 0.
  EXPECT_DOUBLE_EQ(*thumb_drag_fraction(0.5, 0.6, 200, 100, 0.5, 0), 0.0);
  EXPECT_FALSE(thumb_drag_fraction(0.0, 1.0, 200, 20, 0.0, 100).has_value());  // nothing to travel
}

TEST(Shades, ChannelsAreScaledTruncatedAndClamped) {
  struct Case { const char* in; double f; const char* out; };
  for (const Case& c : {Case{"#8A6565", HOVER_SHADE, "#9e7474"}, Case{"#8A6565", PRESS_SHADE, "#755555"},
                        Case{"#FFFFFF", HOVER_SHADE, "#ffffff"}, Case{"#000000", PRESS_SHADE, "#000000"},
                        Case{"#F0F0F0", HOVER_SHADE, "#ffffff"}}) {
    EXPECT_EQ(_shade(c.in, c.f), c.out) << c.in;
  }
  EXPECT_FALSE(shade_colour("white", 1.15).has_value());
  // A colour that is not in hex form cannot be scaled, so _shade hands it back unchanged.
  EXPECT_EQ(_shade("white", 1.15), "white");
  // Each channel drops by 25, from 206 to 181 for 0xCE; below, 16 and 10 stop at 0 while 32
  // becomes 7.
  EXPECT_EQ(active_thumb_colour("#CEB8B8"), "#b59f9f");
  EXPECT_EQ(active_thumb_colour("#100A20"), "#000007");
}

TEST(ButtonGeometry, SizeAndCornerRadius) {
  EXPECT_EQ(rnd_btn_size(60, 15, 14, 6), QSize(88, 27));
  EXPECT_EQ(rnd_btn_radius(27), 7);
  EXPECT_EQ(rnd_btn_size(60, 10, 14, 6), QSize(88, 22));
  EXPECT_EQ(rnd_btn_radius(22), 6);
  EXPECT_EQ(rnd_btn_radius(8), 4);  // never below 4
  EXPECT_EQ(pill_btn_radius(21), 10);
}

TEST(CollapsibleRules, SummaryAndSetState) {
  EXPECT_EQ(collapsible_summary(QString(60, 'x')), QString(50, 'x') + QStringLiteral("\u2026"));
  EXPECT_EQ(collapsible_summary("   "), "");
  EXPECT_EQ(collapsible_summary(QString(50, 'y')), QString(50, 'y'));
  struct Case { bool collapsed, collapse, has_value, toggles; };
  // A section ends up collapsed only if that is asked for and it has no value; it toggles when
  // this differs from its present state.
  for (const Case& c : {Case{true, true, true, true},     // collapsed with a value: expanded instead
                        Case{false, true, true, false},   // open with a value stays open
                        Case{false, true, false, true},   // collapse an open, empty section
                        Case{false, false, false, false}, // already open
                        Case{true, false, false, true}, Case{true, true, false, false}}) {
    EXPECT_EQ(collapsible_should_toggle(c.collapsed, c.collapse, c.has_value), c.toggles)
        << c.collapsed << c.collapse << c.has_value;
  }
}

TEST(TabOrder, DropSwapsExactlyTwoTabs) {
  const std::vector<int> order{0, 1, 2, 3};
  // A swap, not an insertion, which would give 1, 2, 0, 3.
  EXPECT_EQ(swapped_tab_order(order, 0, 2), (std::vector<int>{2, 1, 0, 3}));
  EXPECT_EQ(swapped_tab_order(order, 3, 0), (std::vector<int>{3, 1, 2, 0}));
  EXPECT_EQ(swapped_tab_order(order, 1, 1), order);
  EXPECT_EQ(swapped_tab_order(order, 1, -1), order);
}

TEST(DbFileStamp, MissingFileHasNoStampAndTheWalFileCounts) {
  QTemporaryDir dir;
  const QString db = dir.filePath("x.db");
  EXPECT_FALSE(db_file_stamp(db).has_value());
  QFile f(db);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("abc");
  // Closing flushes QFile's buffer, so the stamp sees all three bytes.
  f.close();
  const auto a = db_file_stamp(db);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->db_size, 3);
  // -1 marks an absent WAL file, which keeps it distinct from an empty one.
  EXPECT_EQ(a->wal_size, -1);
  QFile wal(db + "-wal");
  ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
  wal.write("1234");
  wal.close();
  const auto b = db_file_stamp(db);
  // SQLite can commit to the WAL file while the main file stays as it was, so the stamp must
  // differ although db_size is still 3.
  EXPECT_NE(a, b);
  EXPECT_EQ(b->wal_size, 4);
  EXPECT_EQ(b->db_size, 3);
}

}  // namespace
}  // namespace tavorin
