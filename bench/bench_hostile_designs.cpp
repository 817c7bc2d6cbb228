// Hostile designs: the time to refuse or take design text (a million empty elements as a file and as
// clipboard text, an object with a million keys, 10,000 boxes), reported per MB of text; and the
// render of a wrapping text of 100,000 words and of 1 MB, narrow and as wide as an element may be.
// Target: well under a second per MB of design text, under a second for 1 MB of wrapped text.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <string>

#include "designer/element_commands.h"
#include "designer/label_design.h"
#include "designer/label_renderer.h"

using namespace tavorin;

namespace {

std::string repeated(const std::string& head, const std::string& item, std::size_t n, const std::string& tail) {
  std::string s = head;
  s.reserve(head.size() + n * (item.size() + 2) + tail.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ", ";
    s += item;
  }
  return s + tail;
}

std::string boxes(std::size_t n) {
  std::string s = "{\"elements\": [";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ", ";
    s += "{\"id\": \"e_" + std::to_string(i) + "\", \"type\": \"box\", \"x\": " + std::to_string(i % 700) +
         ", \"y\": " + std::to_string(i % 1100) + ", \"width\": 20, \"height\": 10}";
  }
  return s + "]}";
}

std::string million_keys() {
  std::string s = "{\"elements\": [], \"meta\": {";
  for (int i = 0; i < 1000000; ++i) {
    if (i) s += ", ";
    s += "\"k" + std::to_string(i) + "\": " + std::to_string(i);
  }
  return s + "}}";
}

void report_per_mb(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
  state.counters["MB"] = double(bytes) / (1 << 20);
}

// Open's reading of a design text: refused or taken, the parse and the checks of a loaded design.
void open_text(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(design_from_dict(parse_design_json(text)));
    } catch (const DesignError&) {
    }
  }
  report_per_mb(state, text.size());
}

void BM_OpenMillionEmptyElements(benchmark::State& state) { open_text(state, repeated("{\"elements\": [", "{}", 1000000, "]}")); }
BENCHMARK(BM_OpenMillionEmptyElements)->Unit(benchmark::kMillisecond);

void BM_OpenMillionKeys(benchmark::State& state) { open_text(state, million_keys()); }
BENCHMARK(BM_OpenMillionKeys)->Unit(benchmark::kMillisecond);

void BM_OpenTenThousandBoxes(benchmark::State& state) { open_text(state, boxes(10000)); }
BENCHMARK(BM_OpenTenThousandBoxes)->Unit(benchmark::kMillisecond);

void BM_PasteMillionEmptyElements(benchmark::State& state) {
  const QString text = CLIPBOARD_TAG + QString::fromStdString(repeated("[", "{\"type\": \"box\"}", 1000000, "]"));
  for (auto _ : state) benchmark::DoNotOptimize(elements_from_clipboard(text));
  report_per_mb(state, std::size_t(text.toUtf8().size()));
}
BENCHMARK(BM_PasteMillionEmptyElements)->Unit(benchmark::kMillisecond);

// A wrapping text of `state.range(0)` bytes of words, `state.range(1)` dots wide.
void BM_RenderWrappedText(benchmark::State& state) {
  std::string words;
  for (int i = 0; words.size() < std::size_t(state.range(0)); ++i) words += "word" + std::to_string(i % 977) + " ";
  LabelDesign d;
  ojson t = make_element("text", d.settings, "Open Sans");
  t["x"] = 0, t["y"] = 0;
  t["content"] = words;
  t["wrap"] = true;
  t["width"] = state.range(1);
  t["font_size"] = 30;
  d.elements.push_back(t);
  for (auto _ : state) benchmark::DoNotOptimize(render_to_pil(d));
  state.counters["KB"] = double(words.size()) / 1024;
}
BENCHMARK(BM_RenderWrappedText)
    ->Args({100000 * 8, 812})          // about 100,000 words on the label's width
    ->Args({1 << 20, 200})             // 1 MB in a narrow box
    ->Args({1 << 20, 812})
    ->Args({1 << 20, 1000000000})      // as wide as an element may be
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  return 0;
}
