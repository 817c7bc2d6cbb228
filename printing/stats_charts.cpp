/*
 * Turns a list of named counts into bar rectangles and anchored texts, in pixels of the given
 * canvas. Both layouts take the same path: a size that is not positive gets its fallback, empty
 * data ends in one centred message, and otherwise the bars are scaled against the largest count.
 * Nothing is kept between calls, so a resize just needs a new layout.
 */
#include "printing/stats_charts.h"

#include <algorithm>
#include <cmath>

#include "printing/number_text.h"

namespace tavorin {

namespace {

constexpr int H_LEFT = 145;
constexpr int H_RIGHT = 55;
constexpr int H_TOP = 10;
constexpr int H_NAME_RIGHT = 139;
constexpr int H_NAME_CHARS = 22;
constexpr int H_ROW_GAP = 6;
constexpr int H_MIN_BAR = 10;
constexpr int H_MAX_BAR = 28;
constexpr int H_MIN_BAR_WIDTH = 2;
constexpr int H_VALUE_GAP = 5;

constexpr int V_BOTTOM = 26;
constexpr int V_TOP = 18;
constexpr int V_LEFT = 14;
constexpr int V_RIGHT = 8;
constexpr int V_MIN_BAR_WIDTH = 12;
constexpr int V_SLOT_GAP = 10;
constexpr int V_NAME_GAP = 4;
constexpr int V_VALUE_GAP = 3;

// Python-style floor division, which the size rules use also for canvases smaller than the margins.
int floor_div(int a, int b) {
  int q = a / b;
  // C++ division rounds towards zero, so an inexact negative quotient is lowered by one: -7 / 2
  // gives -3, then -4. b must not be 0; both layouts return for empty data before they divide by
  // the count.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t largest_of(const std::vector<NamedCount>& data) {
  std::int64_t m = 0;
  for (const NamedCount& d : data) m = std::max(m, d.labels);
  // All-zero data gives 1, so that scaling never divides 0 by 0.
  return m == 0 ? 1 : m;
}

int scaled(std::int64_t value, std::int64_t largest, int span) {
  return int(std::trunc(double(value) / double(largest) * span));
}

ChartLayout empty_chart(const QString& message, int w, int h) {
  return {{}, {{message, QPoint(w / 2, h / 2), Qt::AlignCenter, ChartInk::Muted, 9}}};
}

}  // namespace

ChartLayout horiz_bar_layout(const std::vector<NamedCount>& data, int width, int height) {
  const int w = width > 0 ? width : CHART_FALLBACK_WIDTH;
  const int h = height > 0 ? height : CHART_HEIGHT;
  if (data.empty()) return empty_chart(NO_DATA_FOR_PERIOD, w, h);
  const int n = int(data.size());
  // With 8 rows at height 190 this is 170 / 8 = 21, less 5 = 16; at a pitch of 22 the last bar
  // ends at 180, just where the bottom margin starts.
  const int bar_h = std::max(H_MIN_BAR, std::min(H_MAX_BAR, floor_div(h - 2 * H_TOP, n) - 5));
  const std::int64_t largest = largest_of(data);
  const int span = w - H_LEFT - H_RIGHT;
  ChartLayout out;
  for (int i = 0; i < n; ++i) {
    const int y = H_TOP + i * (bar_h + H_ROW_GAP);
    const int mid = y + bar_h / 2;
    const int bar_w = std::max(H_MIN_BAR_WIDTH, scaled(data[i].labels, largest, span));
    out.bars.push_back(QRect(H_LEFT, y, bar_w, bar_h));
    out.texts.push_back({data[i].name.left(H_NAME_CHARS), QPoint(H_NAME_RIGHT, mid),
                         Qt::AlignRight | Qt::AlignVCenter, ChartInk::Fg, 9});
    out.texts.push_back({with_thousands(data[i].labels), QPoint(H_LEFT + bar_w + H_VALUE_GAP, mid),
                         Qt::AlignLeft | Qt::AlignVCenter, ChartInk::Muted, 8});
  }
  return out;
}

ChartLayout vert_bar_layout(const std::vector<NamedCount>& data, int width, int height) {
  const int w = width > 0 ? width : CHART_FALLBACK_WIDTH;
  const int h = height > 0 ? height : CHART_HEIGHT;
  if (data.empty()) return empty_chart(NO_DATA, w, h);
  const int n = int(data.size());
  const int slot = floor_div(w - V_LEFT - V_RIGHT, n);
  const int bar_w = std::max(V_MIN_BAR_WIDTH, slot - V_SLOT_GAP);
  const std::int64_t largest = largest_of(data);
  const int span = h - V_TOP - V_BOTTOM;
  const int base = h - V_BOTTOM;
  ChartLayout out;
  for (int i = 0; i < n; ++i) {
    // Six months at width 320 get slots of 298 / 6 = 49, so bars are 39 wide and the first centre
    // is 14 + 24 = 38.
    const int cx = V_LEFT + i * slot + floor_div(slot, 2);
    const int bar_h = scaled(data[i].labels, largest, span);
    out.bars.push_back(QRect(cx - bar_w / 2, base - bar_h, bar_w, bar_h));
    out.texts.push_back({data[i].name, QPoint(cx, base + V_NAME_GAP), Qt::AlignHCenter | Qt::AlignTop,
                         ChartInk::Muted, 8});
    // A month without labels keeps its name and a bar of height 0 but gets no number, so the texts
    // do not come in fixed pairs as in the horizontal chart.
    if (data[i].labels > 0) {
      out.texts.push_back({with_thousands(data[i].labels), QPoint(cx, base - bar_h - V_VALUE_GAP),
                           Qt::AlignHCenter | Qt::AlignBottom, ChartInk::Fg, 8});
    }
  }
  return out;
}

}  // namespace tavorin
