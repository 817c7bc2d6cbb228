// Where the two Statistics charts put bars and texts.
#include <gtest/gtest.h>

#include "printing/stats_charts.h"

namespace tavorin {
namespace {

std::vector<NamedCount> printers(int n, std::int64_t labels = 10) {
  std::vector<NamedCount> v;
  for (int i = 0; i < n; ++i) v.push_back({QStringLiteral("Printer %1").arg(i), labels});
  return v;
}

TEST(StatsHorizBars, BarHeightAndSpacingByRowCount) {
  const struct {
    int rows, height, bar_h;
  } cases[] = {
      {12, 190, 10},  // max(10, 170 / 12 - 5) = max(10, 9)
      {1, 190, 28},   // capped at 28
      {5, 190, 28},   // 170 / 5 - 5 = 29, capped
      {6, 190, 23},   // 170 / 6 - 5 = 23
      {3, 10, 10},    // a canvas smaller than its margins still draws rows 10 high
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    const ChartLayout l = horiz_bar_layout(printers(c.rows), 320, c.height);
    ASSERT_EQ(int(l.bars.size()), c.rows);
    for (int i = 0; i < c.rows; ++i) {
      EXPECT_EQ(l.bars[i].height(), c.bar_h);
      EXPECT_EQ(l.bars[i].top(), 10 + i * (c.bar_h + 6));
    }
  }
  // Twelve rows 16 apart: the last three start below 190 - 10 and are cut off by the canvas.
  const ChartLayout twelve = horiz_bar_layout(printers(12), 320, 190);
  EXPECT_EQ(twelve.bars[11].top(), 186);
  EXPECT_GT(twelve.bars[11].bottom(), 190);
}

TEST(StatsHorizBars, WidthsNamesAndValues) {
  const std::vector<NamedCount> data{{QStringLiteral("A printer name of thirty chars"), 3000},
                                     {QStringLiteral("Half"), 1500},
                                     {QStringLiteral("Tiny"), 1}};
  const ChartLayout l = horiz_bar_layout(data, 520, 190);  // the largest fills 520 - 200 = 320
  EXPECT_EQ(l.bars[0], QRect(145, 10, 320, 28));
  EXPECT_EQ(l.bars[1].width(), 160);
  EXPECT_EQ(l.bars[2].width(), 2);  // truncate(1 / 3000 x 320) = 0, at least 2
  ASSERT_EQ(l.texts.size(), 6u);
  EXPECT_EQ(l.texts[0], (ChartText{"A printer name of thir", QPoint(139, 24), Qt::AlignRight | Qt::AlignVCenter,
                                   ChartInk::Fg, 9}));
  EXPECT_EQ(l.texts[0].text.size(), 22);
  EXPECT_EQ(l.texts[1], (ChartText{"3,000", QPoint(145 + 320 + 5, 24), Qt::AlignLeft | Qt::AlignVCenter,
                                   ChartInk::Muted, 8}));
  EXPECT_EQ(l.texts[5].anchor.x(), 145 + 2 + 5);
}

TEST(StatsHorizBars, EmptyZeroAndUnsizedCanvas) {
  const ChartLayout none = horiz_bar_layout({}, 0, 0);
  EXPECT_TRUE(none.bars.empty());
  ASSERT_EQ(none.texts.size(), 1u);
  EXPECT_EQ(none.texts[0], (ChartText{"No data for this period", QPoint(160, 95), Qt::AlignCenter, ChartInk::Muted, 9}));
  // All zero: the largest counts as 1, every bar 2 pixels; a canvas reading 0 is taken as 320 x 190.
  const ChartLayout zeros = horiz_bar_layout(printers(2, 0), 0, 0);
  EXPECT_EQ(zeros.bars[0], QRect(145, 10, 2, 28));
  EXPECT_EQ(zeros.texts[1].text, "0");
}

TEST(StatsVertBars, SixMonthSlotsHeightsAndValues) {
  const std::vector<NamedCount> data{{"Oct", 0}, {"Nov", 250}, {"Dec", 1000}, {"Jan", 500}, {"Feb", 1}, {"Mar", 12345}};
  const ChartLayout l = vert_bar_layout(data, 320, 190);
  // slot (320 - 22) / 6 = 49, bar max(12, 39) = 39; the largest fills 190 - 44 = 146 above the line 164.
  ASSERT_EQ(l.bars.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const int cx = 14 + i * 49 + 24;
    EXPECT_EQ(l.bars[i].width(), 39);
    EXPECT_EQ(l.bars[i].left(), cx - 19);
    EXPECT_EQ(l.bars[i].top() + l.bars[i].height(), 164);
  }
  EXPECT_EQ(l.bars[0].height(), 0);
  EXPECT_EQ(l.bars[5].height(), 146);
  EXPECT_EQ(l.bars[2].height(), 11);  // truncate(1000 / 12345 x 146) = 11
  // Month names 4 under the line; values 3 above the bar, not for the empty month.
  int names = 0, values = 0;
  for (const ChartText& t : l.texts) {
    if (t.align & Qt::AlignTop) {
      ++names;
      EXPECT_EQ(t.anchor.y(), 168);
      EXPECT_EQ(t.ink, ChartInk::Muted);
    } else {
      ++values;
      EXPECT_EQ(t.ink, ChartInk::Fg);
      EXPECT_NE(t.text, "0");
    }
  }
  EXPECT_EQ(names, 6);
  EXPECT_EQ(values, 5);
  EXPECT_EQ(l.texts.back(), (ChartText{"12,345", QPoint(14 + 5 * 49 + 24, 164 - 146 - 3),
                                       Qt::AlignHCenter | Qt::AlignBottom, ChartInk::Fg, 8}));
}

TEST(StatsVertBars, NarrowCanvasAndNoRows) {
  // A slot narrower than 22 still gets a bar 12 wide.
  const ChartLayout narrow = vert_bar_layout({{"Jan", 5}, {"Feb", 5}, {"Mar", 5}, {"Apr", 5}, {"May", 5}, {"Jun", 5}},
                                             100, 190);
  EXPECT_EQ(narrow.bars[0].width(), 12);
  const ChartLayout none = vert_bar_layout({}, 320, 190);
  ASSERT_EQ(none.texts.size(), 1u);
  EXPECT_EQ(none.texts[0].text, "No data");
  // Six months without prints: bars of height 0 and no values.
  const ChartLayout zeros = vert_bar_layout({{"Oct", 0}, {"Nov", 0}, {"Dec", 0}, {"Jan", 0}, {"Feb", 0}, {"Mar", 0}},
                                            320, 190);
  EXPECT_EQ(zeros.texts.size(), 6u);
  for (const QRect& r : zeros.bars) EXPECT_EQ(r.height(), 0);
}

}  // namespace
}  // namespace tavorin
