/*
 * Keeps two maps keyed by child name, one to its function and one to whether it needs a window;
 * register_child fills both, and run_child and child_needs_window look names up in them.
 */
#include "support/child_process.h"

#include <QCoreApplication>
#include <map>

namespace tavorin::test {

namespace {
// Built on first call, so registrations made by static initialisers of other source files find the
// map ready.
std::map<QString, ChildMain>& children() {
  static std::map<QString, ChildMain> m;
  return m;
}
std::map<QString, bool>& window_children() {
  static std::map<QString, bool> m;
  return m;
}
}  // namespace

bool register_child(const QString& name, ChildMain fn, bool needs_window) {
  children()[name] = std::move(fn);
  window_children()[name] = needs_window;
  return true;
}

bool child_needs_window(const QString& name) {
  auto it = window_children().find(name);
  return it != window_children().end() && it->second;
}

// With `test_x --tv-child copy a b`, argv[2] gives copy and the function receives {a, b}; an
// unregistered name yields 99.
int run_child(int argc, char** argv) {
  const QString name = QString::fromLocal8Bit(argv[2]);
  QStringList args;
  for (int i = 3; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  auto it = children().find(name);
  if (it == children().end()) return 99;
  return it->second(args);
}

}  // namespace tavorin::test
