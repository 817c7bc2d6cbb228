// The Statistics tab built offscreen: what it shows after a refresh, the supply block's buttons, the
// alert banner and caption, and the error box of a failed refresh.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/print_history.h"
#include "printing/ui/stats_bar_chart.h"
#include "printing/ui/statistics_tab.h"
#include "printing/ui/supply_usage_bar.h"
#include "../stats_fixed_clock.h"
#include "stats_test_palettes.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

// One call of a replaced dialog: its kind and the two texts it was given.
struct Box {
  QString kind, title, text;
};

class StatsTab : public ::testing::Test {
 protected:
  void SetUp() override {
    // The month, the hours of an open session and the projection depend on the current time, so it
    // is fixed at noon on 10 March 2024.
    clock = std::make_shared<test::FixedStatsClock>(QStringLiteral("2024-03-10T12:00:00"));
    tab = std::make_unique<StatisticsTab>(test::stats_palette(false), clock);
    // The three callbacks are given in the order warning, error, question. The question reads its
    // answer when it is asked, so a test can refuse first and agree later.
    tab->set_dialogs({[this](const QString& t, const QString& x) { boxes.push_back({"warning", t, x}); },
                      [this](const QString& t, const QString& x) { boxes.push_back({"error", t, x}); },
                      [this](const QString& t, const QString& x) {
                        boxes.push_back({"ask", t, x});
                        return answer_yes;
                      }});
    // Connected before the tab is built, so the first caption is recorded too.
    QObject::connect(tab.get(), &StatisticsTab::tab_caption_changed, [this](const QString& c) { captions << c; });
    frame.resize(1280, 820);
    tab->build_statistics_tab(&frame);
    frame.show();
  }
  // A refresh replaces rows and blocks, and the old widgets are only marked for deletion. Without
  // the flush the searches below could find old and new ones together.
  void refresh() {
    tab->refresh_statistics();
    flush();
  }
  // Deferred deletions normally wait for the event loop, which these tests do not run; they have
  // to be sent by name.
  static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  QStringList texts_in(const char* panel) {
    QStringList out;
    for (QLabel* l : frame.findChild<QWidget*>(panel)->findChildren<QLabel*>()) out << l->text();
    return out;
  }
  // Finds a printer's block by its property. Save and reset rebuild the blocks, so it is looked up
  // again for each step instead of being kept.
  QWidget* block(const QString& printer) {
    for (QWidget* b : frame.findChildren<QWidget*>("supply_block"))
      if (b->property("printer_name").toString() == printer) return b;
    return nullptr;
  }
  QString supply(const QString& sql) { return sqlite3_cli(env.db_path(), sql); }

  test::TestEnv env;
  std::shared_ptr<test::FixedStatsClock> clock;
  QWidget frame;
  std::unique_ptr<StatisticsTab> tab;
  std::vector<Box> boxes;
  QStringList captions;
  bool answer_yes = false;
};

TEST_F(StatsTab, EmptyStoreShowsTheEmptyTexts) {
  refresh();
  auto* printers = frame.findChild<StatsBarChart*>("stats_printer_chart");
  // An empty chart draws a single text and no bars.
  ASSERT_EQ(printers->chart_layout().texts.size(), 1u);
  EXPECT_EQ(printers->chart_layout().texts[0].text, "No data for this period");
  // The trend keeps its six entries even when there is nothing to count.
  EXPECT_EQ(frame.findChild<StatsBarChart*>("stats_trend_chart")->data().size(), 6u);
  EXPECT_EQ(texts_in("stats_top_stickers"), QStringList{"No sticker prints recorded yet."});
  EXPECT_EQ(texts_in("stats_top_kits"), QStringList{"No kit prints recorded yet."});
  EXPECT_EQ(texts_in("stats_session"),
            (QStringList{"Total app session time:", "0.0 hrs", "Print error rate:", "0.0%", "Labels this month:", "0",
                         "Projected month total:", "0"}));
  EXPECT_EQ(texts_in("supply_panel"), QStringList{"No printers used yet."});
  EXPECT_TRUE(frame.findChild<QWidget*>("supply_alert_banner")->isHidden());
  EXPECT_EQ(captions, QStringList{"  📊  Statistics  "});
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StatsTab, FiguresListsAndThePeriodChoice) {
  // The rows cover what the figures must tell apart: a sticker and a kit print in March, a failed
  // print of 5, and a print from January.
  sqlite3_cli(env.db_path(),
              "INSERT INTO print_history (timestamp, printer, sticker_name, kit_name, quantity, success) VALUES "
              "('2024-03-02T10:00:00+00:00', 'Zebra', 'A sticker name that runs to forty chars!', NULL, 1200, 1),"
              "('2024-03-03T10:00:00+00:00', 'Dymo', NULL, 'Spice Kit', 34, 1),"
              "('2024-03-03T11:00:00+00:00', 'Dymo', 'x', NULL, 5, 0),"
              "('2024-01-03T11:00:00+00:00', 'Brother', 'Old', NULL, 9, 1);"
              "INSERT INTO app_sessions (started_at, ended_at) VALUES ('2024-03-10T09:00:00+00:00', NULL);");
  refresh();
  // The failed Dymo print of 5 and the January print are left out, which leaves 1200 and 34.
  EXPECT_EQ(tab->_stat_printer_data(), (std::vector<NamedCount>{{"Zebra", 1200}, {"Dymo", 34}}));
  // The name is cut after 32 characters, and the count gets a thousands separator.
  EXPECT_EQ(texts_in("stats_top_stickers"), (QStringList{"1.", "A sticker name that runs to fort", "1,200"}));
  EXPECT_EQ(texts_in("stats_top_kits"), (QStringList{"1.", "Spice Kit", "34"}));
  // The open session runs from 9:00 to the clock's 12:00, 3 hours. One failed row out of four is
  // 25%, so the January row counts here; March alone would give a third. The month has 1200 + 34 =
  // 1234 labels in 10 days, and 1234 / 10 x 31 days is 3825.
  EXPECT_EQ(texts_in("stats_session"),
            (QStringList{"Total app session time:", "3.0 hrs", "Print error rate:", "25.0%", "Labels this month:",
                         "1,234", "Projected month total:", "3,825"}));
  // The error rate is above 2 %: shown in the warning colour.
  EXPECT_TRUE(frame.findChild<QLabel*>("session_value_1")->styleSheet().contains("#b06030"));

  auto* period = frame.findChild<QComboBox*>("stats_period");
  EXPECT_EQ(period->currentText(), "Current Month");
  ASSERT_EQ(period->count(), 5);
  period->setCurrentIndex(4);
  // Setting the index from code does not send this signal, which Qt keeps for a choice by the
  // user, so it is sent by hand.
  emit period->activated(4);
  flush();
  // The last choice has no lower bound, which brings the January printer in as the third.
  EXPECT_EQ(tab->_get_stats_date_range().lower_bound, std::nullopt);
  EXPECT_EQ(tab->_stat_printer_data().size(), 3u);
}

TEST_F(StatsTab, AlertAtItsLevelShowsTheBannerAndTheRedDot) {
  // Zebra stands one label below its alert level of 450. Dymo has neither a roll size nor a level,
  // so it can show just a count and an empty roll field.
  supply("INSERT INTO printer_supplies (printer_name, roll_size, labels_used, reminder_threshold) VALUES "
         "('Zebra', 500, 449, 450), ('Dymo', 0, 37, 0)");
  refresh();
  auto* banner = frame.findChild<QWidget*>("supply_alert_banner");
  EXPECT_TRUE(banner->isHidden());
  const UsageBar zebra = block("Zebra")->findChild<SupplyUsageBar*>()->bar();
  EXPECT_EQ(zebra.color, SupplyBarColor::Warn);
  EXPECT_EQ(block("Dymo")->findChild<SupplyUsageBar*>()->bar().text, "37 labels printed");
  EXPECT_EQ(block("Dymo")->findChild<QLineEdit*>("supply_roll_entry")->text(), "");
  EXPECT_EQ(block("Zebra")->findChild<QLineEdit*>("supply_alert_entry")->text(), "450");

  // Recording a print also raises the printer's used labels, here from 449 to 450. The alert
  // starts at the level itself, not one above it.
  _record_print_history("Zebra", 1);
  EXPECT_TRUE(banner->isHidden()) << "nothing changes before the next refresh";
  QTest::mouseClick(frame.findChild<QPushButton*>("stats_refresh"), Qt::LeftButton);
  flush();
  EXPECT_FALSE(banner->isHidden());
  EXPECT_EQ(frame.findChild<QLabel*>("supply_alert_text")->text(),
            "Supply Alert — check stock for: Zebra (450/500 labels)");
  // The same bar was in the warning colour at 449; reaching the alert level moves it to the danger
  // colour.
  EXPECT_EQ(block("Zebra")->findChild<SupplyUsageBar*>()->bar().color, SupplyBarColor::Danger);
  // Two refreshes gave two captions, the second one with the dot.
  EXPECT_EQ(captions, (QStringList{"  📊  Statistics  ", "  📊  Statistics  🔴"}));
  EXPECT_EQ(tab->current_caption(), "  📊  Statistics  🔴");
}

TEST_F(StatsTab, SaveAndResetCountFromTheBlock) {
  supply("INSERT INTO printer_supplies (printer_name, roll_size, labels_used, reminder_threshold, last_reset_at) "
         "VALUES ('Zebra', 500, 449, 450, '2024-03-01T08:00:00+00:00')");
  refresh();
  // One bad field stops the whole save: the warning appears and both stored numbers stay as they
  // were.
  block("Zebra")->findChild<QLineEdit*>("supply_roll_entry")->setText("12x");
  QTest::mouseClick(block("Zebra")->findChild<QPushButton*>("supply_save"), Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind + "|" + boxes[0].title + "|" + boxes[0].text, "warning|Supply Tracking|Please enter whole numbers.");
  EXPECT_EQ(supply("SELECT roll_size, reminder_threshold FROM printer_supplies"), "500|450");

  block("Zebra")->findChild<QLineEdit*>("supply_roll_entry")->setText("1000");
  // An empty alert field is valid and is stored as 0, unlike text that is not a number.
  block("Zebra")->findChild<QLineEdit*>("supply_alert_entry")->setText("");
  QTest::mouseClick(block("Zebra")->findChild<QPushButton*>("supply_save"), Qt::LeftButton);
  flush();
  EXPECT_EQ(supply("SELECT roll_size, reminder_threshold FROM printer_supplies"), "1000|0");
  EXPECT_EQ(block("Zebra")->findChild<QLineEdit*>("supply_roll_entry")->text(), "1000");  // rebuilt from the store

  // Refusing leaves both the count and the time of the last reset alone.
  answer_yes = false;
  QTest::mouseClick(block("Zebra")->findChild<QPushButton*>("supply_reset"), Qt::LeftButton);
  flush();
  EXPECT_EQ(boxes.back().text, "Reset label count for 'Zebra' to 0?\nDo this when you load a new roll.");
  EXPECT_EQ(supply("SELECT labels_used, last_reset_at FROM printer_supplies"), "449|2024-03-01T08:00:00+00:00");
  answer_yes = true;
  QTest::mouseClick(block("Zebra")->findChild<QPushButton*>("supply_reset"), Qt::LeftButton);
  flush();
  // The reset time is the fixed clock's, not the computer's.
  EXPECT_EQ(supply("SELECT labels_used, last_reset_at FROM printer_supplies"), "0|2024-03-10T12:00:00+00:00");
  // The count starts from zero against the roll size of 1000 saved earlier in this test.
  EXPECT_EQ(block("Zebra")->findChild<SupplyUsageBar*>()->bar().text, "0 / 1,000 labels");
}

TEST_F(StatsTab, AFailedRefreshIsLoggedAndShownAndKeepsThePanels) {
  // The success column is left out, so the print relies on the table's default to count as
  // successful.
  sqlite3_cli(env.db_path(), "INSERT INTO print_history (timestamp, printer, sticker_name, quantity) VALUES "
                             "('2024-03-02T10:00:00+00:00', 'Zebra', 'Kept', 3)");
  refresh();
  // A history table without its quantity column makes every sum fail.
  sqlite3_cli(env.db_path(), "DROP TABLE print_history; CREATE TABLE print_history (id INTEGER PRIMARY KEY, "
                             "timestamp TEXT NOT NULL, printer TEXT NOT NULL, sticker_name TEXT, kit_name TEXT, success INTEGER)");
  refresh();
  // A single box, although more than one query would fail on this table: the first failure ends
  // the refresh.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "error");
  EXPECT_EQ(boxes[0].title, "Statistics Error");
  EXPECT_EQ(boxes[0].text, "Could not load statistics:\n\nno such column: quantity\n\n"
                           "Details written to tavorin_errors.log in your data folder.");
  QFile log(QDir(env.data_dir()).filePath("tavorin_errors.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("refresh_statistics failed: no such column: quantity"));
  // These labels are left from the first refresh, so a failed one must not clear the panels before
  // its figures are there.
  EXPECT_EQ(texts_in("stats_top_stickers"), (QStringList{"1.", "Kept", "3"}));
}

// With TAVORIN_STATS_SHOTS set to a folder, renders the tab over a few months of generated history in
// both modes and writes stats-light.png and stats-dark.png there, to be looked at.
TEST(StatsTabShot, RendersLightAndDark) {
  // Without the variable the test is skipped, so a normal run writes no pictures.
  const QString out = qEnvironmentVariable("TAVORIN_STATS_SHOTS");
  if (out.isEmpty()) GTEST_SKIP() << "set TAVORIN_STATS_SHOTS to a folder to write the screenshots";
  test::TestEnv env;
  // 3000 rows spread over the last 160 days; 157 and 160 share no factor, so each of these days
  // gets rows. Two of five go to the first printer, each third row is a kit print, and one in 97
  // failed. The supplies show one printer past its alert level (463 of 450), two below or without
  // one, and one without a roll size.
  sqlite3_cli(env.db_path(),
              "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
              "INSERT INTO print_history (timestamp, printer, sticker_name, kit_name, quantity, source, success) "
              "SELECT strftime('%Y-%m-%dT%H:%M:%S+00:00', '2024-03-10 11:00:00', '-' || (i * 157 % 160) || ' days', "
              "'-' || (i % 600) || ' minutes'), "
              "CASE i % 5 WHEN 0 THEN 'Zebra GK420d' WHEN 1 THEN 'Zebra GK420d' WHEN 2 THEN 'Dymo LabelWriter 450 Turbo' "
              "WHEN 3 THEN 'Brother QL-800' ELSE 'A printer with a very long queue name' END, "
              "CASE WHEN i % 3 = 0 THEN NULL ELSE 'Sticker ' || (i % 11) END, "
              "CASE WHEN i % 3 = 0 THEN 'Kit ' || (i % 7) ELSE NULL END, 1 + i % 9, 'manual', CASE WHEN i % 97 = 0 THEN 0 ELSE 1 END FROM n;"
              "INSERT INTO app_sessions (started_at, ended_at) VALUES ('2024-03-01T08:00:00+00:00', '2024-03-01T17:00:00+00:00'),"
              " ('2024-03-10T08:00:00+00:00', NULL);"
              "INSERT INTO printer_supplies (printer_name, roll_size, labels_used, reminder_threshold) VALUES "
              "('Zebra GK420d', 500, 463, 450), ('Dymo LabelWriter 450 Turbo', 1000, 820, 0), ('Brother QL-800', 0, 37, 0),"
              " ('A printer with a very long queue name', 2000, 610, 1900);");
  auto clock = std::make_shared<test::FixedStatsClock>(QStringLiteral("2024-03-10T12:00:00"));
  for (const bool dark : {false, true}) {
    // Each mode gets a new frame and tab. The tab is declared after the frame, so it is destroyed
    // first.
    QWidget frame;
    frame.resize(1280, 820);
    StatisticsTab tab(test::stats_palette(dark), clock);
    tab.build_statistics_tab(&frame);
    frame.show();
    tab.refresh_statistics();
    // Removes replaced widgets first, then handles the remaining events, so the picture shows the
    // finished layout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const QString file = QDir(out).filePath(dark ? "stats-dark.png" : "stats-light.png");
    // Saving does not create the folder; if it does not exist, the test fails and names the file.
    EXPECT_TRUE(frame.grab().save(file)) << file.toStdString();
  }
}

}  // namespace
}  // namespace tavorin
