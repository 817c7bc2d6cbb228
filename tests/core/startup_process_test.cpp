// The real program on a new machine: it comes up, prepares its store and opens its window.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "support/test_env.h"

using tavorin::test::sqlite3_cli;

namespace {

// Starts the program with a private data folder and waits until its run row exists (the window is up).
bool start_and_wait(QProcess& p, const QString& local, int runs_before) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LOCALAPPDATA", local);
  env.insert("XDG_DATA_HOME", local + "/xdg");  // the desktop registration stays in the test's folder
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(TAVORIN_EXE, {});
  if (!p.waitForStarted(10000)) return false;
  const QString db = local + "/Tavorin/stickers.db";
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 30000) {
    if (QFile::exists(db) && sqlite3_cli(db, "SELECT count(*) FROM sqlite_master WHERE name='app_sessions'") == "1" &&
        sqlite3_cli(db, "SELECT count(*) FROM app_sessions").toInt() > runs_before) {
      return true;
    }
    if (p.state() == QProcess::NotRunning) return false;
    QThread::msleep(50);
  }
  return false;
}

void stop(QProcess& p) {
  p.terminate();
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished();
  }
}

}  // namespace

TEST(StartupProcess, NewMachineGetsFolderLogAndDatabaseAndASecondStartChangesNothing) {
  QTemporaryDir tmp;
  const QString local = tmp.filePath("appdata");
  const QString data = local + "/Tavorin";
  QProcess first;
  ASSERT_TRUE(start_and_wait(first, local, 0)) << first.readAllStandardError().toStdString();
  stop(first);
  EXPECT_TRUE(QFileInfo(data).isDir());
  EXPECT_TRUE(QFile::exists(data + "/tavorin_errors.log"));
  EXPECT_EQ(QFileInfo(data + "/tavorin_errors.log").size(), 0);
  EXPECT_FALSE(QFile::exists(data + "/tavorin.cfg"));
  const QString db = data + "/stickers.db";
  EXPECT_EQ(sqlite3_cli(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), "8");
  EXPECT_EQ(sqlite3_cli(db, "SELECT count(*) FROM settings"), "40");
  // The design file type is registered before the window; a run from the build tree adds no open command.
  EXPECT_TRUE(QFile::exists(local + "/xdg/mime/packages/application-x-tavorin-label.xml"));
  EXPECT_TRUE(QFile::exists(local + "/xdg/mime/mime.cache"));
  EXPECT_FALSE(QFile::exists(local + "/xdg/applications/tavorin.desktop"));

  // Everything but the run rows stays as it was.
  const QString dump_sql = "SELECT name, sql FROM sqlite_master ORDER BY name; SELECT * FROM settings ORDER BY key;";
  const QString before = sqlite3_cli(db, dump_sql);
  QProcess second;
  ASSERT_TRUE(start_and_wait(second, local, 1));
  stop(second);
  EXPECT_EQ(sqlite3_cli(db, dump_sql), before);
  EXPECT_EQ(sqlite3_cli(db, "SELECT count(*) FROM app_sessions"), "2");
}
