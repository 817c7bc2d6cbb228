/*
 * Builds a complete tab once, on first use, and hands each later caller the same one. The
 * constructor does all the work in a fixed order: private data folder, schema, rows, tab, window.
 * It returns only when the image checks have finished, so a bench starts from a settled tab.
 */
#pragma once
// The Sticker Manager tab in a real window over 20,000 stickers in 500 folders (50 of them private, one
// private folder), made by the sqlite3 CLI with recursive CTEs; shared by the benches of the tab.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/app_paths.h"
#include "core/startup.h"
#include "core/ui/sticker_app.h"
#include "library/ui/sticker_manager_tab.h"
#include "support/fake_printer_port.h"
#include "support/recording_reporter.h"
#include "support/shell_parts.h"

namespace tavorin::bench {

// The SQL below spells out the same number, so a change here needs one there too.
inline constexpr int STICKERS = 20000;

// Parents have lower ids than their children (folder 11 lies under 3, folder 500 under 166), so
// the tree has no cycles. Every tenth sticker has no folder; sticker 1 goes into folder 2.
inline const char* FIXTURE_SQL = R"SQL(
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)
INSERT INTO folders (id, name, parent_id, type, sort_order, local_only)
SELECT i, 'Folder ' || i, CASE WHEN i <= 10 THEN NULL ELSE i / 3 END, 'sticker', 0, i = 10 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
INSERT INTO stickers (id, name, image_path, printer, quantity, locked, tags, folder_id, brands, notes, local_only)
SELECT i, 'Box ' || i, '/nonexistent/img' || (i % 20) || '/file_' || i || '.png', 'Zebra ' || (i % 4), 1 + i % 9,
       i % 11 = 0, 'tag' || (i % 30) || ', common', CASE WHEN i % 10 = 0 THEN NULL ELSE (i % 500) + 1 END,
       'brand' || (i % 7), CASE WHEN i % 5 = 0 THEN 'note ' || i ELSE '' END, i % 50 = 0
FROM n;
COMMIT;
)SQL";

struct StickerTabFixture {
  QTemporaryDir tmp;
  test::FakePrinterPort port;
  test::RecordingReporter reporter;
  test::ShellParts parts;
  QMainWindow window;
  StickerApp* app = nullptr;
  StickerManagerTab* tab = nullptr;

  StickerTabFixture() {
    // The data folder is chosen from LOCALAPPDATA, so this must come before the paths are set up,
    // or the rows would go into the user's own database.
    qputenv("LOCALAPPDATA", QFile::encodeName(tmp.path()));
    prepare_program();
    QProcess p;
    p.start(QStandardPaths::findExecutable("sqlite3"), {paths().DB_PATH});
    p.waitForStarted();
    p.write(FIXTURE_SQL);
    // End of input makes the CLI finish; without it the wait below would run to its limit.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (p.exitCode() != 0) qFatal("sqlite3 failed: %s", p.readAllStandardError().constData());
    window.resize(1400, 900);
    // The lambda reads tab when it is called, so it can be installed before the tab exists but
    // must not run until then.
    parts.forms.on_load_stickers = [this] { tab->load_stickers(); };
    app = parts.make(&window);
    StickerFormDialogs quiet;
    // A modal box would block the run, so messages vanish and questions are answered with no.
    quiet.warning = quiet.error = quiet.information = [](const QString&, const QString&) {};
    quiet.ask_yes_no = [](const QString&, const QString&) { return false; };
    tab = new StickerManagerTab(*app, app->preferences(), port, reporter, quiet);
    tab->build_sticker_tab();
    app->start();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) qFatal("the window was never shown");
    QTest::qWait(400);
    wait_for_images();
  }
  // Handles events in slices of up to 5 ms, because the results need a running event loop; there
  // is no time limit.
  void wait_for_images() {
    while (tab->image_check_pending()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};
// Made once and never destroyed: its window must not outlive the QApplication of main() at exit.
inline StickerTabFixture& fixture() {
  static auto* f = new StickerTabFixture;
  return *f;
}

}  // namespace tavorin::bench
