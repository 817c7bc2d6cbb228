// The test print without a window: the label stretched over the printable area, one job per copy, the
// history row for what was sent, and the dialog's checks, texts and preview.
#include <gtest/gtest.h>

#include <QFile>
#include <climits>

#include "core/db.h"
#include "core/print_journal.h"
#include "designer/designer_test_util.h"
#include "designer/label_prefs.h"
#include "designer/label_test_print.h"
#include "support/fake_printer_port.h"
#include "support/test_env.h"

namespace tavorin::test {
namespace {

// One call to record_print_history, in the order of its arguments. The optionals keep a missing
// sticker apart from id 0 or an empty name.
struct HistoryRow {
  QString printer;
  std::int64_t quantity;
  std::optional<std::int64_t> sticker_id;
  std::optional<QString> sticker_name;
  QString source;
};

// Only the history call leaves a trace. Settings always read as absent, saving does nothing and no
// printers are listed, so a test sees just the rows that the print itself caused.
struct RecordingBridge : DesignerBridge {
  std::vector<HistoryRow> rows;
  std::optional<QString> load_setting(const QString&) override { return std::nullopt; }
  void save_setting(const QString&, const QString&) override {}
  void record_print_history(const QString& p, std::int64_t q, std::optional<std::int64_t> id,
                            std::optional<QString> name, const QString& source) override {
    rows.push_back({p, q, id, name, source});
  }
  QStringList get_printers() override { return {}; }
};

// The bridge is shared by the whole program, so the one in place is saved before each test and put
// back afterwards. The fixture keeps its own pointer to the recording bridge in order to read the
// rows.
class TestPrintFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = designer_bridge();
    set_designer_bridge(bridge);
  }
  void TearDown() override { set_designer_bridge(saved_); }

  std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
  FakePrinterPort port;

 private:
  std::shared_ptr<DesignerBridge> saved_;
};

// A label whose left half is black: where that edge lands shows how the label was stretched.
QImage half_black(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  // A new QImage has undefined contents, so the white must be painted before the left columns 0 to
  // w / 2 - 1 are blackened.
  img.fill(Qt::white);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) img.setPixel(x, y, qRgb(0, 0, 0));
  return img;
}

TEST_F(TestPrintFixture, TheLabelFillsThePrintableAreaOneJobPerCopy) {
  // The printable area is wider but shorter than the 812 by 1218 label, so filling it takes a
  // different factor each way, and a scale that kept the proportions could not give this page
  // size.
  port.add_queue("Zebra", {832, 1216, 203, 203});
  const RasterRun run = print_test_label({half_black(812, 1218), 42, "Shelf tag"}, "Zebra", 3, port);
  ASSERT_TRUE(run.ok()) << run.error.toStdString();
  EXPECT_EQ(run.copies_sent, 3);
  ASSERT_EQ(port.jobs.size(), 3u);
  for (const auto& job : port.jobs) {
    EXPECT_EQ(job.title, "Tavorin – Test Label");
    EXPECT_EQ(job.page.size(), QSize(832, 1216)) << "stretched, not kept in proportion";
  }
  const QImage& page = port.jobs[0].page;
  // The page is already one bit per dot when it reaches the port, so any grey has been turned into
  // dots before that.
  EXPECT_EQ(page.format(), QImage::Format_Mono);
  // The black half grows with the width: columns 0..415 of 832.
  EXPECT_TRUE(is_black(page, 410, 600));
  // The edge lands at 406 × 832 / 812 = 416. Columns 410 and 421 keep a few dots away from it,
  // where scaling may blur.
  EXPECT_TRUE(is_white(page, 421, 600));
  EXPECT_TRUE(is_black(page, 0, 0) && is_black(page, 0, 1215) && is_white(page, 831, 1215));
  // Three jobs make one history row with quantity 3, not three rows.
  ASSERT_EQ(bridge->rows.size(), 1u);
  EXPECT_EQ(bridge->rows[0].printer, "Zebra");
  EXPECT_EQ(bridge->rows[0].quantity, 3);
  EXPECT_EQ(bridge->rows[0].sticker_id, 42);
  EXPECT_EQ(bridge->rows[0].sticker_name, "Shelf tag");
  EXPECT_EQ(bridge->rows[0].source, "label-builder-test");
}

TEST_F(TestPrintFixture, GreyPrintsAsADotPatternNotSolid) {
  port.add_queue("Zebra", {200, 200, 203, 203});
  QImage grey(100, 100, QImage::Format_RGB32);
  grey.fill(qRgb(128, 128, 128));
  ASSERT_TRUE(_lb_print_image(grey, "Zebra", 1, port).ok());
  const QImage& page = port.jobs.at(0).page;
  int black = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) black += is_black(page, x, y);
  // Mid grey should blacken about half of the 40000 dots, give or take 2000. A plain threshold
  // would give none or all of them.
  EXPECT_NEAR(black, 200 * 200 / 2, 200 * 200 / 20);
}

TEST_F(TestPrintFixture, FailuresStopTheRunAndOnlySentCopiesAreRecorded) {
  port.add_queue("Zebra");
  // The port takes one job and refuses the next, so of four copies asked for, one is sent, and the
  // history must show 1 and not 4.
  port.fail_jobs_after(1, "Printer is out of labels");
  RasterRun run = print_test_label({half_black(812, 1218), std::nullopt, "Untitled Label"}, "Zebra", 4, port);
  EXPECT_EQ(run.error, "Printer is out of labels");
  EXPECT_EQ(run.copies_sent, 1);
  EXPECT_EQ(port.jobs.size(), 1u) << "the remaining copies are not sent";
  ASSERT_EQ(bridge->rows.size(), 1u);
  EXPECT_EQ(bridge->rows[0].quantity, 1);
  EXPECT_EQ(bridge->rows[0].sticker_id, std::nullopt);

  // A printer the scheduler does not know sends nothing and records nothing.
  run = print_test_label({half_black(812, 1218), std::nullopt, "x"}, "Gone", 2, port);
  EXPECT_EQ(run.error, FakePrinterPort::UNKNOWN_QUEUE);
  EXPECT_EQ(run.copies_sent, 0);
  // Still the single row of the run before: the unknown printer added none.
  EXPECT_EQ(bridge->rows.size(), 1u);

  // Quantities below one print one copy.
  port.fail_jobs_after(100, "never");
  for (std::int64_t qty : {0, -3}) {
    // The port keeps its jobs from call to call, so they are cleared to count only this
    // quantity's.
    port.jobs.clear();
    EXPECT_TRUE(_lb_print_image(half_black(10, 10), "Zebra", qty, port).ok());
    EXPECT_EQ(port.jobs.size(), 1u) << qty;
  }
}

// A quantity past what one print action sends is refused whole, as on the sticker and kit roads.
TEST_F(TestPrintFixture, MoreCopiesThanOnePrintActionSendsAreRefusedBeforeTheFirstJob) {
  port.add_queue("Zebra", {20, 20, 203, 203});
  // One past the limit, the largest int, and 2 to the 40th, whose low 32 bits are all zero: cut
  // down to an int it would become 0 and pass as a single copy.
  for (std::int64_t qty : {MAX_JOBS_PER_PRINT_ACTION + 1, std::int64_t(INT_MAX), std::int64_t(1) << 40}) {
    const RasterRun run = print_test_label({half_black(10, 10), 7, "Big run"}, "Zebra", qty, port);
    EXPECT_EQ(run.error, too_many_jobs_text(qty)) << qty;
    EXPECT_EQ(run.copies_sent, 0);
    EXPECT_TRUE(port.jobs.empty()) << qty;
  }
  EXPECT_TRUE(bridge->rows.empty());
  // The limit itself is still allowed and sends every copy. The tiny 20 by 20 page keeps that many
  // jobs quick.
  const RasterRun run = print_test_label({half_black(10, 10), 7, "Big run"}, "Zebra", MAX_JOBS_PER_PRINT_ACTION, port);
  EXPECT_TRUE(run.ok()) << run.error.toStdString();
  EXPECT_EQ(port.jobs.size(), std::size_t(MAX_JOBS_PER_PRINT_ACTION));
  ASSERT_EQ(bridge->rows.size(), 1u);
  EXPECT_EQ(bridge->rows[0].quantity, MAX_JOBS_PER_PRINT_ACTION);
}

// The printer takes the copies, and then another PC holds the shared file past the busy timeout.
class LockAfterJobs : public FakePrinterPort {
 public:
  LockAfterJobs(QString db, int jobs) : db_(std::move(db)), jobs_(jobs) {}
  PortResult submit_raster(const QString& queue, const QString& title, const QImage& page,
                           const QString& job_uuid) override {
    // The job goes through first, so the lock comes only after the printer has taken it. A refused
    // job leaves the count where it was, so the count would match again on the next call; the
    // check on other_pc makes sure the lock is taken just once.
    PortResult r = FakePrinterPort::submit_raster(queue, title, page, job_uuid);
    if (int(jobs.size()) == jobs_ && !other_pc) other_pc = std::make_unique<LockHolder>(db_);
    return r;
  }
  // Public so that the test can check that the lock is held and then release it by resetting the
  // pointer.
  std::unique_ptr<LockHolder> other_pc;

 private:
  QString db_;
  int jobs_;
};

// Through the main program's bridge a test print is journaled like the sticker and kit roads: a lock
// that comes after the printer took the copies keeps the record waiting, and the next chance records
// it once, with the row a test print gets.
TEST(TestPrintJournal, ALockAfterTheJobsKeepsTheRecordWaitingUntilTheNextChance) {
  struct Case {
    int copies, refused_after;  // the copies asked for; the printer refuses every job after this many
    const char* row;
  } cases[] = {
      {3, 100, "Zebra|3|42|'Shelf tag'|label-builder-test"},
      {4, 2, "Zebra|2|42|'Shelf tag'|label-builder-test"},  // the copies sent before a refusal count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copies);
    TestEnv env;
    const std::shared_ptr<DesignerBridge> saved = designer_bridge();
    set_designer_bridge(core_designer_bridge());
    // The write meets a lock that stays until the test releases it, so a short wait lets it give
    // up quickly.
    set_db_busy_timeout_ms(200);
    // The lock must follow the last job that gets through: the third of 3 in the first case, the
    // second in the other, where 4 are asked for and 2 accepted.
    LockAfterJobs port(env.db_path(), std::min(c.copies, c.refused_after));
    port.add_queue("Zebra", {40, 60, 203, 203});
    port.fail_jobs_after(c.refused_after, "Printer is out of labels");
    // Reads through the sqlite3 command line, apart from the program's own connection. quote()
    // shows a number bare and text in quotes, so an id stored as text or a missing name would
    // change the row.
    const auto history = [&] {
      return sqlite3_cli(env.db_path(), "SELECT printer, quantity, quote(sticker_id), quote(sticker_name), source "
                                        "FROM print_history ORDER BY id");
    };
    const RasterRun run = print_test_label({half_black(20, 30), 42, "Shelf tag"}, "Zebra", c.copies, port);
    EXPECT_EQ(run.copies_sent, std::min(c.copies, c.refused_after));
    // Without a lock actually held, the record would go straight in and the rest of the case would
    // prove nothing.
    ASSERT_TRUE(port.other_pc && port.other_pc->holding());
    // Released before the history is read, so an empty result means that the row is waiting, not
    // that the database was locked to the reader.
    port.other_pc.reset();
    EXPECT_EQ(history(), "");
    EXPECT_EQ(waiting_print_labels(), run.copies_sent);
    QFile log(env.data_dir() + "/tavorin_errors.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(QStringLiteral("Print record waiting to be recorded: %1 label(s) on 'Zebra' "
                                                      "(label-builder-test 'Shelf tag' printed")
                                           .arg(run.copies_sent)
                                           .toUtf8()));
    // The first chance after the lock is gone: the history row and the printer's count of used
    // labels must both appear, each for the copies sent.
    record_waiting_prints(port);
    EXPECT_EQ(history(), c.row);
    EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT labels_used FROM printer_supplies WHERE printer_name = 'Zebra'"),
              QString::number(run.copies_sent));
    // With nothing left waiting, another call must not add a second row.
    record_waiting_prints(port);
    EXPECT_EQ(history(), c.row) << "recorded once";
    EXPECT_EQ(waiting_print_labels(), 0);
    set_db_busy_timeout_ms(0);
    // The bridge belongs to the whole program and would otherwise still be the core one in the
    // next case and in later tests.
    set_designer_bridge(saved);
  }
}

TEST(TestPrintDialogLogic, PrintNowChecksThePrinterAndTheQuantity) {
  struct Case {
    const char* printer;
    const char* qty;
    const char* title;  // empty: printable
    std::int64_t copies;
    const char* printer_out;
  } cases[] = {
      {"Zebra", "1", "", 1, "Zebra"},
      {"  Zebra  ", " 3 ", "", 3, "Zebra"},
      {"Zebra", "+4", "", 4, "Zebra"},
      {"Zebra", "0", "", 1, "Zebra"},
      {"Zebra", "-3", "", 1, "Zebra"},
      {"Zebra", "2.5", "Invalid Quantity", 0, ""},
      {"Zebra", "two", "Invalid Quantity", 0, ""},
      {"Zebra", "", "Invalid Quantity", 0, ""},
      {"Zebra", "99999999999", "Invalid Quantity", 0, ""},
      {"", "1", "No Printer", 0, ""},
      {"   ", "abc", "No Printer", 0, ""},
  };
  // The printer is checked before the quantity, so blanks with "abc" report the missing printer.
  // Both values are trimmed, a plus sign is accepted, and whole numbers below 1 become 1, while
  // 99999999999, too large for 32 bits, is refused like a word.
  for (const Case& c : cases) {
    const TestPrintRequest r = test_print_request(c.printer, c.qty);
    EXPECT_EQ(r.warning_title, c.title) << c.printer << "/" << c.qty;
    // A refused request is checked for its title and text only; the 0 and the empty printer in
    // those rows are never compared.
    if (!r.ok()) {
      EXPECT_EQ(r.warning_text, QString(c.title) == "No Printer" ? "Please select a printer." : "Please enter a whole number.");
      continue;
    }
    EXPECT_EQ(r.copies, c.copies) << c.qty;
    EXPECT_EQ(r.printer, c.printer_out);
  }
}

TEST(TestPrintDialogLogic, TextsAndTheInitialPrinter) {
  // Inches are dots divided by dpi: 812 / 203 = 4.00 and 1218 / 203 = 6.00. A dpi of 0 must print
  // 0.00 and not divide.
  EXPECT_EQ(test_print_caption({812, 1218, 203}), "812 × 1218 dots  (4.00\" × 6.00\"  @ 203 dpi)");
  EXPECT_EQ(test_print_caption({1200, 900, 300}), "1200 × 900 dots  (4.00\" × 3.00\"  @ 300 dpi)");
  EXPECT_EQ(test_print_caption({500, 250, 0}), "500 × 250 dots  (0.00\" × 0.00\"  @ 0 dpi)");
  EXPECT_EQ(test_print_sent_text(1, "Zebra"), "✓  1 label sent to Zebra");
  EXPECT_EQ(test_print_sent_text(3, "Zebra"), "✓  3 labels sent to Zebra");

  const QStringList installed{"Office", "Zebra"};
  // The remembered printer is chosen only while it is still installed. Otherwise the first in the
  // list is taken, and an empty list gives an empty name.
  EXPECT_EQ(initial_test_printer(installed, "Zebra"), "Zebra");
  EXPECT_EQ(initial_test_printer(installed, "Retired"), "Office");
  EXPECT_EQ(initial_test_printer(installed, ""), "Office");
  EXPECT_EQ(initial_test_printer({}, "Zebra"), "");
}

TEST(TestPrintDialogLogic, PreviewFitsTheBoxWithAGreyFrame) {
  // The longer side becomes 260 and the other follows: 812 × 260 / 1218 = 173.3, so 173. For 3000
  // by 2 the short side would come to 0.17 and is held at 1.
  struct Case {
    QSize label, want;
  } cases[] = {
      {{812, 1218}, {173, 260}},
      {{1218, 812}, {260, 173}},
      {{100, 50}, {260, 130}},  // small labels grow to the box
      {{3000, 2}, {260, 1}},    // a side never shrinks below one pixel
  };
  for (const Case& c : cases) {
    QImage label(c.label, QImage::Format_RGB32);
    // Black, so that the grey frame and the content inside it can't be confused.
    label.fill(Qt::black);
    const QImage p = test_print_preview(label);
    ASSERT_EQ(p.size(), c.want) << c.label.width() << "x" << c.label.height();
    EXPECT_EQ(rgb_at(p, 0, 0), 0x888888u);
    EXPECT_EQ(rgb_at(p, p.width() - 1, p.height() - 1), 0x888888u);
    EXPECT_EQ(rgb_at(p, p.width() / 2, 0), 0x888888u);
    // The 260 by 1 preview is all frame and has no inner pixel to look at.
    if (p.width() > 2 && p.height() > 2) {
      EXPECT_EQ(rgb_at(p, 1, 1), 0u) << "the frame is one pixel wide";
    }
  }
}

}  // namespace
}  // namespace tavorin::test
