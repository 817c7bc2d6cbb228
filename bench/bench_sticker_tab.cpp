// The Sticker Manager tab at 20,000 stickers in 500 folders: a whole load through the tab (rows, caches,
// tree, pills, image worker) and one filter run from the typed text to the repainted tree view.
// Data is made by the sqlite3 CLI with recursive CTEs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "core/app_paths.h"
#include "core/startup.h"
#include "core/theme_manager.h"
#include "library/ui/sticker_manager_tab.h"
#include "printing/image_edits.h"
#include "support/fake_printer_port.h"
#include "support/recording_reporter.h"
#include "sticker_tab_fixture.h"

using namespace tavorin;

namespace {
using tavorin::bench::fixture;
}  // namespace

static void BM_TabLoadStickers(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    f.tab->load_stickers();
    f.wait_for_images();
    f.tab->tree()->viewport()->repaint();
  }
}
BENCHMARK(BM_TabLoadStickers)->Unit(benchmark::kMillisecond);

// The text the user typed reaches the filter; the 150 ms pause itself is left out.
static void BM_TabFilterKeystrokeToRepaintedTree(benchmark::State& state) {
  auto& f = fixture();
  QLineEdit* search = f.tab->search_entry();
  int n = 0;
  for (auto _ : state) {
    search->setText(++n % 2 ? QStringLiteral("box 12") : QStringLiteral("box 13"));
    f.tab->_do_filter_stickers();
    f.tab->tree()->viewport()->repaint();
  }
}
BENCHMARK(BM_TabFilterKeystrokeToRepaintedTree)->Unit(benchmark::kMillisecond);

static void BM_TabFilterClearedToRepaintedTree(benchmark::State& state) {
  auto& f = fixture();
  QLineEdit* search = f.tab->search_entry();
  for (auto _ : state) {
    search->setText(QStringLiteral("box 1"));
    f.tab->_do_filter_stickers();
    search->clear();
    f.tab->_do_filter_stickers();
    f.tab->tree()->viewport()->repaint();
  }
}
BENCHMARK(BM_TabFilterClearedToRepaintedTree)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  reset_TM();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
