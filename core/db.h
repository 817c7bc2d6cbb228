#pragma once
// The shared store: how every operation reaches DB_PATH, and how a database is created, upgraded and
// recognised.
#include <QString>
#include <QStringList>
#include <functional>

#include "core/sqlite_db.h"

namespace tavorin {

inline constexpr int DB_BUSY_TIMEOUT_MS = 15000;

// The wait get_conn gives a lock held by another connection; tests shorten it.
void set_db_busy_timeout_ms(int ms);
int db_busy_timeout_ms();

// While start-up runs, all its waits for a lock held by another PC share one busy timeout: each
// connection gets what is left of it, so a locked file delays the window once, not once per step.
void begin_startup_lock_wait();
void end_startup_lock_wait();
bool startup_lock_wait_active();

// Before the schema is touched: a stickers, kits or kit_items table that lacks one of the columns its
// CREATE statement made ends the program with "Database Error" naming them. Reads only.
void check_core_columns();
// The text that names what is missing, or empty when every table has its core columns. For tests and the check.
QString missing_core_columns_text(const QString& table, const QStringList& missing);

// Before the schema is touched: the tables start-up reads and writes (everything but the print history,
// which may hold millions of rows and is read only by Statistics) must pass SQLite's quick check, so a damaged
// page ends the program with "Database Error" before any window is built or any byte is written. Reads only.
void check_start_tables_sound();
// The tables that check looks at, in the order it looks; for tests and the benchmark.
const QStringList& start_tables();

// Opens DB_PATH for one operation (busy timeout, journal mode, busy_timeout pragma). Never creates
// a missing file. A database that cannot be opened reports "Database Error" and ends the program;
// a lock that outlasts the busy timeout throws DbError and fails only the operation.
Connection get_conn();
// The same for a worker thread: every failure, a damaged file included, is thrown and none reported, since
// the report is a window. The caller reads again on the main thread to have it reported.
Connection get_worker_conn();

// Once the window runs, a database that cannot be opened (the file vanished, the share dropped) fails only
// the operation, like a lock, instead of ending the program: the forms may hold unsaved work. Start-up
// keeps the fatal "Database Error".
void set_open_failure_fatal(bool fatal);

// Creates the tables that are missing, seeds the settings and adds the older columns. Creates the file
// only when DB_PATH is the default local database, or when allow_create says the caller chose a new one.
void init_db(bool allow_create = false);

// Adds every missing column and the three preview size settings; never creates a table.
void _migrate_existing_db();

struct VerifyResult {
  bool ok = false;
  std::int64_t stickers = 0;
  std::int64_t kits = 0;
  QString message;
};
// Looks at a database to be joined without creating or changing it.
VerifyResult _verify_tavorin_db(const QString& path);

// The "Database Error" box and the exit that follows it. The window layer shows a message box; tests
// install a reporter that throws, so they see the text and the exit code. Must not return normally.
using FatalDbReporter = std::function<void(const QString& title, const QString& text, int exit_code)>;
void set_fatal_db_reporter(FatalDbReporter reporter);
[[noreturn]] void report_fatal_db_error(const QString& error);

// Whether a path lies on a network file system, where SQLite's WAL cannot be shared between machines.
using NetworkFsProbe = std::function<bool(const QString& path)>;
void set_network_fs_probe(NetworkFsProbe probe);
bool is_network_file_system(const QString& path);  // the real statfs-based probe

// The journal mode get_conn puts the database in: "wal" locally, "delete" on a network file system.
QString journal_mode_for(const QString& db_path);

}  // namespace tavorin
