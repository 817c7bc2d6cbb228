// The Statistics tab's figures against the same questions asked of the file by the sqlite3 CLI.
#include <gtest/gtest.h>

#include "core/db.h"
#include "printing/number_text.h"
#include "printing/statistics.h"
#include "stats_fixed_clock.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::FixedStatsClock;
using test::sqlite3_cli;

// The fixture history: leap-day boundary stamps, failed rows, kits, empty names, months outside the trend.
const char* const FIXTURE = R"SQL(
INSERT INTO print_history (timestamp, printer, sticker_id, sticker_name, kit_id, kit_name, quantity, source, success) VALUES
 ('2023-09-30T23:59:59+00:00', 'Zebra GK420d', 1, 'Old Label', NULL, NULL, 40, 'manual', 1),
 ('2023-10-01T00:00:00+00:00', 'Zebra GK420d', 1, 'Old Label', NULL, NULL, 11, 'manual', 1),
 ('2023-12-24T08:15:00.250000+00:00', 'Dymo 450', NULL, NULL, 3, 'Holiday Kit', 1200, 'kit', 1),
 ('2024-01-15T10:00:00+00:00', 'Dymo 450', 2, 'Jar Lid', NULL, NULL, 30, 'manual', 1),
 ('2024-02-10T09:00:00+00:00', 'Zebra GK420d', NULL, NULL, 4, 'Spice Set', 64, 'scanner', 1),
 ('2024-02-29T23:59:59.999999+00:00', 'Zebra GK420d', 5, 'Leap Day', NULL, NULL, 5, 'manual', 1),
 ('2024-03-01T00:00:00+00:00', 'Brother QL-800', 6, 'March First', NULL, NULL, 7, 'manual', 1),
 ('2024-03-01T00:00:01+00:00', 'Brother QL-800', NULL, NULL, 4, 'Spice Set', 16, 'kit', 1),
 ('2024-03-02T12:00:00+00:00', 'Zebra GK420d', 7, '', NULL, NULL, 3, 'manual', 1),
 ('2024-03-03T12:00:00+00:00', 'Zebra GK420d', 8, 'Failed One', NULL, NULL, 99, 'manual', 0),
 ('2024-03-04T12:00:00+00:00', 'Zebra GK420d', 8, 'S-01', NULL, NULL, 1, 'manual', 1),
 ('2024-03-04T12:00:01+00:00', 'Zebra GK420d', 8, 'S-02', NULL, NULL, 2, 'manual', 1),
 ('2024-03-04T12:00:02+00:00', 'Zebra GK420d', 8, 'S-03', NULL, NULL, 3, 'manual', 1),
 ('2024-03-04T12:00:03+00:00', 'Zebra GK420d', 8, 'S-04', NULL, NULL, 4, 'manual', 1),
 ('2024-03-04T12:00:04+00:00', 'Zebra GK420d', 8, 'S-05', NULL, NULL, 5, 'manual', 1),
 ('2024-03-04T12:00:05+00:00', 'Zebra GK420d', 8, 'S-06', NULL, NULL, 6, 'manual', 1),
 ('2024-03-04T12:00:06+00:00', 'Zebra GK420d', 8, 'S-07', NULL, NULL, 1000, 'manual', 1),
 ('2024-03-09T23:00:00+00:00', 'Dymo 450', 2, 'Jar Lid', NULL, NULL, 2, 'label-builder-test', 1),
 ('2024-03-10T11:59:59+00:00', 'Dymo 450', NULL, NULL, 9, 'Tea Kit', 25, 'kit', 1);
INSERT INTO app_sessions (started_at, ended_at) VALUES
 ('2024-03-08T08:00:00+00:00', '2024-03-08T17:30:00+00:00'),
 ('2024-03-09T08:00:00.500000+00:00', NULL),
 ('2024-03-10T10:30:00+00:00', NULL);
INSERT INTO printer_supplies (printer_name, roll_size, labels_used, reminder_threshold) VALUES
 ('Zebra GK420d', 500, 449, 450), ('Brother QL-800', 0, 37, 0), ('Dymo 450', 1000, 1257, 0);
)SQL";

// The CLI's answer for a grouped query, one "name|labels" line per row.
QString as_lines(const std::vector<NamedCount>& rows) {
  // Uses the separator of sqlite3's default list output and keeps the row order, so a comparison
  // checks sorting as well as sums. No rows give an empty string, like a query without results.
  QStringList l;
  for (const NamedCount& r : rows) l << QStringLiteral("%1|%2").arg(r.name).arg(r.labels);
  return l.join(QLatin1Char('\n'));
}

// GoogleTest builds a new object for each test, so each one starts from its own store with the
// fixture rows, and a test may delete rows without touching the others. FIXTURE just inserts, so
// env must already have made the three tables when SetUp() runs.
class StatsFigures : public ::testing::Test {
 protected:
  void SetUp() override { sqlite3_cli(env.db_path(), QString::fromUtf8(FIXTURE)); }
  // Opens a connection for each call, after whatever cli() has changed in the file, so a test can
  // delete rows between two loads and see the effect.
  StatisticsFigures load(const QString& period, const StatsClock& clock) {
    Connection conn = get_conn();
    return load_statistics(conn, period, clock);
  }
  QString cli(const QString& sql) { return sqlite3_cli(env.db_path(), sql); }
  test::TestEnv env;
};

// The CLI computes each period's bound from the date itself, with SQLite's own calendar.
QString cli_bound(const QString& period, const QString& today) {
  // Returns an SQL expression to be spliced into a query, not a date. Stamps are compared as text:
  // '2024-03-01' is a prefix of '2024-03-01T00:00:00+00:00' and so sorts before it, which counts
  // midnight in. The empty text for all time sorts before every stamp. For three months the date
  // goes to the start of its month first; stepping back from 31 May directly would ask for 31
  // February.
  if (period == PERIOD_LAST_7_DAYS) return QStringLiteral("date('%1', '-7 days')").arg(today);
  if (period == PERIOD_LAST_30_DAYS) return QStringLiteral("date('%1', '-30 days')").arg(today);
  if (period == PERIOD_LAST_3_MONTHS) return QStringLiteral("date('%1', 'start of month', '-3 months')").arg(today);
  if (period == PERIOD_ALL_TIME) return QStringLiteral("''");
  return QStringLiteral("date('%1', 'start of month')").arg(today);
}

TEST_F(StatsFigures, EveryPeriodMatchesTheCliOnTheSameFile) {
  const FixedStatsClock clock(QStringLiteral("2024-03-10T12:00:00"));
  // The extra text is no known period and must give the same figures as the current month, which
  // is also where cli_bound() ends up.
  for (const QString& period : stats_periods() + QStringList{QStringLiteral("Some Other Text")}) {
    SCOPED_TRACE(period.toStdString());
    const StatisticsFigures f = load(period, clock);
    const QString where = QStringLiteral("success = 1 AND timestamp >= %1").arg(cli_bound(period, "2024-03-10"));
    // Equal sums are ordered by name, and load_statistics() has to do the same or the lines
    // differ.
    EXPECT_EQ(as_lines(f.printer_data),
              cli(QStringLiteral("SELECT printer, SUM(quantity) AS s FROM print_history WHERE %1 "
                                 "GROUP BY printer ORDER BY s DESC, printer").arg(where)));
    // length(NULL) is NULL, so the condition drops kit rows without a sticker name as well as the
    // empty name. The order by name matters here: over the last 30 days, from 9 February, Jar Lid
    // and S-02 both have 2 labels and compete for the eighth place, which goes to Jar Lid.
    EXPECT_EQ(as_lines(f.top_stickers),
              cli(QStringLiteral("SELECT sticker_name, SUM(quantity) AS s FROM print_history WHERE %1 "
                                 "AND length(sticker_name) > 0 GROUP BY sticker_name ORDER BY s DESC, sticker_name "
                                 "LIMIT 8").arg(where)));
    // Kits are summed by name whatever the source: Spice Set's 64 from the scanner and 16 from a
    // kit print make 80 over the last 30 days.
    EXPECT_EQ(as_lines(f.top_kits),
              cli(QStringLiteral("SELECT kit_name, SUM(quantity) AS s FROM print_history WHERE %1 "
                                 "AND length(kit_name) > 0 GROUP BY kit_name ORDER BY s DESC, kit_name LIMIT 8")
                      .arg(where)));
    // Figures that ignore the period.
    EXPECT_EQ(QString::number(f.month_total),
              cli("SELECT SUM(quantity) FROM print_history WHERE success = 1 AND timestamp >= '2024-03-01'"));
    // 10 March is day 10 of 31. Multiplying first and dividing as integers truncates: 1074 x 31 =
    // 33294, divided by 10 gives 3329.
    EXPECT_EQ(QString::number(f.projected),
              cli("SELECT SUM(quantity) * 31 / 10 FROM print_history WHERE success = 1 AND timestamp >= '2024-03-01'"));
    // The rate counts rows, not labels: the failed row weighs one in 19 although it asked for 99
    // labels.
    EXPECT_NEAR(f.error_rate, cli("SELECT 100.0 * SUM(success = 0) / COUNT(*) FROM print_history").toDouble(), 1e-9);
    // julianday() works in fractions of a day and COALESCE closes open runs at the clock's noon.
    // The tolerance of 1e-6 hours, or 3.6 ms, covers rounding in the floating point difference.
    EXPECT_NEAR(f.total_hours,
                cli("SELECT SUM((julianday(COALESCE(ended_at, '2024-03-10 12:00:00')) - julianday(started_at)) * 24) "
                    "FROM app_sessions").toDouble(),
                1e-6);
  }
}

TEST_F(StatsFigures, TheFigureValuesThemselves) {
  const FixedStatsClock clock(QStringLiteral("2024-03-10T12:00:00"));
  const StatisticsFigures f = load(PERIOD_CURRENT_MONTH, clock);
  ASSERT_EQ(f.top_stickers.size(), 8u);  // nine names in March, the ninth smallest is left out
  EXPECT_EQ(f.top_stickers.front(), (NamedCount{"S-07", 1000}));
  // 7 + 16 + 3 + 1021 for S-01 to S-07 + 2 + 25. The 3 labels with an empty sticker name count
  // here although they are left out of the top stickers; the failed 99 do not.
  EXPECT_EQ(f.month_total, 1074);
  EXPECT_EQ(f.projected, 3329);  // truncate(1074 / 10 x 31)
  EXPECT_EQ(one_decimal(f.error_rate), "5.3");  // 1 failed of 19
  // 9.5 h closed, two open runs up to 12:00 on the 10th: 27 h 59 min 59.5 s and 1.5 h.
  EXPECT_EQ(one_decimal(f.total_hours), "39.0");
  // Rows come back sorted by printer name, not in the order they were inserted. Dymo 450 keeps its
  // 1257 used labels although the roll holds 1000: the count is not capped.
  EXPECT_EQ(f.supply_rows, (std::vector<SupplyRow>{{"Brother QL-800", 0, 37, 0},
                                                   {"Dymo 450", 1000, 1257, 0},
                                                   {"Zebra GK420d", 500, 449, 450}}));
}

TEST_F(StatsFigures, TrendIsSixMonthsEndingNowWhateverThePeriod) {
  const FixedStatsClock clock(QStringLiteral("2024-03-10T12:00:00"));
  // The recursive part lists six month starts, from 2023-10-01 to 2024-03-01. Each month runs from
  // its start up to, but not including, the next, so no stamp counts twice. SUM over no rows is
  // NULL, and COALESCE turns November, which has no prints, into 0.
  const QString cli_trend = cli(
      "WITH RECURSIVE m(k, start) AS (SELECT 0, date('2024-03-10', 'start of month', '-5 months') "
      " UNION ALL SELECT k + 1, date(start, '+1 month') FROM m WHERE k < 5) "
      "SELECT (SELECT COALESCE(SUM(quantity), 0) FROM print_history WHERE success = 1 "
      " AND timestamp >= m.start AND timestamp < date(m.start, '+1 month')) FROM m ORDER BY k");
  // One period is shorter than the six months and the other longer, so a trend that followed the
  // period would differ in at least one of them.
  for (const QString& period : {PERIOD_LAST_7_DAYS, PERIOD_ALL_TIME}) {
    const StatisticsFigures f = load(period, clock);
    QStringList names, values;
    for (const NamedCount& t : f.trend_data) {
      names << t.name;
      values << QString::number(t.labels);
    }
    EXPECT_EQ(names.join(' '), "Oct Nov Dec Jan Feb Mar");
    EXPECT_EQ(values.join('\n'), cli_trend);
  }
  // The leap day's last microsecond counts in February, the first second of March in March.
  const StatisticsFigures f = load(PERIOD_CURRENT_MONTH, clock);
  EXPECT_EQ(f.trend_data[4].labels, 64 + 5);
  EXPECT_EQ(f.trend_data[0].labels, 11);  // 1 October from midnight on; 30 September is outside
}

TEST_F(StatsFigures, LeapDayBoundaryStamps) {
  // The history as it stood just after midnight on 1 March: the month holds the first second of March
  // and not the leap day's last microsecond.
  cli("DELETE FROM print_history WHERE timestamp > '2024-03-01T00:00:00.5'");
  // The later rows have to be deleted because the month's sums have just a lower bound. In the
  // text comparison '+' sorts before '.', so the stamp 00:00:00+00:00 stays below 00:00:00.5 and
  // survives, while 00:00:01 goes.
  const StatisticsFigures march = load(PERIOD_CURRENT_MONTH, FixedStatsClock(QStringLiteral("2024-03-01T00:00:00.500")));
  EXPECT_EQ(as_lines(march.printer_data), "Brother QL-800|7");
  EXPECT_EQ(march.month_total, 7);
  // On day 1 of 31 the projection is the total so far times 31, here 217.
  EXPECT_EQ(march.projected, 7 * 31);
  EXPECT_EQ(march.trend_data[4].labels, 64 + 5);
  // And as it stood on the leap day: February holds its last microsecond.
  cli("DELETE FROM print_history WHERE timestamp >= '2024-03-01'");
  const StatisticsFigures leap = load(PERIOD_CURRENT_MONTH, FixedStatsClock(QStringLiteral("2024-02-29T23:59:59.999")));
  // All the February rows are from one printer, so the CLI query needs no second sort key.
  EXPECT_EQ(as_lines(leap.printer_data),
            cli("SELECT printer, SUM(quantity) FROM print_history WHERE success = 1 AND timestamp >= '2024-02-01' "
                "GROUP BY printer ORDER BY 2 DESC"));
  EXPECT_EQ(leap.month_total, 64 + 5);
  EXPECT_EQ(leap.projected, 69);  // 69 / 29 x 29
  EXPECT_EQ(leap.trend_data.back(), (NamedCount{"Feb", 69}));
}

TEST_F(StatsFigures, LocalDateDecidesTheBoundButStampsStayUtc) {
  // 21:00 UTC on 29 February is already 1 March at UTC+05:00: the month is March, from midnight UTC.
  const FixedStatsClock east(QStringLiteral("2024-03-01T02:00:00"), 5 * 3600);
  const StatisticsFigures f = load(PERIOD_CURRENT_MONTH, east);
  // The bound is the local date, but it is compared with UTC stamps. A print at 20:00 UTC on 29
  // February, locally 01:00 on 1 March, would therefore count in February.
  EXPECT_EQ(f.range.lower_bound, "2024-03-01");
  EXPECT_EQ(f.trend_data.back().name, "Mar");
  // 03:00 UTC on 1 March is still 29 February at UTC-05:00.
  const FixedStatsClock west(QStringLiteral("2024-02-29T22:00:00"), -5 * 3600);
  EXPECT_EQ(load(PERIOD_CURRENT_MONTH, west).range.lower_bound, "2024-02-01");
  // An open run is counted up to the clock's moment in UTC, whatever the zone.
  const double at_east = f.total_hours;
  // 21:00 UTC is the same instant as 02:00 at UTC+05:00, so the open runs must have the same
  // length in both loads.
  const double at_utc = load(PERIOD_CURRENT_MONTH, FixedStatsClock(QStringLiteral("2024-02-29T21:00:00"))).total_hours;
  EXPECT_DOUBLE_EQ(at_east, at_utc);
}

TEST(StatsEmptyStore, NoHistoryGivesZerosAndCreatesTheTables) {
  test::TestEnv env;
  // Dropped before the connection is opened, so the tables found at the end were made by opening
  // it or by loading.
  sqlite3_cli(env.db_path(), "DROP TABLE print_history; DROP TABLE app_sessions; DROP TABLE printer_supplies;");
  Connection conn = get_conn();
  // 31 May is a hard day to step back from: February and April have no 31st. The trend must still
  // give one entry for each month from December to May.
  const StatisticsFigures f = load_statistics(conn, PERIOD_ALL_TIME, FixedStatsClock(QStringLiteral("2024-05-31T23:00:00")));
  EXPECT_TRUE(f.printer_data.empty());
  EXPECT_TRUE(f.top_stickers.empty());
  EXPECT_TRUE(f.top_kits.empty());
  EXPECT_TRUE(f.supply_rows.empty());
  ASSERT_EQ(f.trend_data.size(), 6u);
  for (const NamedCount& t : f.trend_data) EXPECT_EQ(t.labels, 0);
  EXPECT_EQ(f.trend_data.front().name, "Dec");
  EXPECT_EQ(one_decimal(f.total_hours), "0.0");
  // With no rows at all the share of failures would be 0 / 0; the expected figure is 0.
  EXPECT_EQ(one_decimal(f.error_rate), "0.0");
  EXPECT_EQ(f.month_total, 0);
  EXPECT_EQ(f.projected, 0);
  // The inner query sorts the names before group_concat() joins them, so the expected text does
  // not depend on the order of creation.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                                       "WHERE name IN ('print_history', 'app_sessions', 'printer_supplies') ORDER BY name)"),
            "app_sessions print_history printer_supplies");
  // The indexes the sums read are added on the way.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                                       "WHERE type = 'index' AND tbl_name = 'print_history' AND name LIKE 'idx_%' ORDER BY name)"),
            "idx_print_history_failed idx_print_history_timestamp");
}

TEST(StatsEmptyStore, APrinterWithoutANameIsShownAsUnknown) {
  test::TestEnv env;
  // A history table from a file whose printer column allows no value.
  sqlite3_cli(env.db_path(),
              "DROP TABLE print_history; CREATE TABLE print_history (id INTEGER PRIMARY KEY AUTOINCREMENT, "
              "timestamp TEXT NOT NULL, printer TEXT, sticker_id INTEGER, sticker_name TEXT, kit_id INTEGER, "
              "kit_name TEXT, quantity INTEGER NOT NULL DEFAULT 1, source TEXT DEFAULT 'manual', success INTEGER DEFAULT 1);"
              "INSERT INTO print_history (timestamp, printer, quantity) VALUES ('2024-05-02T10:00:00+00:00', NULL, 3),"
              " ('2024-05-02T11:00:00+00:00', 'Dymo', 2);");
  // Opened after the CLI has replaced the table, so the load meets the column that allows NULL.
  Connection conn = get_conn();
  const StatisticsFigures f = load_statistics(conn, PERIOD_CURRENT_MONTH, FixedStatsClock(QStringLiteral("2024-05-20T09:00:00")));
  EXPECT_EQ(as_lines(f.printer_data), "Unknown|3\nDymo|2");
}

// One row of the table below: today as an ISO date, the period as chosen, and the expected first
// day counted. An empty bound means no lower limit at all.
struct RangeCase {
  const char* today;
  QString period;
  std::optional<QString> bound;
};

TEST(StatsDateRange, LowerBoundsFromTheLocalDate) {
  // Day periods count calendar days: 7 days before 1 March is 23 February in 2024, a leap year,
  // but 22 February in 2023. The three month period goes from the start of the current month, so
  // 31 May gives 1 February and 15 January gives 1 October of the year before.
  const RangeCase cases[] = {
      {"2024-03-10", PERIOD_CURRENT_MONTH, "2024-03-01"},
      {"2024-03-10", QStringLiteral("anything else"), "2024-03-01"},
      {"2024-03-01", PERIOD_LAST_7_DAYS, "2024-02-23"},
      {"2023-03-01", PERIOD_LAST_7_DAYS, "2023-02-22"},
      {"2024-03-30", PERIOD_LAST_30_DAYS, "2024-02-29"},
      {"2024-01-05", PERIOD_LAST_30_DAYS, "2023-12-06"},
      {"2024-05-31", PERIOD_LAST_3_MONTHS, "2024-02-01"},
      {"2024-01-15", PERIOD_LAST_3_MONTHS, "2023-10-01"},
      {"2024-03-31", PERIOD_LAST_3_MONTHS, "2023-12-01"},
      {"2024-02-29", PERIOD_ALL_TIME, std::nullopt},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.today) + " " + c.period.toStdString());
    const DateRange r = _get_stats_date_range(c.period, QDate::fromString(c.today, Qt::ISODate));
    EXPECT_EQ(r.lower_bound, c.bound);
    // The text comes back as it was given, even when it is unknown and the bound falls back to the
    // current month.
    EXPECT_EQ(r.period, c.period);
  }
}

TEST(StatsDateRange, ProjectionToTheMonthsEnd) {
  const struct {
    const char* today;
    std::int64_t month_total, projected;
  } cases[] = {
      {"2024-03-10", 1000, 3100}, {"2024-03-03", 10, 103},   {"2024-02-29", 29, 29}, {"2023-02-01", 10, 280},
      {"2024-01-31", 31, 31},     {"2024-04-07", 0, 0},      {"2024-03-07", 1, 4},
  };
  // The division must not cut the fraction before the multiplication: 1 label by 7 March gives 1 x
  // 31 / 7 = 4.43, so 4, while an integer 1 / 7 first would give 0. The month's real length
  // counts, as in 10 x 28 = 280 for February 2023.
  for (const auto& c : cases) {
    EXPECT_EQ(projected_month_total(c.month_total, QDate::fromString(c.today, Qt::ISODate)), c.projected) << c.today;
  }
}

TEST(StatsNumberText, ThousandsAndOneDecimal) {
  // The smallest 64-bit value has no positive counterpart in the type, so plain negation before
  // grouping the digits would overflow. 999 and 1000 sit on either side of the first comma.
  const std::pair<std::int64_t, const char*> whole[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {3100, "3,100"}, {1234567, "1,234,567"}, {-1234, "-1,234"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"}};
  for (const auto& [v, text] : whole) EXPECT_EQ(with_thousands(v), text);
  EXPECT_EQ(one_decimal(0.0), "0.0");
  EXPECT_EQ(one_decimal(2.04), "2.0");
  // Rounding carries into the whole part, and the decimal is shown even when it is 0.
  EXPECT_EQ(one_decimal(38.99999), "39.0");
  // Unlike with_thousands(), one_decimal() puts no comma into the whole part.
  EXPECT_EQ(one_decimal(1234.56), "1234.6");
}

}  // namespace
}  // namespace tavorin
