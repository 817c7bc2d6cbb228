#pragma once
// The figures of the Statistics tab, read from the print history, the run records and the supply rows
// on one connection. Nothing here changes the history.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/sqlite_db.h"
#include "printing/stats_clock.h"
#include "printing/supply_tracking.h"

namespace tavorin {

inline const QString PERIOD_CURRENT_MONTH = QStringLiteral("Current Month");
inline const QString PERIOD_LAST_7_DAYS = QStringLiteral("Last 7 Days");
inline const QString PERIOD_LAST_30_DAYS = QStringLiteral("Last 30 Days");
inline const QString PERIOD_LAST_3_MONTHS = QStringLiteral("Last 3 Months");
inline const QString PERIOD_ALL_TIME = QStringLiteral("All Time");
// In the order the period list offers them; the first is the choice at start.
const QStringList& stats_periods();

inline constexpr int TOP_LIST_LIMIT = 8;
inline constexpr int TREND_MONTHS = 6;

struct NamedCount {
  QString name;
  std::int64_t labels = 0;
  bool operator==(const NamedCount&) const = default;
};

struct DateRange {
  std::optional<QString> lower_bound;  // ISO date text; none for all time
  QString period;
};

// The lower bound of a period from the local calendar date today. Unknown texts count as the month.
DateRange _get_stats_date_range(const QString& period, QDate today);
DateRange _get_stats_date_range(const QString& period, const StatsClock& clock);

// The first days of the six months ending with today's month, oldest first, and the 1st after them.
std::vector<QDate> trend_month_starts(QDate today);

// truncate(month_total / max(day, 1) x days in the month), in exact whole-number arithmetic.
// A sum read as a floating-point number, held to the 64-bit range (NaN counts 0).
std::int64_t saturated_count(double value);
std::int64_t projected_month_total(std::int64_t month_total, QDate today);

// Every figure the tab shows after one refresh.
struct StatisticsFigures {
  DateRange range;
  std::vector<NamedCount> printer_data;  // labels by printer in the period, largest first
  std::vector<NamedCount> trend_data;    // six (month abbreviation, labels), oldest first
  std::vector<NamedCount> top_stickers;  // at most 8, largest first
  std::vector<NamedCount> top_kits;
  double total_hours = 0.0;
  double error_rate = 0.0;  // per cent of all history rows
  std::int64_t month_total = 0;
  std::int64_t projected = 0;
  std::vector<SupplyRow> supply_rows;  // ordered by printer name
};

// The data steps of a refresh: makes sure the statistics tables exist, then runs every query on conn.
// Throws what the store throws; the caller logs and reports it.
StatisticsFigures load_statistics(Connection& conn, const QString& period, const StatsClock& clock);

// The box and log line of a refresh that failed with error.
inline const QString STATISTICS_ERROR_TITLE = QStringLiteral("Statistics Error");
QString statistics_error_text(const QString& error);
QString statistics_error_log_line(const QString& error);

}  // namespace tavorin
