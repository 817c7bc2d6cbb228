#pragma once
// One printer's usage bar in the Supply Tracking panel.
#include <QWidget>

#include "printing/supply_tracking.h"
#include "printing/ui/stats_palette.h"

namespace tavorin {

class SupplyUsageBar : public QWidget {
  Q_OBJECT

 public:
  SupplyUsageBar(const SupplyRow& row, const StatsPalette& palette, QWidget* parent = nullptr);
  UsageBar bar() const { return usage_bar(row_, width()); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  SupplyRow row_;
  StatsPalette palette_;
};

}  // namespace tavorin
