#pragma once
// The "Supply Tracking" panel: a vertically scrolling list with one block per printer.
#include <QScrollArea>
#include <functional>
#include <vector>

#include "printing/supply_tracking.h"
#include "printing/ui/stats_palette.h"

namespace tavorin {

class SupplyPanel : public QScrollArea {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void(const QString& printer, const QString& roll_entry, const QString& alert_entry)> save;
    std::function<void(const QString& printer)> reset;
  };
  SupplyPanel(const StatsPalette& palette, Actions actions, QWidget* parent = nullptr);

  // Removes every block and builds one per row, in the order given.
  void _refresh_supply_tracking(const std::vector<SupplyRow>& supply_rows);

 private:
  void _build_supply_row(const SupplyRow& row);
  void clear();
  StatsPalette palette_;
  Actions actions_;
  QWidget* content_;
};

}  // namespace tavorin
