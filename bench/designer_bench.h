#pragma once
// Helpers the designer benchmarks share: placing an element, and a photo that compresses poorly.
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
