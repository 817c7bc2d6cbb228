// A scan on the real main window: keys through the window's key dispatch, the kit looked up in the
// database, jobs on a private cupsd, and the message boxes the operator would see.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QDialog>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/observable_vars.h"
#include "core/pin_gate.h"
#include "core/settings.h"
#include "core/ui/sticker_app.h"
#include "platform/cups_printer_port.h"
#include "printing/ui/kit_print_station.h"
#include "printing/ui/scanner_keys.h"
#include "support/cupsd_harness.h"
#include "support/kit_fixture.h"
#include "support/shell_parts.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::CupsdHarness;

// The boxes shown while `action` runs, each closed as soon as it is up.
struct ShownBox {
  QString title, text;
  // Kept because the scanned code becomes part of the text: as plain text, markup inside a code is
  // shown as typed and not rendered.
  Qt::TextFormat format;
};
// A message box holds action in its own event loop, so the timer has to close it from inside that
// loop. It fires every 10 ms and notes title, text and format before done() lets action go on. A
// modal widget that is no QMessageBox is left alone.
std::vector<ShownBox> boxes_during(const std::function<void()>& action) {
  std::vector<ShownBox> shown;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown.push_back({box->windowTitle(), box->text(), box->textFormat()});
      box->done(QMessageBox::Ok);
    }
  });
  closer.start(10);
  action();
  // Keeps the timer running for a box that opens just after action has returned, so an empty
  // result covers those too.
  QTest::qWait(30);
  return shown;
}

class KitScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    // a1 and a2 share the label queue and b1 has the other one, so the kit below with 2, 3 and 1
    // copies gives 2 + 3 = 5 label jobs and 1 more, 6 together.
    const auto a1 = fx.sticker("a1", CupsdHarness::LABEL_QUEUE), a2 = fx.sticker("a2", CupsdHarness::LABEL_QUEUE);
    const auto b1 = fx.sticker("b1", CupsdHarness::PWG_QUEUE);
    // Locked: the scan prints silently, so the portrait stickers take the raster road.
    fx.kit("Crate", "K7a9Z2", true, {{a1, 2}, {a2, 3}, {b1, 1}});
    app.reset(parts.make(&window));
    auto* lay = new QVBoxLayout(app->page(StickerApp::Page::Stickers));
    search = new QLineEdit;
    tree = new QTreeView;
    lay->addWidget(search);
    lay->addWidget(tree);
    // As the program joins them: the station's trigger is fed from the window's keys.
    attach_scanner(*app, (new KitPrintStation(*app, port))->trigger());
    app->start();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Focus starts away from the search field, which would take the typed keys as its own text.
    tree->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override { app.reset(); }
  // A closed message box leaves the window inactive; the operator's window has the keys again.
  void focus_on(QWidget* w) {
    QApplication::setActiveWindow(&window);
    w->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w);
  }
  // Asked anew for each call, since focus may move between the characters and Return; the window
  // stands in when no widget has focus.
  QWidget* focus() { return QApplication::focusWidget() ? QApplication::focusWidget() : &window; }
  void scan(const QString& code) {
    QTest::keyClicks(focus(), code);
    QTest::keyClick(focus(), Qt::Key_Return);
  }
  int jobs_accepted() {
    return int(cupsd.job_ids(CupsdHarness::LABEL_QUEUE, "all").size() + cupsd.job_ids(CupsdHarness::PWG_QUEUE, "all").size());
  }

  test::TestEnv env;
  CupsdHarness cupsd;
  CupsPrinterPort port{cupsd.socket_path()};
  test::KitFixture fx{env.db_path(), env.dir()};
  test::ShellParts parts;
  QMainWindow window;
  QLineEdit* search = nullptr;
  QTreeView* tree = nullptr;
  std::unique_ptr<StickerApp> app;
};

TEST_F(KitScannerTest, SixCharactersAndReturnPrintTheKitAtOnce) {
  ASSERT_NE(app->findChild<KitPrintStation*>(), nullptr);
  const auto shown = boxes_during([&] {
    scan("K7a9Z2");
    // Counted inside the action, right after Return, so the wait at the end of boxes_during cannot
    // hide jobs that come late.
    EXPECT_EQ(jobs_accepted(), 6) << "every job was accepted before Return's handling ended";
  });
  EXPECT_TRUE(shown.empty());
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 5)) << cupsd.error_log_tail().toStdString();
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::PWG_QUEUE, 1)) << cupsd.error_log_tail().toStdString();
  EXPECT_EQ(fx.history(), "tv_label 5 - Crate scanner\ntv_pwg 1 - Crate scanner");
}

TEST_F(KitScannerTest, AScannerWithoutReturnPrintsAfterThePause) {
  QTest::keyClicks(focus(), "K7a9Z2");
  // The six characters alone print nothing yet: without Return it takes the idle pause to end the
  // code.
  EXPECT_EQ(jobs_accepted(), 0);
  QTest::qWait(SCAN_IDLE_MS + 80);
  // Up to 50 × 20 ms = 1 s more, left as soon as the history has its lines.
  for (int i = 0; i < 50 && fx.history().isEmpty(); ++i) QTest::qWait(20);  // a loaded machine fires late
  EXPECT_EQ(jobs_accepted(), 6);
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 5)) << cupsd.error_log_tail().toStdString();
  EXPECT_EQ(fx.history(), "tv_label 5 - Crate scanner\ntv_pwg 1 - Crate scanner");
}

TEST_F(KitScannerTest, ACaseDifferentScanWarnsUnlessTheGlobalLockIsOnAndAFieldTakesItsKeys) {
  // The stored code K7a9Z2 with the case of its letters swapped: the lookup must tell the two
  // apart.
  auto shown = boxes_during([&] { scan("k7A9z2"); });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Scanner");
  EXPECT_EQ(shown[0].text, "No kit found for barcode: k7A9z2");
  EXPECT_EQ(shown[0].format, Qt::PlainText);

  focus_on(tree);
  app->preferences().global_lock->set(true);
  shown = boxes_during([&] { scan("<b>k7A9z2</b>"); });
  EXPECT_TRUE(shown.empty()) << "under the global lock a miss is ignored";

  focus_on(search);
  shown = boxes_during([&] { scan("K7a9Z2"); });
  EXPECT_EQ(search->text(), "K7a9Z2");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(jobs_accepted(), 0);
  EXPECT_EQ(fx.history(), "");
}

TEST_F(KitScannerTest, AProtectedPrintAsksThePinAndARefusalPrintsNothing) {
  // The PIN is stored as its hash, and two switches go on with it: the security mode and its
  // protection of printing.
  save_setting("security_pin", _hash_pin("2468"));
  app->preferences().security_mode->set(true);
  app->preferences().security_protect_print->set(true);
  int pads = 0;
  // Takes the place of running the PIN dialog: the call is counted and answered with Rejected at
  // once, so no modal loop starts here.
  app->set_modal_runner([&](QDialog&) {
    ++pads;
    return int(QDialog::Rejected);
  });
  const auto shown = boxes_during([&] { scan("K7a9Z2"); });
  EXPECT_EQ(pads, 1);
  EXPECT_TRUE(shown.empty());
  // Gives a job sent late the time to show up before the queues are counted.
  QTest::qWait(100);
  EXPECT_EQ(jobs_accepted(), 0);
  EXPECT_EQ(fx.history(), "");
}

}  // namespace
}  // namespace tavorin
