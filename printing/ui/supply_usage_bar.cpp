/*
 * Paints one supply row as a filled strip with its text centred on top. The bar is worked out
 * again from the stored row and the current width at each paint, so a resize needs no extra
 * bookkeeping.
 */
#include "printing/ui/supply_usage_bar.h"

#include <QPainter>

namespace tavorin {

SupplyUsageBar::SupplyUsageBar(const SupplyRow& row, const StatsPalette& palette, QWidget* parent)
    : QWidget(parent), row_(row), palette_(palette) {
  setFixedHeight(USAGE_BAR_HEIGHT);
  // Ignored lets the layout squeeze or stretch the bar regardless of the hint's width.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize SupplyUsageBar::sizeHint() const { return QSize(USAGE_BAR_FALLBACK_WIDTH, USAGE_BAR_HEIGHT); }

void SupplyUsageBar::paintEvent(QPaintEvent*) {
  const UsageBar b = bar();
  QPainter p(this);
  p.fillRect(rect(), palette_.bg_alt);
  const QColor fill = b.color == SupplyBarColor::Danger ? palette_.danger
                      : b.color == SupplyBarColor::Warn ? palette_.warn
                                                         : palette_.safe;
  if (b.fill_width > 0) p.fillRect(QRect(0, 0, b.fill_width, height()), fill);
  p.setPen(palette_.fg_inv);
  p.setFont(palette_.ui(8, true));
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, b.text);
}

}  // namespace tavorin
