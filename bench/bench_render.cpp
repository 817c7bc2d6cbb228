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

LabelDesign fifty_elements() {
  LabelDesign d;
  d.settings = {1200, 1800, 300};
  const char* fonts[] = {"Roboto", "Open Sans", "Roboto Condensed", "Oswald"};
  for (int i = 0; i < 30; ++i) {
    ojson t = at(make_element("text", d.settings, "Open Sans"), 20 + (i % 3) * 390, 20 + (i / 3) * 60);
    t["content"] = "Item " + std::to_string(i) + " lot 4711-" + std::to_string(i * 37);
    t["font"] = fonts[i % 4];
    t["font_size"] = 28 + (i % 5) * 4;
    t["width"] = 360;
    if (i % 7 == 0) t["font_bold"] = true;
    if (i % 10 == 5) t["rotation"] = 90;
    d.elements.push_back(t);
  }
  for (int i = 0; i < 4; ++i) {
    ojson b = at(make_element("barcode128", d.settings, "Open Sans"), 20 + (i % 2) * 600, 640 + (i / 2) * 180);
    b["content"] = "SKU-" + std::to_string(100000 + i * 7919);
    b["bar_width"] = 500;
    d.elements.push_back(b);
  }
  for (int i = 0; i < 3; ++i)
    d.elements.push_back(at(make_element("upca", d.settings, "Open Sans"), 20 + i * 390, 1010));
  for (int i = 0; i < 3; ++i) {
    ojson q = at(make_element("qrcode", d.settings, "Open Sans"), 20 + i * 390, 1220);
    q["content"] = "https://example.com/item/" + std::to_string(i);
    q["size"] = 240;
    d.elements.push_back(q);
  }
  const char* shapes[] = {"box", "circle", "grid", "line_h", "line_v", "box", "grid", "circle"};
  for (int i = 0; i < 8; ++i) d.elements.push_back(at(make_element(shapes[i], d.settings, "Open Sans"), 20 + (i % 4) * 290, 1500 + (i / 4) * 140));
  for (int i = 0; i < 2; ++i) {
    ojson im = at(make_element("image", d.settings, "Open Sans"), 700 + i * 250, 1500);
    im["file_path"] = g_image_path.toStdString();
    im["width"] = 200, im["height"] = 200;
    d.elements.push_back(im);
  }
  return d;
}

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
