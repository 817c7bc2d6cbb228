// A scanner station killed with SIGKILL at random moments while it prints a kit of many copies to a
// private cupsd, sometimes while another program holds the shared file past the busy timeout, sometimes
// on the rollback journal of a network share. After each round and a restart, the scheduler's own job
// list, the history and the roll counters agree exactly. TAVORIN_PRINT_KILL_ROUNDS runs the long version
// (scripts/print_kill_rounds.sh).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <random>

#include "core/app_paths.h"
#include "core/db.h"
#include "core/print_journal.h"
#include "platform/cups_printer_port.h"
#include "printing/kit_printing.h"
#include "support/child_process.h"
#include "support/cupsd_harness.h"
#include "support/kit_fixture.h"
#include "support/recording_reporter.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::CupsdHarness;
const QString A = CupsdHarness::LABEL_QUEUE;
const QString B = CupsdHarness::PWG_QUEUE;
constexpr int CHILD_BUSY_TIMEOUT_MS = 250;
constexpr int SCANS_PER_ROUND = 2;

QString log(const test::TestEnv& env) {
  QFile f(env.data_dir() + "/tavorin_errors.log");
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(3000)) : QString();
}

TV_CHILD(scan_kit_until_killed) {
  // args: data folder, barcode, "wal" or "rollback"
  qputenv("LOCALAPPDATA", QFile::encodeName(args.value(0)));
  init_program_paths();
  paths().DB_PATH = default_db_path();
  set_db_busy_timeout_ms(CHILD_BUSY_TIMEOUT_MS);
  set_open_failure_fatal(false);
  if (args.value(2) == "rollback") set_network_fs_probe([](const QString&) { return true; });
  record_waiting_prints();  // as start-up does
  test::RecordingReporter messages;
  const Preferences prefs({});
  KitPrinting kits(printer_port(), messages, prefs);
  for (int i = 0; i < SCANS_PER_ROUND; ++i) kits.on_scan_complete(args.value(1));
  return 0;
}

TEST(KitPrintKill, EveryJobTheSchedulerTookIsRecordedExactlyOnce) {
  test::TestEnv env;
  CupsdHarness cupsd;
  ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
  CupsPrinterPort port(cupsd.socket_path());
  test::KitFixture fx{env.db_path(), env.dir()};
  const auto a1 = fx.sticker("a one", A), b1 = fx.sticker("b one", B), a2 = fx.sticker("a two", A);
  fx.kit("Many", "MANY-90", true, {{a1, 40}, {b1, 10}, {a2, 40}});

  const int rounds = qEnvironmentVariableIsSet("TAVORIN_PRINT_KILL_ROUNDS")
                         ? qEnvironmentVariableIntValue("TAVORIN_PRINT_KILL_ROUNDS")
                         : 12;
  std::mt19937 random(qEnvironmentVariableIsSet("TAVORIN_PRINT_KILL_SEED")
                          ? unsigned(qEnvironmentVariableIntValue("TAVORIN_PRINT_KILL_SEED"))
                          : 20270104u);
  std::uniform_int_distribution<int> moment_ms(20, 1200);
  const QString db = env.db_path();
  int killed_in_flight = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const bool locked = round % 3 == 1;
    const QString mode = round % 3 == 2 ? "rollback" : "wal";
    const int kill_at = moment_ms(random);
    std::unique_ptr<test::LockHolder> other_pc;
    if (locked) other_pc = std::make_unique<test::LockHolder>(db);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {test::kChildFlag, "scan_kit_until_killed", env.path("local"), "MANY-90", mode});
    ASSERT_TRUE(child.waitForStarted(10000));
    QElapsedTimer since;
    since.start();
    if (other_pc) {
      // Held past the child's busy timeout, then let go while the child may still be printing.
      QThread::msleep(std::min(kill_at, 3 * CHILD_BUSY_TIMEOUT_MS));
      other_pc.reset();
    }
    QThread::msleep(std::max<qint64>(0, kill_at - since.elapsed()));
    if (child.state() != QProcess::NotRunning) {
      ::kill(pid_t(child.processId()), SIGKILL);
      ++killed_in_flight;
    }
    ASSERT_TRUE(child.waitForFinished(60000));

    // The restart, and the auto-refresh after it: a job the child was handing over when it died is
    // settled once the scheduler has had time to take what was already on its way.
    QElapsedTimer settle;
    settle.start();
    do {
      record_waiting_prints(port);
    } while (waiting_print_labels() > 0 && settle.elapsed() < 15000 && (QThread::msleep(200), true));
    ASSERT_EQ(waiting_print_labels(), 0) << "nothing is left waiting once the file is free";
    ASSERT_EQ(test::sqlite3_cli(db, "PRAGMA integrity_check"), "ok");
    for (const QString& queue : {A, B}) {
      const auto accepted = qint64(cupsd.job_ids(queue, "all").size());
      const QString recorded =
          test::sqlite3_cli(db, QStringLiteral("SELECT ifnull(sum(quantity), 0) FROM print_history WHERE printer = '%1'").arg(queue));
      const QString counted =
          test::sqlite3_cli(db, QStringLiteral("SELECT ifnull(sum(labels_used), 0) FROM printer_supplies WHERE printer_name = '%1'").arg(queue));
      ASSERT_EQ(recorded.toLongLong(), accepted) << queue.toStdString() << ": history against the scheduler's jobs\n"
                                                 << log(env).toStdString();
      ASSERT_EQ(counted.toLongLong(), accepted) << queue.toStdString() << ": roll counter against the scheduler's jobs";
    }
  }
  const auto jobs = cupsd.job_ids(A, "all").size() + cupsd.job_ids(B, "all").size();
  std::printf("rounds %d, killed while printing %d, jobs accepted %zu, recorded %s, history rows %s\n", rounds,
              killed_in_flight, jobs, qPrintable(test::sqlite3_cli(db, "SELECT sum(quantity) FROM print_history")),
              qPrintable(test::sqlite3_cli(db, "SELECT count(*) FROM print_history")));
  EXPECT_GT(jobs, 0u);
  EXPECT_GT(killed_in_flight, 0);
}

}  // namespace
}  // namespace tavorin
