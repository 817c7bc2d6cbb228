/*
 * Opens, checks, creates and upgrades the database at DB_PATH. Working connections go through
 * open_db, which sets the journal mode and decides whether a failure is thrown or ends the
 * program; the checks open the file read-only by themselves, so they leave it unchanged. At
 * start-up the checks belong before init_db, which makes tables and seeds and then adds columns.
 * Timeout, deadline, reporter and file system probe are process-wide values that the setters
 * replace and each later open reads.
 */
#include "core/db.h"

#include <sys/vfs.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/app_paths.h"
#include "core/error_log.h"
#include "core/schema.h"
#include "core/settings.h"
#include "platform/file_checks.h"

namespace tavorin {

namespace {

void print_fatal_and_exit(const QString& title, const QString& text, int exit_code) {
  std::fprintf(stderr, "%s\n%s\n", qPrintable(title), qPrintable(text));
  std::exit(exit_code);
}

// A static inside a function is made on first use, so it is ready even for code that runs before
// main().
FatalDbReporter& fatal_reporter() {
  static FatalDbReporter r = print_fatal_and_exit;
  return r;
}

int& busy_timeout_ms() {
  static int ms = DB_BUSY_TIMEOUT_MS;
  return ms;
}

// Holds a value only between begin_startup_lock_wait and end_startup_lock_wait.
std::optional<QDeadlineTimer>& startup_deadline() {
  static std::optional<QDeadlineTimer> d;
  return d;
}

// The wait a new connection gets: the busy timeout, or during start-up what is left of it.
int connection_busy_timeout_ms() {
  // With a 15000 ms timeout of which 4000 are used up, the next connection may wait 11000 ms; once
  // the time is gone it gets 0 and a lock fails it at once.
  if (!startup_deadline()) return busy_timeout_ms();
  return int(std::max<qint64>(0, startup_deadline()->remainingTime()));
}

bool& open_failure_fatal() {
  static bool fatal = true;
  return fatal;
}

NetworkFsProbe& fs_probe() {
  static NetworkFsProbe p = is_network_file_system;
  return p;
}

// statfs magic numbers of file systems that live on another machine.
constexpr unsigned long kNetworkMagics[] = {
    0x6969UL,      // NFS
    0x517BUL,      // SMB
    0xFF534D42UL,  // CIFS
    0xFE534D42UL,  // SMB2
    0x5346414FUL,  // AFS
    0x73757245UL,  // CODA
    0x564CUL,      // NCP
    0x01021997UL,  // 9P
    0x00C36400UL,  // Ceph
    0x47504653UL,  // GPFS
    0x0BD00BD0UL,  // Lustre
};

// "Create" opens are allowed to make the folder and the file; routine opens are not. A quiet open throws
// every failure: it runs on a worker, where no report window may be shown.
Connection open_db(bool create, bool quiet = false) {
  const QString path = QFileInfo(paths().DB_PATH).absoluteFilePath();
  try {
    if (create) {
      const QString dir = QFileInfo(path).absolutePath();
      if (!QDir().mkpath(dir)) throw DbError(QStringLiteral("could not create the folder %1").arg(dir), 14);
    }
    const int wait_ms = connection_busy_timeout_ms();
    Connection conn =
        Connection::open(path, create ? Connection::Mode::ReadWriteCreate : Connection::Mode::ReadWrite, wait_ms);
    // Setting the journal mode can itself meet a lock or a damaged file. An error rethrown from
    // here lands in the outer handler, which applies the same test and passes it on.
    try {
      const QString mode = journal_mode_for(path);
      const QByteArray pragma = "PRAGMA journal_mode=" + mode.toLatin1();
      conn.exec(pragma.constData());
      conn.exec(QByteArray("PRAGMA busy_timeout=" + QByteArray::number(wait_ms)).constData());
    } catch (const DbError& e) {
      // Another PC holding the lock past the timeout fails this operation only.
      if (quiet || e.is_busy() || (!create && !open_failure_fatal())) throw;
      report_fatal_db_error(e.text());
    }
    return conn;
  } catch (const DbError& e) {
    // A lock is thrown in every mode. Other failures of a "create" open that is not quiet are
    // fatal even after set_open_failure_fatal(false); that switch affects routine opens only.
    if (quiet || e.is_busy() || (!create && !open_failure_fatal())) throw;
    report_fatal_db_error(e.text());
  }
}

// Judged by the start of SQLite's message. A duplicate column means the step was done on an
// earlier run, which is the normal case for an up-to-date database.
bool ignorable_column_step_error(const DbError& e) {
  const QString t = e.text();
  return t.startsWith(QLatin1String("duplicate column name")) || t.startsWith(QLatin1String("no such table"));
}

// Each step is committed by itself, so one that fails is logged or ignored and the others still
// take effect. A DbError does not reach the caller.
void run_column_steps(Connection& conn, const std::vector<ColumnStep>& steps) {
  for (const ColumnStep& s : steps) {
    const QByteArray sql =
        QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(s.table, s.column, s.definition).toUtf8();
    // Names cannot be bound in ALTER TABLE, so the statement is put together as text from the
    // program's own step list.
    try {
      conn.exec(sql.constData());
      conn.commit();
    } catch (const DbError& e) {
      if (!ignorable_column_step_error(e)) _tv_log(QStringLiteral("schema step failed: %1: %2").arg(sql, e.text()));
    }
  }
}

}  // namespace

// The deadline is fixed at this call; a later change of the busy timeout does not move it.
void begin_startup_lock_wait() { startup_deadline() = QDeadlineTimer(busy_timeout_ms()); }
void end_startup_lock_wait() { startup_deadline().reset(); }
bool startup_lock_wait_active() { return startup_deadline().has_value(); }

// Expects a non-empty list; check_core_columns tests that before it calls.
QString missing_core_columns_text(const QString& table, const QStringList& missing) {
  return QStringLiteral("The table '%1' lacks the column(s) %2, which Tavorin needs.").arg(table, missing.join(QStringLiteral(", ")));
}

void check_core_columns() {
  const QString path = QFileInfo(paths().DB_PATH).absoluteFilePath();
  if (!QFileInfo(path).isFile()) return;  // a new database gets the whole schema
  QStringList problems;
  try {
    // Not opened through open_db, since that would set the journal mode and so could write to a
    // file that has not been checked yet.
    Connection conn = Connection::open(path, Connection::Mode::ReadOnly, connection_busy_timeout_ms());
    for (const auto& [table, columns] : core_columns()) {
      QStringList present;
      Statement st = conn.prepare("SELECT name FROM pragma_table_info(?)", {QString::fromLatin1(table)});
      while (st.step()) present << st.row().text("name").toLower();
      if (present.isEmpty()) continue;  // a missing table is created by init_db
      QStringList missing;
      for (const char* c : columns) {
        // Names from the file were lowercased above because SQLite ignores their case, so the
        // entries in core_columns must be lowercase to match.
        if (!present.contains(QString::fromLatin1(c))) missing << QString::fromLatin1(c);
      }
      if (!missing.isEmpty()) problems << missing_core_columns_text(QString::fromLatin1(table), missing);
    }
  } catch (const DbError& e) {
    // A lock is waited out by the steps that follow; anything else (a damaged file) ends here.
    if (e.is_busy()) {
      _tv_log(QStringLiteral("core column check: %1").arg(e.text()));
      return;
    }
    report_fatal_db_error(e.text());
  }
  // Reported after the loop, so that one message names the gaps of all tables.
  if (!problems.isEmpty()) report_fatal_db_error(problems.join(QLatin1Char('\n')));
}

const QStringList& start_tables() {
  static const QStringList tables = {"sqlite_sequence", "settings",         "stickers", "kits", "kit_items",
                                     "folders",         "printer_supplies", "app_sessions"};
  return tables;
}

void check_start_tables_sound() {
  const QString path = QFileInfo(paths().DB_PATH).absoluteFilePath();
  if (!QFileInfo(path).isFile()) return;  // a new database gets the whole schema
  QString problem;
  try {
    Connection conn = Connection::open(path, Connection::Mode::ReadOnly, connection_busy_timeout_ms());
    QStringList present;
    Statement tables = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (tables.step()) present << tables.row().text_at(0);
    // The check stops at the first damaged table, so the order of the list decides which problem
    // is shown.
    for (const QString& table : start_tables()) {
      if (!present.contains(table)) continue;  // init_db creates it
      // The table name cannot be bound in a pragma; it comes from the list above, never from the file.
      const QByteArray sql = "PRAGMA quick_check(\"" + table.toLatin1() + "\")";
      Statement st = conn.prepare(sql.constData());
      // A sound table gives the single row "ok"; a damaged one gives rows of findings, of which
      // the first is kept.
      while (st.step()) {
        const QString line = st.row().text_at(0);
        if (line == QLatin1String("ok")) continue;
        if (problem.isEmpty()) problem = line;
        break;
      }
      if (!problem.isEmpty()) break;
    }
  } catch (const DbError& e) {
    // A lock is waited out by the steps that follow; anything else (a damaged file) ends here.
    if (e.is_busy()) {
      _tv_log(QStringLiteral("start check: %1").arg(e.text()));
      return;
    }
    report_fatal_db_error(e.text());
  }
  if (!problem.isEmpty()) report_fatal_db_error(QStringLiteral("database disk image is malformed\n%1").arg(problem));
}

void set_open_failure_fatal(bool fatal) { open_failure_fatal() = fatal; }

// Zero or a negative value restores the default of 15000 ms.
void set_db_busy_timeout_ms(int ms) { busy_timeout_ms() = ms > 0 ? ms : DB_BUSY_TIMEOUT_MS; }
int db_busy_timeout_ms() { return busy_timeout_ms(); }

// An empty function restores the default, which prints to stderr and exits.
void set_fatal_db_reporter(FatalDbReporter reporter) {
  fatal_reporter() = reporter ? std::move(reporter) : FatalDbReporter(print_fatal_and_exit);
}

void report_fatal_db_error(const QString& error) {
  // All three values go in with one arg call, so a path that happens to contain "%2" is not filled
  // in a second time.
  const QString text =
      QStringLiteral(
          "Tavorin could not open its database:\n\n  %1\n\nError: %2\n\n"
          "If this path is a network share, make sure it is connected.\n"
          "If it was copied from another machine, delete the file:\n  %3\n"
          "and restart \u2014 Tavorin will create a fresh local database.")
          .arg(paths().DB_PATH, error, paths().CONFIG_PATH);
  fatal_reporter()(QStringLiteral("Database Error"), text, 1);
  std::exit(1);  // a reporter that returns still ends the program
}

void set_network_fs_probe(NetworkFsProbe probe) { fs_probe() = probe ? std::move(probe) : is_network_file_system; }

bool is_network_file_system(const QString& path) {
  QFileInfo fi(path);
  // statfs needs something that exists, so for a database not yet made its folder is asked
  // instead. If that fails too, the path counts as local.
  const QByteArray dir = QFile::encodeName(fi.exists() ? fi.absoluteFilePath() : fi.absolutePath());
  struct statfs st {};
  if (statfs(dir.constData(), &st) != 0) return false;
  // Keeps the low 32 bits only. Where f_type is signed, 0xFF534D42 could arrive sign-extended as
  // 0xFFFFFFFFFF534D42 and would then match no entry.
  const auto magic = static_cast<unsigned long>(static_cast<unsigned int>(st.f_type));
  for (unsigned long m : kNetworkMagics) {
    if (magic == m) return true;
  }
  return false;
}

QString journal_mode_for(const QString& db_path) {
  return fs_probe()(db_path) ? QStringLiteral("DELETE") : QStringLiteral("WAL");
}

Connection get_conn() { return open_db(false); }
Connection get_worker_conn() { return open_db(false, true); }

void init_db(bool allow_create) {
  // Compares the paths as text without resolving links, so a link to the default file counts as
  // another path.
  const bool create = allow_create || QFileInfo(paths().DB_PATH).absoluteFilePath() ==
                                          QFileInfo(default_db_path()).absoluteFilePath();
  Connection conn = open_db(create);
  try {
    // Tables and seeds go in as one transaction, so a failure partway leaves neither behind.
    in_transaction(conn, [&] {
      for (const char* sql : create_table_statements()) conn.exec(sql);
      for (const SettingKey& k : settings_keys()) {
        if (!k.seeded) continue;
        // OR IGNORE keeps a value the user has already changed; only absent keys get their seed.
        conn.exec("INSERT OR IGNORE INTO settings (key, value) VALUES (?, ?)",
                  {QString::fromLatin1(k.key), QString::fromUtf8(k.seeded)});
      }
    });
  } catch (const DbError& e) {
    // Another PC writing for longer than the busy timeout: the tables exist already, so go on.
    if (!e.is_busy()) report_fatal_db_error(e.text());
    // Reached only for a lock, as report_fatal_db_error does not return.
    _tv_log(QStringLiteral("init_db: %1").arg(e.text()));
  }
  // Runs outside the transaction above, and also after a lock was met there, since each step
  // stands alone.
  run_column_steps(conn, init_column_steps());
}

void _migrate_existing_db() {
  Connection conn = get_conn();
  run_column_steps(conn, migrate_column_steps());
  // Each of these keys must be in the settings list with a seed, because the lookup result is used
  // without a null test.
  for (const char* key : {"preview_px_small", "preview_px_medium", "preview_px_large"}) {
    try {
      conn.exec("INSERT OR IGNORE INTO settings (key, value) VALUES (?, ?)",
                {QString::fromLatin1(key), QString::fromUtf8(settings_key(key)->seeded)});
    } catch (const DbError& e) {
      if (!e.text().startsWith(QLatin1String("no such table"))) {
        _tv_log(QStringLiteral("settings seed failed: %1: %2").arg(key, e.text()));
      }
    }
  }
}

// Failures come back as a message with ok false instead of ending the program, since the database
// in use is not affected.
VerifyResult _verify_tavorin_db(const QString& path) {
  VerifyResult r;
  // SQLite's open of a FIFO waits for ever for a writer.
  if (is_special_file(path)) {
    r.message = NOT_REGULAR_FILE_TEXT;
    return r;
  }
  try {
    Connection conn =
        Connection::open(QFileInfo(path).absoluteFilePath(), Connection::Mode::ReadOnly, busy_timeout_ms());
    bool has_stickers = false, has_kits = false;
    Statement st = conn.prepare("SELECT name FROM sqlite_master WHERE type='table'");
    // Reads every table name instead of stopping early, as the two may come in any order.
    while (st.step()) {
      const QString name = st.row().text("name");
      has_stickers |= name == QLatin1String("stickers");
      has_kits |= name == QLatin1String("kits");
    }
    if (!has_stickers) {
      r.message = QStringLiteral("No 'stickers' table \u2014 this is not a Tavorin database.");
      return r;
    }
    if (!has_kits) {
      r.message = QStringLiteral("No 'kits' table \u2014 this is not a Tavorin database.");
      return r;
    }
    r.stickers = conn.query_int("SELECT COUNT(*) FROM stickers").value_or(0);
    r.kits = conn.query_int("SELECT COUNT(*) FROM kits").value_or(0);
    // Set last, after both counts were read, so ok also means that the two tables can be read.
    r.ok = true;
  } catch (const DbError& e) {
    // Drops what was already filled in: if counting kits fails after 120 stickers were found, the
    // caller sees 0 and 0 with the error text.
    r = VerifyResult{};
    r.message = e.text();
  }
  return r;
}

}  // namespace tavorin
