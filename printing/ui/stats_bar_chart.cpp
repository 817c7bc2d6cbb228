/*
 * Draws one bar chart from a stored layout. New data or a new size makes relayout compute the bars
 * and texts again; painting only reads the result.
 */
#include "printing/ui/stats_bar_chart.h"

#include <QPainter>

namespace tavorin {

namespace {
constexpr int TEXT_BOX = 2000;  // larger than any text; QPainter aligns the text inside it
}

// Puts the aligned side of the 2000-pixel box on the anchor; an axis without a side flag is
// centred on it. For an anchor x of 100, AlignLeft starts the box at 100, AlignRight at -1900 and
// centring at -900.
QRect text_box_at(QPoint anchor, Qt::Alignment align) {
  int x = anchor.x() - TEXT_BOX / 2;
  if (align & Qt::AlignLeft) x = anchor.x();
  if (align & Qt::AlignRight) x = anchor.x() - TEXT_BOX;
  int y = anchor.y() - TEXT_BOX / 2;
  if (align & Qt::AlignTop) y = anchor.y();
  if (align & Qt::AlignBottom) y = anchor.y() - TEXT_BOX;
  return QRect(x, y, TEXT_BOX, TEXT_BOX);
}

StatsBarChart::StatsBarChart(Kind kind, const StatsPalette& palette, QColor bar_color, QWidget* parent)
    : QWidget(parent), kind_(kind), palette_(palette), bar_color_(bar_color) {
  setMinimumHeight(CHART_HEIGHT / 2);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  relayout();
}

QSize StatsBarChart::sizeHint() const { return QSize(CHART_FALLBACK_WIDTH, CHART_HEIGHT); }

void StatsBarChart::set_data(std::vector<NamedCount> data) {
  data_ = std::move(data);
  relayout();
  update();
}

// A resize brings its own repaint, so only the layout is renewed here.
void StatsBarChart::resizeEvent(QResizeEvent*) { relayout(); }

void StatsBarChart::relayout() {
  layout_ = kind_ == Kind::Horizontal ? horiz_bar_layout(data_, width(), height())
                                      : vert_bar_layout(data_, width(), height());
}

void StatsBarChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette_.bg_panel);
  for (const QRect& r : layout_.bars) p.fillRect(r, bar_color_);
  for (const ChartText& t : layout_.texts) {
    p.setPen(t.ink == ChartInk::Fg ? palette_.fg : palette_.fg_muted);
    p.setFont(palette_.ui(t.point_size));
    p.drawText(text_box_at(t.anchor, t.align), int(t.align) | Qt::TextSingleLine, t.text);
  }
}

}  // namespace tavorin
