// Switching the real main window to a shared database of 20,000 stickers and 2,000 kits: the join road
// from Connect (verify, forms let go, session rows, column steps, both trees reloaded) to both trees
// repainted. Data is made by the sqlite3 CLI with recursive CTEs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/workbench.h"
#include "core/app_paths.h"
#include "core/db.h"
#include "core/db_switch.h"
#include "core/startup.h"
#include "core/theme_manager.h"
#include "core/ui/db_location_dialogs.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/sticker_manager_tab.h"
#include "support/fake_printer_port.h"

using namespace tavorin;

namespace {
// Fills tables that must already exist and not yet hold these ids. Folders 1 to 10 are roots; a
// later one hangs under i / 3, so folder 500 lies in 166 and a parent always has a lower id than
// its child. Every fifth folder is a kit folder, and (i % 100) * 5 + 5 yields only multiples of 5,
// from 5 to 500, so kits land in those alone. The 8,000 items give each of the 2,000 kits four
// different stickers. The image paths point into a folder that is not meant to exist.
const char* FIXTURE_SQL = R"SQL(
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)
INSERT INTO folders (id, name, parent_id, type, sort_order, local_only)
SELECT i, 'Folder ' || i, CASE WHEN i <= 10 THEN NULL ELSE i / 3 END, CASE WHEN i % 5 = 0 THEN 'kit' ELSE 'sticker' END,
       0, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
INSERT INTO stickers (id, name, image_path, printer, quantity, locked, tags, folder_id, brands, notes)
SELECT i, 'Box ' || i, '/nonexistent/img' || (i % 20) || '/file_' || i || '.png', 'Zebra ' || (i % 4), 1 + i % 9,
       i % 11 = 0, 'tag' || (i % 30) || ', common', CASE WHEN i % 10 = 0 THEN NULL ELSE (i % 500) + 1 END,
       'brand' || (i % 7), '' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
INSERT INTO kits (id, name, barcode, locked, tags, folder_id, brands) SELECT i, 'Kit ' || i, 'KB' || i, 0,
       'tag' || (i % 30), CASE WHEN i % 3 = 0 THEN NULL ELSE (i % 100) * 5 + 5 END, 'brand' || (i % 7) FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000)
INSERT INTO kit_items (kit_id, sticker_id, quantity) SELECT 1 + i % 2000, 1 + (i * 7) % 20000, 1 + i % 3 FROM n;
COMMIT;
)SQL";

void run_sqlite(const QString& db, const char* sql) {
  QProcess p;
  p.start(QStandardPaths::findExecutable("sqlite3"), {db});
  p.waitForStarted();
  p.write(sql);
  // The end of input is what makes the sqlite3 shell quit. Without it the wait below would run to
  // its full two minutes.
  p.closeWriteChannel();
  p.waitForFinished(120000);
  if (p.exitCode() != 0) qFatal("sqlite3 failed: %s", p.readAllStandardError().constData());
}

// Members are destroyed in reverse order, so the window goes first, then the port's scope, the
// port and last the folder with the databases. The raw pointers refer to objects owned within the
// window and must not be deleted here.
struct Fixture {
  QTemporaryDir tmp;
  test::FakePrinterPort port;
  std::unique_ptr<ScopedPrinterPort> use_port;
  QMainWindow window;
  StickerApp* app = nullptr;
  StickerManagerTab* stickers = nullptr;
  QString small_db, big_db;

  Fixture() {
    qputenv("LOCALAPPDATA", QFile::encodeName(tmp.path()));
    use_port = std::make_unique<ScopedPrinterPort>(port);
    prepare_program();
    small_db = paths().DB_PATH;
    big_db = tmp.filePath("shared.db");
    // Copied before it is filled, so both files have the same tables while the small one keeps
    // only what prepare_program() put there.
    QFile::copy(small_db, big_db);
    run_sqlite(big_db, FIXTURE_SQL);
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", paths().APP_DIR);
    window.resize(1400, 900);
    // No pointer to the workbench is kept, since it belongs to its shell and ends with it.
    app = &(new Workbench(window))->shell();
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    // Lets the event loop run for 300 ms, so that work queued by the first showing is not counted
    // in the first switch.
    QTest::qWait(300);
    stickers = window.findChild<StickerManagerTab*>();
  }
  // Keeps handling events, in slices of at most 5 ms, until the sticker tab reports no image check
  // pending. There is no time limit.
  void settle() {
    while (stickers->image_check_pending()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  // What Connect does once the entry is checked, then both trees painted.
  void connect_to(const QString& db) {
    if (!_verify_tavorin_db(db).ok) qFatal("not a database");
    switch_database(db, DbSwitchRoad::Join, main_window_switch_hooks(*app));
    // repaint() paints at once, where update() would only queue it, so the drawing falls inside
    // the measured time.
    stickers->tree()->viewport()->repaint();
    window.findChild<KitManagerTab*>()->tree()->viewport()->repaint();
  }
};
// Built on the first call, when main has already made the QApplication that widgets need; a plain
// global would be built too early. Both benchmarks share this one window.
Fixture& fixture() {
  static Fixture f;
  return f;
}
}  // namespace

// To the large database; the way back to the small one is not timed.
static void BM_JoinLargeDatabaseBothTreesReloaded(benchmark::State& state) {
  // Fetched before the loop, so building the window is not timed. Each pass starts and ends on the
  // small database.
  Fixture& f = fixture();
  for (auto _ : state) {
    f.connect_to(f.big_db);
    state.PauseTiming();
    // The large library's image check has to finish before the way back, and the small one's
    // before the clock restarts; otherwise leftover work would run into the next timed switch.
    f.settle();
    f.connect_to(f.small_db);
    f.settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_JoinLargeDatabaseBothTreesReloaded)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same, until the image check of the 20,000 rows has answered and the tree is redrawn with it.
static void BM_JoinLargeDatabaseUntilImagesChecked(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    f.connect_to(f.big_db);
    // Here the wait is timed on purpose. The second repaint must follow it, as the one in
    // connect_to() may have drawn the rows before the check had answered.
    f.settle();
    f.stickers->tree()->viewport()->repaint();
    state.PauseTiming();
    f.connect_to(f.small_db);
    f.settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_JoinLargeDatabaseUntilImagesChecked)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  // Applies only if no platform was chosen, so the benchmark can also be run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  reset_TM();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
