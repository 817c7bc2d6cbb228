#pragma once
// Program-wide values chosen at start: the version, the data folder, the configuration file and the
// database in use. Kept behind one accessor so tests can point them at a temporary folder.
#include <QString>

namespace tavorin {

inline const QString APP_VERSION = QStringLiteral("v0.035");

struct ProgramPaths {
  QString APP_DIR;      // the data folder; never changes once chosen
  QString CONFIG_PATH;   // tavorin.cfg in the data folder
  QString DB_PATH;       // the database file in use; changed only by set_db_path
};

ProgramPaths& paths();

// The data folder by the start-up rule (LOCALAPPDATA, else the per-user data folder, else home);
// creates it with its parents. Falls back to the home folder itself when it cannot be created.
QString _get_app_data_dir();

// Chooses the data folder and sets APP_DIR and CONFIG_PATH (start-up step 2).
void init_program_paths();

// stickers.db in the data folder.
QString default_db_path();

}  // namespace tavorin
