// The Print Test Label dialog on a private cupsd: copies as jobs of the label queue, the printed dots
// decoded from the driver's output and read by zbarimg, the history row read with the sqlite3 CLI, the
// remembered printer read with python3's json, and the dialog's warnings and errors.
#include "designer/ui/test_print_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/theme_manager.h"
#include "designer/designer_test_util.h"
#include "designer/label_prefs.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/tab_probe.h"
#include "platform/cups_printer_port.h"
#include "support/cupsd_harness.h"
#include "support/test_env.h"

namespace tavorin::test {
namespace {

// One message the tab or the dialog raised, caught by the hooks SetUp installs instead of opening
// a window; kind says which hook was called.
struct Box {
  QString kind, title, text;
};

// The remembered test printer as python3's json module reads the preferences file.
QString prefs_value(const QString& key) {
  // A key missing from the file reads "<absent>", and a file python3 cannot read leaves standard
  // output empty, so neither can pass for an expected printer name.
  QString out, err;
  run_program("/usr/bin/python3",
              {"-c", "import json,sys; print(json.load(open(sys.argv[1], encoding='utf-8')).get(sys.argv[2], '<absent>'))",
               PREFS_PATH(), key},
              &out, &err);
  return out.trimmed();
}

class TestPrintDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    // Fetched before the replacement so that TearDown can put it back; the bridge is set through a
    // free function and would otherwise outlast this test.
    saved_bridge = designer_bridge();
    set_designer_bridge(core_designer_bridge([this] { return port.list_printers(); }));
    frame.resize(1400, 900);
    tab = std::make_unique<LabelBuilderTab>(&frame, nullptr, LabelBuilderLoadCb{}, TM(), env.dir());
    // Each recorder keeps this fixture's address and a pointer to a string literal, so it may
    // outlive the helper lambda but not the fixture.
    auto rec = [this](const char* kind) {
      return [this, kind](const QString& t, const QString& x) { boxes.push_back({kind, t, x}); };
    };
    tab->dialogs().info = rec("info");
    tab->dialogs().warning = rec("warning");
    tab->dialogs().error = rec("error");
    frame.show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    tab.reset();
    set_designer_bridge(saved_bridge);
  }

  // A Code 128, a QR code and a mid-grey box on the default 4 x 6 in label at 203 dpi.
  void design_label() {
    tab->_add_element("barcode128");
    tab->_add_element("qrcode");
    tab->_add_element("box");
    tab->session().elements[0]["content"] = "TV-4711";
    tab->session().elements[0]["x"] = 60;
    tab->session().elements[0]["y"] = 80;
    tab->session().elements[1]["content"] = "https://example.com/lot/9";
    tab->session().elements[1]["x"] = 420;
    tab->session().elements[1]["y"] = 700;
    // update overwrites just these keys and leaves the rest of the element as _add_element made
    // it. The box covers x 60 to 360 and y 700 to 1000, clear of both codes.
    tab->session().elements[2].update(
        {{"x", 60}, {"y", 700}, {"width", 300}, {"height", 300}, {"fill_color", "#808080"}});
  }
  // Clearing boxes first means that afterwards they hold only what this click raised. The click
  // must return while the dialog is open, so a dialog run in its own event loop would hang the
  // test here. Returns nullptr when no dialog was made.
  TestPrintDialog* open_dialog() {
    boxes.clear();
    frame.findChild<QPushButton*>("🖨 Print Test Label")->click();
    QCoreApplication::processEvents();
    return frame.findChild<TestPrintDialog*>();
  }
  // quote() prints NULL bare and text in quotes, so a missing sticker id or name cannot be
  // confused with an empty one. An empty table gives an empty string.
  QString history() {
    return sqlite3_cli(env.db_path(), "SELECT printer, quantity, quote(sticker_id), quote(sticker_name), source "
                                      "FROM print_history ORDER BY id");
  }

  TestEnv env;
  CupsdHarness cupsd;
  // Built from the socket path before SetUp starts the daemon, so that path has to be known at
  // construction and cupsd has to stay declared above.
  CupsPrinterPort port{cupsd.socket_path()};
  ScopedPrinterPort use_port{port};
  std::shared_ptr<DesignerBridge> saved_bridge;
  QWidget frame;
  std::unique_ptr<LabelBuilderTab> tab;
  std::vector<Box> boxes;
};

TEST_F(TestPrintDialogTest, ThreeCopiesReachTheLabelPrinterAsScannableDotsAndOneHistoryRow) {
  design_label();
  tab->design_name()->set("Shelf tag");
  TabProbe::link_sticker(*tab, 12);
  _save_test_printer(CupsdHarness::LABEL_QUEUE);
  // The QPointer turns null once the dialog is deleted, which the last check of this test relies
  // on.
  QPointer<TestPrintDialog> dlg = open_dialog();
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->windowTitle(), "Print Test Label");
  EXPECT_TRUE(dlg->isModal());
  EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize()) << "not resizable";
  EXPECT_EQ(dlg->findChild<QLabel*>("size_caption")->text(), "812 × 1218 dots  (4.00\" × 6.00\"  @ 203 dpi)");
  // The preview keeps the label's shape: 260 / 1218 is about 0.2135, and 812 times that is 173.3,
  // cut to 173.
  EXPECT_EQ(dlg->findChild<QLabel*>("preview")->pixmap().size(), QSize(173, 260));
  EXPECT_EQ(dlg->printer_box->currentText(), CupsdHarness::LABEL_QUEUE);
  EXPECT_EQ(dlg->quantity_entry->selectedText(), "1");

  // Typing replaces the selected "1"; Return prints.
  QTest::keyClicks(dlg->quantity_entry, "3");
  QTest::keyClick(dlg->quantity_entry, Qt::Key_Return);
  // The streamed text is evaluated only when the check fails, and then boxes has an entry, so
  // front() is valid.
  EXPECT_TRUE(boxes.empty()) << boxes.front().title.toStdString() << ": " << boxes.front().text.toStdString();
  EXPECT_EQ(dlg->status->text(), "✓  3 labels sent to tv_label");
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 3)) << cupsd.error_log_tail().toStdString();
  const auto jobs = cupsd.jobs(CupsdHarness::LABEL_QUEUE);
  ASSERT_EQ(jobs.size(), 3u);
  for (const auto& job : jobs) EXPECT_EQ(job.name, "Tavorin – Test Label");
  EXPECT_EQ(history(), "tv_label|3|12|'Shelf tag'|label-builder-test");
  EXPECT_EQ(prefs_value("test_printer"), "tv_label");

  const QImage dots = decode_zpl_graphic(cupsd.output(CupsdHarness::LABEL_QUEUE), 812);
  ASSERT_EQ(dots.size(), QSize(812, 1218));
  const QByteArray read = zbar_decode(dots);
  EXPECT_TRUE(read.contains("TV-4711")) << read.toStdString();
  EXPECT_TRUE(read.contains("https://example.com/lot/9")) << read.toStdString();
  // Inside the grey box's frame, about half of the dots burn: grey went through error diffusion.
  int black = 0, all = 0;
  for (int y = 720; y < 980; ++y)
    for (int x = 80; x < 340; ++x, ++all) black += is_black(dots, x, y);
  // The 260 x 260 sample starts 20 dots inside the box to miss its frame. #808080 is 128 of 255,
  // so about half the dots should burn; a plain threshold would give 0 or 1.
  EXPECT_NEAR(double(black) / all, 0.5, 0.05);

  // qWait runs the event loop, without which neither the closing timer nor a deferred delete would
  // be handled.
  QTest::qWait(TestPrintDialog::CLOSE_AFTER_PRINT_MS + 300);
  EXPECT_FALSE(dlg) << "the dialog closes itself after a successful print";
}

TEST_F(TestPrintDialogTest, AFailedJobIsReportedAndTheDialogStaysForAnotherTry) {
  design_label();
  _save_test_printer("Retired Zebra");
  QPointer<TestPrintDialog> dlg = open_dialog();
  ASSERT_TRUE(dlg);
  const QStringList installed = port.list_printers();
  ASSERT_EQ(dlg->printer_box->count(), installed.size());
  EXPECT_EQ(dlg->printer_box->currentText(), installed.first()) << "a printer no longer installed is replaced";

  // The PWG queue goes away while the dialog is open.
  dlg->printer_box->setCurrentText(CupsdHarness::PWG_QUEUE);
  // The box still lists the queue after its removal, so the print goes to a printer the scheduler
  // no longer knows.
  ASSERT_EQ(cupsd.run_client("lpadmin", {"-x", CupsdHarness::PWG_QUEUE}), 0);
  dlg->print_btn->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "error");
  EXPECT_EQ(boxes[0].title, "Print Error");
  EXPECT_EQ(boxes[0].text, "The printer or class does not exist.") << "the scheduler's own words";
  EXPECT_EQ(dlg->status->text(), "");
  EXPECT_EQ(history(), "");
  EXPECT_EQ(prefs_value("test_printer"), "tv_pwg") << "the printer is remembered before printing";
  // Waits past the closing delay to show that a failed print does not start it.
  QTest::qWait(TestPrintDialog::CLOSE_AFTER_PRINT_MS + 100);
  ASSERT_TRUE(dlg && dlg->isVisible());

  boxes.clear();
  dlg->printer_box->setCurrentText(CupsdHarness::LABEL_QUEUE);
  // The blanks are ignored and -3 is raised to 1, as the singular "1 label" and the history row
  // below confirm.
  dlg->quantity_entry->setText(" -3 ");
  dlg->print_btn->click();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(dlg->status->text(), "✓  1 label sent to tv_label");
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 1)) << cupsd.error_log_tail().toStdString();
  EXPECT_EQ(history(), "tv_label|1|NULL|'Untitled Label'|label-builder-test");
}

TEST_F(TestPrintDialogTest, WarningsComeBeforeAnythingIsPrinted) {
  tab->frame()->findChild<QPushButton*>("🖨 Print Test Label")->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "warning");
  EXPECT_EQ(boxes[0].title, "Empty Label");
  EXPECT_EQ(boxes[0].text, "Add at least one element before printing.");
  EXPECT_EQ(frame.findChild<TestPrintDialog*>(), nullptr);

  tab->_add_element("qrcode");
  tab->session().elements[0]["content"] = std::string(5000, 'x');  // more than any QR version holds
  // Content that cannot be rendered is reported before a dialog exists, so the click yields an
  // error box and no window.
  EXPECT_EQ(open_dialog(), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "error");
  EXPECT_EQ(boxes[0].title, "Render Error");
  EXPECT_FALSE(boxes[0].text.isEmpty());

  tab->session().elements[0]["content"] = "hi";
  TestPrintDialog* dlg = open_dialog();
  ASSERT_TRUE(dlg);
  struct Case {
    const char* qty;
    const char* title;
    const char* text;
  } cases[] = {{"2.5", "Invalid Quantity", "Please enter a whole number."},
               {"two", "Invalid Quantity", "Please enter a whole number."}};
  for (const Case& c : cases) {
    boxes.clear();
    dlg->quantity_entry->setText(c.qty);
    dlg->print_btn->click();
    ASSERT_EQ(boxes.size(), 1u) << c.qty;
    EXPECT_EQ(boxes[0].title, c.title);
    EXPECT_EQ(boxes[0].text, c.text);
  }
  // A quantity past what one print action sends: the sticker and kit roads' refusal, nothing sent.
  boxes.clear();
  // Selects the queue that the job count at the end of this test looks at, so a job sent by
  // mistake would be seen.
  dlg->printer_box->setCurrentText(CupsdHarness::LABEL_QUEUE);
  dlg->quantity_entry->setText("10001");
  dlg->print_btn->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "error");
  EXPECT_EQ(boxes[0].title, "Print Error");
  EXPECT_EQ(boxes[0].text, too_many_jobs_text(10001));
  EXPECT_EQ(dlg->status->text(), "");
  EXPECT_TRUE(dlg->isVisible());
  dlg->close_btn->click();
  // Lets the closed dialog be deleted; otherwise the next open_dialog could find the old one.
  QTest::qWait(50);
  EXPECT_EQ(frame.findChild<TestPrintDialog*>(), nullptr);

  // No printers installed: the list is empty and Print Now asks for one.
  set_designer_bridge(core_designer_bridge([] { return QStringList{}; }));
  // The tab was built with the earlier bridge, so an empty list here shows that the printers are
  // asked for when the dialog opens.
  dlg = open_dialog();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->printer_box->count(), 0);
  dlg->print_btn->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "No Printer");
  EXPECT_EQ(boxes[0].text, "Please select a printer.");
  EXPECT_TRUE(dlg->isVisible());
  // Sums up the whole test: none of the refused prints above left a job or a history row.
  EXPECT_EQ(cupsd.job_ids(CupsdHarness::LABEL_QUEUE, "all").size(), 0u);
  EXPECT_EQ(history(), "");
}

}  // namespace
}  // namespace tavorin::test
