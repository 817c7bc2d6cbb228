// Supply tracking: the usage bar, the alert, the entries and the two writes, checked with the sqlite3 CLI.
#include <gtest/gtest.h>

#include "core/db.h"
#include "core/print_history.h"
#include "printing/supply_tracking.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

// Checks how a printer's label count is shown and stored, from the pure functions for the bar, the
// alert and the typed entries to the database writes. The first three tests need no database. The
// SupplyStore tests seed two printers, call the code and read the table back through the sqlite3
// CLI, so the stored values are not judged by the code that wrote them. The rules meet in the
// alert level: a blank entry is saved as 0, and a level of 0 or less raises no alert.
TEST(SupplyUsageBar, FillColourAndText) {
  // The fill is the used share of the width, held between 0 and the full width: 449 of 500 on 1000
  // gives 898, and 600 of 500 on 220 stays at 220. Danger starts when the count reaches a positive
  // alert level or the roll size. Warn starts at 75 percent, so 749 of 1,000 is still Safe and 750
  // is not, while 999 with no alert level remains Warn.
  const struct {
    SupplyRow row;
    int width, fill;
    SupplyBarColor color;
    const char* text;
  } cases[] = {
      {{"P", 500, 449, 450}, 1000, 898, SupplyBarColor::Warn, "449 / 500 labels"},  // 89.8 %
      {{"P", 500, 450, 450}, 1000, 900, SupplyBarColor::Danger, "450 / 500 labels"},
      {{"P", 500, 600, 0}, 220, 220, SupplyBarColor::Danger, "600 / 500 labels"},
      {{"P", 500, 500, 0}, 220, 220, SupplyBarColor::Danger, "500 / 500 labels"},
      {{"P", 1000, 749, 0}, 1000, 749, SupplyBarColor::Safe, "749 / 1,000 labels"},
      {{"P", 1000, 750, 0}, 1000, 750, SupplyBarColor::Warn, "750 / 1,000 labels"},
      {{"P", 1000, 999, 0}, 1000, 999, SupplyBarColor::Warn, "999 / 1,000 labels"},
      {{"P", 1000, 100, 50}, 1000, 100, SupplyBarColor::Danger, "100 / 1,000 labels"},  // alert reached early
      {{"P", 1000, 100, -5}, 1000, 100, SupplyBarColor::Safe, "100 / 1,000 labels"},  // negative level: no alert
      {{"P", 0, 37, 0}, 220, 0, SupplyBarColor::Safe, "37 labels printed"},
      {{"P", -500, 37, 0}, 220, 0, SupplyBarColor::Safe, "37 / -500 labels"},  // empty bar, number still shown
      {{"P", 500, -20, 0}, 220, 0, SupplyBarColor::Safe, "-20 / 500 labels"},
      {{"P", 3000, 1500, 0}, 0, 110, SupplyBarColor::Safe, "1,500 / 3,000 labels"},  // width 0 reads as 220
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const UsageBar b = usage_bar(c.row, c.width);
    EXPECT_EQ(b.fill_width, c.fill);
    // An empty bar paints no colour, so the colour listed for those cases is not compared.
    if (c.fill > 0) {
      EXPECT_EQ(b.color, c.color);
    }
    EXPECT_EQ(b.text, c.text);
  }
}

TEST(SupplyAlertBanner, PrintersInAlertInPanelOrder) {
  // One label below the level is not yet an alert; the count has to reach it.
  EXPECT_EQ(supply_alert({{"Zebra", 500, 449, 450}}).shown, false);
  EXPECT_EQ(supply_alert({{"Zebra", 500, 449, 450}}).caption, "  📊  Statistics  ");
  EXPECT_FALSE(supply_alert({{"Zebra", 500, 600, 0}}).shown);  // no alert level: full bar, no banner
  EXPECT_FALSE(supply_alert({{"Zebra", 500, 600, -1}}).shown);
  // Dymo at 10 of 450 is left out, and the other two keep the order of the input. Zebra is listed
  // exactly at its level.
  const SupplyAlert a = supply_alert({{"Brother", 2000, 1999, 1500}, {"Dymo", 500, 10, 450}, {"Zebra", 500, 450, 450}});
  EXPECT_TRUE(a.shown);
  EXPECT_EQ(a.banner_text,
            "Supply Alert — check stock for: Brother (1,999/2,000 labels)   •   Zebra (450/500 labels)");
  EXPECT_EQ(a.caption, "  📊  Statistics  🔴");
}

TEST(SupplyEntries, WholeNumbersOnly) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"", 0},       {"   ", 0},   {"500", 500},  {" 450 ", 450}, {"-3", -3},  {"+4", 4},
      {"007", 7},    {"0", 0},     {"1.5", {}},   {"abc", {}},    {"5e3", {}}, {"1,000", {}},
      {"-", {}},     {"+", {}},    {"٣", {}},     {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", {}}, {"-9223372036854775809", {}}, {"99999999999999999999999", {}},
  };
  // Blank text counts as 0, while anything that isn't a whole number gives no value. The limits
  // are those of a signed 64-bit integer, so one step past either end is refused and not wrapped,
  // and digits outside ASCII are refused too.
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_supply_entry(QString::fromUtf8(text)), value) << text;
  // Zero is shown as an empty entry, which parses back to 0, so showing and saving a value leaves
  // it unchanged.
  EXPECT_EQ(supply_entry_text(0), "");
  EXPECT_EQ(supply_entry_text(-5), "-5");
}

// Two printers are seeded so that a write meant for one can be seen to leave the other alone.
class SupplyStore : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite3_cli(env.db_path(), "INSERT INTO printer_supplies (printer_name, roll_size, labels_used, reminder_threshold, "
                               "last_reset_at) VALUES ('Zebra', 500, 449, 450, '2024-03-01T10:00:00+00:00'),"
                               " ('Dymo', 1000, 12, 0, '2024-03-02T10:00:00+00:00')");
  }
  // Sorting by name fixes the order of the expected text, with Dymo first although Zebra is
  // inserted first.
  QString rows() {
    return sqlite3_cli(env.db_path(), "SELECT printer_name, roll_size, labels_used, reminder_threshold, last_reset_at "
                                      "FROM printer_supplies ORDER BY printer_name");
  }
  test::TestEnv env;
};

TEST_F(SupplyStore, SaveWritesBothValuesOfThatPrinterOnly) {
  // No value returned means the settings were saved. The used count and the reset time must stay
  // as they were.
  EXPECT_EQ(save_supply_settings("Zebra", " 750 ", "700"), std::nullopt);
  EXPECT_EQ(rows(), "Dymo|1000|12|0|2024-03-02T10:00:00+00:00\nZebra|750|449|700|2024-03-01T10:00:00+00:00");
  // Both entries cleared: roll size 0 and no alert.
  EXPECT_EQ(save_supply_settings("Zebra", "", "  "), std::nullopt);
  EXPECT_EQ(rows(), "Dymo|1000|12|0|2024-03-02T10:00:00+00:00\nZebra|0|449|0|2024-03-01T10:00:00+00:00");
  // Negative numbers are stored as typed.
  EXPECT_EQ(save_supply_settings("Dymo", "-10", "-1"), std::nullopt);
  EXPECT_EQ(rows(), "Dymo|-10|12|-1|2024-03-02T10:00:00+00:00\nZebra|0|449|0|2024-03-01T10:00:00+00:00");
  // A name with a quote in it is a bound value, not SQL.
  sqlite3_cli(env.db_path(), "INSERT INTO printer_supplies (printer_name) VALUES ('O''Brien''s Zebra')");
  EXPECT_EQ(save_supply_settings("O'Brien's Zebra", "42", ""), std::nullopt);
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT roll_size FROM printer_supplies WHERE printer_name = 'O''Brien''s Zebra'"),
            "42");
}

TEST_F(SupplyStore, BadEntriesWarnAndWriteNothing) {
  const QString before = rows();
  // One bad entry is enough to refuse the pair, whichever side it is on; the third roll size is
  // all digits but too large for 64 bits.
  for (const auto& [roll, alert] : {std::pair{"12.5", "450"}, {"500", "lots"}, {"99999999999999999999", "1"}}) {
    const auto warning = save_supply_settings("Zebra", roll, alert);
    ASSERT_TRUE(warning.has_value()) << roll << " " << alert;
    EXPECT_EQ(warning->title, "Supply Tracking");
    EXPECT_EQ(warning->text, "Please enter whole numbers.");
  }
  // In the third pair the alert value 1 is valid and differs from the stored 450, so saving just
  // that half would show here.
  EXPECT_EQ(rows(), before);
}

TEST_F(SupplyStore, ResetCountZeroesThatPrinterAndStampsTheReset) {
  // The caller supplies the time, and the text is stored unchanged with its microseconds. Roll
  // size and alert level survive the reset.
  reset_supply_count("Zebra", "2024-03-10T12:00:00.123456+00:00");
  EXPECT_EQ(rows(), "Dymo|1000|12|0|2024-03-02T10:00:00+00:00\nZebra|500|0|450|2024-03-10T12:00:00.123456+00:00");
  // The next print counts up from 0 again.
  _record_print_history("Zebra", 3);
  // Without the reset the count would be 449 + 3 = 452.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT labels_used FROM printer_supplies WHERE printer_name = 'Zebra'"), "3");
  const SupplyMessage q = reset_count_question("Zebra");
  EXPECT_EQ(q.title, "Reset Count");
  EXPECT_EQ(q.text, "Reset label count for 'Zebra' to 0?\nDo this when you load a new roll.");
}

TEST_F(SupplyStore, RowsAreReadByNameInPrinterOrder) {
  // Columns in another physical order, as a file grown elsewhere might have them.
  sqlite3_cli(env.db_path(), "ALTER TABLE printer_supplies RENAME TO old_supplies;"
                             "CREATE TABLE printer_supplies (last_reset_at TEXT, reminder_threshold INTEGER DEFAULT 0, "
                             "labels_used INTEGER DEFAULT 0, roll_size INTEGER DEFAULT 500, printer_name TEXT PRIMARY KEY);"
                             "INSERT INTO printer_supplies SELECT last_reset_at, reminder_threshold, labels_used, "
                             "roll_size, printer_name FROM old_supplies;");
  // Opened after the CLI has rebuilt the table, so the query meets the new column order. Reading
  // by position would take the reset time for the printer name.
  Connection conn = get_conn();
  EXPECT_EQ(load_supply_rows(conn), (std::vector<SupplyRow>{{"Dymo", 1000, 12, 0}, {"Zebra", 500, 449, 450}}));
}

}  // namespace
}  // namespace tavorin
