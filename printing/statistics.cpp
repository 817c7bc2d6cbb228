#include "printing/statistics.h"

#include <algorithm>

#include "core/print_history.h"

namespace tavorin {

namespace {

constexpr int LAST_3_MONTHS_BACK = 3;
const char* const MONTH_ABBREVIATIONS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString iso_date(QDate d) { return d.toString(Qt::ISODate); }
QDate first_of_month(QDate d) { return QDate(d.year(), d.month(), 1); }

// The stamps are ISO text, so a date bound compares with them as text (midnight UTC of that date).
std::vector<NamedCount> grouped_sums(Connection& conn, const char* with_bound, const char* without_bound,
                                     const std::optional<QString>& bound, std::vector<Bind> tail = {}) {
  std::vector<Bind> binds;
  if (bound) binds.push_back(*bound);
  binds.insert(binds.end(), tail.begin(), tail.end());
  Statement st = conn.prepare(bound ? with_bound : without_bound, binds);
  std::vector<NamedCount> out;
  while (st.step()) out.push_back({st.row().text("name"), st.row().int64("labels")});
  return out;
}

std::vector<NamedCount> labels_by_printer(Connection& conn, const std::optional<QString>& bound) {
  return grouped_sums(conn,
                      "SELECT COALESCE(printer, 'Unknown') AS name, SUM(quantity) AS labels FROM print_history "
                      "WHERE success = 1 AND timestamp >= ? GROUP BY printer ORDER BY labels DESC, name",
                      "SELECT COALESCE(printer, 'Unknown') AS name, SUM(quantity) AS labels FROM print_history "
                      "WHERE success = 1 GROUP BY printer ORDER BY labels DESC, name",
                      bound);
}

std::vector<NamedCount> top_stickers(Connection& conn, const std::optional<QString>& bound) {
  return grouped_sums(conn,
                      "SELECT sticker_name AS name, SUM(quantity) AS labels FROM print_history "
                      "WHERE success = 1 AND sticker_name IS NOT NULL AND sticker_name != '' AND timestamp >= ? "
                      "GROUP BY sticker_name ORDER BY labels DESC, name LIMIT ?",
                      "SELECT sticker_name AS name, SUM(quantity) AS labels FROM print_history "
                      "WHERE success = 1 AND sticker_name IS NOT NULL AND sticker_name != '' "
                      "GROUP BY sticker_name ORDER BY labels DESC, name LIMIT ?",
                      bound, {TOP_LIST_LIMIT});
}

std::vector<NamedCount> top_kits(Connection& conn, const std::optional<QString>& bound) {
  return grouped_sums(conn,
                      "SELECT kit_name AS name, SUM(quantity) AS labels FROM print_history "
                      "WHERE success = 1 AND kit_name IS NOT NULL AND kit_name != '' AND timestamp >= ? "
                      "GROUP BY kit_name ORDER BY labels DESC, name LIMIT ?",
                      "SELECT kit_name AS name, SUM(quantity) AS labels FROM print_history "
                      "WHERE success = 1 AND kit_name IS NOT NULL AND kit_name != '' "
                      "GROUP BY kit_name ORDER BY labels DESC, name LIMIT ?",
                      bound, {TOP_LIST_LIMIT});
}

std::int64_t labels_between(Connection& conn, const QString& from, const std::optional<QString>& before) {
  const auto v = before ? conn.query_int("SELECT COALESCE(SUM(quantity), 0) FROM print_history "
                                         "WHERE success = 1 AND timestamp >= ? AND timestamp < ?",
                                         {from, *before})
                        : conn.query_int("SELECT COALESCE(SUM(quantity), 0) FROM print_history "
                                         "WHERE success = 1 AND timestamp >= ?",
                                         {from});
  return v.value_or(0);
}

std::vector<NamedCount> trend(Connection& conn, QDate today) {
  const std::vector<QDate> starts = trend_month_starts(today);
  std::vector<NamedCount> out;
  for (int i = 0; i < TREND_MONTHS; ++i) {
    out.push_back({QString::fromLatin1(MONTH_ABBREVIATIONS[starts[i].month() - 1]),
                   labels_between(conn, iso_date(starts[i]), iso_date(starts[i + 1]))});
  }
  return out;
}

// An open run (no end) counts up to the clock's now.
double session_hours(Connection& conn, const QString& now_utc) {
  Statement st = conn.prepare(
      "SELECT COALESCE(SUM((julianday(COALESCE(ended_at, ?)) - julianday(started_at)) * 24), 0) AS hours "
      "FROM app_sessions",
      {now_utc});
  return st.step() ? st.row().real("hours") : 0.0;
}

double error_rate(Connection& conn) {
  Statement st = conn.prepare(
      "SELECT COUNT(*) AS total, COALESCE(SUM(CASE WHEN success = 0 THEN 1 ELSE 0 END), 0) AS failed "
      "FROM print_history");
  if (!st.step()) return 0.0;
  const std::int64_t total = st.row().int64("total");
  return total > 0 ? double(st.row().int64("failed")) / double(total) * 100.0 : 0.0;
}

}  // namespace

const QStringList& stats_periods() {
  static const QStringList p{PERIOD_CURRENT_MONTH, PERIOD_LAST_7_DAYS, PERIOD_LAST_30_DAYS, PERIOD_LAST_3_MONTHS,
                             PERIOD_ALL_TIME};
  return p;
}

DateRange _get_stats_date_range(const QString& period, QDate today) {
  if (period == PERIOD_ALL_TIME) return {std::nullopt, period};
  if (period == PERIOD_LAST_7_DAYS) return {iso_date(today.addDays(-7)), period};
  if (period == PERIOD_LAST_30_DAYS) return {iso_date(today.addDays(-30)), period};
  if (period == PERIOD_LAST_3_MONTHS) return {iso_date(first_of_month(today).addMonths(-LAST_3_MONTHS_BACK)), period};
  return {iso_date(first_of_month(today)), period};
}

DateRange _get_stats_date_range(const QString& period, const StatsClock& clock) {
  return _get_stats_date_range(period, local_today(clock));
}

std::vector<QDate> trend_month_starts(QDate today) {
  const QDate current = first_of_month(today);
  std::vector<QDate> starts;
  for (int back = TREND_MONTHS - 1; back >= -1; --back) starts.push_back(current.addMonths(-back));
  return starts;
}

std::int64_t projected_month_total(std::int64_t month_total, QDate today) {
  const std::int64_t day = std::max(today.day(), 1);
  // C++ division truncates toward zero, as the rule asks.
  return month_total * today.daysInMonth() / day;
}

QString statistics_error_text(const QString& error) {
  return QStringLiteral("Could not load statistics:\n\n%1\n\nDetails written to tavorin_errors.log in your data folder.")
      .arg(error);
}

QString statistics_error_log_line(const QString& error) {
  return QStringLiteral("refresh_statistics failed: %1").arg(error);
}

StatisticsFigures load_statistics(Connection& conn, const QString& period, const StatsClock& clock) {
  _ensure_stats_tables(conn);
  const QDate today = local_today(clock);
  StatisticsFigures f;
  f.range = _get_stats_date_range(period, today);
  f.printer_data = labels_by_printer(conn, f.range.lower_bound);
  f.top_stickers = top_stickers(conn, f.range.lower_bound);
  f.top_kits = top_kits(conn, f.range.lower_bound);
  f.trend_data = trend(conn, today);
  f.total_hours = session_hours(conn, utc_text_from_micros(utc_micros(clock)));
  f.error_rate = error_rate(conn);
  f.month_total = labels_between(conn, iso_date(first_of_month(today)), std::nullopt);
  f.projected = projected_month_total(f.month_total, today);
  f.supply_rows = load_supply_rows(conn);
  return f;
}

}  // namespace tavorin
