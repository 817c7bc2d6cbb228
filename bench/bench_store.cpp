// The store's per-operation cost and the start-up path up to a shown window, on a local file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>

#include "core/app_paths.h"
#include "core/db.h"
#include "core/print_history.h"
#include "core/print_journal.h"
#include "core/settings.h"
#include "core/startup.h"

using namespace tavorin;

namespace {
void use_fresh_data_folder(QTemporaryDir& tmp) {
  qputenv("LOCALAPPDATA", QFile::encodeName(tmp.path()));
  prepare_program();
}
}  // namespace

static void BM_GetConnAndLoadSetting(benchmark::State& state) {
  QTemporaryDir tmp;
  use_fresh_data_folder(tmp);
  for (auto _ : state) benchmark::DoNotOptimize(load_setting("qty_presets"));
}
BENCHMARK(BM_GetConnAndLoadSetting)->Unit(benchmark::kMicrosecond);

static void BM_RecordPrintHistory(benchmark::State& state) {
  QTemporaryDir tmp;
  use_fresh_data_folder(tmp);
  for (auto _ : state) _record_print_history("Zebra", 1, 1, QString("Box"));
}
BENCHMARK(BM_RecordPrintHistory)->Unit(benchmark::kMicrosecond);

// What the journal adds to each job a print road hands the spooler: an item's intents in one synced
// commit, then each job's mark. Argument: the item's copies; time per job is the counter per_job.
static void BM_JournalPerJob(benchmark::State& state) {
  QTemporaryDir tmp;
  use_fresh_data_folder(tmp);
  struct NoSpooler : PrinterPort {
    QStringList list_printers() override { return {}; }
    PageResult printable_page(const QString&) override { return {}; }
    PortResult submit_raster(const QString&, const QString&, const QImage&, const QString& = {}) override { return {}; }
    PortResult submit_file(const QString&, const QString&, const QString&, const QString& = {}) override { return {}; }
  } port;
  const int copies = int(state.range(0));
  PrintAction action(port, std::nullopt, std::nullopt, 1, QString("Kit"), SOURCE_SCANNER);
  int job = 0;
  for (auto _ : state)
    for (const QString& tag : action.jobs_starting("Zebra", copies)) action.job_accepted(tag, ++job);
  state.counters["per_job"] =
      benchmark::Counter(copies, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_JournalPerJob)->ArgName("copies")->Arg(1)->Arg(3)->Arg(40)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A new machine each time: data folder, log, schema and seeds, the run row and the maximised window.
static void BM_StartupToWindowShown(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir tmp;
    use_fresh_data_folder(tmp);
    QMainWindow w;
    _start_app_session();
    w.showMaximized();
    QApplication::processEvents();
    state.PauseTiming();
    w.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToWindowShown)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
