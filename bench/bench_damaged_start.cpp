// The check that ends start-up on a damaged file before any window is built: its cost on a library of 20,000
// stickers with a print history of 1,000,000 rows (target: under 50 ms), and start-up of the whole window to
// its first shown frame on 20,000 stickers, which must cost what it did without the check.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "app/workbench.h"
#include "bench/sticker_tab_fixture.h"
#include "core/app_paths.h"
#include "core/db.h"
#include "core/startup.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "platform/printer_port.h"
#include "support/fake_printer_port.h"

namespace {

using namespace tavorin;

QString exe_dir() { return QFileInfo(QStringLiteral(TAVORIN_EXE)).absolutePath(); }

void run_sql(const char* sql) {
  QProcess p;
  p.start(QStandardPaths::findExecutable("sqlite3"), {paths().DB_PATH});
  p.waitForStarted();
  p.write(sql);
  p.closeWriteChannel();
  p.waitForFinished(600000);
  if (p.exitCode() != 0) qFatal("sqlite3 failed: %s", p.readAllStandardError().constData());
}

const char* HISTORY_SQL = R"SQL(
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
INSERT INTO print_history (timestamp, printer, sticker_id, sticker_name, kit_id, kit_name, quantity, source, success)
SELECT strftime('%Y-%m-%dT%H:%M:%S', '2020-01-01', '+' || i || ' minutes'), 'Zebra ' || (i % 4), 1 + i % 20000,
       'Box ' || (1 + i % 20000), NULL, NULL, 1 + i % 5, 'manual', 1 FROM n;
COMMIT;
PRAGMA wal_checkpoint(TRUNCATE);
)SQL";

// One library for both: 20,000 stickers in 500 folders, and with Arg(1) a million rows of history as well.
void make_library(bool history) {
  static QTemporaryDir* tmp = nullptr;
  static bool with_history = false;
  if (tmp && with_history == history) return;
  delete tmp;
  tmp = new QTemporaryDir;
  with_history = history;
  qputenv("LOCALAPPDATA", QFile::encodeName(tmp->path()));
  qputenv("XDG_DATA_HOME", QFile::encodeName(tmp->path() + "/xdg"));
  prepare_program();
  run_sql(bench::FIXTURE_SQL);
  if (history) run_sql(HISTORY_SQL);
}

void BM_StartCheck(benchmark::State& state) {
  make_library(state.range(0) != 0);
  for (auto _ : state) check_start_tables_sound();
  state.counters["history_rows"] = double(get_conn().query_int("SELECT count(*) FROM print_history").value_or(0));
  state.counters["stickers"] = double(get_conn().query_int("SELECT count(*) FROM stickers").value_or(0));
  state.SetLabel(state.range(0) ? "20,000 stickers, 1,000,000 history rows" : "20,000 stickers");
}
BENCHMARK(BM_StartCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_StartupToShownWindow(benchmark::State& state) {
  make_library(state.range(0) != 0);
  test::FakePrinterPort port;
  port.add_queue(QStringLiteral("Zebra 0"));
  ScopedPrinterPort use_port(port);
  for (auto _ : state) {
    auto window = std::make_unique<QMainWindow>();
    window->resize(1600, 1000);
    start_program(*window, [] { _load_color_themes(exe_dir(), QString()); });
    window->show();
    end_startup_lock_wait();
    QApplication::processEvents();
    state.PauseTiming();
    window.reset();
    QApplication::processEvents();
    reset_TM();
    state.ResumeTiming();
  }
  state.SetLabel(state.range(0) ? "20,000 stickers, 1,000,000 history rows" : "20,000 stickers");
}
BENCHMARK(BM_StartupToShownWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  install_font_substitutions();
  QApplication::setFont(ui_font(10));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
