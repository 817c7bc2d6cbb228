#pragma once
// What the designer benchmarks share: placing an element, a photo that compresses poorly, and the
// label they measure: 4 x 6 in at 300 dpi with 50 elements of every type (30 texts in four fonts,
// some bold or turned, four Code 128, three UPC-A, three QR codes, eight shapes and two pictures).
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

#include "designer/label_design.h"

namespace tavorin::bench {

inline ojson at(ojson e, int x, int y) {
  e["x"] = x, e["y"] = y;
  return e;
}

// An 800 x 600 PNG of colour ramps, as costly to decode as a photograph.
inline bool save_bench_photo(const QString& path) {
  QImage photo(800, 600, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  return photo.save(path);
}

// The 50-element label; its two pictures show `image_path`.
inline LabelDesign fifty_elements(const QString& image_path) {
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
    im["file_path"] = image_path.toStdString();
    im["width"] = 200, im["height"] = 200;
    d.elements.push_back(im);
  }
  return d;
}

// The first, the p95 and the slowest of a run's frame times, as counters in milliseconds.
inline void report_frames(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  state.counters["first_ms"] = ms.front();
  std::sort(ms.begin(), ms.end());
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.95))];
  state.counters["max_ms"] = ms.back();
}

// Times each iteration's step and the rig's synchronous paint after it.
template <class Rig, class Step>
void frames(benchmark::State& state, Rig& rig, Step step) {
  std::vector<double> ms;
  int i = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    step(i++);
    rig.paint();
    const double took = double(t.nsecsElapsed()) / 1e6;
    ms.push_back(took);
    state.SetIterationTime(took / 1000.0);
  }
  report_frames(state, ms);
}

}  // namespace tavorin::bench
