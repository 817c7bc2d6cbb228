// The real program ended from outside, as a logout or a service manager ends it: it closes its run row
// and leaves nothing in the temporary folder, as File > Exit does.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

#include "support/test_env.h"

using tavorin::test::sqlite3_cli;

namespace {

TEST(Termination, EachSignalEndsTheRunAsExitDoes) {
  const std::pair<int, const char*> cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const auto& [signal_number, name] : cases) {
    QTemporaryDir tmp;
    const QString local = tmp.filePath("appdata"), temp = tmp.filePath("temp"), runtime = tmp.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(temp) && QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LOCALAPPDATA", local);
    env.insert("XDG_DATA_HOME", local + "/xdg");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("TMPDIR", temp);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(TAVORIN_EXE, {});
    ASSERT_TRUE(p.waitForStarted(10000)) << name;
    // The run row is open and the printer port has made its folder in the temporary folder: the window
    // is being built. A signal from here on must end the run cleanly, even one before the window shows.
    const QString db = local + "/Tavorin/stickers.db";
    QElapsedTimer t;
    t.start();
    bool up = false;
    while (!up && t.elapsed() < 60000 && p.state() != QProcess::NotRunning) {
      up = !QDir(temp).entryList({"tavorin-*"}, QDir::AllEntries).isEmpty() && QFile::exists(db) &&
           sqlite3_cli(db, "SELECT count(*) FROM sqlite_master WHERE name = 'app_sessions'") == "1" &&
           sqlite3_cli(db, "SELECT count(*) FROM app_sessions") == "1";
      if (!up) QThread::msleep(20);
    }
    ASSERT_TRUE(up) << name << ": " << p.readAllStandardError().toStdString();
    EXPECT_EQ(sqlite3_cli(db, "SELECT count(*) FROM app_sessions WHERE ended_at IS NULL"), "1") << name;

    ::kill(static_cast<pid_t>(p.processId()), signal_number);
    if (!p.waitForFinished(30000)) {
      p.kill();
      p.waitForFinished();
      ADD_FAILURE() << name << " did not end the program";
      continue;
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << name;
    EXPECT_EQ(p.exitCode(), 0) << name;
    EXPECT_EQ(sqlite3_cli(db, "SELECT count(*) FROM app_sessions WHERE ended_at IS NOT NULL AND ended_at >= started_at"),
              "1")
        << name;
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList()) << name;
  }
}

}  // namespace
