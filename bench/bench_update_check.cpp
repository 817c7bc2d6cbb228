// The start-up update check never holds the window: starting it costs the UI thread only a thread
// start, and while the service stays silent the event loop keeps its timers on time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/app_paths.h"
#include "core/startup.h"
#include "core/theme_manager.h"
#include "core/ui/sticker_app.h"
#include "core/ui/updater.h"
#include "core/update_workers.h"
#include "support/https_test_server.h"
#include "support/shell_parts.h"

using namespace tavorin;

namespace {
struct NoOpener : DesktopOpener {
  std::optional<QString> open(const QString&) override { return std::nullopt; }
};

struct Fixture {
  QTemporaryDir tmp;
  test::HttpsTestServer server;
  test::ShellParts parts;
  QMainWindow window;
  StickerApp* app = nullptr;
  Updater* updater = nullptr;

  Fixture() {
    qputenv("LOCALAPPDATA", QFile::encodeName(tmp.path()));
    prepare_program();
    if (!server.start()) qFatal("server: %s", qPrintable(server.error()));
    server.route("/api/app-version", {{"hang", true}});  // a service that never answers
    window.resize(1400, 900);
    app = parts.make(&window);
    app->start();
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    UpdateServiceConfig config;
    config.base = server.base_url();
    config.tls.ca_certificates = server.ca_certificates();
    updater = new Updater(*app, config, std::make_shared<Ed25519SignatureVerifier>(QByteArray()),
                          std::make_shared<NoOpener>());
  }
};
Fixture& fixture() {
  static Fixture f;
  return f;
}
}  // namespace

// From the 5 s timer's call to the UI thread being free again.
static void BM_StartUpCheckCostOnTheUiThread(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) f.updater->_auto_check_for_update();
  UpdateWorkers::stop_all();
}
BENCHMARK(BM_StartUpCheckCostOnTheUiThread)->Unit(benchmark::kMicrosecond)->Iterations(20);

// A 2 ms timer runs for 500 ms while a check waits on the silent service: its worst lateness.
static void BM_EventLoopWhileTheServiceIsSilent(benchmark::State& state) {
  Fixture& f = fixture();
  double worst_ms = 0;
  for (auto _ : state) {
    f.updater->_auto_check_for_update();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      if (last) worst_ms = std::max(worst_ms, (now - last) / 1e6 - 2.0);
      last = now;
    });
    tick.start(2);
    QTest::qWait(500);
    tick.stop();
    state.PauseTiming();
    UpdateWorkers::stop_all();
    state.ResumeTiming();
  }
  state.counters["worst_lateness_ms"] = worst_ms;
}
BENCHMARK(BM_EventLoopWhileTheServiceIsSilent)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  reset_TM();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
