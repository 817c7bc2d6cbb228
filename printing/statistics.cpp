#include "printing/statistics.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

#include "core/print_history.h"
#include "printing/qty_presets.h"

namespace tavorin {

namespace {

constexpr int LAST_3_MONTHS_BACK = 3;
const char* const MONTH_ABBREVIATIONS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString iso_date(QDate d) { return d.toString(Qt::ISODate); }
QDate first_of_month(QDate d) { return QDate(d.year(), d.month(), 1); }

// Sums per name, and the rows sorted largest first (ties by name, so the order does not depend on
// the hash), at most limit of them.
class NameSums {
 public:
  void add(const unsigned char* name, int bytes, std::int64_t quantity) {
    std::int64_t& sum = sums_[std::string(reinterpret_cast<const char*>(name), std::size_t(bytes))];
    sum = saturating_add(sum, quantity);
  }
  std::vector<NamedCount> ranked(std::size_t limit) const {
    std::vector<NamedCount> out;
    out.reserve(sums_.size());
    for (const auto& [name, labels] : sums_) out.push_back({QString::fromUtf8(name.data(), qsizetype(name.size())), labels});
    std::sort(out.begin(), out.end(), [](const NamedCount& a, const NamedCount& b) {
      return a.labels != b.labels ? a.labels > b.labels : a.name < b.name;
    });
    if (out.size() > limit) out.resize(limit);
    return out;
  }

 private:
  std::unordered_map<std::string, std::int64_t> sums_;
};

struct PeriodSums {
  std::vector<NamedCount> printers, stickers, kits;
};

// Labels by printer, by sticker name and by kit name within the period, in one pass over its rows:
// three GROUP BY queries would read the same rows three times, which on a long history is the
// slowest part of a refresh. The stamps are ISO text, so a date bound compares with them as text
// (midnight UTC of that date).
PeriodSums period_sums(Connection& conn, const std::optional<QString>& bound) {
  Statement st = bound ? conn.prepare("SELECT printer, sticker_name, kit_name, quantity FROM print_history "
                                      "WHERE success = 1 AND timestamp >= ?",
                                      {*bound})
                       : conn.prepare("SELECT printer, sticker_name, kit_name, quantity FROM print_history "
                                      "WHERE success = 1");
  const int c_printer = st.column_index("printer");
  const int c_sticker = st.column_index("sticker_name");
  const int c_kit = st.column_index("kit_name");
  const int c_quantity = st.column_index("quantity");
  sqlite3_stmt* h = st.handle();
  static const unsigned char UNKNOWN[] = "Unknown";
  NameSums printers, stickers, kits;
  while (st.step()) {
    const std::int64_t q = sqlite3_column_int64(h, c_quantity);
    if (const unsigned char* p = sqlite3_column_text(h, c_printer)) {
      printers.add(p, sqlite3_column_bytes(h, c_printer), q);
    } else {
      printers.add(UNKNOWN, int(sizeof(UNKNOWN) - 1), q);
    }
    // Rows without a name (none, or an empty one) are not listed.
    if (const unsigned char* s = sqlite3_column_text(h, c_sticker); s && *s) {
      stickers.add(s, sqlite3_column_bytes(h, c_sticker), q);
    }
    if (const unsigned char* k = sqlite3_column_text(h, c_kit); k && *k) kits.add(k, sqlite3_column_bytes(h, c_kit), q);
  }
  return {printers.ranked(SIZE_MAX), stickers.ranked(TOP_LIST_LIMIT), kits.ranked(TOP_LIST_LIMIT)};
}

// total() adds as a floating-point number, so one absurd row cannot end the query with "integer
// overflow" and hide every other figure; the sum is then held to the 64-bit range.
std::int64_t labels_between(Connection& conn, const QString& from, const std::optional<QString>& before) {
  Statement st = before ? conn.prepare("SELECT total(quantity) AS labels FROM print_history "
                                       "WHERE success = 1 AND timestamp >= ? AND timestamp < ?",
                                       {from, *before})
                        : conn.prepare("SELECT total(quantity) AS labels FROM print_history "
                                       "WHERE success = 1 AND timestamp >= ?",
                                       {from});
  return st.step() ? saturated_count(st.row().real("labels")) : 0;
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

// Two counts rather than one pass with a CASE: the total comes from SQLite's b-tree count and the
// failures from the partial index, so neither reads the table.
double error_rate(Connection& conn) {
  const std::int64_t total = conn.query_int("SELECT COUNT(*) FROM print_history").value_or(0);
  if (total <= 0) return 0.0;
  const std::int64_t failed = conn.query_int("SELECT COUNT(*) FROM print_history WHERE success = 0").value_or(0);
  return double(failed) / double(total) * 100.0;
}

// The period, trend and month sums read only the index on (timestamp, success, quantity); the error
// rate counts failures through a partial index. Both are additive, so files shared with other PCs
// keep working; a busy or read-only file simply goes without them.
void ensure_stats_indexes(Connection& conn) {
  try {
    conn.exec("CREATE INDEX IF NOT EXISTS idx_print_history_timestamp ON print_history (timestamp, success, quantity)");
    conn.exec("CREATE INDEX IF NOT EXISTS idx_print_history_failed ON print_history (success) WHERE success = 0");
  } catch (const DbError&) {
  }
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

std::int64_t saturated_count(double value) {
  constexpr double top = 9223372036854775807.0;  // rounds to 2^63
  if (!(value == value)) return 0;               // NaN
  if (value >= top) return std::numeric_limits<std::int64_t>::max();
  if (value <= -top) return std::numeric_limits<std::int64_t>::min();
  return std::int64_t(value);
}

std::int64_t projected_month_total(std::int64_t month_total, QDate today) {
  const std::int64_t day = std::max(today.day(), 1);
  std::int64_t scaled = 0;
  // C++ division truncates toward zero, as the rule asks.
  if (!__builtin_mul_overflow(month_total, std::int64_t(today.daysInMonth()), &scaled)) return scaled / day;
  return saturated_count(double(month_total) / double(day) * today.daysInMonth());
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
  ensure_stats_indexes(conn);
  const QDate today = local_today(clock);
  StatisticsFigures f;
  f.range = _get_stats_date_range(period, today);
  PeriodSums sums = period_sums(conn, f.range.lower_bound);
  f.printer_data = std::move(sums.printers);
  f.top_stickers = std::move(sums.stickers);
  f.top_kits = std::move(sums.kits);
  f.trend_data = trend(conn, today);
  f.total_hours = session_hours(conn, utc_text_from_micros(utc_micros(clock)));
  f.error_rate = error_rate(conn);
  f.month_total = labels_between(conn, iso_date(first_of_month(today)), std::nullopt);
  f.projected = projected_month_total(f.month_total, today);
  f.supply_rows = load_supply_rows(conn);
  return f;
}

}  // namespace tavorin
