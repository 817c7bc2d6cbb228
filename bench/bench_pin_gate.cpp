// The PIN gate when it asks nothing: security mode off, a kind the mode does not protect, and a
// protected kind with no PIN set (which must read the stored PIN once). Offscreen unless told otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <memory>

#include "core/settings.h"
#include "core/startup.h"
#include "core/theme_manager.h"
#include "core/ui/sticker_app.h"
#include "support/shell_parts.h"

namespace {

using namespace tavorin;

std::unique_ptr<QMainWindow> window;
StickerApp* app = nullptr;

void gate(benchmark::State& state, bool mode, const char* action) {
  app->preferences().security_mode->set(mode);
  for (auto _ : state) benchmark::DoNotOptimize(app->_require_pin(QString::fromLatin1(action)));
}

void BM_RequirePin_ModeOff(benchmark::State& s) { gate(s, false, "save sticker"); }
void BM_RequirePin_KindNotProtected(benchmark::State& s) { gate(s, true, "print kit"); }
void BM_RequirePin_ProtectedNoPinSet(benchmark::State& s) { gate(s, true, "save sticker"); }
BENCHMARK(BM_RequirePin_ModeOff);
BENCHMARK(BM_RequirePin_KindNotProtected);
BENCHMARK(BM_RequirePin_ProtectedNoPinSet)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  QTemporaryDir data;
  qputenv("LOCALAPPDATA", QFile::encodeName(data.path()));
  prepare_program();
  test::ShellParts parts;
  window = std::make_unique<QMainWindow>();
  app = parts.make(window.get());
  app->start();
  save_setting("security_pin", QString());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  window.reset();
  return 0;
}
