#pragma once
// Whether the window is still alive and answering: the event loop runs a posted call within a second.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace tavorin::test {

inline bool answers_within_a_second() {
  bool ran = false;
  QTimer::singleShot(0, [&ran] { ran = true; });
  QElapsedTimer t;
  t.start();
  while (!ran && t.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  return ran;
}

}  // namespace tavorin::test
