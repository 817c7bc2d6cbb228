#pragma once
// A private data folder and database for one test, with the fatal "Database Error" turned into an
// exception the test can catch, and the sqlite3 command-line program as an outside oracle.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>

namespace tavorin::test {

struct FatalExit : std::runtime_error {
  FatalExit(const QString& t, const QString& x, int c)
      : std::runtime_error(x.toStdString()), title(t), text(x), code(c) {}
  QString title;
  QString text;
  int code;
};

class TestEnv {
 public:
  // Points LOCALAPPDATA, HOME and the program paths at a fresh folder. With prepare, runs start-up
  // steps up to the schema, so the default database exists.
  explicit TestEnv(bool prepare = true);
  ~TestEnv();
  QString dir() const { return tmp_.path(); }
  QString path(const QString& name) const { return tmp_.filePath(name); }
  QString data_dir() const;
  QString db_path() const;

 private:
  QTemporaryDir tmp_;
  QByteArray old_local_, old_home_, old_xdg_;
};

// Runs the sqlite3 CLI on a database with the SQL given; returns its standard output (trimmed at the
// end). Fails the test on a non-zero exit.
QString sqlite3_cli(const QString& db, const QString& sql, const QStringList& options = {});

// Another program (the sqlite3 CLI) holding the database's write lock from construction until release()
// or destruction, as another PC would.
class LockHolder {
 public:
  explicit LockHolder(const QString& db);
  ~LockHolder();
  bool holding() const { return holding_; }
  void release();

 private:
  struct Impl;
  Impl* impl_;
  bool holding_ = false;
};

// Runs a program and waits; returns exit code, output in out/err.
int run_program(const QString& program, const QStringList& args, QString* out = nullptr, QString* err = nullptr,
                int timeout_ms = 60000);

}  // namespace tavorin::test

#include "support/qt_print.h"
