// The designer's keys in the real main window, beside the window's own key handling (the scanner
// and the sticker tab's Ctrl+V): they act while the Label Builder tab shows and touch nothing
// while another tab does.
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QTest>
#include <gtest/gtest.h>

#include "app/workbench.h"
#include "core/theme_manager.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

class DesignerKeysInTheWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    LabelBuilderTab::element_clipboard() = ojson::array();
    window.resize(1400, 900);
    app = &(new Workbench(window))->shell();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::qWait(200);  // the start-up focus and tree collapse
    designer = window.findChild<LabelBuilderTab*>();
    ASSERT_NE(designer, nullptr);
    designer->dialogs().info = designer->dialogs().warning =
        designer->dialogs().error = [this](const QString& t, const QString&) { shown << t; };
  }
  void TearDown() override {
    delete app;
    LabelBuilderTab::element_clipboard() = ojson::array();
    reset_TM();
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
    QTest::keyClick(window.windowHandle(), k, m);
    QCoreApplication::processEvents();
  }
  double x_of(std::size_t i) { return designer->session().elements[i]["x"].get<double>(); }

  test::TestEnv env;
  QMainWindow window;
  StickerApp* app = nullptr;
  LabelBuilderTab* designer = nullptr;
  QStringList shown;
};

TEST_F(DesignerKeysInTheWindow, KeysActOnTheDesignOnlyWhileItsTabShows) {
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::LabelBuilder));
  QCoreApplication::processEvents();
  app->page(StickerApp::Page::LabelBuilder)->findChild<QPushButton*>(QStringLiteral("□ Box"))->click();
  ASSERT_EQ(designer->session().elements.size(), 1u);
  designer->canvas()->setFocus();
  key(Qt::Key_Right, Qt::ShiftModifier);
  key(Qt::Key_C, Qt::ControlModifier);
  key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(designer->session().elements.size(), 2u);
  EXPECT_EQ(x_of(0), 416);
  EXPECT_EQ(x_of(1), 436);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("__lb_elements__"));

  // On the Sticker Manager tab the same keys leave the design alone.
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Stickers));
  QCoreApplication::processEvents();
  const ojson before = designer->session().elements;
  const std::size_t steps = designer->history()._history.size();
  // The sticker tree has the focus: no text field, only the tab guard stands in the way.
  auto* tree = app->page(StickerApp::Page::Stickers)->findChild<QTreeView*>();
  ASSERT_NE(tree, nullptr);
  tree->setFocus();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), tree);
  for (Qt::Key k : {Qt::Key_Left, Qt::Key_Delete, Qt::Key_Backspace}) key(k);
  for (Qt::Key k : {Qt::Key_Z, Qt::Key_Y, Qt::Key_C}) key(k, Qt::ControlModifier);
  EXPECT_EQ(designer->session().elements, before);
  EXPECT_EQ(designer->history()._history.size(), steps);

  // Back on the designer, undo takes the paste back and then the nudge.
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::LabelBuilder));
  QCoreApplication::processEvents();
  designer->canvas()->setFocus();
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(designer->session().elements.size(), 1u);
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(x_of(0), 406);
  EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
}

}  // namespace
}  // namespace tavorin
