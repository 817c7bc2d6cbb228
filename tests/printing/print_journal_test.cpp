// Prints that the shared file could not take at once: held in the local journal, recorded exactly once
// at the next chance, checked with the sqlite3 CLI.
#include <QDateTime>
#include <QFile>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include "core/db.h"
#include "core/print_journal.h"
#include "printing/image_edits.h"
#include "printing/kit_printing.h"
#include "printing/sticker_printing.h"
#include "support/fake_printer_port.h"
#include "support/kit_fixture.h"
#include "support/recording_reporter.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

const QString A = QStringLiteral("label_a");
const QString B = QStringLiteral("label_b");

class PrintJournalTest : public ::testing::Test {
 protected:
  PrintJournalTest() {
    port.add_queue(A).add_queue(B);
    set_db_busy_timeout_ms(200);
  }
  ~PrintJournalTest() override { set_db_busy_timeout_ms(0); }
  QString log() {
    QFile f(env.data_dir() + "/tavorin_errors.log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QString rows() {
    return test::sqlite3_cli(env.db_path(), "SELECT printer || ' ' || quantity || ' ' || source FROM print_history ORDER BY id");
  }
  QString used() {
    return test::sqlite3_cli(env.db_path(), "SELECT printer_name || ' ' || labels_used FROM printer_supplies ORDER BY 1");
  }
  // One of the roads, made ready while the file is free: a sticker of 3 copies on A, or a kit of 2 on A
  // and 1 on B. Calling the result prints.
  std::function<void()> road(bool kit) {
    if (kit) {
      const auto a1 = fx.sticker("a1", A), b1 = fx.sticker("b1", B);
      const QString barcode = QStringLiteral("BX-%1").arg(a1);
      fx.kit("Box", barcode, false, {{a1, 2}, {b1, 1}});
      return [this, barcode] { kits.on_scan_complete(barcode); };
    }
    StickerPrintForm form;
    form.image_path = fx.image_of(fx.sticker("s", A));
    form.printer = A;
    form.quantity_text = "3";
    form.name = "S";
    return [this, form] { stickers.print_sticker(form, sticker_page(form.image_path, _default_edits(), 300)); };
  }

  test::TestEnv env;
  test::FakePrinterPort port;
  test::RecordingReporter messages;
  const Preferences prefs{{}};
  KitPrinting kits{port, messages, prefs};
  StickerPrinting stickers{port, messages};
  test::KitFixture fx{env.db_path(), env.dir()};
};

// A lock held past the busy timeout: the labels printed, the file took nothing; they wait in the journal
// and go in once the file is free, once however often the move is tried.
TEST_F(PrintJournalTest, ALockPastTheBusyTimeoutKeepsThePrintWaitingUntilTheNextChance) {
  for (const bool kit : {false, true}) {
    SCOPED_TRACE(kit ? "kit" : "sticker");
    const QString expected_rows = kit ? "label_a 2 scanner\nlabel_b 1 scanner" : "label_a 3 manual";
    const QString expected_used = kit ? "label_a 2\nlabel_b 1" : "label_a 3";
    test::sqlite3_cli(env.db_path(), "DELETE FROM print_history; DELETE FROM printer_supplies;");
    const auto print = road(kit);
    {
      test::LockHolder other_pc(env.db_path());
      ASSERT_TRUE(other_pc.holding());
      print();
      EXPECT_EQ(waiting_print_labels(), 3);
      record_waiting_prints(port, 50);  // the auto-refresh while the lock lasts, with its short wait
      EXPECT_EQ(waiting_print_labels(), 3);
      EXPECT_EQ(db_busy_timeout_ms(), 200) << "the poll's short wait is its own";
    }
    EXPECT_EQ(rows(), "");
    EXPECT_TRUE(log().contains("Print record waiting to be recorded: " + (kit ? "2 label(s) on 'label_a', 1 label(s) on 'label_b'" : QString("3 label(s) on 'label_a'"))))
        << log().toStdString();
    record_waiting_prints(port);
    EXPECT_EQ(rows(), expected_rows);
    EXPECT_EQ(used(), expected_used);
    EXPECT_EQ(waiting_print_labels(), 0);
    EXPECT_TRUE(log().contains("Print record recorded: 3 label(s) on 'label_a'") ||
                log().contains("Print record recorded: 2 label(s) on 'label_a'"));
    record_waiting_prints(port);
    EXPECT_EQ(rows(), expected_rows) << "moved once";
  }
}

// A station killed after the shared file took a record but before the journal let go of it moves the
// same record again at its next start: the key the file keeps makes that a no-op.
TEST_F(PrintJournalTest, AMoveRepeatedAfterACrashAddsNothing) {
  const auto print = road(true);
  {
    test::LockHolder other_pc(env.db_path());
    print();
  }
  const QString journal = print_journal_path();
  ASSERT_TRUE(QFile::copy(journal, env.path("journal-before-move")));
  record_waiting_prints(port);
  ASSERT_EQ(rows(), "label_a 2 scanner\nlabel_b 1 scanner");
  QFile::remove(journal);
  ASSERT_TRUE(QFile::copy(env.path("journal-before-move"), journal));
  EXPECT_EQ(waiting_print_labels(), 3);
  record_waiting_prints(port);
  EXPECT_EQ(rows(), "label_a 2 scanner\nlabel_b 1 scanner");
  EXPECT_EQ(used(), "label_a 2\nlabel_b 1");
  EXPECT_EQ(waiting_print_labels(), 0);
  // An older program on the same file sees the history table with its columns as they were.
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT group_concat(name) FROM pragma_table_info('print_history')"),
            "id,timestamp,printer,sticker_id,sticker_name,kit_id,kit_name,quantity,source,success");
}

// Jobs whose hand-over a kill cut off: the spooler's own list says which it took. Those it holds are
// counted, those it never saw are not, and while it cannot be asked the record waits.
TEST_F(PrintJournalTest, JobsInDoubtAreSettledByTheSpoolersAnswer) {
  port.submit_raster(A, "taken", QImage(812, 1218, QImage::Format_Mono), "urn:uuid:taken-1");
  port.submit_raster(B, "taken", QImage(812, 1218, QImage::Format_Mono), "urn:uuid:taken-2");
  const QString journal = print_journal_path();
  record_waiting_prints(port);  // nothing waits yet; makes no journal
  // A run that died (no such process) with two jobs accepted, two in doubt that the spooler took and one
  // it never got.
  {
    PrintAction make_schema(port, std::nullopt, std::nullopt, std::nullopt, std::nullopt, SOURCE_KIT);
    make_schema.job_failed(make_schema.job_starting(A));
  }
  test::sqlite3_cli(journal,
                    QStringLiteral("INSERT INTO print_actions (key, db_path, timestamp, kit_id, kit_name, source, "
                                   "owner_pid, owner_start) VALUES ('k1', '%1', '2027-01-04T10:00:00+00:00', 5, 'Box', "
                                   "'scanner', 999999999, 'x');"
                                   "INSERT INTO print_jobs (action_key, printer, job_uuid, job_id, accepted) VALUES "
                                   "('k1', 'label_a', 'urn:uuid:a1', 1, 1), ('k1', 'label_a', 'urn:uuid:a2', 2, 1),"
                                   "('k1', 'label_a', 'urn:uuid:taken-1', NULL, 0),"
                                   "('k1', 'label_b', 'urn:uuid:taken-2', NULL, 0),"
                                   "('k1', 'label_b', 'urn:uuid:never', NULL, 0);")
                        .arg(env.db_path()));
  port.set_reachable(false);
  record_waiting_prints(port);
  EXPECT_EQ(rows(), "");
  EXPECT_TRUE(log().contains("the print service has not yet said")) << log().toStdString();
  port.set_reachable(true);
  record_waiting_prints(port);
  EXPECT_EQ(rows(), "label_a 3 scanner\nlabel_b 1 scanner");
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT DISTINCT timestamp || ' ' || kit_id || ' ' || kit_name FROM print_history"),
            "2027-01-04T10:00:00+00:00 5 Box")
      << "the record keeps the moment it printed";
  EXPECT_EQ(waiting_print_labels(), 0);
}

// The spooler's side of a slow printer: each job takes a while, and what the journal holds is read, as a
// killed station would leave it, the moment the third copy goes out.
class SlowPort : public test::FakePrinterPort {
 public:
  PortResult submit_raster(const QString& queue, const QString& title, const QImage& page,
                           const QString& job_uuid) override {
    entered_ms.push_back(QDateTime::currentMSecsSinceEpoch());
    if (entered_ms.size() == 3)
      journal_at_third = test::sqlite3_cli(print_journal_path(),
                                           "SELECT accepted || ' ' || handed_over || ' ' || started_ms FROM print_jobs ORDER BY id");
    QThread::msleep(150);
    return FakePrinterPort::submit_raster(queue, title, page, job_uuid);
  }
  std::vector<qint64> entered_ms;
  QString journal_at_third;
};

// An item's copies are written to the journal together before the first, but each is marked as handed
// over only as it goes out: the time a job left unanswered is given to reach the spooler counts from
// its own hand-over, not from the item's.
TEST_F(PrintJournalTest, EachCopyIsMarkedAsItGoesOutNotWhenItsItemWasWritten) {
  SlowPort slow;
  slow.add_queue(A);
  StickerPrinting printing{slow, messages};
  StickerPrintForm form;
  form.image_path = fx.image_of(fx.sticker("s", A));
  form.printer = A;
  form.quantity_text = "4";
  form.name = "S";
  printing.print_sticker(form, sticker_page(form.image_path, _default_edits(), 300));
  ASSERT_EQ(slow.jobs.size(), 4u);
  const QStringList at_third = slow.journal_at_third.split('\n');
  ASSERT_EQ(at_third.size(), 4) << slow.journal_at_third.toStdString();
  EXPECT_TRUE(at_third[0].startsWith("1 1 ") && at_third[1].startsWith("1 1 ")) << slow.journal_at_third.toStdString();
  EXPECT_EQ(at_third[3], "0 0 0") << "the last copy is queued, not handed over";
  const QStringList third = at_third[2].split(' ');
  ASSERT_EQ(third.size(), 3);
  EXPECT_EQ(third[0] + third[1], "01") << "the third copy is on its way, not yet answered";
  const qint64 started = third[2].toLongLong();
  EXPECT_GE(started, slow.entered_ms[1] + 150) << "marked after the second copy's answer";
  EXPECT_LE(started, slow.entered_ms[2]);
  EXPECT_EQ(rows(), "label_a 4 manual");
  EXPECT_EQ(waiting_print_labels(), 0);
}

// What a station that died leaves of an item's copies, and what the next chance makes of it. A copy
// still queued when its owner died in this boot never went out (its mark comes before its hand-over
// and a kill does not undo it), so nobody needs to be asked. After the machine started again the mark
// may have been lost with the power, so the spooler is asked.
TEST_F(PrintJournalTest, CopiesLeftQueuedAreSettledByWhatTheMachineCanStillTell) {
  QFile boot_file("/proc/sys/kernel/random/boot_id");
  ASSERT_TRUE(boot_file.open(QIODevice::ReadOnly));
  const QString this_boot = QString::fromLatin1(boot_file.readAll().trimmed());
  port.submit_raster(A, "taken", QImage(812, 1218, QImage::Format_Mono), "urn:uuid:taken");
  {
    PrintAction make_schema(port, std::nullopt, std::nullopt, std::nullopt, std::nullopt, SOURCE_KIT);
    make_schema.job_failed(make_schema.job_starting(A));
  }
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  struct Case {
    const char* what;
    QString boot;
    const char* uuid;  // the copy under test; "taken" is in the spooler's list
    int handed_over;
    qint64 started_ms;
    bool reachable;
    const char* recorded;  // "" while the record waits
  } cases[] = {
      {"queued, this boot, spooler away", this_boot, "urn:uuid:never", 0, 0, false, "label_a 1 scanner"},
      {"queued, this boot, though the spooler holds it", this_boot, "urn:uuid:taken", 0, 0, true, "label_a 1 scanner"},
      {"queued, machine restarted, spooler holds it", "another-boot", "urn:uuid:taken", 0, 0, true, "label_a 2 scanner"},
      {"queued, machine restarted, spooler never saw it", "another-boot", "urn:uuid:never", 0, 0, true, "label_a 1 scanner"},
      {"queued, machine restarted, spooler away", "another-boot", "urn:uuid:never", 0, 0, false, ""},
      {"queued, boot unknown, spooler never saw it", "", "urn:uuid:never", 0, 0, true, "label_a 1 scanner"},
      {"handed over long ago, spooler never saw it", this_boot, "urn:uuid:never", 1, now - 60000, true, "label_a 1 scanner"},
      {"handed over just now, spooler has not listed it yet", this_boot, "urn:uuid:never", 1, now, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::sqlite3_cli(env.db_path(), "DELETE FROM print_history; DELETE FROM printer_supplies;");
    test::sqlite3_cli(print_journal_path(),
                      QStringLiteral("DELETE FROM print_jobs; DELETE FROM print_actions;"
                                     "INSERT INTO print_actions (key, db_path, timestamp, kit_id, kit_name, source, "
                                     "owner_pid, owner_start, owner_boot) VALUES ('%1', '%2', '2027-01-04T10:00:00+00:00', "
                                     "5, 'Box', 'scanner', 999999999, 'x', %3);"
                                     "INSERT INTO print_jobs (action_key, printer, job_uuid, job_id, accepted, "
                                     "handed_over, started_ms) VALUES ('%1', 'label_a', 'urn:uuid:a1', 1, 1, 1, 1),"
                                     "('%1', 'label_a', '%4', NULL, 0, %5, %6);")
                          .arg(QString::fromLatin1(c.what).replace(' ', '-'), env.db_path(),
                               c.boot.isEmpty() ? QStringLiteral("NULL") : "'" + c.boot + "'", c.uuid)
                          .arg(c.handed_over)
                          .arg(c.started_ms));
    port.set_reachable(c.reachable);
    record_waiting_prints(port);
    EXPECT_EQ(rows(), c.recorded);
    EXPECT_EQ(waiting_print_labels(), QString(c.recorded).isEmpty() ? 2 : 0);
  }
  port.set_reachable(true);
}

// A journal the first build left (its tables as that build made them, rows waiting in them) is read as
// it was: its jobs were written just before their hand-over, so one without an answer is asked about.
TEST_F(PrintJournalTest, AJournalFromTheFirstBuildIsReadAsItWas) {
  port.submit_raster(B, "taken", QImage(812, 1218, QImage::Format_Mono), "urn:uuid:taken-b");
  test::sqlite3_cli(
      print_journal_path(),
      QStringLiteral(
          "PRAGMA journal_mode=WAL;"
          "CREATE TABLE print_actions (key TEXT PRIMARY KEY, db_path TEXT NOT NULL, timestamp TEXT NOT NULL,"
          " sticker_id INTEGER, sticker_name TEXT, kit_id INTEGER, kit_name TEXT, source TEXT NOT NULL,"
          " owner_pid INTEGER, owner_start TEXT, closed INTEGER NOT NULL DEFAULT 0,"
          " waiting_logged INTEGER NOT NULL DEFAULT 0);"
          "CREATE TABLE print_jobs (id INTEGER PRIMARY KEY AUTOINCREMENT, action_key TEXT NOT NULL,"
          " printer TEXT NOT NULL, job_uuid TEXT NOT NULL, job_id INTEGER, accepted INTEGER NOT NULL DEFAULT 0,"
          " started_ms INTEGER NOT NULL DEFAULT 0);"
          "CREATE INDEX print_jobs_action ON print_jobs (action_key);"
          "INSERT INTO print_actions (key, db_path, timestamp, kit_id, kit_name, source, owner_pid, owner_start) "
          "VALUES ('old', '%1', '2027-01-03T09:00:00+00:00', 5, 'Box', 'scanner', 999999999, 'x');"
          "INSERT INTO print_jobs (action_key, printer, job_uuid, job_id, accepted, started_ms) VALUES "
          "('old', 'label_a', 'urn:uuid:a1', 1, 1, 1), ('old', 'label_a', 'urn:uuid:a2', 2, 1, 1),"
          "('old', 'label_b', 'urn:uuid:taken-b', NULL, 0, 1), ('old', 'label_b', 'urn:uuid:gone', NULL, 0, 1);")
          .arg(env.db_path()));
  EXPECT_EQ(waiting_print_labels(), 4);
  record_waiting_prints(port);
  EXPECT_EQ(rows(), "label_a 2 scanner\nlabel_b 1 scanner");
  EXPECT_EQ(used(), "label_a 2\nlabel_b 1");
  EXPECT_EQ(waiting_print_labels(), 0);
  // A new print on the same journal still works.
  road(false)();
  EXPECT_EQ(rows(), "label_a 2 scanner\nlabel_b 1 scanner\nlabel_a 3 manual");
}

// Another program on this PC holds the journal while the first item's copies go out: they are counted
// from memory, the second item's from the journal, and neither part is taken for the other.
class ReleaseAtFirstJob : public test::FakePrinterPort {
 public:
  PortResult submit_raster(const QString& queue, const QString& title, const QImage& page,
                           const QString& job_uuid) override {
    if (holder) holder->release();
    return FakePrinterPort::submit_raster(queue, title, page, job_uuid);
  }
  PortResult submit_file(const QString& queue, const QString& title, const QString& path,
                         const QString& job_uuid) override {
    if (holder) holder->release();
    return FakePrinterPort::submit_file(queue, title, path, job_uuid);
  }
  test::LockHolder* holder = nullptr;
};

TEST_F(PrintJournalTest, JobsTheJournalCouldNotTakeAreCountedBesideThoseItDid) {
  ReleaseAtFirstJob slow;
  slow.add_queue(A);
  KitPrinting printing{slow, messages, prefs};
  const auto a1 = fx.sticker("a1", A), a2 = fx.sticker("a2", A);
  fx.kit("Pair", "PAIR-1", false, {{a1, 2}, {a2, 1}});
  road(false)();  // the journal exists and is on WAL, as after any print
  test::sqlite3_cli(env.db_path(), "DELETE FROM print_history; DELETE FROM printer_supplies;");
  test::LockHolder other_program(print_journal_path());
  ASSERT_TRUE(other_program.holding());
  slow.holder = &other_program;
  printing.on_scan_complete("PAIR-1");
  EXPECT_EQ(slow.jobs.size(), 3u);
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT sum(quantity) FROM print_history"), "3");
  EXPECT_EQ(used(), "label_a 3");
  EXPECT_EQ(waiting_print_labels(), 0);
}

}  // namespace
}  // namespace tavorin
