#pragma once
// The canvas of one Statistics chart: keeps the last data and paints the geometry computed for its size.
#include <QWidget>
#include <vector>

#include "printing/stats_charts.h"
#include "printing/ui/stats_palette.h"

namespace tavorin {

class StatsBarChart : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { Horizontal, Vertical };
  StatsBarChart(Kind kind, const StatsPalette& palette, QColor bar_color, QWidget* parent = nullptr);

  void set_data(std::vector<NamedCount> data);
  const std::vector<NamedCount>& data() const { return data_; }
  const ChartLayout& chart_layout() const { return layout_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void relayout();
  Kind kind_;
  StatsPalette palette_;
  QColor bar_color_;
  std::vector<NamedCount> data_;
  ChartLayout layout_;
};

// The box a text of the given alignment occupies when its aligned side sits on the anchor.
QRect text_box_at(QPoint anchor, Qt::Alignment align);

}  // namespace tavorin
