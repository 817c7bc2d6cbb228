// The real window as a screen reader or UI automation sees it: drawn buttons are push buttons named by
// their text whose press action does what a click does, and the notebook's tabs say which is selected.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMainWindow>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/subsystems.h"
#include "core/theme_manager.h"
#include "core/ui/widget_kit.h"
#include "printing/ui/qty_widget.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

// Builds the whole application in a shown window for each test, with accessibility switched on by
// hand.
class WindowAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    window.resize(1400, 900);
    app = new StickerApp(&window, subsystem_operations());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);
    // Normally an assistive client switches this on; no such client is needed for the test.
    QAccessible::setActive(true);
  }
  void TearDown() override {
    // Deleted here because the window and the environment, being members, are destroyed after
    // TearDown and so still exist while the app goes.
    delete app;
    reset_TM();
  }
  test::TestEnv env;
  QMainWindow window;
  StickerApp* app = nullptr;
};

TEST_F(WindowAccessTest, DrawnButtonsArePushButtonsNamedByTheirTextThatPress) {
  std::vector<QWidget*> drawn;
  for (auto* b : window.findChildren<RoundButton*>()) drawn.push_back(b);
  for (auto* b : window.findChildren<PillButton*>()) drawn.push_back(b);
  for (auto* b : window.findChildren<CanvasButton*>()) drawn.push_back(b);
  // Without this minimum, a window with no drawn buttons would pass the loop below unchecked.
  ASSERT_GT(drawn.size(), 10u);
  QStringList names;
  for (QWidget* w : drawn) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr) << w->metaObject()->className();
    EXPECT_EQ(a->role(), QAccessible::PushButton) << a->text(QAccessible::Name).toStdString();
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->metaObject()->className();
    ASSERT_NE(a->actionInterface(), nullptr);
    EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    names << a->text(QAccessible::Name);
  }
  // The list is searched for whole strings, so the two spaces after the printer symbol and its
  // variation selector must match too.
  for (const char* expected : {"\U0001F5A8\uFE0F  Print Now", "\u21BA"}) {
    EXPECT_TRUE(names.contains(QString::fromUtf8(expected))) << expected << " in " << names.join(" | ").toStdString();
  }
  // The press action is the click: the bonus button switches the bonus on.
  auto* bonus = window.findChildren<CanvasButton*>("bonus").value(0);
  // value(0) gives null for an empty list, so a missing button ends the test here.
  ASSERT_NE(bonus, nullptr);
  // The two bonus flags are read as one: with both off, switching either one on changes the
  // result.
  const bool before = app->_sticker_bonus_on_var->get() || app->_kit_bonus_on_var->get();
  QAccessible::queryAccessibleInterface(bonus)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_NE(app->_sticker_bonus_on_var->get() || app->_kit_bonus_on_var->get(), before);
}

TEST_F(WindowAccessTest, TheNotebooksTabsSayWhichIsSelected) {
  // Chosen explicitly, so the expected selection does not depend on which tab the app starts with.
  app->notebook->setCurrentWidget(app->tab_kits);
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(app->notebook->tabBar());
  ASSERT_NE(bar, nullptr);
  QStringList tabs, selected;
  for (int i = 0; i < bar->childCount(); ++i) {
    QAccessibleInterface* tab = bar->child(i);
    if (tab->role() != QAccessible::PageTab) continue;  // the bar's scroll buttons
    // Outer spaces are dropped before comparing; the two between symbol and words stay.
    tabs << tab->text(QAccessible::Name).trimmed();
    if (tab->state().selected) selected << tabs.back();
  }
  EXPECT_EQ(tabs.size(), 4);
  // Comparing the whole list also shows that no second tab claims to be selected.
  EXPECT_EQ(selected, QStringList{QString::fromUtf8("\U0001F4E6  Kit Manager")});
}

}  // namespace
}  // namespace tavorin
