// The sticker print road end to end: a private cupsd with the Zebra label driver, the driver's output
// decoded back into dots, the scheduler's jobs, and the history read with the sqlite3 CLI.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/cups_printer_port.h"
#include "printing/sticker_printing.h"
#include "support/cupsd_harness.h"
#include "support/recording_reporter.h"
#include "support/qt_print.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::CupsdHarness;

// Sends stickers through a real scheduler and checks what comes out: the jobs, the dots and the
// history row. SetUp starts the scheduler and fills the form; each test then sets a quantity and
// calls print_sticker with its own callback that draws the page. Where a print should succeed, the
// test waits for the queue before reading it, because completion happens outside the call. The
// fixture's members depend on their order, as the port takes its socket path from cupsd and
// printing keeps to that port and reporter.
class StickerCupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    image = env.path(QStringLiteral("sticker one.png"));
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The file has to exist for the print to go ahead, but its white pixels never decide a result,
    // since each test's callback paints the page.
    ASSERT_TRUE(img.save(image));
    form.image_path = image;
    form.printer = CupsdHarness::LABEL_QUEUE;
    form.sticker_id = 4;
    form.name = QStringLiteral("Crate");
  }
  QString history() {
    return test::sqlite3_cli(env.db_path(),
                             QStringLiteral("SELECT printer, quantity, sticker_id, sticker_name, source FROM print_history"));
  }
  QImage printed() { return test::decode_zpl_graphic(cupsd.output(CupsdHarness::LABEL_QUEUE), 812); }

  test::TestEnv env;
  CupsdHarness cupsd;
  // Built before SetUp runs, so the socket path must be known before the scheduler is started, and
  // cupsd must stay declared above.
  CupsPrinterPort port{cupsd.socket_path()};
  test::RecordingReporter messages;
  StickerPrinting printing{port, messages};
  StickerPrintForm form;
  QString image;
};

TEST_F(StickerCupsTest, ThreeCopiesAreThreeCompletedJobsNamedWithTheImagePath) {
  form.quantity_text = QStringLiteral("3");
  printing.print_sticker(form, [](int w, int h) {
    QImage page(w, h, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).fillRect(100, 100, 200, 50, Qt::black);
    return page;
  });
  EXPECT_TRUE(messages.messages.empty());
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 3)) << cupsd.error_log_tail().toStdString();
  const auto jobs = cupsd.jobs(CupsdHarness::LABEL_QUEUE);
  ASSERT_EQ(jobs.size(), 3u);
  for (const auto& job : jobs) {
    EXPECT_EQ(job.name, image);
    EXPECT_EQ(job.state, QStringLiteral("completed"));
  }
  // Three copies make one row with quantity 3, not three rows.
  EXPECT_EQ(history(), QStringLiteral("tv_label|3|4|Crate|manual"));
}

TEST_F(StickerCupsTest, ALandscapeMarkerEndsAtTheTopLeftCornerOfTheLabel) {
  form.orientation = ORIENTATION_LANDSCAPE;
  form.quantity_text = QStringLiteral("1");
  QImage landscape;
  printing.print_sticker(form, [&](int w, int h) {
    landscape = QImage(w, h, QImage::Format_RGB32);
    landscape.fill(Qt::white);
    QPainter(&landscape).fillRect(w - 60, 0, 60, 25, Qt::black);  // right end of the landscape line
    return landscape;
  });
  // The callback is handed the label's size with width and height swapped.
  ASSERT_EQ(landscape.size(), QSize(1218, 812));
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 1)) << cupsd.error_log_tail().toStdString();
  const QImage dots = printed();
  ASSERT_EQ(dots.size(), QSize(812, 1218));
  int black = 0;
  QRect where;
  for (int y = 0; y < dots.height(); ++y)
    for (int x = 0; x < dots.width(); ++x)
      if (qGray(dots.pixel(x, y)) < 128) {
        ++black;
        where |= QRect(x, y, 1, 1);
      }
  // The quarter turn takes (x, y) to (y, 1217 - x), so x 1158 to 1217 becomes rows 59 to 0 and y 0
  // to 24 becomes columns 0 to 24. A count of 1500 inside a 25 by 60 rectangle also proves the
  // block is solid with no stray dots.
  EXPECT_EQ(black, 60 * 25);
  EXPECT_EQ(where, QRect(0, 0, 25, 60));
}

TEST_F(StickerCupsTest, MidGreyPrintsAsDotsOfWhichAboutHalfAreBlack) {
  form.quantity_text = QStringLiteral("1");
  printing.print_sticker(form, [](int w, int h) {
    QImage page(w, h, QImage::Format_RGB32);
    page.fill(QColor(128, 128, 128));
    return page;
  });
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 1)) << cupsd.error_log_tail().toStdString();
  const QImage dots = printed();
  ASSERT_FALSE(dots.isNull());
  double black = 0;
  for (int y = 0; y < dots.height(); ++y)
    for (int x = 0; x < dots.width(); ++x) black += qGray(dots.pixel(x, y)) < 128;
  // A plain threshold would turn this even grey all black or all white, so a share between 0.48
  // and 0.52 shows that it was dithered.
  EXPECT_NEAR(black / (dots.width() * dots.height()), 0.5, 0.02);
}

TEST_F(StickerCupsTest, AQueueTheSchedulerDoesNotKnowIsAPrintErrorWithItsText) {
  form.printer = QStringLiteral("Removed_Printer");
  form.quantity_text = QStringLiteral("2");
  printing.print_sticker(form, [](int w, int h) { return QImage(w, h, QImage::Format_RGB32); });
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].title, QStringLiteral("Print Error"));
  QString out, err;
  // The lp client is given the same unknown queue, so the expected wording comes from the
  // installed CUPS and isn't fixed in the test.
  cupsd.run_client(QStringLiteral("/usr/bin/lp"), {QStringLiteral("-d"), form.printer, image}, &out, &err);
  const QString prefix = QStringLiteral("Something went wrong:\n");
  ASSERT_TRUE(messages.messages[0].text.startsWith(prefix));
  const QString reason = messages.messages[0].text.mid(prefix.size());
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_TRUE(err.contains(reason)) << "lp said " << err.toStdString();
  // The failed print must not have landed on the queue that does exist.
  EXPECT_TRUE(cupsd.job_ids(CupsdHarness::LABEL_QUEUE, QStringLiteral("all")).empty());
  EXPECT_EQ(history(), QString());
}

}  // namespace
}  // namespace tavorin
