/*
 * Picks the per-user data folder and derives the configuration and default database paths from it.
 * All callers share the one static ProgramPaths, so init_program_paths must run before
 * default_db_path, which builds on APP_DIR. DB_PATH is not set here.
 */
#include "core/app_paths.h"

#include <QDir>
#include <QFileInfo>

namespace tavorin {

namespace {
constexpr auto kAppFolder = "Tavorin";
constexpr auto kConfigFile = "tavorin.cfg";
constexpr auto kDefaultDb = "stickers.db";
}  // namespace

ProgramPaths& paths() {
  static ProgramPaths p;
  return p;
}

QString _get_app_data_dir() {
  const QString home = QDir::homePath();
  QString base = qEnvironmentVariable("LOCALAPPDATA");
  if (base.isEmpty()) {
    // Linux has no LOCALAPPDATA; the per-user data folder plays its part.
    base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME such as "data" is ignored, as it would depend on the working
    // directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = home + QStringLiteral("/.local/share");
  }
  const QString dir = QDir::cleanPath(base + QLatin1Char('/') + QLatin1String(kAppFolder));
  if (QDir().mkpath(dir) && QFileInfo(dir).isDir()) return dir;
  return home;
}

void init_program_paths() {
  ProgramPaths& p = paths();
  p.APP_DIR = _get_app_data_dir();
  p.CONFIG_PATH = QDir(p.APP_DIR).filePath(QLatin1String(kConfigFile));
}

QString default_db_path() { return QDir(paths().APP_DIR).filePath(QLatin1String(kDefaultDb)); }

}  // namespace tavorin
