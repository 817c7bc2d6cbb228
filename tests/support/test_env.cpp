/*
 * Moves the process's data folders into a temporary directory while a TestEnv lives, and resets
 * the program's global state on the way in and out. The sqlite3 program acts as a separate process
 * on the database: LockHolder keeps one open to hold a lock, while sqlite3_cli starts one per call
 * through run_program. Environment and paths are process-wide, so overlapping TestEnv objects
 * would overwrite each other's.
 */
#include "support/test_env.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "core/db.h"
#include "core/error_log.h"
#include "core/print_history.h"
#include "core/startup.h"

namespace tavorin::test {

TestEnv::TestEnv(bool prepare) {
  old_local_ = qgetenv("LOCALAPPDATA");
  old_home_ = qgetenv("HOME");
  old_xdg_ = qgetenv("XDG_DATA_HOME");
  QDir(tmp_.path()).mkpath(QStringLiteral("home"));
  qputenv("LOCALAPPDATA", QFile::encodeName(tmp_.filePath(QStringLiteral("local"))));
  qputenv("HOME", QFile::encodeName(tmp_.filePath(QStringLiteral("home"))));
  // By the XDG rules a set XDG_DATA_HOME wins over HOME and could lead out of the temporary
  // folder.
  qunsetenv("XDG_DATA_HOME");
  // Throwing lets a test catch a fatal database error and look at its title, text and code.
  set_fatal_db_reporter([](const QString& title, const QString& text, int code) {
    throw FatalExit(title, text, code);
  });
  set_network_fs_probe(nullptr);
  set_db_busy_timeout_ms(0);
  set_open_failure_fatal(true);
  _current_session_id().reset();
  if (prepare) {
    prepare_program();
  } else {
    init_program_paths();
    paths().DB_PATH = default_db_path();
  }
}

TestEnv::~TestEnv() {
  _init_tv_logger().close();
  paths() = ProgramPaths{};
  _current_session_id().reset();
  qputenv("LOCALAPPDATA", old_local_);
  qputenv("HOME", old_home_);
  // qgetenv returns a null array for an unset variable, which tells it apart from one set to
  // empty.
  if (old_xdg_.isNull()) qunsetenv("XDG_DATA_HOME"); else qputenv("XDG_DATA_HOME", old_xdg_);
}

QString TestEnv::data_dir() const { return paths().APP_DIR; }
QString TestEnv::db_path() const { return paths().DB_PATH; }

struct LockHolder::Impl {
  QProcess p;
};

LockHolder::LockHolder(const QString& db) : impl_(new Impl) {
  impl_->p.start(QStringLiteral("/usr/bin/sqlite3"), {db});
  if (!impl_->p.waitForStarted(10000)) return;
  impl_->p.write("BEGIN EXCLUSIVE; SELECT 'locked';\n");
  // The row is printed only after BEGIN EXCLUSIVE has succeeded, so the first output means the
  // lock is held.
  holding_ = impl_->p.waitForReadyRead(10000);
}

void LockHolder::release() {
  // Makes a second call harmless, as when the destructor follows an explicit release.
  if (impl_->p.state() == QProcess::NotRunning) return;
  impl_->p.write(".quit\n");
  impl_->p.closeWriteChannel();
  if (!impl_->p.waitForFinished(10000)) impl_->p.kill();
  impl_->p.waitForFinished();
  holding_ = false;
}

LockHolder::~LockHolder() {
  release();
  delete impl_;
}

// Returns the exit code, or -1 when the program did not start, -2 on timeout and -3 after a crash.
// With -1 and -2, out and err are left untouched.
int run_program(const QString& program, const QStringList& args, QString* out, QString* err, int timeout_ms) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(10000)) return -1;
  p.closeWriteChannel();
  if (!p.waitForFinished(timeout_ms)) {
    p.kill();
    p.waitForFinished();
    return -2;
  }
  if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
  if (err) *err = QString::fromUtf8(p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

// A failing statement marks the test as failed but does not stop it; the caller still gets
// whatever was printed. Trailing newlines are cut, so a single value such as "12\n" can go
// straight to toInt().
QString sqlite3_cli(const QString& db, const QString& sql, const QStringList& options) {
  QString out, err;
  // The program under test may hold a write lock for a moment; wait for it like the program itself does.
  QStringList args{QStringLiteral("-cmd"), QStringLiteral(".timeout 10000")};
  args << options << db << sql;
  const int rc = run_program(QStringLiteral("/usr/bin/sqlite3"), args, &out, &err);
  EXPECT_EQ(rc, 0) << "sqlite3 failed: " << err.toStdString();
  while (out.endsWith(QLatin1Char('\n'))) out.chop(1);
  return out;
}

}  // namespace tavorin::test
