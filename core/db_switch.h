#pragma once
// Moving the running program to another database file: the new-location road (create and bring the
// schema up to date) and the join road (columns only). No widgets here.
#include <QString>
#include <functional>
#include <optional>

namespace tavorin {

// Opens the path as an SQLite database (creating an empty file where none exists, never a folder)
// and reads its schema, so a file that is not a database is refused before anything is stored.
// Nothing on success, else SQLite's error text.
std::optional<QString> test_open_database(const QString& path);

enum class DbSwitchRoad {
  NewLocation,  // init_db, then _migrate_existing_db
  Join,         // _migrate_existing_db only: never creates a table
};

struct DbSwitchHooks {
  // Runs first, on the old database: drops a waiting autosave and empties both forms, so nothing
  // that belongs to the old file can be saved into the new one under the same id.
  std::function<void()> release_forms;
  // Runs last, on the new database: reloads both lists.
  std::function<void()> refresh_all;
};

// Ends this run's session row in the old database, stores the path (absolute) in AppConfig and makes
// it the database in force, prepares the schema by the road, starts a session row in the new database
// and reloads. Returns the absolute path now in force.
QString switch_database(const QString& path, DbSwitchRoad road, const DbSwitchHooks& hooks);

}  // namespace tavorin
