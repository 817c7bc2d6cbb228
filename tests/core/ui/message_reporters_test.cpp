// The boxes of the store's reporters open over the window on screen, not in the corner of the screen
// where their hidden owner sits.
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/app_config.h"
#include "core/app_paths.h"
#include "core/db.h"
#include "core/ui/message_reporters.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

TEST(MessageReporters, ConfigSaveErrorOpensOverTheMainWindow) {
  test::TestEnv env;
  QMainWindow window;
  window.setGeometry(420, 300, 370, 290);  // away from the screen's corner and centre
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  install_message_box_reporters();
  // A folder where the configuration file should be: the save fails and the box opens.
  const QString real = paths().CONFIG_PATH;
  paths().CONFIG_PATH = env.data_dir();
  QRect box_at;
  QString title;
  std::function<void()> look = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      QTimer::singleShot(20, look);
      return;
    }
    title = box->windowTitle();
    box_at = box->frameGeometry();
    box->reject();
  };
  QTimer::singleShot(20, look);
  EXPECT_FALSE(_save_app_config({{"db_path", "x"}}));
  paths().CONFIG_PATH = real;
  set_config_error_reporter(nullptr);
  set_fatal_db_reporter(nullptr);
  EXPECT_EQ(title, "Config Save Error");
  ASSERT_TRUE(box_at.isValid());
  EXPECT_TRUE(window.frameGeometry().contains(box_at.center()))
      << box_at.x() << "," << box_at.y() << " " << box_at.width() << "x" << box_at.height();
}

}  // namespace
}  // namespace tavorin
