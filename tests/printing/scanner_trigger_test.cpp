// The scanner with real key events on a window: idle end, Return, fields and the designer tab.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QMainWindow>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "printing/scanner_trigger.h"
#include "core/ui/sticker_app.h"
#include "printing/ui/scanner_keys.h"
#include "support/shell_parts.h"
#include "support/test_env.h"

using namespace tavorin;

namespace {
// The main window with a search box and a tree on the Sticker Manager tab, and the scanner attached.
struct Station {
  test::TestEnv env;
  test::ShellParts parts;
  QMainWindow window;
  QLineEdit* search = nullptr;
  QTreeView* tree = nullptr;
  // Keys sent to the window reach this object through attach_scanner, and its scanned signal
  // appends to scans, so a test reads results there in the order they ended.
  ScannerTrigger trigger;
  std::unique_ptr<StickerApp> app;
  QStringList scans;

  Station() {
    app.reset(parts.make(&window));
    auto* lay = new QVBoxLayout(app->page(StickerApp::Page::Stickers));
    search = new QLineEdit;
    tree = new QTreeView;
    lay->addWidget(search);
    lay->addWidget(tree);
    app->start();
    attach_scanner(*app, trigger);
    QObject::connect(&trigger, &ScannerTrigger::scanned, [this](const QString& s) { scans << s; });
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Start on a widget that is no text field; with the search box focused, typed keys would go
    // into its text and no scan would be collected.
    tree->setFocus();
    QApplication::processEvents();
  }
  // Members are destroyed in reverse order, which would take scans before app. Resetting here ends
  // app while window, trigger and scans still exist.
  ~Station() { app.reset(); }
  // Looked up anew for each call, so moving the focus changes who gets the next keys; the window
  // stands in when no widget has focus.
  QWidget* focus() { return QApplication::focusWidget() ? QApplication::focusWidget() : &window; }
  void type(const QString& text) { QTest::keyClicks(focus(), text); }
  void enter() { QTest::keyClick(focus(), Qt::Key_Return); }
  void show_designer(bool on) { app->notebook()->setCurrentWidget(on ? app->page(StickerApp::Page::LabelBuilder) : app->page(StickerApp::Page::Stickers)); }
};
}  // namespace

TEST(Scanner, ReturnEndsAScanAtOnce) {
  Station s;
  s.type("AB12cd");
  EXPECT_TRUE(s.scans.isEmpty());
  s.enter();
  EXPECT_EQ(s.scans, QStringList{"AB12cd"});
  EXPECT_FALSE(s.trigger.collecting());
}

TEST(Scanner, IdlePauseEndsAScanAndTwoScansApartStaySeparate) {
  Station s;
  s.type(" K-77 ");
  // 40 ms stays under the 100 ms limit, so nothing is reported yet; the further 150 ms passes it
  // without another key.
  QTest::qWait(40);
  EXPECT_TRUE(s.scans.isEmpty()) << "keys arriving within 100 ms belong to one scan";
  QTest::qWait(150);
  EXPECT_EQ(s.scans, QStringList{"K-77"}) << "blanks trimmed";
  s.type("X1");
  QTest::qWait(150);
  s.type("X2");
  QTest::qWait(150);
  EXPECT_EQ(s.scans, (QStringList{"K-77", "X1", "X2"}));
}

TEST(Scanner, ReturnThenTheNextScanWithin100msIsTakenWhole) {
  Station s;
  s.type("FIRST");
  s.enter();
  s.type("SEC");
  // The pause runs the event loop in mid-scan: "SEC" and "OND" must still join, with nothing left
  // over from "FIRST".
  QTest::qWait(20);
  s.type("OND");
  s.enter();
  EXPECT_EQ(s.scans, (QStringList{"FIRST", "SECOND"}));
}

TEST(Scanner, FieldsAndTheDesignerTabNeverFeedTheBuffer) {
  Station s;
  s.search->setFocus();
  QApplication::processEvents();
  s.type("KIT9");
  EXPECT_EQ(s.search->text(), "KIT9");
  s.enter();
  // No wait is needed, since Return would have reported a collected scan at once.
  EXPECT_TRUE(s.scans.isEmpty());

  s.tree->setFocus();
  s.show_designer(true);
  s.type("KIT9");
  s.enter();
  EXPECT_TRUE(s.scans.isEmpty());

  // Keys without text (Shift) and control keys leave the buffer alone.
  s.show_designer(false);
  s.tree->setFocus();
  s.type("A");
  QTest::keyClick(s.focus(), Qt::Key_Shift);
  QTest::keyClick(s.focus(), Qt::Key_Tab);
  // Tab can move the focus off the tree, and "B" must not land in the search box.
  s.tree->setFocus();
  s.type("B");
  s.enter();
  EXPECT_EQ(s.scans, QStringList{"AB"});
}

TEST(Scanner, MissMessageUnlessTheGlobalLockIsOn) {
  auto m = scan_miss_message("0042", false);
  // Must be an ASSERT, because the lines below dereference m.
  ASSERT_TRUE(m);
  EXPECT_EQ(m->title, "Scanner");
  EXPECT_EQ(m->text, "No kit found for barcode: 0042");
  EXPECT_FALSE(scan_miss_message("0042", true));
}
