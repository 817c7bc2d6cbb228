#include "core/db_switch.h"

#include <QFileInfo>

#include "core/app_config.h"
#include "core/app_paths.h"
#include "core/db.h"
#include "core/error_log.h"
#include "core/print_history.h"
#include "platform/file_checks.h"

namespace tavorin {

std::optional<QString> test_open_database(const QString& path) {
  // SQLite's open of a FIFO waits for ever for a writer.
  if (is_special_file(path)) return NOT_REGULAR_FILE_TEXT;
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

namespace {
// A step that meets another PC's lock past the busy time is logged; the switch goes on.
template <typename Fn>
void step(const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const DbError& e) {
    _tv_log(QStringLiteral("database switch: %1: %2").arg(QString::fromLatin1(what), e.text()));
  }
}
}  // namespace

QString switch_database(const QString& path, DbSwitchRoad road, const DbSwitchHooks& hooks) {
  if (hooks.release_forms) hooks.release_forms();
  step("ending the session row", [] { _end_app_session(); });
  _current_session_id().reset();
  set_db_path(path);
  if (road == DbSwitchRoad::NewLocation) step("creating the schema", [] { init_db(true); });
  step("adding missing columns", [] { _migrate_existing_db(); });
  step("starting the session row", [] { _start_app_session(); });
  if (hooks.refresh_all) hooks.refresh_all();
  return paths().DB_PATH;
}

}  // namespace tavorin
