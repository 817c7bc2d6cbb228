// The Database Location and Join Network Database dialogs through the real main window, with files
// made and read back by the sqlite3 CLI and the configuration file read by python3's json.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include "core/app_paths.h"
#include "core/db.h"
#include "core/pin_gate.h"
#include "core/ui/db_location_dialogs.h"
#include "shell_fixture.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

// db_path of tavorin.cfg as python3 reads it; "<none>" without the key or the file.
QString cfg_db_path() {
  QProcess p;
  p.start("/usr/bin/python3", {"-c",
                               "import json,sys,os\n"
                               "p=sys.argv[1]\n"
                               "print(json.load(open(p,encoding='utf-8')).get('db_path','<none>') if os.path.exists(p) "
                               "else '<none>')",
                               paths().CONFIG_PATH});
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Each test calls make() first, then run() with the function that opens a dialog. The fixture's
// titles and texts collect what was shown on the way.
class DbDialogs : public test::ShellFixture {
 protected:
  // The load hooks have to be in place before build(), because the start-up load already calls
  // them: loads is 2 when make() returns. The signal can be connected only afterwards, once app
  // exists.
  void make() {
    parts.forms.on_load_stickers = [this] { ++loads; };
    parts.forms.on_load_kits = [this] { ++loads; };
    build();
    // The two forms, each letting go of its record.
    for (int form = 0; form < 2; ++form) QObject::connect(app.get(), &StickerApp::database_switching, [this] { ++cleared; });
  }
  // Runs a dialog with `act`; message boxes on the way are recorded and answered OK.
  template <typename Dialog>
  void run(void (*open)(StickerApp&, DbFilePickers), const std::function<void(Dialog&)>& act,
           DbFilePickers pickers = {}) {
    // The handler sees every dialog that opens while `open` runs. The one of type Dialog is handed
    // to `act` and ends with the result it was left with; any other, such as a message box, is
    // accepted.
    drive = [act](QDialog& d) {
      if (auto* dialog = qobject_cast<Dialog*>(&d)) {
        act(*dialog);
        return dialog->result();
      }
      return int(QDialog::Accepted);
    };
    open(*app, std::move(pickers));
    // `act` usually refers to locals of the test, so the handler must not outlive this call.
    drive = nullptr;
  }
  QString tables(const QString& db) {
    // Names starting with sqlite_ are left out because AUTOINCREMENT makes SQLite add its own
    // sqlite_sequence table. Sorting makes the list comparable as one string.
    return sqlite3_cli(db, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type='table' "
                           "AND name NOT LIKE 'sqlite_%' ORDER BY name)");
  }
  // A database another PC uses: an older schema (no folders table, stickers without the added columns).
  QString make_shared_db(const QString& name, int stickers, int kits) {
    // The rows are named S1, S2 and so on, and K1, K2 and so on, so a test can tell that they
    // survived a join. Everything goes to the CLI as one script.
    const QString db = env.path(name);
    QString sql = "CREATE TABLE stickers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, image_path TEXT, "
                  "printer TEXT, quantity INTEGER, locked INTEGER DEFAULT 0);"
                  "CREATE TABLE kits (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, barcode TEXT UNIQUE, "
                  "locked INTEGER DEFAULT 0);"
                  "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);"
                  "CREATE TABLE app_sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, started_at TEXT NOT NULL, ended_at TEXT);";
    for (int i = 1; i <= stickers; ++i) sql += QString("INSERT INTO stickers (name, quantity) VALUES ('S%1', 1);").arg(i);
    for (int i = 1; i <= kits; ++i) sql += QString("INSERT INTO kits (name) VALUES ('K%1');").arg(i);
    sqlite3_cli(db, sql);
    return db;
  }
  // A run's row has no ended_at until the session is closed, so "1" means a session is still open
  // in that file and "0" that it was ended.
  QString open_session_count(const QString& db) {
    return sqlite3_cli(db, "SELECT COUNT(*) FROM app_sessions WHERE ended_at IS NULL");
  }

  int loads = 0, cleared = 0;
};

TEST_F(DbDialogs, ApplyCreatesTheSchemaStoresTheAbsolutePathAndClosesLater) {
  make();
  const QString old_db = env.db_path();
  // Only the folder is made here. The database file itself does not exist until Apply creates it.
  QDir().mkpath(env.path("share"));
  const QString fresh = env.path("share/new.db");
  // Clears the counts of the start-up load, so that the checks below see the switch alone.
  loads = cleared = 0;
  QString status;
  bool closed_at_once = true;
  run<DatabaseLocationDialog>(open_db_settings, [&](DatabaseLocationDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Database Location \u2014 New / Local");
    EXPECT_EQ(d.entry()->text(), old_db);
    // The blanks around the path must be trimmed; the status line, DB_PATH and the configuration
    // file are all compared with the bare path.
    d.entry()->setText("  " + fresh + "  ");
    QTest::mouseClick(d.apply_button(), Qt::LeftButton);
    // Status and result are read right after the click, before the event loop runs again, so the
    // delayed close cannot have happened yet.
    status = d.status_line()->text();
    closed_at_once = d.result() == QDialog::Accepted;
    // The extra 1500 ms is slack for a slow machine; the wait ends as soon as the dialog is
    // accepted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.result() == QDialog::Accepted; }, SAVED_CLOSE_DELAY_MS + 1500));
  });
  EXPECT_FALSE(closed_at_once) << "the dialog stays 2.5 s to show its status";
  EXPECT_EQ(status, "\u2705  Saved & connected: " + fresh);
  EXPECT_EQ(paths().DB_PATH, fresh);
  EXPECT_EQ(cfg_db_path(), fresh);
  EXPECT_EQ(tables(fresh), "app_sessions,folders,kit_items,kits,print_history,printer_supplies,settings,stickers");
  EXPECT_EQ(sqlite3_cli(fresh, "SELECT COUNT(*) FROM settings"), "40");
  EXPECT_EQ(loads, 2) << "both lists reload";
  EXPECT_EQ(cleared, 2) << "both forms are emptied";
  EXPECT_EQ(open_session_count(old_db), "0") << "the old database's session row is ended";
  EXPECT_EQ(open_session_count(fresh), "1");
}

TEST_F(DbDialogs, APathThatIsNoDatabaseIsRefusedBeforeAnythingIsStored) {
  make();
  const QString old_db = env.db_path();
  const QString text_file = env.path("notes.db");
  QFile f(text_file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("shopping list: labels, ribbon, more labels\n");
  f.close();
  const QString no_folder = env.path("nowhere/at/all/x.db");
  struct Case {
    QString entry;
    const char* title;
    QString text_starts;
  };
  // The three cases fail at different points: no path at all, a folder that does not exist, and a
  // file that is there but holds plain text.
  const Case cases[] = {
      {"   ", "Invalid Path", "Please enter a file path."},
      {no_folder, "Cannot Open Database", "Could not open database at:\n" + no_folder + "\n\n"},
      {text_file, "Cannot Open Database", "Could not open database at:\n" + text_file + "\n\nfile is not a database"},
  };
  for (const Case& c : cases) {
    titles.clear();
    texts.clear();
    run<DatabaseLocationDialog>(open_db_settings, [&](DatabaseLocationDialog& d) {
      d.entry()->setText(c.entry);
      d.apply_and_save();
      EXPECT_NE(d.result(), QDialog::Accepted);
      EXPECT_TRUE(d.status_line()->text().isEmpty());
      d.reject();
    });
    // titles starts with the dialog's own title, so the message box is at index 1, while texts
    // holds only message box texts and starts at 0. value() gives an empty string when no box
    // came, so the check fails without an out-of-range access.
    EXPECT_EQ(titles.value(1), c.title) << c.entry.toStdString();
    EXPECT_TRUE(texts.value(0).startsWith(c.text_starts)) << texts.value(0).toStdString();
    EXPECT_EQ(paths().DB_PATH, old_db);
    EXPECT_EQ(cfg_db_path(), "<none>");
  }
  // A failed attempt must not leave behind the folders of the path it tried.
  EXPECT_FALSE(QDir(env.path("nowhere")).exists());
  QFile again(text_file);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), "shopping list: labels, ribbon, more labels\n");
  EXPECT_EQ(open_session_count(old_db), "1") << "nothing switched";
}

TEST_F(DbDialogs, ResetBrowseAndCancelChangeNothing) {
  make();
  const QString old_db = env.db_path();
  // Set in memory only, so that the path in force and the local default differ. Otherwise the test
  // could not tell which of them Reset and the picker use.
  paths().DB_PATH = env.path("elsewhere.db");  // as if another file were in force
  DbFilePickers pickers;
  int asked = 0;
  pickers.choose_new = [&](QWidget*, const QString& current) -> std::optional<QString> {
    // The picker starts from the path in force, whatever the entry holds.
    EXPECT_EQ(current, env.path("elsewhere.db"));
    // The first call picks a file and the second returns nothing, as a cancelled picker does.
    return ++asked == 1 ? std::optional<QString>("/picked/by/user.db") : std::nullopt;
  };
  run<DatabaseLocationDialog>(
      open_db_settings,
      [&](DatabaseLocationDialog& d) {
        d.reset_to_local_default();
        EXPECT_EQ(d.entry()->text(), old_db);
        d.entry()->setText(env.path("typed/over.db"));
        d.browse();
        EXPECT_EQ(d.entry()->text(), "/picked/by/user.db");
        d.browse();  // cancelled: the entry stays
        EXPECT_EQ(d.entry()->text(), "/picked/by/user.db");
        QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
      },
      pickers);
  // The entry was changed several times, but only Apply may carry it over to DB_PATH or the
  // configuration file.
  EXPECT_EQ(paths().DB_PATH, env.path("elsewhere.db"));
  EXPECT_EQ(cfg_db_path(), "<none>");
  EXPECT_EQ(loads, 2) << "only the start-up load";
}

TEST_F(DbDialogs, JoinChecksReadOnlyAndConnectsWithColumnsOnly) {
  make();
  const QString old_db = env.db_path();
  const QString shared = make_shared_db("shared.db", 3, 2);
  // The full dump holds schema and rows as text, so any write made by the check would show up as a
  // difference.
  const QString before = sqlite3_cli(shared, ".dump");
  const QString no_kits = env.path("no_kits.db");
  // A valid SQLite file with only one of the expected tables: it opens without error and must be
  // refused for its content.
  sqlite3_cli(no_kits, "CREATE TABLE stickers (id INTEGER PRIMARY KEY);");
  loads = 0;
  run<JoinDatabaseDialog>(open_join_db_dialog, [&](JoinDatabaseDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Join Network Database");
    EXPECT_EQ(d.preview()->text(), "Click 'Check Database' to verify before connecting.");
    EXPECT_FALSE(d.connect_button()->isEnabled());
    d.check_database();
    EXPECT_EQ(d.preview()->text(), "\u274C  Please enter or browse to a database path.");
    d.entry()->setText(no_kits);
    d.check_database();
    EXPECT_EQ(d.preview()->text(),
              "\u274C  Cannot use this database:\n    No 'kits' table \u2014 this is not a Tavorin database.");
    EXPECT_FALSE(d.connect_button()->isEnabled());
    d.entry()->setText(" " + shared + " ");
    QTest::mouseClick(d.check_button(), Qt::LeftButton);
    EXPECT_EQ(d.preview()->text(),
              "\u2705  Valid Tavorin database found!\n    \U0001F4C4 Stickers: 3\n    \U0001F4E6 Kits:     2\n\n"
              "    Clicking 'Connect' will NOT change or delete any of this data.\n"
              "    Both computers will share this database in real time.");
    EXPECT_TRUE(d.connect_button()->isEnabled());
    EXPECT_EQ(sqlite3_cli(shared, ".dump"), before) << "checking writes nothing";
    EXPECT_EQ(paths().DB_PATH, old_db);
    // Connecting shows its message box from inside this click. The box is answered by the same
    // handler, and the dialog is already accepted when the click returns, with no delayed close.
    QTest::mouseClick(d.connect_button(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  EXPECT_EQ(titles.mid(1), QStringList{"Connected!"});
  EXPECT_EQ(texts.value(0), "Now connected to shared database:\n" + shared +
                                "\n\nFound 3 sticker(s) and 2 kit(s).\nThis setting is saved and will persist after restart.");
  EXPECT_EQ(paths().DB_PATH, shared);
  EXPECT_EQ(cfg_db_path(), shared);
  EXPECT_EQ(loads, 2);
  // Missing columns were added; no table was made and no row changed.
  EXPECT_EQ(tables(shared), "app_sessions,kits,settings,stickers");
  // These four columns are absent from the schema that make_shared_db writes, so a count of 4
  // means that joining added each of them.
  EXPECT_EQ(sqlite3_cli(shared, "SELECT COUNT(*) FROM pragma_table_info('stickers') WHERE name IN "
                                "('edits','orientation','qty_presets','label_builder_data')"),
            "4");
  EXPECT_EQ(sqlite3_cli(shared, "SELECT group_concat(name) FROM stickers"), "S1,S2,S3");
  EXPECT_EQ(open_session_count(old_db), "0");
  EXPECT_EQ(open_session_count(shared), "1");
}

TEST_F(DbDialogs, ConnectVerifiesTheEntryAgain) {
  make();
  const QString shared = make_shared_db("shared.db", 1, 1);
  run<JoinDatabaseDialog>(open_join_db_dialog, [&](JoinDatabaseDialog& d) {
    d.entry()->setText(shared);
    d.check_database();
    ASSERT_TRUE(d.connect_button()->isEnabled());
    // The button was enabled for the shared file, but the entry now names another one. An earlier
    // successful check must not vouch for a path typed later.
    d.entry()->setText(env.path("missing.db"));
    d.connect_to_database();
    EXPECT_FALSE(d.connect_button()->isEnabled());
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.reject();
  });
  EXPECT_EQ(titles.value(1), "Connection Failed");
  EXPECT_TRUE(texts.value(0).startsWith("Could not verify database:\n")) << texts.value(0).toStdString();
  EXPECT_FALSE(QFile::exists(env.path("missing.db"))) << "verifying never creates a file";
  EXPECT_EQ(cfg_db_path(), "<none>");
  EXPECT_EQ(paths().DB_PATH, env.db_path());
}

TEST_F(DbDialogs, AJoinedDatabasesSecurityModeWaitsForTheNextStart) {
  make();
  const QString shared = make_shared_db("secure.db", 1, 0);
  // The joined file asks for security mode and has a PIN, while the running program was started
  // from a database without either.
  sqlite3_cli(shared, QString("INSERT INTO settings VALUES ('security_mode', '1'), ('security_pin', '%1');")
                          .arg(_hash_pin("1234")));
  run<JoinDatabaseDialog>(open_join_db_dialog, [&](JoinDatabaseDialog& d) {
    d.entry()->setText(shared);
    d.check_database();
    d.connect_to_database();
  });
  ASSERT_EQ(paths().DB_PATH, shared);
  // The preference in memory keeps its start-up value although the database now in force stores
  // '1'.
  EXPECT_FALSE(app->preferences().security_mode->get());
  // Drops the titles from joining, so that the check below sees only what _require_pin opens.
  titles.clear();
  EXPECT_TRUE(app->_require_pin("save sticker"));
  EXPECT_TRUE(titles.isEmpty()) << "no PIN pad";
}

TEST_F(DbDialogs, BothDialogsPassThePinGateFirst) {
  // Stored before make(), since the mode is taken over at start-up and a later change would not
  // bring up the pad.
  save_setting("security_mode", true);
  save_setting("security_pin", _hash_pin("1234"));
  make();
  for (auto open : {open_db_settings, open_join_db_dialog}) {
    titles.clear();
    open(*app, DbFilePickers{});  // the pad is answered Cancel
    // The pad is the only title recorded: after Cancel the dialog behind it never opens.
    EXPECT_EQ(titles, QStringList{"\U0001F510 PIN Required"});
  }
}

TEST_F(DbDialogs, AnOldDatabaseLockedByAnotherPcDoesNotStopTheSwitch) {
  make();
  const QString old_db = env.db_path();
  // Keeps the wait for the locked file to a tenth of a second.
  set_db_busy_timeout_ms(100);
  QProcess holder;
  holder.start(QStringLiteral("/usr/bin/sqlite3"), {old_db});
  ASSERT_TRUE(holder.waitForStarted());
  // The SELECT is there for its output. The shell runs the statements in order, so once the word
  // can be read, BEGIN EXCLUSIVE has been carried out and the switch meets a held lock.
  holder.write("BEGIN EXCLUSIVE; SELECT 'locked';\n");
  ASSERT_TRUE(holder.waitForReadyRead(5000));
  const QString fresh = env.path("fresh.db");
  run<DatabaseLocationDialog>(open_db_settings, [&](DatabaseLocationDialog& d) {
    d.entry()->setText(fresh);
    d.apply_and_save();
    // Closes the dialog at once in place of waiting for its delayed close.
    d.accept();
  });
  // The other process has to let go of its lock and end before the counts below open the same
  // file.
  holder.write(".quit\n");
  holder.closeWriteChannel();
  holder.waitForFinished();
  EXPECT_EQ(paths().DB_PATH, fresh);
  EXPECT_EQ(open_session_count(fresh), "1");
  EXPECT_EQ(open_session_count(old_db), "1") << "the locked file could not take the end time";
}

}  // namespace
}  // namespace tavorin
