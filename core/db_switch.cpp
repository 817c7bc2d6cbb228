#include "core/db_switch.h"

#include <QFileInfo>

#include "core/app_config.h"
#include "core/app_paths.h"
#include "core/db.h"
#include "core/print_history.h"

namespace tavorin {

std::optional<QString> test_open_database(const QString& path) {
  try {
    Connection conn =
        Connection::open(QFileInfo(path).absoluteFilePath(), Connection::Mode::ReadWriteCreate, DB_BUSY_TIMEOUT_MS);
    // SQLite reads the header only on the first statement: this is where "file is not a database" shows.
    conn.query_int("SELECT COUNT(*) FROM sqlite_master");
  } catch (const DbError& e) {
    return e.text();
  }
  return std::nullopt;
}

QString switch_database(const QString& path, DbSwitchRoad road, const DbSwitchHooks& hooks) {
  if (hooks.release_forms) hooks.release_forms();
  _end_app_session();
  _current_session_id().reset();
  set_db_path(path);
  if (road == DbSwitchRoad::NewLocation) {
    init_db(true);
    _migrate_existing_db();
  } else {
    _migrate_existing_db();
  }
  _start_app_session();
  if (hooks.refresh_all) hooks.refresh_all();
  return paths().DB_PATH;
}

}  // namespace tavorin
