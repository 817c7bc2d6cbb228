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

#include "app/workbench.h"
#include "bench/large_library.h"
#include "core/app_paths.h"
#include "core/startup.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"

namespace {

using namespace tavorin;


QString exe_dir() { return QFileInfo(QStringLiteral(TAVORIN_EXE)).absolutePath(); }

using bench::PaintWatch;

// Data folders: [0] an empty library, [1] the large one.
QTemporaryDir* g_folders[2];

void make_library(int which) {
  qputenv("LOCALAPPDATA", QFile::encodeName(g_folders[which]->path()));
  prepare_program();
  if (which == 0) return;
  QProcess p;
  p.start(QStandardPaths::findExecutable("sqlite3"), {paths().DB_PATH});
  p.waitForStarted();
  p.write(bench::large_library_sql(QStringLiteral("/nonexistent"), 20000, 20, 6000).toUtf8());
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
