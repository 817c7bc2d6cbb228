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

using namespace tavorin;

namespace {
constexpr int STICKERS = 20000;

const char* FIXTURE_SQL = R"SQL(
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

struct Fixture {
  QTemporaryDir tmp;
  test::FakePrinterPort port;
  test::RecordingReporter reporter;
  QMainWindow window;
  StickerApp* app = nullptr;
  StickerManagerTab* tab = nullptr;

  Fixture() {
    qputenv("LOCALAPPDATA", QFile::encodeName(tmp.path()));
    prepare_program();
    QProcess p;
    p.start(QStandardPaths::findExecutable("sqlite3"), {paths().DB_PATH});
    p.waitForStarted();
    p.write(FIXTURE_SQL);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (p.exitCode() != 0) qFatal("sqlite3 failed: %s", p.readAllStandardError().constData());
    StickerAppOps ops;
    ops.build_sticker_tab = [this](StickerApp& a) {
      StickerFormDialogs quiet;
      quiet.warning = quiet.error = quiet.information = [](const QString&, const QString&) {};
      quiet.ask_yes_no = [](const QString&, const QString&) { return false; };
      tab = new StickerManagerTab(a, port, reporter, quiet);
      tab->build_sticker_tab();
      a.ops.load_stickers = [this] { tab->load_stickers(); };
    };
    window.resize(1400, 900);
    app = new StickerApp(&window, std::move(ops));
    window.show();
    QTest::qWaitForWindowExposed(&window);
    QTest::qWait(400);
    wait_for_images();
  }
  void wait_for_images() {
    while (tab->image_check_pending()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};
Fixture& fixture() {
  static Fixture f;
  return f;
}
}  // namespace

static void BM_TabLoadStickers(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    f.tab->load_stickers();
    f.wait_for_images();
    f.tab->tree()->viewport()->repaint();
  }
}
BENCHMARK(BM_TabLoadStickers)->Unit(benchmark::kMillisecond);

// The text the user typed reaches the filter; the 150 ms pause itself is left out.
static void BM_TabFilterKeystrokeToRepaintedTree(benchmark::State& state) {
  Fixture& f = fixture();
  QLineEdit* search = f.app->sticker_search_entry;
  int n = 0;
  for (auto _ : state) {
    search->setText(++n % 2 ? QStringLiteral("box 12") : QStringLiteral("box 13"));
    f.tab->_do_filter_stickers();
    f.tab->tree()->viewport()->repaint();
  }
}
BENCHMARK(BM_TabFilterKeystrokeToRepaintedTree)->Unit(benchmark::kMillisecond);

static void BM_TabFilterClearedToRepaintedTree(benchmark::State& state) {
  Fixture& f = fixture();
  QLineEdit* search = f.app->sticker_search_entry;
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
