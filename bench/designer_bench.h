#pragma once
// Helpers the designer benchmarks share: placing an element, and a photo that compresses poorly.
#include <QImage>
#include <QString>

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

}  // namespace tavorin::bench
