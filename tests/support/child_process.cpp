/*
 * One process-wide table maps names to child functions: registration fills it, and a child run
 * looks up argv[2] and hands over the arguments after it.
 */
#include "support/child_process.h"

#include <QCoreApplication>
#include <map>

namespace tavorin::test {

namespace {
// Built on first call, so registrations during static initialisation find it ready.
std::map<QString, ChildMain>& children() {
  static std::map<QString, ChildMain> m;
  return m;
}
}  // namespace

bool register_child(const QString& name, ChildMain fn) {
  children()[name] = std::move(fn);
  return true;
}

int run_child(int argc, char** argv) {
  const QString name = QString::fromLocal8Bit(argv[2]);
  QStringList args;
  for (int i = 3; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  auto it = children().find(name);
  if (it == children().end()) return 99;
  return it->second(args);
}

}  // namespace tavorin::test
