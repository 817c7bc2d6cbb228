#pragma once
// Where the Statistics tab's two bar charts put their bars and texts, as plain geometry, so the
// widget's paintEvent only paints what these functions computed.
#include <QRect>
#include <QString>
#include <vector>

#include "printing/statistics.h"

namespace tavorin {

inline constexpr int CHART_HEIGHT = 190;
inline constexpr int CHART_FALLBACK_WIDTH = 320;  // while layout has not given a size

// The colour role of a text on a chart; the widget maps it to the theme's fg or fg_muted.
enum class ChartInk { Fg, Muted };

// One text drawn at an anchor point. align says which side of the text the point is on.
struct ChartText {
  QString text;
  QPoint anchor;
  Qt::Alignment align;
  ChartInk ink = ChartInk::Fg;
  int point_size = 9;
  bool operator==(const ChartText&) const = default;
};

struct ChartLayout {
  std::vector<QRect> bars;
  std::vector<ChartText> texts;
};

// Labels by printer: names at the left, bars growing to the right, the value after each bar.
ChartLayout horiz_bar_layout(const std::vector<NamedCount>& data, int width, int height);
// The six-month trend: one bar per month standing on a base line, names under it, values above.
ChartLayout vert_bar_layout(const std::vector<NamedCount>& data, int width, int height);

inline const QString NO_DATA_FOR_PERIOD = QStringLiteral("No data for this period");
inline const QString NO_DATA = QStringLiteral("No data");

}  // namespace tavorin
