// The hand-off of a 4 x 6 in label at 300 dpi with 50 elements, from the button to the callback:
// checks, render, PNG written into label_builder_images, one-line JSON. Cold: the element cache
// emptied first; warm: the cache as the canvas redraw leaves it. Also the PNG and JSON steps alone.
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>


#include "designer/label_handoff.h"
#include "designer/label_prefs.h"
#include "designer/ui/label_builder_tab.h"
#include "core/theme_manager.h"
#include "bench/designer_bench.h"

using namespace tavorin;
using tavorin::bench::at;

namespace {

QString g_image_path;
QString g_data_dir;

LabelDesign fifty_elements() {
  LabelDesign d = bench::fifty_elements(g_image_path);
  d.design_name = QStringLiteral("Bench label");
  return d;
}

struct TabRig {
  QWidget frame;
  int delivered = 0;
  LabelBuilderTab tab{&frame, nullptr, [this](const QString&, const QString&, const QString&, std::optional<std::int64_t>) {
                        ++delivered;
                      }, TM(), g_data_dir};
  TabRig() {
    auto fail = [](const QString& title, const QString& text) {
      qFatal("%s: %s", qPrintable(title), qPrintable(text));
    };
    tab.dialogs().info = tab.dialogs().warning = tab.dialogs().error = fail;
    if (!tab.load_design_json(QString::fromStdString(one_line_json(_to_dict(fifty_elements())))))
      qFatal("the bench design did not load");
  }
};

void BM_HandoffCold(benchmark::State& state) {
  TabRig rig;
  for (auto _ : state) {
    rig.tab._render_elem_cache().clear();
    rig.tab._cmd_load_to_sticker_mgr();
  }
  if (rig.delivered != int(state.iterations())) state.SkipWithError("a hand-off did not reach the callback");
}
BENCHMARK(BM_HandoffCold)->Unit(benchmark::kMillisecond);

void BM_HandoffWarm(benchmark::State& state) {
  TabRig rig;
  rig.tab._cmd_load_to_sticker_mgr();
  for (auto _ : state) rig.tab._cmd_load_to_sticker_mgr();
}
BENCHMARK(BM_HandoffWarm)->Unit(benchmark::kMillisecond);

void BM_HandoffPngOnly(benchmark::State& state) {
  const QImage img = render_to_pil(fifty_elements());
  for (auto _ : state) benchmark::DoNotOptimize(write_handoff_png(img, g_data_dir, QStringLiteral("Bench label")));
}
BENCHMARK(BM_HandoffPngOnly)->Unit(benchmark::kMillisecond);

void BM_HandoffJsonOnly(benchmark::State& state) {
  const ojson doc = _to_dict(fifty_elements());
  for (auto _ : state) benchmark::DoNotOptimize(one_line_json(doc));
}
BENCHMARK(BM_HandoffJsonOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  g_data_dir = dir.path();
  g_image_path = dir.filePath("photo.png");
  QImage photo(800, 800, QImage::Format_RGB32);
  photo.fill(QColor("#4080C0"));
  photo.save(g_image_path);
  set_designer_bridge(nullptr);
  qputenv("HOME", dir.path().toLocal8Bit());  // the designer preferences of a fresh user
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
