// The error log's line format, its rotation boundary and whole lines under many threads.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "core/app_paths.h"
#include "core/error_log.h"
#include "support/test_env.h"

using namespace tavorin;
using tavorin::test::TestEnv;

namespace {
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(ErrorLog, EntryIsLocalTimeWithCommaMillisecondsThenTheMessage) {
  TestEnv env;
  const QString log = env.data_dir() + "/tavorin_errors.log";
  _tv_log(QString::fromUtf8("print_history insert failed: d\xc3\xa9j\xc3\xa0 vu"));
  _tv_log("two\nlines");
  const QString text = QString::fromUtf8(read_file(log));
  static const QRegularExpression line(
      "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2},\\d{3} print_history insert failed: d\u00e9j\u00e0 vu\n"
      "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2},\\d{3} two\nlines\n$");
  EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
}

TEST(ErrorLog, RotatesBeforeTheEntryThatWouldReachTheLimitAndKeepsTwoGenerations) {
  TestEnv env;
  const QString log = env.data_dir() + "/tavorin_errors.log";
  const int entry_len = format_log_entry("x").toUtf8().size();  // the same length for every "x" entry
  // Fill to exactly one entry short of the limit, then one more entry fits only if it stays below.
  const int fill = int(LOG_MAX_BYTES) - entry_len - 1;
  const QString big(fill - (format_log_entry("").toUtf8().size()), QLatin1Char('a'));
  _tv_log(big);
  ASSERT_EQ(QFileInfo(log).size(), fill);
  _tv_log("x");  // fill + entry_len = limit - 1: still below
  EXPECT_EQ(QFileInfo(log).size(), LOG_MAX_BYTES - 1);
  EXPECT_FALSE(QFile::exists(log + ".1"));
  _tv_log("x");  // would reach the limit: the full log moves to .1 and this is the first entry of a fresh log
  EXPECT_EQ(QFileInfo(log + ".1").size(), LOG_MAX_BYTES - 1);
  EXPECT_EQ(QFileInfo(log).size(), entry_len);

  for (int generation = 2; generation <= 3; ++generation) {
    _tv_log(QString(int(LOG_MAX_BYTES), QChar(u'b' + generation)));
    _tv_log(QStringLiteral("after %1").arg(generation));
  }
  EXPECT_TRUE(read_file(log).endsWith("after 3\n"));
  EXPECT_TRUE(read_file(log + ".1").contains("eeeee"));
  EXPECT_TRUE(read_file(log + ".2").contains("after 2"));
  EXPECT_FALSE(QFile::exists(log + ".3"));
}

TEST(ErrorLog, ManyThreadsWriteWholeLines) {
  TestEnv env;
  const QString log = env.data_dir() + "/tavorin_errors.log";
  constexpr int kThreads = 8, kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) _tv_log(QStringLiteral("thread %1 entry %2 %3").arg(t).arg(i).arg(QString(60, 'z')));
    });
  }
  for (auto& th : threads) th.join();
  // Entries may have rotated into .1/.2; every line in every generation must be whole.
  int lines = 0;
  static const QRegularExpression whole("^\\S+ \\S+ thread \\d entry \\d+ z{60}$");
  for (const QString& f : {log, log + ".1", log + ".2"}) {
    for (const QByteArray& l : read_file(f).split('\n')) {
      if (l.isEmpty()) continue;
      ++lines;
      ASSERT_TRUE(whole.match(QString::fromUtf8(l)).hasMatch()) << l.toStdString();
    }
  }
  EXPECT_EQ(lines, kThreads * kEach);
}

TEST(ErrorLog, NeverFailsTowardsTheCaller) {
  TestEnv env(false);
  // The data folder replaced by a file: the log cannot be opened; entries are dropped quietly.
  QDir(env.data_dir()).removeRecursively();
  QFile f(env.data_dir());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  _init_tv_logger();
  EXPECT_NO_THROW(_tv_log("nowhere to go"));
}

TEST(ErrorLog, WithoutADataFolderNothingIsWrittenIntoTheWorkingFolder) {
  QTemporaryDir cwd;
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(cwd.path()));
  paths() = ProgramPaths{};
  _init_tv_logger();
  _tv_log("nobody reads this");
  QDir::setCurrent(before);
  EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::Files).isEmpty()) << QDir(cwd.path()).entryList().join(", ").toStdString();
}
