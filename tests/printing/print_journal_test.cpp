// Prints that the shared file could not take at once: held in the local journal, recorded exactly once
// at the next chance, checked with the sqlite3 CLI.
#include <QFile>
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
  KitPrinting kits{port, messages};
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

}  // namespace
}  // namespace tavorin
