// The schema as the sqlite3 command-line program sees it: fresh order, defaults, seeds, upgrades.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "core/db.h"
#include "core/settings.h"
#include "support/test_env.h"

using namespace tavorin;
using tavorin::test::FatalExit;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;

namespace {

// Prepares databases in different states, runs the start-up steps on them and looks at the files
// from outside with the sqlite3 tool. init_db() makes the tables and seeds, and
// _migrate_existing_db() then brings older tables up to date; most tests compare the schema, rows
// or error log after one or both. The rest cover what happens when a database cannot be opened,
// has vanished, is locked or belongs to something else. A TestEnv built with false leaves the
// database for the test to supply.
QString columns_of(const QString& db, const QString& table) {
  return sqlite3_cli(db, QStringLiteral("SELECT group_concat(name||':'||type||':'||coalesce(dflt_value,'-')||':'||"
                                        "\"notnull\"||':'||pk, ' ') FROM pragma_table_info('%1')")
                             .arg(table));
}

// One table and the full text that columns_of() must return for it, so a change in order, type or
// default fails the comparison.
struct TableCase {
  const char* table;
  const char* columns;
};

// name:type:default:notnull:pk, in physical order of a database this program created.
const TableCase kFreshTables[] = {
    {"stickers",
     "id:INTEGER:-:0:1 name:TEXT:-:0:0 image_path:TEXT:-:0:0 printer:TEXT:-:0:0 quantity:INTEGER:-:0:0 "
     "locked:INTEGER:0:0:0 edits:TEXT:'{}':0:0 tags:TEXT:'':0:0 folder_id:INTEGER:NULL:0:0 brands:TEXT:'':0:0 "
     "notes:TEXT:'':0:0 bonus_qty:INTEGER:1:0:0 bonus_on:INTEGER:0:0:0 label_builder_data:TEXT:NULL:0:0 "
     "orientation:TEXT:'portrait':0:0 local_only:INTEGER:0:0:0 qty_presets:TEXT:NULL:0:0"},
    {"kits",
     "id:INTEGER:-:0:1 name:TEXT:-:0:0 barcode:TEXT:-:0:0 locked:INTEGER:0:0:0 tags:TEXT:'':0:0 "
     "folder_id:INTEGER:NULL:0:0 brands:TEXT:'':0:0 bonus_qty:INTEGER:1:0:0 bonus_on:INTEGER:0:0:0 "
     "notes:TEXT:'':0:0 qty_presets:TEXT:NULL:0:0"},
    {"kit_items", "id:INTEGER:-:0:1 kit_id:INTEGER:-:0:0 sticker_id:INTEGER:-:0:0 quantity:INTEGER:-:0:0"},
    {"settings", "key:TEXT:-:0:1 value:TEXT:-:0:0"},
    {"folders",
     "id:INTEGER:-:0:1 name:TEXT:-:1:0 parent_id:INTEGER:NULL:0:0 type:TEXT:'sticker':0:0 "
     "sort_order:INTEGER:0:0:0 local_only:INTEGER:0:0:0"},
    {"print_history",
     "id:INTEGER:-:0:1 timestamp:TEXT:-:1:0 printer:TEXT:-:1:0 sticker_id:INTEGER:-:0:0 sticker_name:TEXT:-:0:0 "
     "kit_id:INTEGER:-:0:0 kit_name:TEXT:-:0:0 quantity:INTEGER:1:1:0 source:TEXT:'manual':0:0 "
     "success:INTEGER:1:0:0"},
    {"app_sessions", "id:INTEGER:-:0:1 started_at:TEXT:-:1:0 ended_at:TEXT:-:0:0"},
    {"printer_supplies",
     "printer_name:TEXT:-:0:1 roll_size:INTEGER:500:0:0 labels_used:INTEGER:0:0:0 "
     "reminder_threshold:INTEGER:0:0:0 last_reset_at:TEXT:-:0:0"},
};

// Repeats the two database steps of a program start, in their required order: the migration adds
// columns but does not make missing tables.
void start_again() {
  init_db();
  _migrate_existing_db();
}

}  // namespace

TEST(StoreSchema, FreshDatabaseHasEveryTableColumnAndSeed) {
  TestEnv env;
  const QString db = env.db_path();
  ASSERT_TRUE(QFile::exists(db));
  EXPECT_EQ(sqlite3_cli(db, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                            "WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid)"),
            "stickers,kits,kit_items,settings,folders,print_history,app_sessions,printer_supplies");
  for (const TableCase& c : kFreshTables) {
    EXPECT_EQ(columns_of(db, c.table), QString::fromLatin1(c.columns)) << c.table;
  }
  // The 40 seeds in table order, with their seeded values.
  QStringList expected;
  // A key whose seeded text is null has only a default in code and gets no row, so it is left out
  // here.
  for (const SettingKey& k : settings_keys()) {
    if (k.seeded) expected << QStringLiteral("%1=%2").arg(k.key, k.seeded);
  }
  ASSERT_EQ(expected.size(), 40);
  // Reading by rowid gives the order of insertion. Sorting by key would hide seeds written in the
  // wrong order.
  EXPECT_EQ(sqlite3_cli(db, "SELECT group_concat(key||'='||value, '|') FROM (SELECT * FROM settings ORDER BY rowid)"),
            expected.join('|'));
  // The list above is built from the same key table that the program uses, so this literal catches
  // a wrong value in that table itself.
  EXPECT_EQ(sqlite3_cli(db, "SELECT value FROM settings WHERE key='qty_presets'"), "1,4,7,10,13,16");
  // WAL mode is recorded in the database file, which is why another process can see it.
  EXPECT_EQ(sqlite3_cli(db, "PRAGMA journal_mode"), "wal");
}

TEST(StoreSchema, FirstStartMakesFolderLogAndDatabaseButNoConfig) {
  TestEnv env;
  EXPECT_EQ(env.data_dir(), QDir(env.path("local")).filePath("Tavorin"));
  EXPECT_TRUE(QFile::exists(env.data_dir() + "/tavorin_errors.log"));
  // The log exists from the start but stays empty, so any text in it later means that something
  // failed.
  EXPECT_EQ(QFileInfo(env.data_dir() + "/tavorin_errors.log").size(), 0);
  EXPECT_TRUE(QFile::exists(env.data_dir() + "/stickers.db"));
  EXPECT_FALSE(QFile::exists(env.data_dir() + "/tavorin.cfg"));
}

TEST(StoreSchema, SecondStartChangesNothing) {
  TestEnv env;
  // The changed switch shows that seeding leaves an existing value alone, and the extra row shows
  // that user data stays.
  sqlite3_cli(env.db_path(), "UPDATE settings SET value='1' WHERE key='autosave'; "
                             "INSERT INTO stickers(name) VALUES('kept');");
  // The dump holds the schema and every row as SQL text, so one comparison covers both.
  const QString before = sqlite3_cli(env.db_path(), ".dump");
  start_again();
  EXPECT_EQ(sqlite3_cli(env.db_path(), ".dump"), before);
  EXPECT_EQ(QFileInfo(env.data_dir() + "/tavorin_errors.log").size(), 0) << "duplicate columns are not errors";
}

TEST(StoreSchema, OldDatabaseGainsColumnsAndKeepsRowsAndSettings) {
  TestEnv env(false);
  QDir().mkpath(env.data_dir());
  // An old program's database: fewer columns, a changed setting, and rows in every table it had.
  sqlite3_cli(env.db_path(),
              "CREATE TABLE stickers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, image_path TEXT, printer TEXT,"
              " quantity INTEGER, locked INTEGER DEFAULT 0, edits TEXT DEFAULT '{}', tags TEXT DEFAULT '',"
              " folder_id INTEGER DEFAULT NULL, brands TEXT DEFAULT '', notes TEXT DEFAULT '',"
              " bonus_qty INTEGER DEFAULT 1);"
              "CREATE TABLE kits (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, barcode TEXT UNIQUE,"
              " locked INTEGER DEFAULT 0, tags TEXT DEFAULT '', folder_id INTEGER DEFAULT NULL,"
              " brands TEXT DEFAULT '', bonus_qty INTEGER DEFAULT 1);"
              "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);"
              "INSERT INTO settings VALUES ('tag_sort','usage'), ('qty_presets','2,3');"
              "INSERT INTO stickers (name, image_path, printer, quantity, tags) VALUES ('Box', '/i/box.png', 'Zebra', 3, 'a,b');"
              "INSERT INTO kits (name, barcode) VALUES ('Starter', 'K1');");
  // This adds the tables the old file lacks and must leave the two existing settings alone; the
  // next call adds the missing columns.
  init_db();
  _migrate_existing_db();
  const QString db = env.db_path();
  // The old row has to show the defaults of the columns added after it was written, such as
  // portrait and 0, next to its own untouched values.
  EXPECT_EQ(sqlite3_cli(db, "SELECT name, image_path, printer, quantity, tags, edits, bonus_qty, orientation,"
                            " local_only, bonus_on, coalesce(label_builder_data,'null') FROM stickers"),
            "Box|/i/box.png|Zebra|3|a,b|{}|1|portrait|0|0|null");
  EXPECT_EQ(sqlite3_cli(db, "SELECT name, barcode, notes, bonus_on, coalesce(qty_presets,'null') FROM kits"),
            "Starter|K1||0|null");
  EXPECT_EQ(sqlite3_cli(db, "SELECT value FROM settings WHERE key='tag_sort'"), "usage");
  EXPECT_EQ(sqlite3_cli(db, "SELECT value FROM settings WHERE key='qty_presets'"), "2,3");
  // The two old settings are kept and the other 38 are seeded, which makes 40.
  EXPECT_EQ(sqlite3_cli(db, "SELECT count(*) FROM settings"), "40");
  // Grown by migration, the tail of the table is in the order the steps added it.
  EXPECT_TRUE(columns_of(db, "stickers").endsWith(
      "bonus_qty:INTEGER:1:0:0 bonus_on:INTEGER:0:0:0 label_builder_data:TEXT:NULL:0:0 "
      "orientation:TEXT:'portrait':0:0 local_only:INTEGER:0:0:0 qty_presets:TEXT:NULL:0:0"))
      << columns_of(db, "stickers").toStdString();
}

TEST(StoreSchema, MigrationNeverCreatesTables) {
  TestEnv env(false);
  QDir().mkpath(env.data_dir());
  // The id has no AUTOINCREMENT on purpose: that would make SQLite add its own sqlite_sequence
  // table, which the unfiltered table list below would then include.
  sqlite3_cli(env.db_path(), "CREATE TABLE stickers (id INTEGER PRIMARY KEY, name TEXT); CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);");
  _migrate_existing_db();
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT group_concat(name) FROM sqlite_master WHERE type='table'"),
            "stickers,settings");
  // The migration adds just the three preview sizes; the other seeds come from init_db(), which is
  // not called here.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT group_concat(key) FROM (SELECT key FROM settings ORDER BY rowid)"),
            "preview_px_small,preview_px_medium,preview_px_large");
  EXPECT_EQ(QFileInfo(env.data_dir() + "/tavorin_errors.log").size(), 0) << "missing tables are not errors";
}

TEST(StoreSchema, UnopenableDatabaseIsFatalWithExitCodeOne) {
  struct Case {
    const char* what;
    // Builds the bad path inside the case's own TestEnv and returns it, so the cases share no
    // files.
    std::function<QString(TestEnv&)> make;
    const char* error_part;
  };
  const Case cases[] = {
      {"text file", [](TestEnv& e) {
         QFile f(e.path("notes.txt"));
         f.open(QIODevice::WriteOnly);
         f.write("this is not a database, just some text long enough to have a header\n");
         return e.path("notes.txt");
       }, "file is not a database"},
      {"folder", [](TestEnv& e) { QDir().mkpath(e.path("adir")); return e.path("adir"); }, "unable to open"},
      {"configured file missing", [](TestEnv& e) { return e.path("share/gone/stickers.db"); }, "unable to open"},
  };
  for (const Case& c : cases) {
    TestEnv env(false);
    // This must come after the TestEnv is built and before init_db(), which opens whatever path is
    // set here.
    paths().DB_PATH = c.make(env);
    try {
      // In the tests a fatal error arrives as a FatalExit exception that carries the title, text
      // and exit code. If init_db() returns instead, the next line records the failure.
      init_db();
      ADD_FAILURE() << c.what << ": no fatal error";
    } catch (const FatalExit& e) {
      EXPECT_EQ(e.title, "Database Error") << c.what;
      EXPECT_EQ(e.code, 1) << c.what;
      EXPECT_TRUE(e.text.startsWith("Tavorin could not open its database:\n\n  " + paths().DB_PATH + "\n\nError: "))
          << e.text.toStdString();
      EXPECT_TRUE(e.text.contains(c.error_part)) << c.what << ": " << e.text.toStdString();
      // The message has to name the config file, because deleting that file is how the user gets
      // back to a local database.
      EXPECT_TRUE(e.text.endsWith("delete the file:\n  " + paths().CONFIG_PATH +
                                  "\nand restart \u2014 Tavorin will create a fresh local database."));
    }
    EXPECT_FALSE(QFile::exists(env.path("share"))) << c.what << ": a missing share must not be created";
  }
}

TEST(StoreSchema, RoutineConnectionNeverCreatesAVanishedDatabase) {
  TestEnv env;
  // The -wal and -shm files belong to the database in WAL mode, so they are removed with it to
  // leave no trace of the old store.
  QFile::remove(env.db_path());
  QFile::remove(env.db_path() + "-wal");
  QFile::remove(env.db_path() + "-shm");
  // SQLite would make an empty file if the connection were opened with permission to create. The
  // user would then see an empty store in place of an error, so the open must fail.
  EXPECT_THROW(get_conn(), FatalExit);
  EXPECT_FALSE(QFile::exists(env.db_path()));
}

TEST(StoreSchema, JournalModeFollowsTheFileSystem) {
  TestEnv env(false);
  // The probe stands in for the real check of the file system. WAL relies on memory shared between
  // processes on one machine, so a network folder has to use the rollback journal, which SQLite
  // reports as "delete".
  set_network_fs_probe([](const QString&) { return true; });
  init_db();
  EXPECT_EQ(sqlite3_cli(env.db_path(), "PRAGMA journal_mode"), "delete");
  EXPECT_FALSE(QFile::exists(env.db_path() + "-wal"));
  set_network_fs_probe([](const QString&) { return false; });
  // Opening a routine connection is enough to change the mode of an existing file; init_db() is
  // not needed again.
  get_conn();
  EXPECT_EQ(sqlite3_cli(env.db_path(), "PRAGMA journal_mode"), "wal");
  // Null brings back the real check, which the next line uses. The probe is shared by the whole
  // process, so leaving it set would carry over into later tests.
  set_network_fs_probe(nullptr);
  EXPECT_FALSE(is_network_file_system(env.db_path())) << "a temporary folder is local";
}

TEST(StoreSchema, LockBeyondTheBusyTimeoutFailsOnlyTheOperation) {
  TestEnv env;
  // A short timeout keeps the test quick, since the blocked read below waits this long before it
  // gives up.
  set_db_busy_timeout_ms(200);
  // Another PC holding an exclusive lock: the operation fails with SQLite's lock error; the program goes on.
  Connection holder = Connection::open(env.db_path(), Connection::Mode::ReadWrite, 100);
  // In WAL mode readers carry on beside a writer, even one that began with EXCLUSIVE. Only with
  // the rollback journal does the lock below shut out the read.
  holder.exec("PRAGMA journal_mode=DELETE");
  holder.exec_script("BEGIN EXCLUSIVE");
  holder.exec("INSERT INTO settings VALUES ('x','1')");
  try {
    // The lock must surface as a DbError that the caller can handle. A FatalExit here would mean
    // that a passing lock ends the program, and this handler would not catch it.
    load_setting("autosave");
    ADD_FAILURE() << "expected a lock error";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.is_busy()) << e.what();
    EXPECT_EQ(e.text(), "database is locked");
  }
  // Ending the transaction releases the lock and drops the inserted row. The next read then works
  // without any restart and finds the seeded "0".
  holder.rollback();
  EXPECT_EQ(load_setting("autosave").value_or("?"), "0");
}

TEST(StoreSchema, VerifyRecognisesOnlyTavorinDatabases) {
  TestEnv env;
  sqlite3_cli(env.db_path(), "INSERT INTO stickers(name) VALUES ('a'),('b'); INSERT INTO kits(name) VALUES ('k');");
  VerifyResult ok = _verify_tavorin_db(env.db_path());
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.stickers, 2);
  EXPECT_EQ(ok.kits, 1);
  EXPECT_EQ(ok.message, "");

  // Setting user_version makes the tool write a real database file that has no tables, so the
  // check fails on the missing table and not on the file format.
  sqlite3_cli(env.path("empty.db"), "PRAGMA user_version=1");
  EXPECT_EQ(_verify_tavorin_db(env.path("empty.db")).message,
            "No 'stickers' table \u2014 this is not a Tavorin database.");
  // The tables are looked for in order: with neither present the message names stickers, and with
  // only stickers present it names kits.
  sqlite3_cli(env.path("half.db"), "CREATE TABLE stickers(id INTEGER)");
  EXPECT_EQ(_verify_tavorin_db(env.path("half.db")).message, "No 'kits' table \u2014 this is not a Tavorin database.");

  // Missing files are reported and never created, whatever the name looks like.
  for (const QString& name : {QStringLiteral("missing.db"), QStringLiteral("file:missing.db?mode=rwc"),
                              QStringLiteral("missing.db?mode=rwc")}) {
    // If such a name reached SQLite as a URI, mode=rwc would let it create the file. The name has
    // to be treated as a plain path.
    const QString p = env.path(name);
    VerifyResult r = _verify_tavorin_db(p);
    EXPECT_FALSE(r.ok) << name.toStdString();
    EXPECT_TRUE(r.message.contains("unable to open")) << r.message.toStdString();
    EXPECT_EQ(r.stickers + r.kits, 0);
    // The patterns also catch a file created under a shortened name, such as missing.db without
    // its question mark part.
    EXPECT_TRUE(QDir(env.dir()).entryList({"missing*", "file*"}).isEmpty()) << name.toStdString();
  }
  // Verifying may be pointed at any file the user picks, so it must leave the contents as they
  // were.
  const QString before = sqlite3_cli(env.db_path(), ".dump");
  _verify_tavorin_db(env.db_path());
  EXPECT_EQ(sqlite3_cli(env.db_path(), ".dump"), before);
}
