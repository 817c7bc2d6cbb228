/*
 * Turns a Windows font file name into a path on this machine. locate() checks a cache, walks the
 * font folders for the file itself, and if that fails turns the name into a fontconfig pattern and
 * asks for each family in it until one is installed. The cache is shared by all SystemFontLocator
 * objects and guarded by a mutex; fontconfig has a lock of its own. font_locator() hands out one
 * shared instance, or the override when one is set.
 */
#include "platform/font_locator.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <fontconfig/fontconfig.h>

namespace tavorin {

namespace {

// The file name must be lower case, as the lookup lowers its input first; the pattern may list
// families by commas, best first.
struct Substitute {
  const char* file;
  const char* pattern;
};

// Metric-compatible stand-ins where Debian has one; otherwise the nearest common face.
constexpr Substitute kSubstitutes[] = {
    {"arial.ttf", "Liberation Sans"},
    {"arialbd.ttf", "Liberation Sans:bold"},
    {"ariali.ttf", "Liberation Sans:italic"},
    {"arialbi.ttf", "Liberation Sans:bold:italic"},
    {"times.ttf", "Liberation Serif"},
    {"timesbd.ttf", "Liberation Serif:bold"},
    {"cour.ttf", "Liberation Mono"},
    {"courbd.ttf", "Liberation Mono:bold"},
    {"calibri.ttf", "Carlito"},
    {"calibrib.ttf", "Carlito:bold"},
    {"cambria.ttc", "Caladea"},
    {"cambria.ttf", "Caladea"},
    {"verdana.ttf", "DejaVu Sans"},
    {"verdanab.ttf", "DejaVu Sans:bold"},
    {"tahoma.ttf", "DejaVu Sans"},
    {"tahomabd.ttf", "DejaVu Sans:bold"},
    {"impact.ttf", "DejaVu Sans:bold:condensed"},
    {"comic.ttf", "Comic Neue,DejaVu Sans"},
    {"georgia.ttf", "Gelasio,DejaVu Serif"},
    {"trebuc.ttf", "DejaVu Sans"},
    {"segoeui.ttf", "Noto Sans,DejaVu Sans"},
    {"consola.ttf", "DejaVu Sans Mono"},
};

QString fontconfig_match(const QString& pattern) {
  // fontconfig keeps global state; one caller at a time.
  static QMutex mutex;
  QMutexLocker lock(&mutex);
  if (!FcInit()) return {};
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.toUtf8().constData()));
  if (!pat) return {};
  // Both substitutions must come before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  // fontconfig always answers something; keep only a face of the family asked for.
  const QString want = pattern.section(QLatin1Char(':'), 0, 0).trimmed();
  // For "Liberation Sans:bold" the wanted family is Liberation Sans; an answer of DejaVu Sans is
  // dropped and the path stays empty. The strings belong to match, so the file name is copied
  // before match is destroyed.
  QString path;
  FcChar8* family = nullptr;
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
      QString::fromUtf8(reinterpret_cast<const char*>(family)).compare(want, Qt::CaseInsensitive) == 0 &&
      FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    path = QString::fromUtf8(reinterpret_cast<const char*>(file));
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  return path;
}

// Not owned; it must outlive its use here.
FontLocator* g_override = nullptr;

}  // namespace

SystemFontLocator::SystemFontLocator()
    : SystemFontLocator({QDir::homePath() + QStringLiteral("/.local/share/fonts"),
                         QDir::homePath() + QStringLiteral("/.fonts"), QStringLiteral("/usr/local/share/fonts"),
                         QStringLiteral("/usr/share/fonts")}) {}

SystemFontLocator::SystemFontLocator(QStringList folders, bool use_fontconfig)
    : folders_(std::move(folders)), use_fontconfig_(use_fontconfig) {}

QString SystemFontLocator::substitute_pattern(const QString& windows_file_name) {
  const QString name = windows_file_name.toLower();
  for (const Substitute& s : kSubstitutes)
    if (name == QLatin1String(s.file)) return QString::fromLatin1(s.pattern);
  return QStringLiteral("Liberation Sans");
}

QString SystemFontLocator::find_by_name(const QString& lower_name) {
  for (const QString& folder : folders_) {
    // A folder that does not exist yields nothing, so the next is tried. Earlier folders win.
    QDirIterator it(folder, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      if (it.fileName().toLower() == lower_name) return it.filePath();
    }
  }
  return {};
}

QString SystemFontLocator::locate(const QString& windows_file_name) {
  const QString name = QFileInfo(windows_file_name).fileName().toLower();
  if (name.isEmpty()) return {};
  // Folder walks are slow next to a composite; an answer holds while the program runs.
  static QMutex mutex;
  static QHash<QString, QString> cache;
  // Everything that sways the answer is in the key, since locators with other folders share the
  // cache.
  const QString key = folders_.join(QLatin1Char('\n')) + QLatin1Char('\n') + name +
                      (use_fontconfig_ ? QStringLiteral("+fc") : QString());
  {
    QMutexLocker lock(&mutex);
    auto hit = cache.constFind(key);
    if (hit != cache.constEnd()) return *hit;
  }
  QString path = find_by_name(name);
  if (path.isEmpty() && use_fontconfig_) {
    // A style belongs to its own comma part: in A,B:bold only B is asked for in bold.
    for (const QString& family : substitute_pattern(name).split(QLatin1Char(','))) {
      path = fontconfig_match(family);
      if (!path.isEmpty()) break;
    }
  }
  QMutexLocker lock(&mutex);
  // The lock was free during the search, so two threads may look for one name at once and the
  // later insert wins. Empty answers are kept too.
  cache.insert(key, path);
  return path;
}

FontLocator& font_locator() {
  static SystemFontLocator real;
  return g_override ? *g_override : real;
}

void set_font_locator(FontLocator* locator) { g_override = locator; }

}  // namespace tavorin
