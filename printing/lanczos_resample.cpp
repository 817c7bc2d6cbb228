#include "printing/lanczos_resample.h"

#include <QRgb>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "printing/parallel_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavorin {

namespace {

constexpr int kMaxPrecision = 22;   // bits of the fixed-point weights; 8-bit pixels leave room for a sign
constexpr int kInt16Limit = 32768;  // weights are packed in pairs of 16-bit integers

double sinc(double x) {
  if (x == 0.0) return 1.0;
  x *= M_PI;
  return std::sin(x) / x;
}

double lanczos(double x) {
  if (x > -LANCZOS_A && x < LANCZOS_A) return sinc(x) * sinc(x / LANCZOS_A);
  return 0.0;
}

// The taps of output pixels [out_begin, out_end) of a resize from in_size to out_size.
struct Taps {
  int ksize = 0;
  int precision = 0;
  std::vector<int> first;  // first source pixel per output pixel
  std::vector<int> count;  // number of source pixels per output pixel
  std::vector<int16_t> weight;  // ksize per output pixel
  int pairs = 0;                // (ksize + 1) / 2
  std::vector<int32_t> packed;  // the weights in pairs of 16-bit halves, pairs per output pixel
  int lowest() const { return *std::min_element(first.begin(), first.end()); }
  int highest() const {
    int h = 0;
    for (size_t i = 0; i < first.size(); ++i) h = std::max(h, first[i] + count[i]);
    return h;
  }
};

Taps make_taps(int in_size, int out_size, int out_begin, int out_end) {
  const double scale = double(in_size) / out_size;
  const double filterscale = std::max(scale, 1.0);
  const double support = LANCZOS_A * filterscale;
  Taps t;
  t.ksize = int(std::ceil(support)) * 2 + 1;
  const int n_out = out_end - out_begin;
  t.first.resize(n_out);
  t.count.resize(n_out);
  // Every output pixel's normalised weights, each worked out once (two sines a tap), in bands: the
  // precision follows the largest weight of the whole resize, so that a region of it gives the very
  // pixels of the whole, and the pixels outside the region are needed for that maximum only.
  std::vector<double> region_w(size_t(n_out) * t.ksize, 0.0);
  constexpr int kBand = 64;
  const int bands = (out_size + kBand - 1) / kBand;
  std::vector<double> band_max(size_t(bands), 0.0);
  parallel_rows(bands, qint64(kBand) * t.ksize * 40, [&](int b0, int b1) {
    std::vector<double> w(size_t(t.ksize));
    for (int b = b0; b < b1; ++b) {
      double m = 0.0;
      for (int i = b * kBand; i < std::min(out_size, (b + 1) * kBand); ++i) {
        const double center = (i + 0.5) * scale;
        const int xmin = std::max(0, int(center - support + 0.5));
        const int xmax = std::min(in_size, int(center + support + 0.5));
        const int n = std::max(0, std::min(t.ksize, xmax - xmin));
        double sum = 0.0;
        for (int x = 0; x < n; ++x) {
          w[size_t(x)] = lanczos((x + xmin - center + 0.5) / filterscale);
          sum += w[size_t(x)];
        }
        if (sum != 0.0)
          for (int x = 0; x < n; ++x) w[size_t(x)] /= sum;
        for (int x = 0; x < n; ++x) m = std::max(m, std::abs(w[size_t(x)]));
        if (i < out_begin || i >= out_end) continue;
        const int k = i - out_begin;
        t.first[size_t(k)] = xmin;
        t.count[size_t(k)] = n;
        std::copy(w.begin(), w.begin() + n, region_w.begin() + ptrdiff_t(size_t(k) * t.ksize));
      }
      band_max[size_t(b)] = m;
    }
  });
  const double max_weight = bands ? *std::max_element(band_max.begin(), band_max.end()) : 0.0;
  while (t.precision < kMaxPrecision && std::lround(max_weight * double(1 << (t.precision + 1))) < kInt16Limit)
    ++t.precision;
  const double one = double(1 << t.precision);
  t.weight.assign(size_t(n_out) * t.ksize, 0);
  for (int i = 0; i < n_out; ++i)
    for (int x = 0; x < t.count[i]; ++x)
      t.weight[size_t(i) * t.ksize + x] = int16_t(std::lround(region_w[size_t(i) * t.ksize + x] * one));
  t.pairs = (t.ksize + 1) / 2;
  t.packed.assign(size_t(n_out) * t.pairs, 0);
  for (int i = 0; i < n_out; ++i)
    for (int x = 0; x < t.count[i]; ++x) {
      const uint32_t half = uint16_t(t.weight[size_t(i) * t.ksize + x]);
      t.packed[size_t(i) * t.pairs + x / 2] |= int32_t(x % 2 ? half << 16 : half);
    }
  return t;
}

inline uint32_t load_px(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// One output pixel from `n` source pixels at p0, p0 + step, ...
inline uint32_t convolve(const uint8_t* p0, ptrdiff_t step, const int16_t* w, int n, int precision) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = _mm_set1_epi32(1 << (precision - 1));
  int x = 0;
  for (; x + 1 < n; x += 2) {
    const __m128i a = _mm_cvtsi32_si128(int(load_px(p0 + x * step)));
    const __m128i b = _mm_cvtsi32_si128(int(load_px(p0 + (x + 1) * step)));
    const __m128i pairs = _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), zero);
    const __m128i kw = _mm_set1_epi32(int(uint32_t(uint16_t(w[x])) | (uint32_t(uint16_t(w[x + 1])) << 16)));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs, kw));
  }
  if (x < n) {
    const __m128i a = _mm_cvtsi32_si128(int(load_px(p0 + x * step)));
    const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(a, zero), zero);
    acc = _mm_add_epi32(acc, _mm_madd_epi16(lanes, _mm_set1_epi32(uint16_t(w[x]))));
  }
  acc = _mm_srai_epi32(acc, precision);
  acc = _mm_packs_epi32(acc, acc);
  acc = _mm_packus_epi16(acc, acc);
  return uint32_t(_mm_cvtsi128_si32(acc));
#else
  int acc[4];
  for (int c = 0; c < 4; ++c) acc[c] = 1 << (precision - 1);
  for (int x = 0; x < n; ++x) {
    const uint8_t* p = p0 + x * step;
    for (int c = 0; c < 4; ++c) acc[c] += p[c] * w[x];
  }
  uint8_t out[4];
  for (int c = 0; c < 4; ++c) out[c] = uint8_t(std::clamp(acc[c] >> precision, 0, 255));
  return load_px(out);
#endif
}

inline uint32_t clamp_to_alpha(uint32_t v) {
  const uint32_t a = v >> 24;
  const uint32_t r = std::min((v >> 16) & 0xffu, a), g = std::min((v >> 8) & 0xffu, a), b = std::min(v & 0xffu, a);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Straight alpha is premultiplied row by row inside the passes, which saves a whole-image pass.
#if defined(__SSE2__)
// One output pixel from n adjacent source pixels, two taps per step.
inline uint32_t convolve_row(const uint8_t* p0, const int32_t* pairs, int n, int precision) {
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = _mm_set1_epi32(1 << (precision - 1));
  int x = 0;
  for (; x + 1 < n; x += 2) {
    const __m128i pix = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + x * 4));
    const __m128i inter = _mm_unpacklo_epi8(_mm_unpacklo_epi8(pix, _mm_srli_si128(pix, 4)), zero);
    acc = _mm_add_epi32(acc, _mm_madd_epi16(inter, _mm_set1_epi32(pairs[x / 2])));
  }
  if (x < n) {
    const __m128i a = _mm_cvtsi32_si128(int(load_px(p0 + x * 4)));
    const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(a, zero), zero);
    acc = _mm_add_epi32(acc, _mm_madd_epi16(lanes, _mm_set1_epi32(pairs[x / 2])));
  }
  acc = _mm_srai_epi32(acc, precision);
  acc = _mm_packs_epi32(acc, acc);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(acc, acc)));
}

// Four adjacent output pixels of one output row from n source rows, two rows per step.
inline void convolve_columns4(const uint8_t* col0, ptrdiff_t stride, const int32_t* pairs, int n, int precision,
                              uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i init = _mm_set1_epi32(1 << (precision - 1));
  __m128i a0 = init, a1 = init, a2 = init, a3 = init;
  for (int k = 0; k < n; k += 2) {
    const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(col0 + k * stride));
    const __m128i r1 =
        k + 1 < n ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(col0 + (k + 1) * stride)) : zero;
    const __m128i kw = _mm_set1_epi32(pairs[k / 2]);
    const __m128i lo = _mm_unpacklo_epi8(r0, r1), hi = _mm_unpackhi_epi8(r0, r1);
    a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), kw));
    a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), kw));
    a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), kw));
    a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), kw));
  }
  const __m128i p01 = _mm_packs_epi32(_mm_srai_epi32(a0, precision), _mm_srai_epi32(a1, precision));
  const __m128i p23 = _mm_packs_epi32(_mm_srai_epi32(a2, precision), _mm_srai_epi32(a3, precision));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(p01, p23));
}
#endif

QImage four_channel(const QImage& src) {
  switch (src.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
      return src;
    default:
      return src.convertToFormat(src.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  }
}

void premultiply_row(const uint32_t* in, uint32_t* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = qPremultiply(in[i]);  // the rounding Qt's conversions use
}

}  // namespace

QRect lanczos_source_window(const QSize& full, int w, int h, const QRect& wanted) {
  const QRect region = wanted.intersected(QRect(0, 0, w, h));
  if (region.isEmpty() || full.isEmpty()) return {};
  if (w == full.width() && h == full.height()) return region;
  const Taps tv = make_taps(full.height(), h, region.top(), region.bottom() + 1);
  int col0 = region.left(), col1 = region.right() + 1;
  if (w != full.width()) {
    const Taps th = make_taps(full.width(), w, region.left(), region.right() + 1);
    col0 = th.lowest(), col1 = th.highest();
  }
  return QRect(col0, tv.lowest(), col1 - col0, tv.highest() - tv.lowest());
}

namespace {

// The resize of `region` from rows handed out by `rows`: columns [col0, col1) of row y of the full image,
// premultiplied (or opaque), written to buf or pointed at in place. `fmt` is the result's format.
using RowReader = std::function<const uint32_t*(int y, int col0, int col1, uint32_t* buf)>;

QImage resize_rows(const RowReader& rows, QImage::Format fmt, const QSize& full, int w, int h, const QRect& region) {
  const Taps tv = make_taps(full.height(), h, region.top(), region.bottom() + 1);
  const int row0 = tv.lowest(), row1 = tv.highest();

  // Horizontal pass over only the source rows the wanted output rows reach, or those rows as they are.
  const bool horizontal = w != full.width();
  const Taps th = horizontal ? make_taps(full.width(), w, region.left(), region.right() + 1) : Taps{};
  const int col0 = horizontal ? th.lowest() : region.left(), col1 = horizontal ? th.highest() : region.right() + 1;
  QImage mid(region.width(), row1 - row0, fmt);
  if (mid.isNull()) return {};
  // Row pointers are taken here: scanLine() on a QImage is not for several threads at once.
  uchar* mid_bits = mid.bits();
  const qsizetype mid_bpl = mid.bytesPerLine();
  parallel_rows(mid.height(), qint64(region.width()) * (horizontal ? th.ksize : 1), [&](int b, int e) {
    std::vector<uint32_t> buf(size_t(col1 - col0));
    for (int y = b; y < e; ++y) {
      const uint32_t* in = rows(row0 + y, col0, col1, buf.data());
      auto* out = reinterpret_cast<uint32_t*>(mid_bits + y * mid_bpl);
      if (!horizontal) {
        std::copy(in, in + region.width(), out);
        continue;
      }
      const auto* bytes = reinterpret_cast<const uint8_t*>(in);
      for (int i = 0; i < region.width(); ++i) {
        const uint8_t* first = bytes + (th.first[i] - col0) * 4;
#if defined(__SSE2__)
        out[i] = convolve_row(first, &th.packed[size_t(i) * th.pairs], th.count[i], th.precision);
#else
        out[i] = convolve(first, 4, &th.weight[size_t(i) * th.ksize], th.count[i], th.precision);
#endif
      }
    }
  });
  QImage out(region.size(), fmt);
  if (out.isNull()) return {};
  const ptrdiff_t stride = mid.bytesPerLine();
  const uchar* mid_data = mid.constBits();
  uchar* out_bits = out.bits();
  const qsizetype out_bpl = out.bytesPerLine();
  parallel_rows(out.height(), qint64(region.width()) * tv.ksize, [&](int b, int e) {
    for (int y = b; y < e; ++y) {
      const uint8_t* col = mid_data + (tv.first[y] - row0) * stride;
      const int16_t* wy = &tv.weight[size_t(y) * tv.ksize];
      auto* o = reinterpret_cast<uint32_t*>(out_bits + y * out_bpl);
      int x = 0;
#if defined(__SSE2__)
      for (; x + 4 <= region.width(); x += 4)
        convolve_columns4(col + x * 4, stride, &tv.packed[size_t(y) * tv.pairs], tv.count[y], tv.precision,
                          reinterpret_cast<uint8_t*>(o + x));
#endif
      for (; x < region.width(); ++x) o[x] = convolve(col + x * 4, stride, wy, tv.count[y], tv.precision);
      if (fmt == QImage::Format_RGB32) {
        for (int x = 0; x < region.width(); ++x) o[x] |= 0xff000000u;
      } else {
        // The negative lobes can lift a colour above its alpha; keep the pixel a valid premultiplied one.
        for (int x = 0; x < region.width(); ++x) o[x] = clamp_to_alpha(o[x]);
      }
    }
  });
  return out;
}

}  // namespace

QImage lanczos_resize_window(const QImage& source, const QPoint& origin, const QSize& full, int w, int h,
                             const QRect& wanted) {
  const QRect region = wanted.intersected(QRect(0, 0, w, h));
  if (source.isNull() || region.isEmpty()) return {};
  const QImage src = four_channel(source);
  const bool straight = src.format() == QImage::Format_ARGB32;
  const QImage::Format fmt = straight ? QImage::Format_ARGB32_Premultiplied : src.format();
  const int ox = origin.x(), oy = origin.y();
  if (!QRect(origin, src.size()).contains(lanczos_source_window(full, w, h, region))) return {};
  if (w == full.width() && h == full.height()) return src.copy(region.translated(-ox, -oy)).convertToFormat(fmt);
  const uchar* src_bits = src.constBits();
  const qsizetype src_bpl = src.bytesPerLine();
  // Straight alpha is premultiplied row by row inside the pass, which saves a whole-image pass.
  const RowReader rows = [&](int y, int c0, int c1, uint32_t* buf) -> const uint32_t* {
    const auto* in = reinterpret_cast<const uint32_t*>(src_bits + (y - oy) * src_bpl) + (c0 - ox);
    if (!straight) return in;
    premultiply_row(in, buf, c1 - c0);
    return buf;
  };
  return resize_rows(rows, fmt, full, w, h, region);
}

QImage lanczos_resize_turned(const TurnedRows& turned, int w, int h, const QRect& wanted) {
  const QRect region = wanted.intersected(QRect(0, 0, w, h));
  const QSize full = turned.size();
  if (region.isEmpty() || full.isEmpty()) return {};
  const RowReader rows = [&](int y, int c0, int c1, uint32_t* buf) -> const uint32_t* {
    turned.row(y, c0, c1, buf);
    return buf;
  };
  if (w == full.width() && h == full.height()) {
    QImage out(region.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    for (int y = 0; y < region.height(); ++y)
      turned.row(region.top() + y, region.left(), region.right() + 1, reinterpret_cast<uint32_t*>(out.scanLine(y)));
    return out;
  }
  return resize_rows(rows, QImage::Format_ARGB32_Premultiplied, full, w, h, region);
}

QImage lanczos_resize_region(const QImage& src, int w, int h, const QRect& region) {
  return lanczos_resize_window(src, QPoint(0, 0), src.size(), w, h, region);
}

QImage lanczos_resize(const QImage& src, int w, int h) { return lanczos_resize_region(src, w, h, QRect(0, 0, w, h)); }

}  // namespace tavorin
