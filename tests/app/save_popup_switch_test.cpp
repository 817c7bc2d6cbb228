// The designer's "Saved" popup and the Settings menu's switch of it are one setting: turning the popup
// off from the popup shows in the menu at once, and the menu turns it on again.
#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/workbench.h"
#include "core/theme_manager.h"
#include "core/ui/menus.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/save_confirm_dialog.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

// save() blocks in the popup until watcher, ticking in the popup's event loop, sets the check box
// from tick and presses OK. A test thus sets tick before it saves and reads popups after.
class SavePopupSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    app = &(new Workbench(window))->shell();
    designer = window.findChild<LabelBuilderTab*>();
    ASSERT_NE(designer, nullptr);
    // A fixed path stands in for the file dialog, so each save goes to the same file without
    // asking.
    designer->dialogs().save_file = [this](const QString&, const QString&, const QString&, const QStringList&) {
      return env.path("shelf.tvlbl");
    };
    designer->dialogs().error = [](const QString& t, const QString& x) { ADD_FAILURE() << t.toStdString() << x.toStdString(); };
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [this] {
      auto* dlg = qobject_cast<SaveConfirmDialog*>(QApplication::activeModalWidget());
      if (!dlg || !dlg->isVisible()) return;
      ++popups;
      // The check box must be set before ok(), which takes the choice as it stands.
      dlg->dont_show->setChecked(tick);
      dlg->ok();
    });
    watcher.start();
  }
  void TearDown() override {
    watcher.stop();
    delete app;
    reset_TM();
  }
  // Null comes with a failure already noted; the caller still has to check for it before use.
  QAction* menu_switch() {
    for (QAction* top : window.menuBar()->actions()) {
      if (top->text() != QLatin1String("Settings")) continue;
      for (QAction* a : top->menu()->actions()) {
        if (menu_item_text(a) == QLatin1String("Label Builder: show 'Saved' confirmation")) return a;
      }
    }
    ADD_FAILURE() << "no menu switch";
    return nullptr;
  }
  void save() {
    // A new element each time gives every save a change to write.
    designer->_add_element("text");
    designer->_cmd_save_tvlbl();
    QCoreApplication::processEvents();
  }
  // Empty when no row has been stored yet, otherwise the text 0 or 1.
  QString stored() { return test::sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key='show_save_confirm'"); }

  test::TestEnv env;
  QMainWindow window;
  StickerApp* app = nullptr;
  LabelBuilderTab* designer = nullptr;
  QTimer watcher;
  int popups = 0;
  bool tick = false;
};

TEST_F(SavePopupSwitch, DontShowAgainTurnsTheMenuSwitchOffAndTheMenuTurnsThePopupOn) {
  QAction* item = menu_switch();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isChecked());
  save();
  EXPECT_EQ(popups, 1);
  EXPECT_TRUE(item->isChecked());  // left unticked: still on

  tick = true;
  save();
  // The popup still comes this time: the tick in it counts from the next save on.
  EXPECT_EQ(popups, 2);
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(app->preferences().show_save_confirm->get());
  EXPECT_EQ(stored(), "0");
  save();
  EXPECT_EQ(popups, 2);  // off: no popup

  // Reset first, or the next popup would be ticked again and turn the setting off.
  tick = false;
  // trigger() flips a checkable item, here from off to on.
  item->trigger();  // on again from the menu
  EXPECT_EQ(stored(), "1");
  save();
  EXPECT_EQ(popups, 3);
}

}  // namespace
}  // namespace tavorin
