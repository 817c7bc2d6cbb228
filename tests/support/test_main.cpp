// Test programs need a QApplication (the program's guarded one) for fonts and widgets; without a display they use the offscreen
// platform, which must be chosen before the application exists (test discovery runs this too).
#include <QApplication>
#include <gtest/gtest.h>

#include "core/ui/guarded_application.h"
#include "support/child_process.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc >= 3 && std::string(argv[1]) == tavorin::test::kChildFlag) {
    if (tavorin::test::child_needs_window(QString::fromLocal8Bit(argv[2]))) {
      tavorin::GuardedApplication app(argc, argv);
      return tavorin::test::run_child(argc, argv);
    }
    QCoreApplication app(argc, argv);
    return tavorin::test::run_child(argc, argv);
  }
  // The program's own last net; an exception it catches fails the test that was running.
  tavorin::GuardedApplication app(argc, argv);
  tavorin::GuardedApplication::set_reporter(
      [](const QString&, const QString& text) { ADD_FAILURE() << "uncaught in an event handler: " << text.toStdString(); });
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
