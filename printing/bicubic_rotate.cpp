/*
 * Turns images clockwise by whole degrees. Quarter turns of 32-bit images move pixels unchanged;
 * for angles in between, each canvas pixel is mapped back into the source and blended from 16
 * neighbours. make_turn gives that mapping and the canvas size, TurnedRows keeps the mapping with
 * the source and computes runs of one canvas row on request, and rotate_clockwise_window fills an
 * image with such runs in parallel. Windows and rows count in pixels of the turned canvas, not of
 * the source.
 */
#include "printing/bicubic_rotate.h"

#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "printing/parallel_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavorin {

namespace {

// The inverse mapping from a canvas pixel centre to a source position, and the canvas size.
struct Turn {
  // Source x = a*x + b*y + c and source y = d*x + e*y + f for a canvas point (x, y).
  double a, b, c, d, e, f;
  int w, h;
};

// Drops the noise of cos and sin: the cosine of 90 degrees comes out near 6e-17 and becomes 0, so
// it cannot push a corner past a whole number and widen the canvas by a pixel.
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
  // The corners go through the inverse turn, but its bounding box is as large as the forward
  // one's, the two being mirror images. A 100 x 100 image at 45 degrees spans -20.7 to 120.7, so
  // 121 + 21 = 142 pixels.
  for (const auto& p : corners) {
    double x, y;
    apply(p[0], p[1], x, y);
    minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
  }
  const int nw = int(std::ceil(maxx) - std::floor(minx));
  const int nh = int(std::ceil(maxy) - std::floor(miny));
  double c2, f2;
  // Moves the origin to the enlarged canvas: in that example by 21, so canvas centre 71 maps to
  // source centre 50.
  apply(-(nw - w) / 2.0, -(nh - h) / 2.0, c2, f2);
  t.c = c2;
  t.f = f2;
  t.w = nw;
  t.h = nh;
  return t;
}

// Weights of the four neighbours at fraction d (the cubic with a = -1).
inline std::array<float, 4> cubic_weights(double d) {
  // The weights add up to 1, so flat areas keep their value. At d = 0 they are 0, 1, 0, 0; at 0.5
  // they are -0.125, 0.625, 0.625, -0.125, and the negative ones can push a sum outside 0..255.
  const double d2 = d * d, d3 = d2 * d;
  return {float(-d + 2 * d2 - d3), float(1 - 2 * d2 + d3), float(d + d2 - d3), float(-d2 + d3)};
}

struct Pixels {
  const uchar* bits;
  qsizetype bpl;
  int w, h;
  const uint32_t* row(int y) const { return reinterpret_cast<const uint32_t*>(bits + y * bpl); }
};

inline uint32_t sample(const Pixels& src, double xin, double yin) {
  const int sw = src.w, sh = src.h;
  if (xin < 0.0 || xin >= sw || yin < 0.0 || yin >= sh) return 0;
  // Pixel centres lie at halves: 10.5 becomes 10 with fraction 0, which is pixel 10 itself.
  xin -= 0.5;
  yin -= 0.5;
  const int x = int(std::floor(xin)), y = int(std::floor(yin));
  const auto wx = cubic_weights(xin - x), wy = cubic_weights(yin - y);
  int xs[4];
  // Edge pixels are repeated: x = 0 gives columns 0, 0, 1, 2.
  for (int i = 0; i < 4; ++i) xs[i] = std::clamp(x - 1 + i, 0, sw - 1);
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128 acc = _mm_setzero_ps();
  // Inside the image the four neighbours of a row are adjacent: one load instead of four. The sums
  // are taken in the same order either way, so the pixels are the same.
  const bool inside = x >= 1 && x + 2 < sw;
  for (int j = 0; j < 4; ++j) {
    const auto* row = src.row(std::clamp(y - 1 + j, 0, sh - 1));
    __m128 r = _mm_setzero_ps();
    if (inside) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1));
      const __m128i lo = _mm_unpacklo_epi8(four, zero), hi = _mm_unpackhi_epi8(four, zero);
      const __m128i p[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero), _mm_unpacklo_epi16(hi, zero),
                            _mm_unpackhi_epi16(hi, zero)};
      for (int i = 0; i < 4; ++i) r = _mm_add_ps(r, _mm_mul_ps(_mm_cvtepi32_ps(p[i]), _mm_set1_ps(wx[i])));
    } else {
      for (int i = 0; i < 4; ++i) {
        const __m128i p = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[xs[i]])), zero), zero);
        r = _mm_add_ps(r, _mm_mul_ps(_mm_cvtepi32_ps(p), _mm_set1_ps(wx[i])));
      }
    }
    acc = _mm_add_ps(acc, _mm_mul_ps(r, _mm_set1_ps(wy[j])));
  }
  // Rounded, held to 0..255, and no colour above its alpha (a valid premultiplied pixel).
  __m128i v = _mm_cvtps_epi32(acc);
  // Both packs saturate, so -12 ends as 0 and 270 as 255.
  v = _mm_packs_epi32(v, v);
  v = _mm_packus_epi16(v, v);
  uint32_t out = uint32_t(_mm_cvtsi128_si32(v));
  const uint32_t a = out >> 24;
  const uint32_t c0 = std::min(out & 0xffu, a), c1 = std::min((out >> 8) & 0xffu, a), c2 = std::min((out >> 16) & 0xffu, a);
  return c0 | (c1 << 8) | (c2 << 16) | (a << 24);
#else
  float acc[4] = {0, 0, 0, 0};
  for (int j = 0; j < 4; ++j) {
    const auto* row = src.row(std::clamp(y - 1 + j, 0, sh - 1));
    float r[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      const uint32_t p = row[xs[i]];
      for (int c = 0; c < 4; ++c) r[c] += wx[i] * float((p >> (8 * c)) & 0xffu);
    }
    for (int c = 0; c < 4; ++c) acc[c] += wy[j] * r[c];
  }
  uint32_t v[4];
  for (int c = 0; c < 4; ++c) v[c] = uint32_t(std::clamp(int(std::lround(acc[c])), 0, 255));
  for (int c = 0; c < 3; ++c) v[c] = std::min(v[c], v[3]);
  return v[0] | (v[1] << 8) | (v[2] << 16) | (v[3] << 24);
#endif
}

constexpr int kTile = 64;  // pixels per side of the blocks a quarter turn copies, to stay in cache

// Quarter turns move pixels: output (ox, oy) takes the source pixel it lands on.
QImage quarter_turn(const QImage& src, int cw, const QRect& window) {
  const int sw = src.width(), sh = src.height();
  QImage out(window.size(), src.format());
  if (out.isNull()) return {};
  const int ow = out.width(), oh = out.height();
  const int wx = window.x(), wy = window.y();
  const int bands = (oh + kTile - 1) / kTile;
  uchar* bits = out.bits();  // scanLine() on a QImage is not for several threads at once
  const uchar* in_bits = src.constBits();
  const qsizetype in_bpl = src.bytesPerLine();
  const qsizetype bpl = out.bytesPerLine();
  // Each band covers its own output rows, so threads never write the same row; 130 rows make 3
  // bands, the last 2 rows high.
  parallel_rows(bands, qint64(ow) * kTile, [&](int b, int e) {
    for (int band = b; band < e; ++band) {
      const int y0 = band * kTile, y1 = std::min(oh, y0 + kTile);
      for (int x0 = 0; x0 < ow; x0 += kTile) {
        const int x1 = std::min(ow, x0 + kTile);
        for (int oy = y0; oy < y1; ++oy) {
          auto* o = reinterpret_cast<uint32_t*>(bits + oy * bpl);
          for (int ox = x0; ox < x1; ++ox) {
            const int fx = ox + wx, fy = oy + wy;  // on the whole turned canvas
            int sx, sy;
            // For a source 3 wide and 2 high turned by 90, output (0, 0) takes source (0, 1): the
            // bottom left corner moves to the top left.
            if (cw == 90) sx = fy, sy = sh - 1 - fx;
            else if (cw == 180) sx = sw - 1 - fx, sy = sh - 1 - fy;
            else sx = sw - 1 - fy, sy = fx;
            o[ox] = reinterpret_cast<const uint32_t*>(in_bits + sy * in_bpl)[sx];
          }
        }
      }
    }
  });
  return out;
}

}  // namespace

QSize rotated_size(int w, int h, int degrees) {
  const int cw = ((degrees % 360) + 360) % 360;
  if (cw == 0 || cw == 180) return {w, h};
  if (cw == 90 || cw == 270) return {h, w};
  const Turn t = make_turn(w, h, degrees);
  return {t.w, t.h};
}

QImage rotate_clockwise_window(const QImage& src, int degrees, const QRect& wanted) {
  const int cw = ((degrees % 360) + 360) % 360;
  if (src.isNull()) return {};
  const QSize full = rotated_size(src.width(), src.height(), degrees);
  // The result is only as large as the part of the request that lies on the canvas, so it can be
  // smaller than wanted.
  const QRect window = wanted.intersected(QRect(QPoint(0, 0), full));
  if (window.isEmpty()) return {};
  if (cw == 0) return src.copy(window);
  if (cw % 90 == 0) {
    if (src.depth() == 32) return quarter_turn(src, cw, window);
    return src.transformed(QTransform().rotate(cw)).copy(window);
  }
  // Any format conversion happens once here, ahead of the threads, which share the object through
  // the const row().
  const TurnedRows turned(src, degrees);
  QImage out(window.size(), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  uchar* bits = out.bits();
  const qsizetype bpl = out.bytesPerLine();
  parallel_rows(window.height(), qint64(window.width()) * 16, [&](int b, int e) {
    for (int y = b; y < e; ++y)
      turned.row(window.y() + y, window.x(), window.x() + window.width(), reinterpret_cast<uint32_t*>(bits + y * bpl));
  });
  return out;
}

TurnedRows::TurnedRows(const QImage& src, int degrees)
    // An opaque image's bytes are already valid premultiplied pixels (alpha 0xff): no copy.
    : in_(src.format() == QImage::Format_ARGB32_Premultiplied || src.format() == QImage::Format_RGB32
              ? src
              : src.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {
  const Turn t = make_turn(in_.width(), in_.height(), degrees);
  a_ = t.a, b_ = t.b, c_ = t.c, d_ = t.d, e_ = t.e, f_ = t.f;
  w_ = t.w, h_ = t.h;
}

// Writes x1 - x0 pixels to o, canvas column x0 first.
void TurnedRows::row(int y, int x0, int x1, uint32_t* o) const {
  const Pixels px{in_.constBits(), in_.bytesPerLine(), in_.width(), in_.height()};
  const double cy = y + 0.5, cx = x0 + 0.5;
  double xx = a_ * cx + b_ * cy + c_;
  double yy = d_ * cx + e_ * cy + f_;
  // One step right on the canvas adds (a_, d_) to the source position, which saves the full
  // mapping per pixel.
  for (int x = 0; x < x1 - x0; ++x, xx += a_, yy += d_) o[x] = sample(px, xx, yy);
}

QImage rotate_clockwise(const QImage& src, int degrees) {
  // Zero and full turns give back src in its own format; angles between quarter turns give
  // premultiplied ARGB.
  if (src.isNull() || ((degrees % 360) + 360) % 360 == 0) return src;
  const QSize full = rotated_size(src.width(), src.height(), degrees);
  return rotate_clockwise_window(src, degrees, QRect(QPoint(0, 0), full));
}

}  // namespace tavorin
