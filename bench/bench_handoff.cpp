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

using namespace tavorin;

namespace {

QString g_image_path;
QString g_data_dir;

ojson at(ojson e, int x, int y) {
  e["x"] = x, e["y"] = y;
  return e;
}

LabelDesign fifty_elements() {
  LabelDesign d;
  d.settings = {1200, 1800, 300};
  d.design_name = QStringLiteral("Bench label");
  const char* fonts[] = {"Roboto", "Open Sans", "Roboto Condensed", "Oswald"};
  for (int i = 0; i < 30; ++i) {
    ojson t = at(make_element("text", d.settings, "Open Sans"), 20 + (i % 3) * 390, 20 + (i / 3) * 60);
    t["content"] = "Item " + std::to_string(i) + " lot 4711-" + std::to_string(i * 37);
    t["font"] = fonts[i % 4];
    t["font_size"] = 28 + (i % 5) * 4;
    t["width"] = 360;
    d.elements.push_back(t);
  }
  for (int i = 0; i < 4; ++i) {
    ojson b = at(make_element("barcode128", d.settings, "Open Sans"), 20 + (i % 2) * 600, 640 + (i / 2) * 180);
    b["content"] = "SKU-" + std::to_string(100000 + i * 7919);
    b["bar_width"] = 500;
    d.elements.push_back(b);
  }
  for (int i = 0; i < 3; ++i) d.elements.push_back(at(make_element("upca", d.settings, "Open Sans"), 20 + i * 390, 1010));
  for (int i = 0; i < 3; ++i) {
    ojson q = at(make_element("qrcode", d.settings, "Open Sans"), 20 + i * 390, 1220);
    q["content"] = "https://example.com/item/" + std::to_string(i);
    q["size"] = 240;
    d.elements.push_back(q);
  }
  const char* shapes[] = {"box", "circle", "grid", "line_h", "line_v", "box", "grid", "circle"};
  for (int i = 0; i < 8; ++i)
    d.elements.push_back(at(make_element(shapes[i], d.settings, "Open Sans"), 20 + (i % 4) * 290, 1500 + (i / 4) * 140));
  for (int i = 0; i < 2; ++i) {
    ojson im = at(make_element("image", d.settings, "Open Sans"), 700 + i * 250, 1500);
    im["file_path"] = g_image_path.toStdString();
    im["width"] = 200, im["height"] = 200;
    d.elements.push_back(im);
  }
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
    tab.dialogs.info = tab.dialogs.warning = tab.dialogs.error = fail;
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
