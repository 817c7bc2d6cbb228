#include "printing/bicubic_rotate.h"

#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "printing/parallel_rows.h"

namespace tavorin {

namespace {

// The inverse mapping from a canvas pixel centre to a source position, and the canvas size.
struct Turn {
  double a, b, c, d, e, f;
  int w, h;
};

double round15(double v) { return std::round(v * 1e15) / 1e15; }

Turn make_turn(int w, int h, int degrees) {
  // Counter-clockwise angle in radians, as the affine form of the turn expects it.
  const int ccw = ((-degrees) % 360 + 360) % 360;
  const double ang = -ccw * M_PI / 180.0;
  Turn t{round15(std::cos(ang)), round15(std::sin(ang)), 0.0, round15(-std::sin(ang)), round15(std::cos(ang)), 0.0, w, h};
  auto apply = [&t](double x, double y, double& ox, double& oy) {
    ox = t.a * x + t.b * y + t.c;
    oy = t.d * x + t.e * y + t.f;
  };
  const double cx = w / 2.0, cy = h / 2.0;
  apply(-cx, -cy, t.c, t.f);
  t.c += cx;
  t.f += cy;
  double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
  const double corners[4][2] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
  for (const auto& p : corners) {
    double x, y;
    apply(p[0], p[1], x, y);
    minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
  }
  const int nw = int(std::ceil(maxx) - std::floor(minx));
  const int nh = int(std::ceil(maxy) - std::floor(miny));
  double c2, f2;
  apply(-(nw - w) / 2.0, -(nh - h) / 2.0, c2, f2);
  t.c = c2;
  t.f = f2;
  t.w = nw;
  t.h = nh;
  return t;
}

// Weights of the four neighbours at fraction d (the cubic with a = -1).
inline std::array<float, 4> cubic_weights(double d) {
  const double d2 = d * d, d3 = d2 * d;
  return {float(-d + 2 * d2 - d3), float(1 - 2 * d2 + d3), float(d + d2 - d3), float(-d2 + d3)};
}

inline uint32_t sample(const QImage& src, double xin, double yin) {
  const int sw = src.width(), sh = src.height();
  if (xin < 0.0 || xin >= sw || yin < 0.0 || yin >= sh) return 0;
  xin -= 0.5;
  yin -= 0.5;
  const int x = int(std::floor(xin)), y = int(std::floor(yin));
  const auto wx = cubic_weights(xin - x), wy = cubic_weights(yin - y);
  int xs[4];
  for (int i = 0; i < 4; ++i) xs[i] = std::clamp(x - 1 + i, 0, sw - 1);
  float acc[4] = {0, 0, 0, 0};
  for (int j = 0; j < 4; ++j) {
    const auto* row = reinterpret_cast<const uint32_t*>(src.constScanLine(std::clamp(y - 1 + j, 0, sh - 1)));
    float r[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      const uint32_t p = row[xs[i]];
      for (int c = 0; c < 4; ++c) r[c] += wx[i] * float((p >> (8 * c)) & 0xffu);
    }
    for (int c = 0; c < 4; ++c) acc[c] += wy[j] * r[c];
  }
  uint32_t v[4];
  for (int c = 0; c < 4; ++c) v[c] = uint32_t(std::clamp(int(acc[c] + 0.5f), 0, 255));
  // Keep a valid premultiplied pixel: no colour above its alpha.
  for (int c = 0; c < 3; ++c) v[c] = std::min(v[c], v[3]);
  return v[0] | (v[1] << 8) | (v[2] << 16) | (v[3] << 24);
}

}  // namespace

QSize rotated_size(int w, int h, int degrees) {
  const int cw = ((degrees % 360) + 360) % 360;
  if (cw == 0 || cw == 180) return {w, h};
  if (cw == 90 || cw == 270) return {h, w};
  const Turn t = make_turn(w, h, degrees);
  return {t.w, t.h};
}

QImage rotate_clockwise(const QImage& src, int degrees) {
  const int cw = ((degrees % 360) + 360) % 360;
  if (src.isNull() || cw == 0) return src;
  if (cw % 90 == 0) return src.transformed(QTransform().rotate(cw));
  const QImage in = src.format() == QImage::Format_ARGB32_Premultiplied
                        ? src
                        : src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const Turn t = make_turn(in.width(), in.height(), degrees);
  QImage out(t.w, t.h, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  parallel_rows(t.h, qint64(t.w) * 16, [&](int b, int e) {
    for (int y = b; y < e; ++y) {
      auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
      double xx = t.a * 0.5 + t.b * (y + 0.5) + t.c;
      double yy = t.d * 0.5 + t.e * (y + 0.5) + t.f;
      for (int x = 0; x < t.w; ++x, xx += t.a, yy += t.d) o[x] = sample(in, xx, yy);
    }
  });
  return out;
}

}  // namespace tavorin
