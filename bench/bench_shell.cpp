// Start-up of the main window to its first paint on an empty database, and one light/dark switch of
// a built shell. Runs on the offscreen platform unless a display is chosen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

#include "bench/large_library.h"
#include "core/startup.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/sticker_app.h"
#include "core/ui/widget_kit.h"
#include "support/shell_parts.h"


namespace {

using namespace tavorin;

using bench::PaintWatch;

// Folder of the path in the build macro TAVORIN_EXE; both benchmarks load their color themes from
// there.
QString exe_dir() { return QFileInfo(QStringLiteral(TAVORIN_EXE)).absolutePath(); }

// Each iteration builds a new shell, but all 20 share the one data folder that main sets. The
// parts are declared before the window, so they outlive it.
void BM_StartupToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    prepare_program();
    _load_color_themes(exe_dir(), QString());
    test::ShellParts parts;
    auto window = std::make_unique<QMainWindow>();
    window->resize(1600, 1000);
    parts.make(window.get())->start();
    PaintWatch watch;
    // The filter goes on before show(), so the first paint of the tab bar can't slip past the loop
    // below, which ends only when the watch reports it.
    window->findChild<QTabWidget*>()->tabBar()->installEventFilter(&watch);
    window->show();
    while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Tearing down the window is kept out of the measured time.
    state.PauseTiming();
    window.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

// A Sticker Manager tab of the size the forms give it: labels, entries, check boxes, drawn buttons.
void fill_sticker_tab(StickerApp& app) {
  // Two blocks of 30 rows, four columns per field: field 31 lands in row 1, columns 4 to 7.
  auto* grid = new QGridLayout(app.page(StickerApp::Page::Stickers));
  for (int i = 0; i < 60; ++i) {
    grid->addWidget(new QLabel(QStringLiteral("Field %1").arg(i), app.page(StickerApp::Page::Stickers)), i % 30, (i / 30) * 4);
    grid->addWidget(new QLineEdit(app.page(StickerApp::Page::Stickers)), i % 30, (i / 30) * 4 + 1);
    grid->addWidget(new QCheckBox(QStringLiteral("Option"), app.page(StickerApp::Page::Stickers)), i % 30, (i / 30) * 4 + 2);
    grid->addWidget(_rnd_btn(app.page(StickerApp::Page::Stickers), QStringLiteral("Go"), nullptr), i % 30, (i / 30) * 4 + 3);
  }
}

// The shell is built and shown once, outside the timing. The tab is filled before the window
// shows, so its 240 widgets belong to what each switch restyles.
void BM_LightDarkSwitch(benchmark::State& state) {
  prepare_program();
  _load_color_themes(exe_dir(), QString());
  test::ShellParts parts;
  QMainWindow window;
  window.resize(1600, 1000);
  auto* app = parts.make(&window);
  fill_sticker_tab(*app);
  app->start();
  window.show();
  QApplication::processEvents();
  for (auto _ : state) {
    app->_toggle_theme();
    window.repaint();  // the restyled window painted once, synchronously
  }
}
BENCHMARK(BM_LightDarkSwitch)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which picks the platform then. A value already
  // in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  // Set before any benchmark calls prepare_program, so the run works in a temporary folder that is
  // removed when main returns.
  qputenv("LOCALAPPDATA", QFile::encodeName(data.path()));
  QApplication app(argc, argv);
  install_font_substitutions();
  // The default font is in place before the first widget exists.
  QApplication::setFont(ui_font(10));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
