#pragma once
// The Statistics tab: period choice, supply alert banner, two charts, the top lists, session figures
// and the supply panel. Built once into the tab's frame; refresh_statistics reloads it all.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "printing/statistics.h"
#include "printing/ui/stats_palette.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QWidget;

namespace tavorin {

class StatsBarChart;
class SupplyPanel;

// The boxes the tab shows; message boxes by default, replaced in tests.
struct StatsDialogs {
  std::function<void(const QString& title, const QString& text)> warning;
  std::function<void(const QString& title, const QString& text)> error;
  std::function<bool(const QString& title, const QString& text)> ask_yes_no;
  static StatsDialogs message_boxes(QWidget* parent);
};

class StatisticsTab : public QObject {
  Q_OBJECT
 public:
  StatisticsTab(const StatsPalette& palette, std::shared_ptr<const StatsClock> clock, QObject* parent = nullptr);
  ~StatisticsTab() override;

  void set_dialogs(StatsDialogs dialogs) { dialogs_ = std::move(dialogs); }
  // Builds the widgets once into tab_stats (which gets a layout of its own). Does not load data.
  void build_statistics_tab(QWidget* tab_stats);
  // Reloads every figure; a failure is logged and shown as "Statistics Error".
  void refresh_statistics();

  DateRange _get_stats_date_range() const;
  QString current_caption() const { return caption_; }
  // The chart data of the last refresh, kept for redraws.
  const std::vector<NamedCount>& _stat_printer_data() const { return stat_printer_data_; }
  const std::vector<NamedCount>& _stat_trend_data() const { return stat_trend_data_; }

 signals:
  // The tab's caption after each refresh: "  📊  Statistics  " or with the red dot while a printer is in alert.
  void tab_caption_changed(const QString& caption);

 private:
  void _refresh_statistics_inner(Connection& conn);
  void show_figures(const StatisticsFigures& f);
  void _redraw_printer_chart();
  void _redraw_trend_chart();
  void _refresh_top_list(QGroupBox* frame, const std::vector<NamedCount>& data, const QString& empty_msg);
  void _refresh_session_info(double total_hours, double error_rate, std::int64_t month_total, std::int64_t projected);
  void _check_supply_alert(const std::vector<SupplyRow>& supply_rows);
  void save_supply(const QString& printer, const QString& roll_entry, const QString& alert_entry);
  void reset_count(const QString& printer);
  QWidget* build_period_bar();
  QFrame* build_alert_banner();

  StatsPalette palette_;
  std::shared_ptr<const StatsClock> clock_;
  StatsDialogs dialogs_;
  QString caption_;
  std::vector<NamedCount> stat_printer_data_;
  std::vector<NamedCount> stat_trend_data_;

  QWidget* tab_ = nullptr;
  QComboBox* _stats_period_var = nullptr;
  QFrame* alert_banner_ = nullptr;
  QLabel* alert_text_ = nullptr;
  StatsBarChart* printer_chart_ = nullptr;
  StatsBarChart* trend_chart_ = nullptr;
  QGroupBox* top_stickers_ = nullptr;
  QGroupBox* top_kits_ = nullptr;
  QGroupBox* session_ = nullptr;
  SupplyPanel* supply_panel_ = nullptr;
};

inline const QString NO_STICKER_PRINTS = QStringLiteral("No sticker prints recorded yet.");
inline const QString NO_KIT_PRINTS = QStringLiteral("No kit prints recorded yet.");

}  // namespace tavorin
