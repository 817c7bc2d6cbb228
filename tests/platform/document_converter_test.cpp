#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/document_converter.h"
#include "platform/external_program.h"

using namespace tavorin;

namespace {

void write_file(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Processes whose command line mentions `marker`: what a time-out must not leave behind.
int processes_mentioning(const QString& marker) {
  int n = 0;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(marker.toUtf8())) ++n;
  }
  return n;
}

}  // namespace

TEST(ExternalProgram, FindsOnTheSearchPathAndInFallbacks) {
  EXPECT_EQ(find_program({QStringLiteral("no-such-tool-here"), QStringLiteral("sh")}), QStringLiteral("/usr/bin/sh"));
  EXPECT_EQ(find_program({QStringLiteral("no-such-tool-here")}, {QStringLiteral("relative/sh"), QStringLiteral("/bin/sh")}),
            QStringLiteral("/bin/sh"));
  QTemporaryDir tmp;
  const QString plain = tmp.filePath(QStringLiteral("plain"));
  write_file(plain, "not a program");
  QFile::setPermissions(plain, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_TRUE(find_program({QStringLiteral("no-such-tool-here")}, {plain}).isEmpty());
}

// A time-out ends the program and whatever it started in its session.
TEST(ExternalProgram, TimeLimitKillsTheWholeSession) {
  QTemporaryDir tmp;
  const QString marker = QStringLiteral("tv-sleep-marker-%1").arg(QCoreApplication::applicationPid());
  QElapsedTimer t;
  t.start();
  const ProgramRun run = run_program_limited(
      QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 30 & sleep 31; : %1").arg(marker)},
      tmp.path(), 700);
  EXPECT_TRUE(run.timed_out);
  EXPECT_FALSE(run.ok());
  EXPECT_LT(t.elapsed(), 5000);
  QThread::msleep(200);
  EXPECT_EQ(processes_mentioning(marker), 0);
  const ProgramRun fine =
      run_program_limited(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo hi; exit 3")}, tmp.path(), 5000);
  EXPECT_EQ(fine.exit_code, 3);
  EXPECT_EQ(fine.output.trimmed(), "hi");
}

TEST(DocumentConverter, GhostscriptRendersThePageAndRefusesToLeaveItsSandbox) {
  // Ghostscript lets a file control the temporary folder; that folder must be the private one, so
  // the secret lies in the ordinary one.
  QTemporaryDir tmp;
  const QString secret = tmp.filePath(QStringLiteral("secret.txt"));
  write_file(secret, "hidden");
  // -dSAFER: a file that tries to delete another file fails instead.
  const QString evil = tmp.filePath(QStringLiteral("evil.ps"));
  write_file(evil, QStringLiteral("%!PS\n(%1) deletefile\nshowpage\n").arg(secret).toUtf8());
  // A temporary folder of this test's own, to see that the converter leaves nothing in it.
  QTemporaryDir own_tmp;
  const QByteArray old_tmpdir = qgetenv("TMPDIR");
  qputenv("TMPDIR", own_tmp.path().toUtf8());
  const auto leftovers = [&] { return QDir(own_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(); };
  ProcessDocumentConverter gs;
  const ConversionResult bad = gs.render_page(evil, 10);
  EXPECT_FALSE(bad.ok());
  EXPECT_TRUE(QFile::exists(secret));
  EXPECT_TRUE(bad.error.startsWith(QStringLiteral("Ghostscript failed (exit status"))) << bad.error.toStdString();

  const QString page = tmp.filePath(QStringLiteral("page.ps"));
  write_file(page, "%!PS\n<< /PageSize [144 72] >> setpagedevice 0 1 0 setrgbcolor 0 0 144 72 rectfill showpage\n");
  const ConversionResult ok = gs.render_page(page, 50);
  ASSERT_TRUE(ok.ok()) << ok.error.toStdString();
  EXPECT_EQ(ok.image.size(), QSize(100, 50));
  EXPECT_EQ(ok.image.pixel(50, 25), 0xff00ff00);
  EXPECT_EQ(leftovers(), 0);  // the private folders are gone
  if (old_tmpdir.isEmpty())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", old_tmpdir);
}

TEST(DocumentConverter, LoopingPostScriptTimesOut) {
  QTemporaryDir tmp;
  const QString loop = tmp.filePath(QStringLiteral("loop.ps"));
  write_file(loop, "%!PS\n{ } loop\n");
  ProcessDocumentConverter::Options opt;
  opt.ghostscript_timeout_ms = 800;
  ProcessDocumentConverter gs(opt);
  QElapsedTimer t;
  t.start();
  const ConversionResult r = gs.render_page(loop, 72);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.error, QStringLiteral("Ghostscript did not finish within 0.8 seconds and was stopped."));
  EXPECT_LT(t.elapsed(), 4000);
}

TEST(DocumentConverter, AShortLimitOnThisThreadStopsTheConversionSoonerAndEndsWithIt) {
  QTemporaryDir tmp;
  const QString loop = tmp.filePath(QStringLiteral("loop.ps"));
  write_file(loop, "%!PS\n{ } loop\n");
  ProcessDocumentConverter gs;  // the print runs' long limit
  {
    const ConversionTimeLimit quick(700, 900);
    EXPECT_EQ(ConversionTimeLimit::ghostscript_ms(60000), 700);
    EXPECT_EQ(ConversionTimeLimit::office_ms(180000), 900);
    QElapsedTimer t;
    t.start();
    const ConversionResult r = gs.render_page(loop, 72);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.error, QStringLiteral("Ghostscript did not finish within 0.7 seconds and was stopped."));
    EXPECT_LT(t.elapsed(), 4000);
  }
  EXPECT_EQ(ConversionTimeLimit::ghostscript_ms(60000), 60000) << "the limit ends with its scope";
}

// LibreOffice runs with a profile of its own in the private folder: the user's profile is never
// created or touched.
TEST(DocumentConverter, LibreOfficeUsesAPrivateProfile) {
  QTemporaryDir home;
  const QByteArray old_home = qgetenv("HOME");
  qputenv("HOME", home.path().toUtf8());
  const QString doc = home.filePath(QStringLiteral("note.doc"));
  // LibreOffice also reads RTF under a Word name, as Word itself does.
  write_file(doc, "{\\rtf1\\ansi\\fs96 TAVORIN\\par}");
  ProcessDocumentConverter office;
  const ConversionResult r = office.render_word(doc, 20);
  qputenv("HOME", old_home);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  EXPECT_GT(r.image.width(), 150);
  EXPECT_FALSE(QDir(home.filePath(QStringLiteral(".config/libreoffice"))).exists());
}

TEST(DocumentConverter, MissingOfficeAndAnEmptyOutputHaveTheirTexts) {
  QTemporaryDir tmp;
  const QByteArray old_path = qgetenv("PATH");
  qputenv("PATH", tmp.path().toUtf8());
  ProcessDocumentConverter::Options none;
  none.office_fallbacks = {};
  const ConversionResult missing = ProcessDocumentConverter(none).render_word(tmp.filePath(QStringLiteral("x.docx")), 72);
  // A stand-in soffice that succeeds without writing anything.
  const QString fake = tmp.filePath(QStringLiteral("soffice"));
  write_file(fake, "#!/bin/sh\nexit 0\n");
  QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  write_file(tmp.filePath(QStringLiteral("x.docx")), "PK");
  const ConversionResult empty = ProcessDocumentConverter(none).render_word(tmp.filePath(QStringLiteral("x.docx")), 72);
  qputenv("PATH", old_path);
  EXPECT_EQ(missing.error, OFFICE_MISSING_TEXT);
  EXPECT_EQ(empty.error, OFFICE_NO_PDF_TEXT);
}
