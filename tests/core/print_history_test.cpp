// Print history and supply counters, checked with the sqlite3 CLI, and several processes at once.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <signal.h>

#include <random>

#include "core/app_paths.h"
#include "core/print_history.h"
#include "support/child_process.h"
#include "support/test_env.h"

using namespace tavorin;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;

// Records prints and sessions through the program's own functions and reads the result back with a
// separate sqlite3 process, so only committed rows count. One recorded print adds a history row
// and raises its printer's label counter, and most checks here compare those two. The last tests
// start this same test binary again as child processes that record into the parent's database,
// first together and then killed part way.
TEST(UtcStamp, IsoFormWithMicrosecondsAndOffset) {
  // A whole second is written without a fraction, which is why the pattern below makes the six
  // digits optional.
  EXPECT_EQ(utc_text_from_micros(0), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(utc_text_from_micros(1735689599999999LL), "2024-12-31T23:59:59.999999+00:00");
  EXPECT_EQ(utc_text_from_micros(951782400000001LL), "2000-02-29T00:00:00.000001+00:00");
  // Times before 1970 must round down to the second: -1 is second -1 plus 999999 microseconds, not
  // second 0 with a negative fraction.
  EXPECT_EQ(utc_text_from_micros(-1), "1969-12-31T23:59:59.999999+00:00");
  static const QRegularExpression form("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?\\+00:00$");
  EXPECT_TRUE(form.match(utc_now_text()).hasMatch());
}

TEST(PrintHistory, FirstPrintCreatesTheSupplyRowWithTheSameStamp) {
  TestEnv env;
  _record_print_history("Zebra ZD420", 3, std::nullopt, QString("Unsaved label"));
  const QString db = env.db_path();
  // The command-line tool prints NULL as nothing, so coalesce is what tells a NULL column from an
  // empty text.
  EXPECT_EQ(sqlite3_cli(db, "SELECT printer, coalesce(sticker_id,'null'), sticker_name, coalesce(kit_id,'null'),"
                            " coalesce(kit_name,'null'), quantity, source, success FROM print_history"),
            "Zebra ZD420|null|Unsaved label|null|null|3|manual|1");
  EXPECT_EQ(sqlite3_cli(db, "SELECT roll_size, labels_used, reminder_threshold FROM printer_supplies"), "500|3|0");
  // The join finds a row only if both tables got the identical stamp; reading the clock once for
  // each table would make it miss.
  EXPECT_EQ(sqlite3_cli(db, "SELECT count(*) FROM print_history h JOIN printer_supplies s"
                            " ON s.last_reset_at = h.timestamp"), "1");
  // SQLite's date functions read the stamp.
  EXPECT_EQ(sqlite3_cli(db, "SELECT julianday(timestamp) IS NOT NULL FROM print_history"), "1");
}

TEST(PrintHistory, KitOnTwoPrintersGivesOneRowEachAndTheirOwnSums) {
  TestEnv env;
  _record_print_history("A", 5, std::nullopt, std::nullopt, 7, QString("Kit 7"), SOURCE_KIT);
  _record_print_history("B", 1, std::nullopt, std::nullopt, 7, QString("Kit 7"), SOURCE_KIT);
  _record_print_history("A", 2, 11, QString("Box"), std::nullopt, std::nullopt, SOURCE_MANUAL);
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT printer||':'||quantity||':'||coalesce(kit_id,'-')||':'||source"
                                       " FROM print_history ORDER BY id"),
            "A:5:7:kit\nB:1:7:kit\nA:2:-:manual");
  // Printer A's counter adds the kit print and the manual print, 5 + 2 = 7; the source of a print
  // makes no difference to the roll.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT printer_name||'='||labels_used FROM printer_supplies ORDER BY 1"),
            "A=7\nB=1");
}

TEST(PrintHistory, DroppedTablesAreMadeAgainAndStepsAreIndependent) {
  TestEnv env;
  sqlite3_cli(env.db_path(), "DROP TABLE print_history; DROP TABLE printer_supplies;");
  // Recording has to create both tables itself, because no start of the program comes between the
  // drop and this call.
  _record_print_history("Zebra", 4);
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*)||','||sum(quantity) FROM print_history"), "1,4");
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT labels_used FROM printer_supplies"), "4");

  // A supply table that cannot take the update: the history row still lands and the failure is logged.
  sqlite3_cli(env.db_path(), "DROP TABLE printer_supplies; CREATE TABLE printer_supplies (printer_name TEXT PRIMARY KEY);");
  // The table exists, so it is not made again, and its missing column makes the counter update
  // fail. That failure must not take the history row with it.
  _record_print_history("Zebra", 1);
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM print_history"), "2");
  QFile log(env.data_dir() + "/tavorin_errors.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("printer_supplies update failed: table printer_supplies has no column named labels_used"));
}

TEST(AppSessions, StartAndEndWriteBothTimes) {
  TestEnv env;
  _end_app_session();  // nothing remembered yet: nothing happens
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM app_sessions"), "0");
  _start_app_session();
  _end_app_session();
  // Forgetting the id stands in for a new run of the program, so the next start adds a second row
  // and leaves the first one closed.
  _current_session_id().reset();
  _start_app_session();
  // count(ended_at) passes over NULL, so 2|1 means two sessions with one still open.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*), count(ended_at) FROM app_sessions"), "2|1");
  _end_app_session();
  // This compares text, not times. In the stamp form tested above the two orders agree, even for a
  // whole second against a later fraction of it, since '+' sorts before '.'.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM app_sessions WHERE ended_at >= started_at"), "2");
}

TV_CHILD(record_prints) {
  // args: data folder, printer, count
  qputenv("LOCALAPPDATA", QFile::encodeName(args.value(0)));
  // The folder variable has to be set before this call, or the child would work out its paths from
  // the inherited environment and miss the parent's database.
  init_program_paths();
  paths().DB_PATH = default_db_path();
  // The amounts cycle through 1, 2 and 3, so a lost or doubled print shows in the sum as well as
  // in the row count.
  for (int i = 0; i < args.value(2).toInt(); ++i) _record_print_history(args.value(1), 1 + i % 3, std::nullopt, QString("child"));
  return 0;
}

TEST(PrintHistory, SeveralProcessesAtOnceAddUpExactly) {
  TestEnv env;
  constexpr int kProcs = 6, kEach = 60;
  std::vector<std::unique_ptr<QProcess>> procs;
  // All children are started before the first is waited for, so their writes overlap. Three of
  // them share each printer row, which makes a lost counter update possible to see.
  for (int p = 0; p < kProcs; ++p) {
    auto proc = std::make_unique<QProcess>();
    proc->start(QCoreApplication::applicationFilePath(),
                {tavorin::test::kChildFlag, "record_prints", env.path("local"), p % 2 ? "Odd" : "Even", QString::number(kEach)});
    procs.push_back(std::move(proc));
  }
  for (auto& proc : procs) {
    ASSERT_TRUE(proc->waitForFinished(120000));
    EXPECT_EQ(proc->exitCode(), 0) << proc->readAllStandardError().toStdString();
  }
  // Each child prints 1,2,3,1,2,3...: 60 prints sum to 120 labels.
  const QString db = env.db_path();
  EXPECT_EQ(sqlite3_cli(db, "SELECT count(*), sum(quantity) FROM print_history"),
            QStringLiteral("%1|%2").arg(kProcs * kEach).arg(kProcs * 120));
  // One arg() call fills both %1 places: each printer has three children of 120 labels, 360 in
  // all.
  EXPECT_EQ(sqlite3_cli(db, "SELECT printer_name||'='||labels_used FROM printer_supplies ORDER BY 1"),
            QStringLiteral("Even=%1\nOdd=%1").arg(kProcs / 2 * 120));
  // Each comparison yields 1 when a printer's counter equals the sum of its history rows, so two
  // printers that agree give "1,1".
  EXPECT_EQ(sqlite3_cli(db, "SELECT group_concat(s.labels_used = (SELECT sum(quantity) FROM print_history h"
                            " WHERE h.printer = s.printer_name)) FROM printer_supplies s"), "1,1");
}

// A station that loses power while it records prints: the child records in a loop and is killed at a
// random moment, again and again. After each kill the file is sound, and the roll counter holds exactly
// the labels of the history rows that committed. TAVORIN_KILL_ROUNDS runs the long version (200).
TEST(PrintHistory, KilledWhileRecordingLeavesASoundFileAndCountsThatAgree) {
  TestEnv env;
  const int rounds = qEnvironmentVariableIsSet("TAVORIN_KILL_ROUNDS") ? qEnvironmentVariableIntValue("TAVORIN_KILL_ROUNDS") : 12;
  const QString db = env.db_path();
  // The fixed seed gives the same series of delays on every run; where the child is when the kill
  // lands still varies.
  std::mt19937 random(20240611u);
  std::uniform_int_distribution<int> moment_ms(5, 120);
  for (int round = 0; round < rounds; ++round) {
    QProcess child;
    // The count is far more than a child can record before it is killed. The database is kept
    // between rounds, so each child starts from whatever the last kill left behind.
    child.start(QCoreApplication::applicationFilePath(),
                {tavorin::test::kChildFlag, "record_prints", env.path("local"), "Roll", "1000000"});
    ASSERT_TRUE(child.waitForStarted(10000));
    // The wait is 45 to 160 ms, so a kill can fall during start-up as well as between or inside
    // prints.
    QThread::msleep(40 + moment_ms(random));
    ::kill(pid_t(child.processId()), SIGKILL);
    // The checks must wait until the process is gone, since until then it could still hold locks
    // or change the file.
    ASSERT_TRUE(child.waitForFinished(10000));
    SCOPED_TRACE(round);
    ASSERT_EQ(sqlite3_cli(db, "PRAGMA integrity_check"), "ok");
    // A kill before the first commit leaves no rows; ifnull turns both sides into 0 so that this
    // counts as agreement.
    ASSERT_EQ(sqlite3_cli(db, "SELECT ifnull((SELECT labels_used FROM printer_supplies WHERE printer_name = 'Roll'), 0) = "
                              "(SELECT ifnull(sum(quantity), 0) FROM print_history WHERE printer = 'Roll')"),
              "1");
  }
  // Without this, children that always died too early would pass every round as 0 = 0.
  EXPECT_GT(sqlite3_cli(db, "SELECT count(*) FROM print_history").toInt(), 0) << "the children did record";
}
