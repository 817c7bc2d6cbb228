// Handing a file to the desktop: xdg-open gets the file's absolute path as its one argument, whatever
// the name holds, and is never reached through a shell. A stand-in xdg-open on PATH records its arguments.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/desktop_opener.h"

namespace tavorin {
namespace {

class DesktopOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_path_ = qgetenv("PATH");
    const QString bin = dir_.filePath("bin");
    QDir().mkpath(bin);
    record_ = dir_.filePath("args.txt");
    QFile script(QDir(bin).filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Each argument on a line of its own after their count; written to a side file, then moved, so a
    // reader never sees half of it.
    script.write(QStringLiteral("#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '%1.part'\n"
                                "mv '%1.part' '%1'\n")
                     .arg(record_)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
  }
  void TearDown() override { qputenv("PATH", old_path_); }

  QStringList recorded() {
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(record_) && t.elapsed() < 5000) QTest::qWait(20);
    QFile f(record_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  QTemporaryDir dir_;
  QString record_;
  QByteArray old_path_;
};

TEST_F(DesktopOpenerTest, PassesTheAbsolutePathAsOneArgument) {
  for (const QString& name : {QStringLiteral("Tavorin_Setup_abc.exe"), QStringLiteral("it's $(touch x) a; file.exe"),
                             QStringLiteral("-rf --help.exe")}) {
    QFile::remove(record_);
    const QString path = dir_.filePath(name);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    XdgDesktopOpener opener;
    EXPECT_EQ(opener.open(path), std::nullopt);
    const QStringList args = recorded();
    ASSERT_EQ(args.size(), 2) << name.toStdString();
    EXPECT_EQ(args[0], "1");
    EXPECT_EQ(args[1], QDir(dir_.path()).absoluteFilePath(name));
  }
  EXPECT_FALSE(QFile::exists(dir_.filePath("x"))) << "a shell ran the name";
}

TEST_F(DesktopOpenerTest, AMissingFileOrAMissingXdgOpenIsAnErrorAndRunsNothing) {
  XdgDesktopOpener opener;
  EXPECT_TRUE(opener.open(dir_.filePath("gone.exe")).has_value());
  const QString path = dir_.filePath("there.exe");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  qputenv("PATH", QFile::encodeName(dir_.filePath("empty-bin")));
  const auto error = opener.open(path);
  ASSERT_TRUE(error.has_value());
  EXPECT_TRUE(error->contains("xdg-open")) << error->toStdString();
  QTest::qWait(100);
  EXPECT_FALSE(QFile::exists(record_));
}

}  // namespace
}  // namespace tavorin
