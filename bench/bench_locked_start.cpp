// Start-up to the shown window while another program holds the database's write lock, with the real
// 15 s busy timeout: the window must come up after one busy timeout in all (target: under 16 s).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <memory>

#include "app/workbench.h"
#include "core/app_paths.h"
#include "core/db.h"
#include "core/startup.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "support/test_env.h"

namespace {

using namespace tavorin;

QString exe_dir() { return QFileInfo(QStringLiteral(TAVORIN_EXE)).absolutePath(); }

void BM_StartupToWindowWithTheFileLocked(benchmark::State& state) {
  set_db_busy_timeout_ms(DB_BUSY_TIMEOUT_MS);
  prepare_program();  // the database exists, as on a station that ran before
  for (auto _ : state) {
    state.PauseTiming();
    test::LockHolder other_pc(paths().DB_PATH);
    auto window = std::make_unique<QMainWindow>();
    window->resize(1600, 1000);
    state.ResumeTiming();
    start_program(*window, [] { _load_color_themes(exe_dir(), QString()); });
    window->show();
    end_startup_lock_wait();
    QApplication::processEvents();
    state.PauseTiming();
    other_pc.release();
    window.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToWindowWithTheFileLocked)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  qputenv("LOCALAPPDATA", QFile::encodeName(data.path()));
  QApplication app(argc, argv);
  install_font_substitutions();
  QApplication::setFont(ui_font(10));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
