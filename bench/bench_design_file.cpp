// Save .tvlbl of a 4 x 6 in label at 300 dpi (render, Lanczos to the 480-pixel preview, JPEG at
// quality 90, pack, QSaveFile), with the element cache empty and filled; and Open of that file.
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "designer/label_design.h"
#include "designer/label_design_file.h"
#include "designer/label_renderer.h"
#include "bench/designer_bench.h"

using namespace tavorin;
using tavorin::bench::at;

namespace {

// Times saving and opening one fixed label design. shipping_label() builds the same design on each
// call, and the three benchmarks differ in what they keep: a new element cache for each save, one
// cache already filled, or a file written beforehand and only read. main() has to set both globals
// and write the photo before the benchmarks run, because the design holds the photo's path and the
// label files go into g_dir.
QString g_dir;
QString g_image_path;

LabelDesign shipping_label() {
  LabelDesign d;
  d.settings = {1200, 1800, 300};
  d.design_name = "Shipping label";
  const char* bc = "Open Sans";
  for (int i = 0; i < 20; ++i) {
    // Two columns of ten rows: i = 5 gives x = 30 + 590 = 620 and y = 30 + 2 * 70 = 170. At 540
    // wide the left column ends at 570, short of the second, and the right one at 1160, inside the
    // 1200 of the label.
    ojson t = at(make_element("text", d.settings, bc), 30 + (i % 2) * 590, 30 + (i / 2) * 70);
    t["content"] = "Line " + std::to_string(i) + " — Größe " + std::to_string(i * 37);
    t["font_size"] = 36;
    t["width"] = 540;
    d.elements.push_back(t);
  }
  for (int i = 0; i < 2; ++i) {
    ojson b = at(make_element("barcode128", d.settings, bc), 30 + i * 590, 760);
    b["content"] = "SKU-" + std::to_string(100000 + i * 7919);
    b["bar_width"] = 520, b["bar_height"] = 160;
    d.elements.push_back(b);
  }
  d.elements.push_back(at(make_element("upca", d.settings, bc), 30, 1000));
  ojson q = at(make_element("qrcode", d.settings, bc), 620, 1000);
  q["size"] = 300;
  d.elements.push_back(q);
  for (const char* s : {"box", "grid", "line_h", "circle"}) d.elements.push_back(at(make_element(s, d.settings, bc), 30, 1350));
  ojson im = at(make_element("image", d.settings, bc), 620, 1350);
  im["file_path"] = g_image_path.toStdString();
  im["width"] = 400, im["height"] = 400;
  d.elements.push_back(im);
  return d;
}

void BM_SaveTvlbl4x6At300Cold(benchmark::State& state) {
  const LabelDesign d = shipping_label();
  const QString path = g_dir + "/cold.tvlbl";
  for (auto _ : state) {
    // Made inside the loop so that no save finds elements rendered by the one before.
    RenderCache cache;
    if (!save_design_file(d, path, &cache).isEmpty()) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveTvlbl4x6At300Cold)->Unit(benchmark::kMillisecond);

void BM_SaveTvlbl4x6At300Warm(benchmark::State& state) {
  const LabelDesign d = shipping_label();
  const QString path = g_dir + "/warm.tvlbl";
  RenderCache cache;
  // This untimed save fills the cache, so even the first timed one finds it filled.
  save_design_file(d, path, &cache);
  for (auto _ : state)
    if (!save_design_file(d, path, &cache).isEmpty()) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveTvlbl4x6At300Warm)->Unit(benchmark::kMillisecond);

void BM_OpenTvlbl4x6At300(benchmark::State& state) {
  const QString path = g_dir + "/open.tvlbl";
  save_design_file(shipping_label(), path);
  for (auto _ : state) benchmark::DoNotOptimize(open_design_file(path));
}
BENCHMARK(BM_OpenTvlbl4x6At300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin when the application object is made, so the variable is set
  // before that; a value given by the caller wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  g_dir = dir.path();
  g_image_path = dir.filePath("photo.png");
  bench::save_bench_photo(g_image_path);
  // The first render of a process loads the fonts; it is not what a save costs.
  render_to_pil(shipping_label());
  // For a look at what is measured: TAVORIN_BENCH_SAVE=/path/label.tvlbl
  if (const QString out = qEnvironmentVariable("TAVORIN_BENCH_SAVE"); !out.isEmpty()) save_design_file(shipping_label(), out);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  return 0;
}
