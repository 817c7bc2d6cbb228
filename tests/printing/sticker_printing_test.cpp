// The sticker print roads on a fake port: checks and messages, copies, the landscape turn, and the
// history rows read back with the sqlite3 CLI.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <stdexcept>

#include "printing/printable_page.h"
#include "printing/sticker_printing.h"
#include "support/fake_printer_port.h"
#include "support/recording_reporter.h"
#include "support/qt_print.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::FakePrinterPort;
using test::RecordingReporter;
using test::sqlite3_cli;

// Drives StickerPrinting against a fake port that keeps the submitted jobs, so copies, messages
// and page pixels can be checked without a scheduler. A print passes the PIN gate and the input
// checks, has its page composed once, goes to the port once per copy and ends as a history row and
// a label count. The fixture records what the gate and the composer were asked, which shows how
// far a refused print got. Two closing tests cover the printer list and the fallback page size.
constexpr int W = 812, H = 1218;

// The defaults describe a valid one-copy portrait print, so a test changes just the fields it is
// about.
class StickerPrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port.add_queue(QStringLiteral("Zebra"), {W, H, 203, 203});
    image = env.path(QStringLiteral("sticker.png"));
    // The file only has to exist; the printed pixels come from composer(), which doesn't read it.
    QImage img(50, 80, QImage::Format_RGB32);
    img.fill(Qt::black);
    ASSERT_TRUE(img.save(image));
    form.image_path = image;
    form.printer = QStringLiteral("Zebra");
    form.quantity_text = QStringLiteral("1");
    form.sticker_id = 17;
    // The outer spaces are there so that the history rows show the name being trimmed.
    form.name = QStringLiteral("  Box label  ");
  }

  // A page with a black block at its top right and a note of every size asked for.
  ComposePage composer() {
    return [this](int w, int h) {
      asked.emplace_back(w, h);
      QImage page(w, h, QImage::Format_RGB32);
      page.fill(Qt::white);
      // The block touches one corner only and is wider than high, so a turn in the wrong direction
      // or a swapped axis shows up.
      QPainter(&page).fillRect(w - 30, 0, 30, 20, Qt::black);
      return page;
    };
  }

  // A missing id is spelled NULL so that it can't be mistaken for an empty text, and ordering by
  // id gives the rows in the order they were written.
  QString history() {
    return sqlite3_cli(env.db_path(),
                       QStringLiteral("SELECT printer, quantity, ifnull(sticker_id,'NULL'), sticker_name, "
                                      "ifnull(kit_id,'NULL'), source FROM print_history ORDER BY id"));
  }
  QString labels_used() {
    return sqlite3_cli(env.db_path(), QStringLiteral("SELECT printer_name, labels_used FROM printer_supplies"));
  }

  test::TestEnv env;
  FakePrinterPort port;
  RecordingReporter messages;
  std::vector<QString> pin_asked;
  bool pin_allows = true;
  // The gate reads pin_allows when it is called, so a test may change it after printing has been
  // constructed.
  StickerPrinting printing{port, messages, [this](const QString& action) {
                             pin_asked.push_back(action);
                             return pin_allows;
                           }};
  StickerPrintForm form;
  QString image;
  std::vector<std::pair<int, int>> asked;
};

TEST_F(StickerPrintingTest, QuantityThreeIsThreeJobsOfOneComposedPageAndOneHistoryRow) {
  form.quantity_text = QStringLiteral("3");
  printing.print_sticker(form, composer());
  ASSERT_EQ(port.jobs.size(), 3u);
  for (const auto& job : port.jobs) {
    EXPECT_EQ(job.queue, QStringLiteral("Zebra"));
    EXPECT_EQ(job.title, image);
    // Comparing each page with the first shows that the copies are identical, and the one-bit
    // format shows that the conversion is done before the port gets the page.
    EXPECT_EQ(job.page, port.jobs[0].page);
    EXPECT_EQ(job.page.format(), QImage::Format_Mono);
  }
  EXPECT_EQ(asked.size(), 1u);  // composed once for all copies
  // The page size is asked for once per print, not once per copy.
  EXPECT_EQ(port.page_queries, 1);
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(pin_asked, std::vector<QString>{QStringLiteral("print sticker")});
  EXPECT_EQ(history(), QStringLiteral("Zebra|3|17|Box label|NULL|manual"));
  EXPECT_EQ(labels_used(), QStringLiteral("Zebra|3"));
}

TEST_F(StickerPrintingTest, TheFormsQuantityTextDecidesTheCopies) {
  struct Case {
    const char* text;
    size_t jobs;
  };
  // Whole numbers below 1 are raised to 1 and outer spaces or a plus sign are accepted. Text that
  // is not a whole number, empty text included, prints nothing and shows no message.
  const Case cases[] = {{"0", 1}, {"-2", 1}, {" 4 ", 4}, {"+2", 2}, {"abc", 0}, {"2.5", 0}, {"", 0}, {"1 2", 0}};
  size_t total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    form.quantity_text = QString::fromUtf8(c.text);
    printing.print_sticker(form, composer());
    // The port keeps the jobs of earlier cases, so the expected count is a running total: 1, 2, 6,
    // 8, and then 8 for the four refused texts.
    total += c.jobs;
    EXPECT_EQ(port.jobs.size(), total);
  }
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(history(), QStringLiteral("Zebra|1|17|Box label|NULL|manual\nZebra|1|17|Box label|NULL|manual\n"
                                      "Zebra|4|17|Box label|NULL|manual\nZebra|2|17|Box label|NULL|manual"));
}

TEST_F(StickerPrintingTest, MissingInputsStopBeforeAnyJob) {
  struct Case {
    QString image_path, printer;
    const char* kind;
    QString title, text;
  };
  const QString gone = env.path(QStringLiteral("gone.png"));
  // Each case spoils one input, and the messages tell them apart: an empty path or printer is a
  // warning, a path with no file behind it is an error that names the path.
  const Case cases[] = {
      {QString(), QStringLiteral("Zebra"), "warning", QStringLiteral("Missing Info"),
       QStringLiteral("Please select a sticker and printer first.")},
      {image, QString(), "warning", QStringLiteral("Missing Info"),
       QStringLiteral("Please select a sticker and printer first.")},
      {gone, QStringLiteral("Zebra"), "error", QStringLiteral("File Not Found"),
       QStringLiteral("Image file not found:\n") + gone},
  };
  for (const Case& c : cases) {
    // Both roads must show the same message, although the quick one is otherwise silent.
    for (bool quick : {false, true}) {
      SCOPED_TRACE((c.title + (quick ? " quick" : " now")).toStdString());
      messages.messages.clear();
      form.image_path = c.image_path;
      form.printer = c.printer;
      if (quick) printing._print_sticker_silent(2, form, composer());
      else printing.print_sticker(form, composer());
      ASSERT_EQ(messages.messages.size(), 1u);
      EXPECT_EQ(messages.messages[0].kind, QString::fromUtf8(c.kind));
      EXPECT_EQ(messages.messages[0].title, c.title);
      EXPECT_EQ(messages.messages[0].text, c.text);
    }
  }
  EXPECT_TRUE(port.jobs.empty());
  // The checks come before composing, so the callback is never reached with a missing input.
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(history(), QString());
}

TEST_F(StickerPrintingTest, SilentLeavesOutFileNotFoundButNeverPrintError) {
  const QString gone = env.path(QStringLiteral("gone.png"));
  // With the silent argument true, a missing file is told only through the returned status, so the
  // caller has to look at it.
  EXPECT_EQ(printing._do_print_sticker(gone, QStringLiteral("Zebra"), 1, true, ORIENTATION_PORTRAIT, composer()).status,
            StickerPrintResult::Status::FileMissing);
  EXPECT_TRUE(messages.messages.empty());
  const StickerPrintResult r =
      printing._do_print_sticker(image, QStringLiteral("Gone Printer"), 2, true, ORIENTATION_PORTRAIT, composer());
  // The same silent flag doesn't hold back a spooler failure, which gives both a status and a
  // message.
  EXPECT_EQ(r.status, StickerPrintResult::Status::Failed);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].title, QStringLiteral("Print Error"));
  EXPECT_EQ(messages.messages[0].text, QStringLiteral("Something went wrong:\n") + FakePrinterPort::UNKNOWN_QUEUE);
}

TEST_F(StickerPrintingTest, AnUnknownPrinterShowsTheSpoolersTextAndRecordsNothing) {
  form.printer = QStringLiteral("Gone Printer");
  form.quantity_text = QStringLiteral("2");
  printing.print_sticker(form, composer());
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].kind, QStringLiteral("error"));
  EXPECT_EQ(messages.messages[0].title, QStringLiteral("Print Error"));
  EXPECT_EQ(messages.messages[0].text, QStringLiteral("Something went wrong:\n") + FakePrinterPort::UNKNOWN_QUEUE);
  EXPECT_TRUE(port.jobs.empty());
  EXPECT_EQ(history(), QString());
  // No supply row is created for a printer that took no job.
  EXPECT_EQ(labels_used(), QString());
}

TEST_F(StickerPrintingTest, CopiesSentBeforeAFailureAreRecorded) {
  // The fake port accepts two jobs and refuses the third, so a print of five stops partway.
  port.fail_jobs_after(2, QStringLiteral("client-error-not-possible"));
  form.quantity_text = QStringLiteral("5");
  printing.print_sticker(form, composer());
  EXPECT_EQ(port.jobs.size(), 2u);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, QStringLiteral("Something went wrong:\nclient-error-not-possible"));
  // The row holds the 2 copies that were sent, not the 5 asked for, and the label count follows
  // it, because those labels have left the roll.
  EXPECT_EQ(history(), QStringLiteral("Zebra|2|17|Box label|NULL|manual"));
  EXPECT_EQ(labels_used(), QStringLiteral("Zebra|2"));
}

TEST_F(StickerPrintingTest, AnImageThatCannotBeComposedIsAPrintError) {
  // An exception thrown while composing is caught inside print_sticker, and its text becomes the
  // message body.
  printing.print_sticker(form, [](int, int) -> QImage { throw std::runtime_error("cannot identify image file"); });
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].title, QStringLiteral("Print Error"));
  EXPECT_EQ(messages.messages[0].text, QStringLiteral("Something went wrong:\ncannot identify image file"));
  EXPECT_TRUE(port.jobs.empty());
  EXPECT_EQ(history(), QString());
}

TEST_F(StickerPrintingTest, LandscapeIsComposedOnTheSwappedPageAndTurnedCounterClockwise) {
  form.orientation = ORIENTATION_LANDSCAPE;
  printing.print_sticker(form, composer());
  ASSERT_EQ(asked.size(), 1u);
  // The composer sees 1218 by 812, while the job sent to the port is back at 812 by 1218.
  EXPECT_EQ(asked[0], std::make_pair(H, W));
  ASSERT_EQ(port.jobs.size(), 1u);
  const QImage& sent = port.jobs[0].page;
  ASSERT_EQ(sent.size(), QSize(W, H));
  // The block at the landscape page's top right ends at the printed page's top left: 20 dots across,
  // 30 down.
  auto black = [&](int x, int y) { return sent.pixelIndex(x, y) == 0; };
  // The turn takes (x, y) to (y, 1217 - x): the block at x 1188 to 1217, y 0 to 19 lands on
  // columns 0 to 19, rows 0 to 29. The probes sit on both sides of that edge, and the last one
  // would be black after a clockwise turn.
  EXPECT_TRUE(black(0, 0));
  EXPECT_TRUE(black(19, 29));
  EXPECT_FALSE(black(20, 0));
  EXPECT_FALSE(black(0, 30));
  EXPECT_FALSE(black(W - 1, 0));
  EXPECT_FALSE(black(0, H - 1));
  EXPECT_FALSE(black(W - 1, H - 1));
}

TEST_F(StickerPrintingTest, ThePinGateGuardsBothRoads) {
  pin_allows = false;
  printing.print_sticker(form, composer());
  printing._print_sticker_silent(3, form, composer());
  // The gate is asked once for each road, and a refusal ends the print without a message.
  EXPECT_EQ(pin_asked, std::vector<QString>(2, QStringLiteral("print sticker")));
  EXPECT_TRUE(port.jobs.empty());
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(StickerPrintingTest, QuickPrintIsSilentAndAnUnsavedStickerHasNoId) {
  form.sticker_id.reset();
  form.name = QStringLiteral(" New one ");
  form.effectively_locked = false;
  // The form still says 1 copy, so the two jobs show that the quick road takes its quantity from
  // the argument.
  printing._print_sticker_silent(2, form, composer());
  EXPECT_EQ(port.jobs.size(), 2u);
  EXPECT_EQ(history(), QStringLiteral("Zebra|2|NULL|New one|NULL|manual"));
}

TEST(PrinterList, ComesFromTheInstalledPort) {
  FakePrinterPort port;
  port.add_queue(QStringLiteral("B")).add_queue(QStringLiteral("A"));
  // get_printers() takes no port, so the fake one has to be installed for the length of this test.
  ScopedPrinterPort scoped(port);
  // The names keep the port's own order and are not sorted.
  EXPECT_EQ(get_printers(), QStringList({QStringLiteral("B"), QStringLiteral("A")}));
  // An unreachable port gives an empty list, not an error.
  port.set_reachable(false);
  EXPECT_TRUE(get_printers().isEmpty());
}

TEST(PreviewPage, IsThePrintableAreaOr850By1100) {
  FakePrinterPort port;
  port.add_queue(QStringLiteral("Zebra"), {812, 1218, 203, 203}).add_queue(QStringLiteral("Empty"), {0, 0, 0, 0});
  EXPECT_EQ(printable_size_or_default(port, QStringLiteral("Zebra")), QSize(812, 1218));
  // An empty name, an unknown queue and a queue that reports a zero-sized page all fall back to
  // the same default.
  for (const char* printer : {"", "Gone", "Empty"})
    EXPECT_EQ(printable_size_or_default(port, QString::fromUtf8(printer)), QSize(850, 1100)) << printer;
}

}  // namespace
}  // namespace tavorin
