// generate_zpl of a 50-element design (the ZPL box refreshes after every edit): without a picture,
// and with a 400 x 400 dot image element among the 50, from an 800 x 600 photo: decoded anew, and
// with its bits in the designer's element cache.
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "designer/label_design.h"
#include "designer/label_renderer.h"
#include "designer/label_zpl.h"
#include "bench/designer_bench.h"

using namespace tavorin;
using tavorin::bench::at;

namespace {

QString g_image_path;

// 50 elements of every type but image: texts, symbols and shapes as on a shipping label.
LabelDesign fifty_elements() {
  LabelDesign d;
  const char* bc = "Open Sans";
  for (int i = 0; i < 30; ++i) {
    ojson t = at(make_element("text", d.settings, bc), 20 + (i % 3) * 260, 20 + (i / 3) * 40);
    t["content"] = "Item " + std::to_string(i) + " lot 4711-" + std::to_string(i * 37) + (i % 6 == 0 ? " A_B" : "");
    if (i % 4 == 1) t["text_align"] = "center";
    if (i % 10 == 5) t["rotation"] = 90;
    d.elements.push_back(t);
  }
  for (int i = 0; i < 4; ++i) {
    ojson b = at(make_element("barcode128", d.settings, bc), 20 + (i % 2) * 400, 440 + (i / 2) * 140);
    b["content"] = "SKU-" + std::to_string(100000 + i * 7919);
    d.elements.push_back(b);
  }
  for (int i = 0; i < 3; ++i) d.elements.push_back(at(make_element("upca", d.settings, bc), 20 + i * 260, 720));
  for (int i = 0; i < 4; ++i) {
    ojson q = at(make_element("qrcode", d.settings, bc), 20 + i * 200, 880);
    q["content"] = "https://example.com/item/" + std::to_string(i);
    d.elements.push_back(q);
  }
  const char* shapes[] = {"box", "circle", "grid", "line_h", "line_v", "box", "grid", "circle", "line_h"};
  for (int i = 0; i < 9; ++i) {
    ojson s = at(make_element(shapes[i], d.settings, bc), 20 + (i % 5) * 160, 1020 + (i / 5) * 100);
    if (i % 3 == 0) s["fill_color"] = "#DBDBDB";
    d.elements.push_back(s);
  }
  return d;
}

LabelDesign with_image() {
  LabelDesign d = fifty_elements();
  d.elements.erase(d.elements.end() - 1);
  ojson im = at(make_element("image", d.settings, "Open Sans"), 400, 700);
  im["file_path"] = g_image_path.toStdString();
  im["width"] = 400, im["height"] = 400;
  d.elements.push_back(im);
  return d;
}

void BM_GenerateZpl50(benchmark::State& state) {
  const LabelDesign d = fifty_elements();
  for (auto _ : state) benchmark::DoNotOptimize(generate_zpl(d));
}
BENCHMARK(BM_GenerateZpl50)->Unit(benchmark::kMillisecond);

void BM_GenerateZpl50WithImage400(benchmark::State& state) {
  const LabelDesign d = with_image();
  for (auto _ : state) benchmark::DoNotOptimize(generate_zpl(d));
}
BENCHMARK(BM_GenerateZpl50WithImage400)->Unit(benchmark::kMillisecond);

// The refresh after an edit: the designer's element cache already holds the picture's bits.
void BM_GenerateZpl50WithImage400Cached(benchmark::State& state) {
  const LabelDesign d = with_image();
  RenderCache cache;
  const ZplContext ctx{library_symbol_encoder().get(), &cache};
  generate_zpl(d, ctx);
  for (auto _ : state) benchmark::DoNotOptimize(generate_zpl(d, ctx));
}
BENCHMARK(BM_GenerateZpl50WithImage400Cached)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  g_image_path = dir.filePath("photo.png");
  bench::save_bench_photo(g_image_path);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  return 0;
}
