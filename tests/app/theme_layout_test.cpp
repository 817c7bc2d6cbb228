// The window as it first comes up is laid out as it is after any change of theme: the first Light/Dark
// click once moved the sticker list and widened the form.
#include <QMainWindow>
#include <QMap>
#include <QTest>
#include <vector>
#include <gtest/gtest.h>

#include "app/workbench.h"
#include "core/theme_manager.h"
#include "core/ui/sticker_app.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

// Every shown widget's place in the window, by its path of class and object names.
QMap<QString, QRect> layout_of(QWidget* root) {
  QMap<QString, QRect> out;
  const QList<QWidget*> all = root->findChildren<QWidget*>();
  for (QWidget* w : all) {
    if (!w->isVisible()) continue;
    QString path;
    for (QWidget* p = w; p && p != root; p = p->parentWidget())
      path.prepend(QStringLiteral("/%1#%2[%3]")
                       .arg(QString::fromLatin1(p->metaObject()->className()), p->objectName())
                       .arg(p->parentWidget() ? p->parentWidget()->children().indexOf(p) : 0));
    out.insert(path, QRect(w->mapTo(root, QPoint(0, 0)), w->size()));
  }
  return out;
}

// The whole window as the program builds it, shown at a fixed size, in a fresh data folder.
struct ShownWindow {
  test::TestEnv env;
  QMainWindow window;
  StickerApp* app = nullptr;
  ShownWindow() {
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    window.setFixedSize(1400, 900);
    app = &(new Workbench(window))->shell();
    window.show();
  }
  ~ShownWindow() {
    delete app;
    reset_TM();
  }
};

TEST(ThemeLayout, TheFirstLayoutIsTheThemedOne) {
  ShownWindow shown;
  QMainWindow& window = shown.window;
  StickerApp* app = shown.app;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(300);
  // Each tab as first shown, then again after a change to dark and back.
  std::vector<QMap<QString, QRect>> first;
  for (int i = 0; i < app->notebook()->count(); ++i) {
    app->notebook()->setCurrentIndex(i);
    QTest::qWait(150);
    first.push_back(layout_of(&window));
    ASSERT_GT(first.back().size(), 30) << i;
  }
  app->_toggle_theme();
  QTest::qWait(200);
  app->_toggle_theme();
  for (int i = 0; i < app->notebook()->count(); ++i) {
    app->notebook()->setCurrentIndex(i);
    QTest::qWait(150);
    const QMap<QString, QRect> again = layout_of(&window);
    QStringList moved;
    for (auto it = first[i].cbegin(); it != first[i].cend(); ++it) {
      const QRect now = again.value(it.key());
      if (now != it.value())
        moved << QStringLiteral("%1: %2,%3 %4x%5 -> %6,%7 %8x%9")
                     .arg(it.key())
                     .arg(it.value().x()).arg(it.value().y()).arg(it.value().width()).arg(it.value().height())
                     .arg(now.x()).arg(now.y()).arg(now.width()).arg(now.height());
    }
    EXPECT_EQ(moved.size(), 0) << "tab " << i << "\n" << moved.mid(0, 8).join("\n").toStdString();
  }
}

// A change of mode while the designer shows its properties pane recolours the whole pane at once: the view
// and the frame around it take the new mode's panel colour, not only the next view built.
TEST(ThemeLayout, TheDesignersPropertiesPaneFollowsAChangeOfMode) {
  ShownWindow shown;
  QMainWindow& window = shown.window;
  StickerApp* app = shown.app;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  app->notebook()->setCurrentIndex(2);
  QTest::qWait(200);
  auto view_colour = [&window] {
    QWidget* view = window.findChild<QWidget*>(QStringLiteral("prop_view"));
    if (!view || !view->isVisible()) return QColor();
    return QColor(view->grab().toImage().pixel(1, 1));
  };
  for (int round = 0; round < 2; ++round) {
    app->_toggle_theme();
    QTest::qWait(200);
    EXPECT_EQ(view_colour(), QColor(TM().bg_panel())) << (TM().is_dark() ? "dark" : "light");
  }
}

}  // namespace
}  // namespace tavorin
