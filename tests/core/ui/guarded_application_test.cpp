// The last net under the event loop: an exception that leaves a handler is logged and shown as
// "Something went wrong", and the program goes on delivering events.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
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

// A handler that throws stopped half-way: nothing may run nested inside it. The box comes once the failing
// event has returned, one at a time however often the fault repeats, and it runs no event loop of its own.
TEST(GuardedApplication, TheBoxComesAfterTheFailingEventOneAtATimeWithoutALoopOfItsOwn) {
  test::TestEnv env;
  QStringList shown;
  auto previous = GuardedApplication::set_reporter([&shown](const QString& title, const QString&) { shown << title; });
  QPushButton button;
  QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("half-built"); });
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_TRUE(shown.isEmpty()) << "no box while the failing event is still being delivered";
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::qWait(50);
  EXPECT_EQ(shown, QStringList{"Error"}) << "a repeat while the first is pending adds no box";
  GuardedApplication::set_reporter(nullptr);  // the window layer's own box

  // A box run with its own loop would hold this call until the rescue closes it.
  QTimer rescue;
  QObject::connect(&rescue, &QTimer::timeout, [] {
    if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) b->done(QMessageBox::Ok);
  });
  rescue.start(2000);
  GuardedApplication::report_uncaught("first");
  QTest::qWait(50);
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  ASSERT_NE(box, nullptr) << "the box is up";
  EXPECT_EQ(box->text(), "Something went wrong:\nfirst");
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  GuardedApplication::report_uncaught("second");
  QTest::qWait(30);
  int boxes = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) boxes += qobject_cast<QMessageBox*>(w) && w->isVisible();
  EXPECT_EQ(boxes, 1) << "one box at a time";
  box->done(QMessageBox::Ok);
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  GuardedApplication::set_reporter(previous);
}

// The box opens over the window on screen, also when no window is active (a tool window just closed).
TEST(GuardedApplication, TheBoxOpensOverTheWindowOnScreen) {
  test::TestEnv env;
  QMainWindow window;
  window.setGeometry(420, 300, 370, 290);  // away from the screen's corner and centre
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::setActiveWindow(nullptr);  // as after a tool window closed, before the window takes focus again
  auto previous = GuardedApplication::set_reporter(nullptr);
  GuardedApplication::report_uncaught("away from the corner");
  QTest::qWait(50);
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  ASSERT_NE(box, nullptr);
  const QRect at = box->frameGeometry();
  box->done(QMessageBox::Ok);
  QTest::qWait(20);
  GuardedApplication::set_reporter(previous);
  EXPECT_TRUE(window.frameGeometry().contains(at.center())) << at.x() << "," << at.y();
}

// While the window is being built no handler's failure is swallowed: it goes on to the code that sent the event
// (and from there to start-up, which ends), so nothing goes on building on a half-made part.
TEST(GuardedApplication, AFailureWhileTheWindowIsBuiltGoesOnToTheBuilder) {
  struct Failing : QObject {
    bool event(QEvent* e) override {
      if (e->type() == QEvent::User) throw DbError("database disk image is malformed", 11);
      return QObject::event(e);
    }
  } failing;
  QEvent user(QEvent::User);
  begin_startup_lock_wait();
  bool reached = false;
  try {
    QCoreApplication::sendEvent(&failing, &user);
  } catch (const DbError& e) {
    reached = e.code() == 11;
  }
  end_startup_lock_wait();
  EXPECT_TRUE(reached);
}

}  // namespace
}  // namespace tavorin
