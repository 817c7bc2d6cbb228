// render_to_pil of a 4 x 6 in label at 300 dpi with 50 elements: cold (empty element cache) and warm
// (the canvas redraw during a drag, with the cache filled).
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>


#include "designer/label_design.h"
#include "designer/label_renderer.h"
#include "bench/designer_bench.h"

using namespace tavorin;
using tavorin::bench::at;

namespace {

QString g_image_path;

LabelDesign fifty_elements() { return bench::fifty_elements(g_image_path); }

// The very first render of the process: also scans the font folders and loads every font file.
void BM_RenderFirstInProcess(benchmark::State& state) {
  const LabelDesign d = fifty_elements();
  for (auto _ : state) {
    RenderCache cache;
    benchmark::DoNotOptimize(render_to_pil(d, {}, &cache));
  }
}
BENCHMARK(BM_RenderFirstInProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RenderCold(benchmark::State& state) {
  const LabelDesign d = fifty_elements();
  for (auto _ : state) {
    RenderCache cache;
    benchmark::DoNotOptimize(render_to_pil(d, {}, &cache));
  }
}
BENCHMARK(BM_RenderCold)->Unit(benchmark::kMillisecond);

void BM_RenderWarm(benchmark::State& state) {
  LabelDesign d = fifty_elements();
  RenderCache cache;
  render_to_pil(d, {}, &cache);
  int step = 0;
  for (auto _ : state) {
    // A drag moves one element each frame; its cached bitmap is reused at the new place.
    d.elements[31]["x"] = 20 + (step++ % 50);
    benchmark::DoNotOptimize(render_to_pil(d, {}, &cache));
  }
}
BENCHMARK(BM_RenderWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  g_image_path = dir.filePath("photo.png");
  bench::save_bench_photo(g_image_path);
  // For a look at what is measured: TAVORIN_BENCH_SAVE=/path/label.png
  if (const QString out = qEnvironmentVariable("TAVORIN_BENCH_SAVE"); !out.isEmpty()) render_to_pil(fifty_elements()).save(out);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  return 0;
}
