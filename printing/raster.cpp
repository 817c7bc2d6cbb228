#include "printing/raster.h"

#include <QtEndian>
#include <algorithm>
#include <vector>

#include "printing/parallel_rows.h"

namespace tavorin {

namespace {
constexpr int WHITE_FROM = 128;  // the nearer of the two levels
constexpr int ERROR_DIVISOR = 16;

int luma(const uchar* rgb) {
  return (rgb[0] * LUMA_RED + rgb[1] * LUMA_GREEN + rgb[2] * LUMA_BLUE + LUMA_SCALE / 2) / LUMA_SCALE;
}

// An accumulated error in sixteenths, rounded to whole levels (halves away from zero). Without a
// branch: the sign of the error follows the dither pattern, which no predictor guesses.
// (s + 8) >> 4 rounds a positive s; for a negative s, -((-s + 8) / 16) is floor((s + 7) / 16).
inline int spread(int sixteenths) {
  static_assert(ERROR_DIVISOR == 16);
  return (sixteenths + ERROR_DIVISOR / 2 - int(sixteenths < 0)) >> 4;
}

template <typename T>
void put_le(QByteArray& out, T value) {
  char bytes[sizeof(T)];
  qToLittleEndian(value, bytes);
  out.append(bytes, sizeof(T));
}
}  // namespace

QImage to_grey(const QImage& image) {
  // The compositor's page is opaque RGB32: read it as it is, without an RGB888 copy of the page.
  const bool rgb32 = image.format() == QImage::Format_RGB32;
  const QImage rgb = rgb32 ? image : image.convertToFormat(QImage::Format_RGB888);
  QImage grey(rgb.size(), QImage::Format_Grayscale8);
  const uchar* in_bits = rgb.constBits();
  const qsizetype in_bpl = rgb.bytesPerLine();
  uchar* out_bits = grey.bits();  // row pointers are taken here, not by several threads at once
  const qsizetype out_bpl = grey.bytesPerLine();
  parallel_rows(rgb.height(), rgb.width(), [&](int b, int e) {
    for (int y = b; y < e; ++y) {
      const uchar* in = in_bits + y * in_bpl;
      uchar* out = out_bits + y * out_bpl;
      if (rgb32) {
        const auto* px = reinterpret_cast<const QRgb*>(in);
        for (int x = 0; x < rgb.width(); ++x) {
          const uchar c[3] = {uchar(qRed(px[x])), uchar(qGreen(px[x])), uchar(qBlue(px[x]))};
          out[x] = uchar(luma(c));
        }
      } else {
        for (int x = 0; x < rgb.width(); ++x) out[x] = uchar(luma(in + 3 * x));
      }
    }
  });
  return grey;
}

QImage dither_floyd_steinberg(const QImage& grey_in) {
  const QImage grey =
      grey_in.format() == QImage::Format_Grayscale8 ? grey_in : to_grey(grey_in);
  const int w = grey.width();
  QImage out(grey.size(), QImage::Format_Mono);
  out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  out.fill(0);
  // Errors in sixteenths, one spare slot at each end so the edges need no special case.
  std::vector<int> here(w + 2, 0), below(w + 2, 0);
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* in = grey.constScanLine(y);
    uchar* bits = out.scanLine(y);
    std::fill(below.begin(), below.end(), 0);
    for (int x = 0; x < w; ++x) {
      const int level = std::clamp(in[x] + spread(here[x + 1]), 0, 255);
      const int white = int(level >= WHITE_FROM);
      bits[x >> 3] |= uchar((white << 7) >> (x & 7));
      const int error = level - 255 * white;
      here[x + 2] += error * 7;
      below[x] += error * 3;
      below[x + 1] += error * 5;
      below[x + 2] += error;
    }
    std::swap(here, below);
  }
  return out;
}

QImage to_print_bitmap(const QImage& page) { return dither_floyd_steinberg(to_grey(page)); }

int dib_row_bytes(int width) { return (width * 3 + 3) & ~3; }

DibBitmap pack_dib(const QImage& image) {
  const QImage mono = to_print_bitmap(image);
  DibBitmap dib;
  dib.width = mono.width();
  dib.height = mono.height();
  put_le<quint32>(dib.header, DIB_HEADER_BYTES);
  put_le<qint32>(dib.header, dib.width);
  put_le<qint32>(dib.header, -dib.height);  // negative: the first row is the top one
  put_le<quint16>(dib.header, 1);
  put_le<quint16>(dib.header, DIB_BITS_PER_PIXEL);
  for (int i = 0; i < 6; ++i) put_le<quint32>(dib.header, 0);  // BI_RGB, size, both densities, colours
  const int row = dib_row_bytes(dib.width);
  dib.bits = QByteArray(qsizetype(row) * dib.height, '\0');
  for (int y = 0; y < dib.height; ++y) {
    const uchar* in = mono.constScanLine(y);
    char* out = dib.bits.data() + qsizetype(row) * y;
    for (int x = 0; x < dib.width; ++x) {
      const char v = ((in[x >> 3] >> (7 - (x & 7))) & 1) ? char(255) : char(0);
      out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
    }
  }
  return dib;
}

}  // namespace tavorin
