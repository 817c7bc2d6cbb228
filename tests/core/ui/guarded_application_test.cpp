// The last net under the event loop: an exception that leaves a handler is logged and shown as
// "Something went wrong", and the program goes on delivering events.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

#include "core/db.h"
#include "core/ui/guarded_application.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

TEST(GuardedApplication, AnExceptionFromASlotIsLoggedShownAndTheLoopGoesOn) {
  test::TestEnv env;
  ASSERT_NE(dynamic_cast<GuardedApplication*>(qApp), nullptr);
  QStringList shown;
  auto previous = GuardedApplication::set_reporter([&shown](const QString& title, const QString& text) {
    shown << title + "|" + text;
  });
  QPushButton button;
  QObject::connect(&button, &QPushButton::clicked, [] { throw DbError("database is locked", 5); });
  bool later = false;
  QTimer::singleShot(0, [&button] { QTest::mouseClick(&button, Qt::LeftButton); });
  QTimer::singleShot(20, [&later] { later = true; });
  button.show();
  QTest::qWait(100);
  GuardedApplication::set_reporter(previous);
  EXPECT_EQ(shown, QStringList{"Error|Something went wrong:\ndatabase is locked"});
  EXPECT_TRUE(later) << "events after the fault are still delivered";
  QFile log(env.data_dir() + "/tavorin_errors.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("Unhandled error: database is locked"));
}

}  // namespace
}  // namespace tavorin
