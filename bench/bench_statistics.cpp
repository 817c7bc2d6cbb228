// A refresh of the Statistics tab over 1,000,000 print history rows spread over two years and 20
// printers: the queries alone per period, and the whole tab refresh (queries and widgets, offscreen).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "core/app_paths.h"
#include "core/db.h"
#include "core/startup.h"
#include "printing/statistics.h"
#include "printing/ui/statistics_tab.h"

namespace tavorin {
namespace {

constexpr int HISTORY_ROWS = 1000000;
constexpr int PRINTERS = 20;
// 63,072,000 seconds, which still fits an int.
constexpr int SPAN_SECONDS = 2 * 365 * 24 * 3600;

// Waits up to ten minutes for the CLI and aborts the whole run on failure, since figures from a
// half-filled database would mean nothing.
void sqlite3(const QString& db, const QString& sql) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/sqlite3"), {db, sql});
  if (!p.waitForFinished(600000) || p.exitCode() != 0) {
    qFatal("sqlite3 failed: %s", p.readAllStandardError().constData());
  }
}

// One data folder for the whole run, its database filled once by the sqlite3 CLI.
struct BenchStore {
  QTemporaryDir dir;
  BenchStore() {
    // Must come before prepare_program(), so that the database is created inside the temporary
    // folder.
    qputenv("LOCALAPPDATA", QFile::encodeName(dir.filePath(QStringLiteral("local"))));
    prepare_program();
    // %1 is the last row number, 999,999, so row 0 lies the full two years back, the last row is
    // now, and rows are about 63 seconds apart. Every third row is a kit print, the others are
    // sticker prints, and one in 200 failed. Sessions start once a day and last 30,000 seconds.
    // Each printer's 420 used labels are past its threshold of 400. QString::arg replaces just a %
    // followed by a digit, so the strftime formats and the spaced modulo signs stay as they are.
    const QString rows = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO print_history (timestamp, printer, sticker_id, sticker_name, kit_id, kit_name, quantity, source, "
        "success) SELECT strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-' || ((%1 - i) * %2 / %1) || ' seconds'), "
        "'Printer ' || (i % %3), CASE WHEN i % 3 THEN i % 500 END, CASE WHEN i % 3 THEN 'Sticker ' || (i % 500) END, "
        "CASE WHEN i % 3 = 0 THEN i % 100 END, CASE WHEN i % 3 = 0 THEN 'Kit ' || (i % 100) END, 1 + i % 12, "
        "CASE WHEN i % 3 THEN 'manual' ELSE 'kit' END, CASE WHEN i % 200 = 0 THEN 0 ELSE 1 END FROM n;"
        "INSERT INTO app_sessions (started_at, ended_at) SELECT strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', "
        "'-' || (i * 86400) || ' seconds'), strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-' || (i * 86400 - 30000) "
        "|| ' seconds') FROM (WITH RECURSIVE d(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM d WHERE i < 730) "
        "SELECT i FROM d);"
        "INSERT INTO printer_supplies (printer_name, labels_used, reminder_threshold) "
        "SELECT DISTINCT printer, 420, 400 FROM print_history;")
                             .arg(HISTORY_ROWS - 1)
                             .arg(SPAN_SECONDS)
                             .arg(PRINTERS);
    sqlite3(paths().DB_PATH, rows);
    // The first refresh on a file without the statistics indexes builds them; it is timed on its own.
    QElapsedTimer t;
    t.start();
    Connection conn = get_conn();
    load_statistics(conn, PERIOD_CURRENT_MONTH, SystemStatsClock());
    std::fprintf(stderr, "first refresh, building the indexes: %lld ms\n", static_cast<long long>(t.elapsed()));
  }
};

// Built at the first call and kept until the process exits, so a run whose filter selects no
// benchmark that needs it skips the filling.
BenchStore& store() {
  static BenchStore s;
  return s;
}

// The argument is an index into stats_periods(), and the label shows the period's name in the
// results. Opening the connection is part of each timed iteration.
void BM_LoadStatistics(benchmark::State& state) {
  store();
  const QString period = stats_periods()[state.range(0)];
  state.SetLabel(period.toStdString());
  const SystemStatsClock clock;
  for (auto _ : state) {
    Connection conn = get_conn();
    StatisticsFigures f = load_statistics(conn, period, clock);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_LoadStatistics)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_RefreshStatisticsTab(benchmark::State& state) {
  store();
  QWidget frame;
  frame.resize(1280, 820);
  // One grey for every token: no theme has to be loaded to build the tab.
  StatsPalette palette = StatsPalette::from_tokens([](const char*) { return QStringLiteral("#808080"); });
  StatisticsTab tab(palette, std::make_shared<SystemStatsClock>());
  tab.build_statistics_tab(&frame);
  frame.show();
  for (auto _ : state) {
    tab.refresh_statistics();
    // No event loop runs between iterations, so widgets dropped with deleteLater() would pile up.
    // Sending their delete events here also counts their destruction in the refresh.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Paints synchronously, so the drawing falls inside the iteration.
    frame.repaint();
  }
}
BENCHMARK(BM_RefreshStatisticsTab)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavorin

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
