// The Kit Manager's print roads in the real main window: the Print Kit button, the quantity widget and the
// selection of a locked kit all reach the kit print road.
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include "app/workbench.h"
#include "core/theme_manager.h"
#include "library/ui/kit_manager_tab.h"
#include "support/fake_printer_port.h"
#include "support/kit_fixture.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

// The store is filled before the window is built. One kit is open and one locked because selecting
// does something different for each: the open kit waits for a print command, the locked one prints
// at once.
class KitManagerPrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port.add_queue("A").add_queue("B");
    const auto a1 = fx.sticker("a1", "A"), a2 = fx.sticker("a2", "A"), b1 = fx.sticker("b1", "B");
    // One run of this kit is six labels: 2 + 3 on queue A and 1 on B.
    fx.kit("Open crate", "OC-1", false, {{a1, 2}, {a2, 3}, {b1, 1}});
    fx.kit("Locked crate", "LC-1", true, {{b1, 2}});
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    window.resize(1400, 900);
    app = &(new Workbench(window))->shell();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    kits = window.findChild<KitManagerTab*>();
    ASSERT_NE(kits, nullptr);
    // Message boxes are noted and closed as soon as they are up.
    QObject::connect(&closer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        titles << box->windowTitle();
        // A box left open would hold the call that raised it in the box's own event loop.
        box->done(QMessageBox::Ok);
      }
    });
    closer.start(10);
    app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
    kits->load_kits();
    QTest::qWait(100);
  }
  void TearDown() override {
    closer.stop();
    delete app;
    reset_TM();
  }
  // Each name must be stored once: two ids would come back on two lines and make no key. It can't
  // hold a single quote, being pasted into the SQL as it is.
  QString kit_key(const QString& name) {
    return "k_" + test::sqlite3_cli(env.db_path(), "SELECT id FROM kits WHERE name = '" + name + "'");
  }

  test::TestEnv env;
  test::FakePrinterPort port;
  ScopedPrinterPort use_port{port};
  test::KitFixture fx{env.db_path(), env.dir()};
  QMainWindow window;
  StickerApp* app = nullptr;
  KitManagerTab* kits = nullptr;
  QTimer closer;
  QStringList titles;
};

TEST_F(KitManagerPrintingTest, PrintKitRunsThePrintQuantityTimes) {
  kits->select_key(kit_key("Open crate"));
  QTest::qWait(50);
  kits->_kit_qty_var->set("2");
  kits->print_kit();
  EXPECT_EQ(port.jobs.size(), 12u) << "two runs of six labels";
  // Each run writes one line per queue, so the 2 of a1 and the 3 of a2 add up to A 5.
  EXPECT_EQ(fx.history(), "A 5 - Open crate kit\nB 1 - Open crate kit\nA 5 - Open crate kit\nB 1 - Open crate kit");
}

TEST_F(KitManagerPrintingTest, TheQuantityWidgetPrintsSilentlyAndALockedKitPrintsOnSelection) {
  kits->select_key(kit_key("Open crate"));
  QTest::qWait(50);
  kits->_print_kit_silent(1);
  EXPECT_EQ(port.jobs.size(), 6u);
  // Counted anew so that only the labels of the locked kit, 2 on B, show in the difference.
  const std::size_t before = port.jobs.size();
  kits->select_key(kit_key("Locked crate"));
  QTest::qWait(50);
  EXPECT_EQ(port.jobs.size(), before + 2) << "selecting a locked kit prints it once";
  EXPECT_NE(kits->name_entry()->text(), "Locked crate") << "and leaves the form as it was";
  // closer notes the title of every box it shuts, so an empty list means neither print raised one.
  EXPECT_TRUE(titles.isEmpty()) << titles.join(", ").toStdString();
}

}  // namespace
}  // namespace tavorin
