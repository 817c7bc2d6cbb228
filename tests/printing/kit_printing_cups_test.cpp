// The kit print run end to end on a private cupsd: which queue gets how many jobs, by which road, and
// the history rows, read with the sqlite3 CLI.
#include <QFile>
#include <gtest/gtest.h>

#include "platform/cups_printer_port.h"
#include "printing/kit_printing.h"
#include "support/cupsd_harness.h"
#include "support/kit_fixture.h"
#include "support/recording_reporter.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::CupsdHarness;
// Runs KitPrinting through the real CUPS port against a cupsd that each test starts for itself,
// then compares what the scheduler took with what the program recorded and said. A test binds
// stickers to queues, joins them into a kit with quantities, runs the kit and waits for the
// expected number of jobs. After that it reads job names, printer output, history rows, roll
// counters, messages or the error log. The wait has to come before job names or output are read,
// because the scheduler works in its own process.
const QString A = CupsdHarness::LABEL_QUEUE;
const QString B = CupsdHarness::PWG_QUEUE;

// Members are built in the order they are declared: the port needs the server's socket path, and
// the printing object needs the port, the reporter and the preferences. GoogleTest makes a new
// fixture for each test, so no jobs or rows carry over.
class KitCupsTest : public ::testing::Test {
 protected:
  // A failed assertion here makes GoogleTest skip the test body. The result popup is switched on
  // so that an empty message list shows the run itself was silent, not that the popup was off.
  void SetUp() override {
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    prefs.popup_print_result->set(true);
  }
  QString log() {
    QFile f(env.data_dir() + "/tavorin_errors.log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // A job's name is the sticker's image path and every copy is its own job, so a sticker printed
  // twice appears twice.
  std::vector<QString> job_names(const QString& queue) {
    std::vector<QString> names;
    for (const auto& j : cupsd.jobs(queue)) names.push_back(j.name);
    return names;
  }

  test::TestEnv env;
  CupsdHarness cupsd;
  CupsPrinterPort port{cupsd.socket_path()};
  test::RecordingReporter messages;
  Preferences prefs{{}};
  KitPrinting printing{port, messages, prefs};
  test::KitFixture fx{env.db_path(), env.dir()};
};

// items_printed counts kit items (3) while total counts labels (2 + 1 + 3 = 6). The two stickers
// on A share one history row of 5 although B's item stands between them.
TEST_F(KitCupsTest, ASilentRunOfTwoPrintersGivesSixJobsAndOneHistoryRowPerPrinter) {
  const auto a1 = fx.sticker("a one", A), a2 = fx.sticker("a two", A), b1 = fx.sticker("b one", B);
  const auto kit = fx.kit("Crate", "CR-1", false, {{a1, 2}, {b1, 1}, {a2, 3}});
  const KitRun run = printing._do_print_kit({kit, "Crate", false}, true);

  EXPECT_EQ(run.items_printed, 3);
  EXPECT_EQ(run.total, 6);
  EXPECT_TRUE(messages.messages.empty()) << "a silent run shows nothing";
  ASSERT_TRUE(cupsd.wait_for_jobs(A, 5)) << cupsd.error_log_tail().toStdString();
  ASSERT_TRUE(cupsd.wait_for_jobs(B, 1)) << cupsd.error_log_tail().toStdString();
  const auto a_jobs = job_names(A);
  // Counting by name leaves the order of A's five jobs out of the check.
  EXPECT_EQ(std::count(a_jobs.begin(), a_jobs.end(), fx.image_of(a1)), 2);
  EXPECT_EQ(std::count(a_jobs.begin(), a_jobs.end(), fx.image_of(a2)), 3);
  EXPECT_EQ(job_names(B), std::vector<QString>{fx.image_of(b1)});
  EXPECT_EQ(fx.history(), "tv_label 5 - Crate kit\ntv_pwg 1 - Crate kit") << "printers in the order of first use";
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT printer_name || '=' || labels_used FROM printer_supplies ORDER BY printer_name"),
            "tv_label=5\ntv_pwg=1");
}

// Each run writes its own rows: three runs over two printers give six rows, not two rows with
// larger quantities. The jobs multiply likewise, 3 x 2 on A and 3 x 1 on B.
TEST_F(KitCupsTest, PrintQuantityThreeIsThreeCompleteRuns) {
  const auto a1 = fx.sticker("a one", A), b1 = fx.sticker("b one", B);
  const auto kit = fx.kit("Crate", "", false, {{a1, 2}, {b1, 1}});
  printing.print_kit(KitSelection::of({kit, "Crate", false}), " 3 ");  // kit_silent_print is on by default
  ASSERT_TRUE(cupsd.wait_for_jobs(A, 6)) << cupsd.error_log_tail().toStdString();
  ASSERT_TRUE(cupsd.wait_for_jobs(B, 3)) << cupsd.error_log_tail().toStdString();
  EXPECT_EQ(fx.history(), "tv_label 2 - Crate kit\ntv_pwg 1 - Crate kit\ntv_label 2 - Crate kit\n"
                          "tv_pwg 1 - Crate kit\ntv_label 2 - Crate kit\ntv_pwg 1 - Crate kit");
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(KitCupsTest, AMissingImageAndAnUnknownQueueSkipTheirItemsAndASilentRunLogsThem) {
  const auto a1 = fx.sticker("a one", A), gone_file = fx.sticker("deleted", A), b1 = fx.sticker("b one", B);
  const auto lost = fx.sticker("lost queue", "tv_gone");
  // Removed after the sticker was stored, so its database row still points at a path that no
  // longer exists.
  ASSERT_TRUE(QFile::remove(fx.image_of(gone_file)));
  const auto kit = fx.kit("Mixed", "", false, {{gone_file, 4}, {a1, 2}, {lost, 1}, {b1, 1}});
  const KitRun run = printing._do_print_kit({kit, "Mixed", false}, true, SOURCE_SCANNER);

  EXPECT_EQ(run.items_printed, 2);
  // Errors keep the kit's order: the deleted file is the first item and the unknown queue the
  // third.
  ASSERT_EQ(run.errors.size(), 2);
  EXPECT_EQ(run.errors[0], "File not found: " + fx.image_of(gone_file));
  EXPECT_FALSE(run.errors[1].isEmpty());
  ASSERT_TRUE(cupsd.wait_for_jobs(A, 2)) << cupsd.error_log_tail().toStdString();
  ASSERT_TRUE(cupsd.wait_for_jobs(B, 1)) << cupsd.error_log_tail().toStdString();
  EXPECT_EQ(fx.history(), "tv_label 2 - Mixed scanner\ntv_pwg 1 - Mixed scanner");
  EXPECT_TRUE(messages.messages.empty());
  const QString logged = log();
  EXPECT_TRUE(logged.contains("Kit 'Mixed' (scanner): File not found: " + fx.image_of(gone_file))) << logged.toStdString();
  EXPECT_TRUE(logged.contains("Kit 'Mixed' (scanner): " + run.errors[1])) << logged.toStdString();
}

// Not silent: a portrait sticker's file goes to its queue as it is; a landscape one is still composed
// with its edits and turned onto the label.
TEST_F(KitCupsTest, ARunThatIsNotSilentSendsPortraitFilesAsTheyAreAndComposesLandscape) {
  const QString raw = QStringLiteral("tv_raw");
  // A queue of model "raw" has no driver, so CUPS passes the bytes on unconverted and they can be
  // compared with the source file. The -E after -p enables the queue and lets it accept jobs.
  ASSERT_EQ(cupsd.run_client("/usr/sbin/lpadmin", {"-p", raw, "-E", "-v", "tvfile:" + cupsd.output_path(raw), "-m", "raw"}), 0);
  // A scale of 0.05 would change the picture plainly if the edits were applied.
  const auto portrait = fx.sticker("portrait", raw, "portrait", R"({"scale": 0.05})");
  const auto landscape = fx.sticker("landscape", A, "landscape", "{}", {300, 200});
  const auto kit = fx.kit("Roads", "", false, {{portrait, 2}, {landscape, 1}});
  const KitRun run = printing._do_print_kit({kit, "Roads", false}, false);

  EXPECT_EQ(run.errors, QStringList{});
  ASSERT_TRUE(cupsd.wait_for_jobs(raw, 2)) << cupsd.error_log_tail().toStdString();
  QFile original(fx.image_of(portrait));
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  EXPECT_EQ(cupsd.output(raw), original.readAll()) << "the file reached the printer unchanged, without its edits";

  ASSERT_TRUE(cupsd.wait_for_jobs(A, 1)) << cupsd.error_log_tail().toStdString();
  const QImage dots = test::decode_zpl_graphic(cupsd.output(A), 812);
  ASSERT_EQ(dots.size(), QSize(812, 1218));
  // The image's black top band lies along the landscape page's top edge, which the turn puts on the
  // label's left side.
  int left = 0, right = 0;
  // Samples the columns x = 20 and x = 812 - 20 = 792. The left one must be dark in more than 609
  // of the 1218 rows and the right one in none, so a turn in the opposite direction fails.
  for (int y = 0; y < dots.height(); ++y) {
    left += qGray(dots.pixel(20, y)) < 128;
    right += qGray(dots.pixel(dots.width() - 20, y)) < 128;
  }
  EXPECT_GT(left, dots.height() / 2);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(fx.history(), "tv_raw 2 - Roads kit\ntv_label 1 - Roads kit");
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].kind, "information");
  // The message counts the two kit items, not the three labels sent.
  EXPECT_EQ(messages.messages[0].text, "🦅 Kit 'Roads' printed!\n2 sticker(s) sent.");
}

}  // namespace
}  // namespace tavorin
