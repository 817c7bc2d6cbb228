/*
 * Checks how a wanted Windows font file name becomes a path on this machine. The locator is first
 * given a folder tree holding a real font under a Windows name, then an empty folder, so that the
 * answer has to come from the installed fonts.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/font_locator.h"

using namespace tavorin;

TEST(FontLocator, FindsTheWindowsFileByNameWithoutRegardToCase) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("deep/er")));
  const QString placed = dir.filePath(QStringLiteral("deep/er/ARIALBD.TTF"));
  ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"), placed));
  // With false as second argument no substitute is looked up, so the absent times.ttf gives an
  // empty path.
  SystemFontLocator loc({dir.path()}, false);
  EXPECT_EQ(loc.locate(QStringLiteral("arialbd.ttf")), placed);
  // The folders in the request are ignored: ArialBd.ttf alone is compared, and matches ARIALBD.TTF
  // two levels down.
  EXPECT_EQ(loc.locate(QStringLiteral("C:/Windows/Fonts/ArialBd.ttf")), placed);
  EXPECT_TRUE(loc.locate(QStringLiteral("times.ttf")).isEmpty());
}

// Without the Windows files, the metric-compatible Debian fonts stand in.
TEST(FontLocator, FallsBackToMetricCompatibleFonts) {
  QTemporaryDir empty;
  SystemFontLocator loc({empty.path()});
  struct Case {
    const char* file;
    const char* expect;
  } cases[] = {{"arial.ttf", "LiberationSans-Regular"}, {"ARIALBD.TTF", "LiberationSans-Bold"},
               {"times.ttf", "LiberationSerif-Regular"}, {"cour.ttf", "LiberationMono-Regular"},
               {"calibri.ttf", "Carlito-Regular"},       {"verdana.ttf", "DejaVuSans"},
               {"no-such-font.ttf", "LiberationSans-Regular"}};
  for (const auto& c : cases) {
    const QString path = loc.locate(QString::fromLatin1(c.file));
    // A prefix is enough. An unknown name still yields a font, Liberation Sans.
    EXPECT_TRUE(QFileInfo(path).completeBaseName().startsWith(QString::fromLatin1(c.expect)))
        << c.file << " -> " << path.toStdString();
  }
  EXPECT_EQ(SystemFontLocator::substitute_pattern(QStringLiteral("Calibri.TTF")), QStringLiteral("Carlito"));
  EXPECT_TRUE(SystemFontLocator({empty.path()}, false).locate(QStringLiteral("arial.ttf")).isEmpty());
}
