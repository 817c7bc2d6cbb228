#pragma once
// Tests that need several real processes on one database run this test program again as a child:
// `test_x --tv-child NAME args...` calls the function registered under NAME.
#include <QString>
#include <QStringList>
#include <functional>

namespace tavorin::test {

inline constexpr const char* kChildFlag = "--tv-child";

using ChildMain = std::function<int(const QStringList& args)>;
bool register_child(const QString& name, ChildMain fn, bool needs_window = false);
// Whether the child NAME drives widgets, so it needs the program's own application object.
bool child_needs_window(const QString& name);
int run_child(int argc, char** argv);

// Starts this program as a child running NAME with args; returns its QProcess already started.
class ChildProcess;

}  // namespace tavorin::test

#define TV_CHILD(name)                                                                        \
  static int tv_child_##name(const QStringList& args);                                        \
  static const bool tv_child_registered_##name = ::tavorin::test::register_child(#name, tv_child_##name); \
  static int tv_child_##name(const QStringList& args)

// A child that builds widgets: it runs under the program's GuardedApplication instead of a core application.
#define TV_WINDOW_CHILD(name)                                                                 \
  static int tv_child_##name(const QStringList& args);                                        \
  static const bool tv_child_registered_##name = ::tavorin::test::register_child(#name, tv_child_##name, true); \
  static int tv_child_##name(const QStringList& args)
