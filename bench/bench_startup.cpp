// Start-up of the whole program to its first painted window (the real assembly of every tab), on an
// empty library and on one of 20,000 stickers, 2,000 kits and 500 folders made by the sqlite3 CLI.
// The large library should cost little more than the empty one: the sticker table is read once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

#include "app/subsystems.h"
#include "core/app_paths.h"
#include "core/startup.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"

namespace {

using namespace tavorin;

const char* LIBRARY_SQL = R"SQL(
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)
INSERT INTO folders (id, name, parent_id, type, sort_order, local_only)
SELECT i, 'Folder ' || i,
       CASE WHEN i <= 400 THEN (CASE WHEN i <= 10 THEN NULL ELSE i / 3 END)
            ELSE (CASE WHEN i <= 410 THEN NULL ELSE 400 + (i - 400) / 3 END) END,
       CASE WHEN i <= 400 THEN 'sticker' ELSE 'kit' END, 0, CASE WHEN i = 10 THEN 1 ELSE 0 END
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
INSERT INTO stickers (id, name, image_path, printer, quantity, locked, tags, folder_id, brands, notes, local_only,
                      label_builder_data)
SELECT i, 'Box ' || i, '/nonexistent/img' || (i % 20) || '/file_' || i || '.png', 'Zebra ' || (i % 4), 1 + i % 9,
       i % 11 = 0, 'tag' || (i % 30) || ', common', CASE WHEN i % 10 = 0 THEN NULL ELSE (i % 400) + 1 END,
       'brand' || (i % 7), CASE WHEN i % 5 = 0 THEN 'note ' || i ELSE '' END, i % 50 = 0,
       CASE WHEN i % 10 = 0 THEN '{"elements":[{"type":"qrcode","content":"LOT-' || i || '"}]}' ELSE NULL END
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
INSERT INTO kits (id, name, barcode, locked, tags, folder_id, brands, notes)
SELECT i, 'Kit ' || i, 'KB' || i, i % 13 = 0, 'tag' || (i % 30), CASE WHEN i % 4 = 0 THEN NULL ELSE 401 + i % 100 END,
       'brand' || (i % 7), '' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000)
INSERT INTO kit_items (kit_id, sticker_id, quantity) SELECT 1 + i % 2000, 1 + (i * 7) % 20000, 1 + i % 3 FROM n;
COMMIT;
)SQL";

QString exe_dir() { return QFileInfo(QStringLiteral(TAVORIN_EXE)).absolutePath(); }

class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// Data folders: [0] an empty library, [1] the large one.
QTemporaryDir* g_folders[2];

void make_library(int which) {
  qputenv("LOCALAPPDATA", QFile::encodeName(g_folders[which]->path()));
  prepare_program();
  if (which == 0) return;
  QProcess p;
  p.start(QStandardPaths::findExecutable("sqlite3"), {paths().DB_PATH});
  p.waitForStarted();
  p.write(LIBRARY_SQL);
  p.closeWriteChannel();
  p.waitForFinished(120000);
  if (p.exitCode() != 0) qFatal("sqlite3 failed: %s", p.readAllStandardError().constData());
}

void BM_StartupToWindow(benchmark::State& state) {
  const int which = int(state.range(0));
  qputenv("LOCALAPPDATA", QFile::encodeName(g_folders[which]->path()));
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<QMainWindow>();
    window->resize(1600, 1000);
    state.ResumeTiming();
    start_program(*window, [] { _load_color_themes(exe_dir(), QString()); });
    PaintWatch watch;
    if (auto* tabs = window->findChild<QTabWidget*>()) tabs->tabBar()->installEventFilter(&watch);
    window->show();
    while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
    state.PauseTiming();
    window.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToWindow)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir empty, large;
  g_folders[0] = &empty;
  g_folders[1] = &large;
  QApplication app(argc, argv);
  install_font_substitutions();
  QApplication::setFont(ui_font(10));
  make_library(0);
  make_library(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
