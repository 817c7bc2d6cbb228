#include "printing/raster.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "printing/parallel_rows.h"

namespace tavorin {

namespace {
constexpr int WHITE_FROM = 128;  // the nearer of the two levels
constexpr int ERROR_DIVISOR = 16;

int luma(const uchar* rgb) {
  // Adding half the scale rounds to nearest; the weights sum to 1000, so white stays exactly 255.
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

void grey_row_rgb32(const QRgb* px, int w, uchar* out) {
  for (int x = 0; x < w; ++x) {
    const uchar c[3] = {uchar(qRed(px[x])), uchar(qGreen(px[x])), uchar(qBlue(px[x]))};
    out[x] = uchar(luma(c));
  }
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
        grey_row_rgb32(reinterpret_cast<const QRgb*>(in), rgb.width(), out);
      } else {
        for (int x = 0; x < rgb.width(); ++x) out[x] = uchar(luma(in + 3 * x));
      }
    }
  });
  return grey;
}

QImage dither_floyd_steinberg_serial(const QImage& grey_in) {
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

namespace {

// One row's place in the diffusion. The errors for the row below are added up in registers: slot x gets
// 3/16 of dot x, 5/16 of dot x - 1 and 1/16 of dot x - 2, complete once dot x is done, so each slot is
// written once, with no read, and the error row needs no clearing between uses.
struct DitherRow {
  const uchar* in;
  uchar* bits;
  const int* here;  // this row's errors from the row above, slot x + 1 for dot x
  int* below;
  int carry = 0;     // 7/16 of the error on the left
  int next = 0;      // 5/16 of dot x - 1 plus 1/16 of dot x - 2, for slot x
  int after = 0;     // 1/16 of dot x - 1, for slot x + 1
  unsigned byte = 0; // the dots of the byte being filled, the first in the highest bit

  void dot(int x) {
    const int level = std::clamp(in[x] + spread(here[x + 1] + carry), 0, 255);
    const int white = int(level >= WHITE_FROM);
    byte = (byte << 1) | unsigned(white);
    if ((x & 7) == 7) bits[x >> 3] = uchar(byte);
    const int error = level - 255 * white;
    carry = error * 7;
    below[x] = error * 3 + next;
    next = error * 5 + after;
    after = error;
  }

  // After the last dot: the last slot the row below reads, and the last byte's dots.
  void finish(int w) {
    below[w] = next;
    if (w & 7) bits[w >> 3] = uchar(byte << (8 - (w & 7)));
  }
};

// The same diffusion as one pass, in a different order. A dot needs only the row above as far as one
// column to its right, so a row may run two columns behind the row above. Rows go in bands of BAND_ROWS,
// stepped together, each two columns behind the one above: one pass is a single chain of dependent
// steps, while the band's rows are independent chains the processor overlaps. Bands may run on several
// threads: a band's first row waits, `span` columns at a time, until the band above's last row is one
// column past it. Every dot receives the same integer errors as in one pass, so the dots are the same.
//
// Bands are handed out in order to whichever task asks next, so a task only waits for a band another
// running task holds: a task the pool starts late, or never, cannot stall the rest.
//
// Two error rows are enough: row y reads its slots and writes row y + 1's, which row y + 2 writes again
// only at columns row y + 1 has read and row y has finished.
class Wavefront {
 public:
  static constexpr int BAND_ROWS = 4;
  static constexpr int LAG = 2;  // columns a row runs behind the row above

  // grey_row(y, buffer) gives row y's levels, in buffer if it has to make them.
  using GreyRow = std::function<const uchar*(int, uchar*)>;

  Wavefront(int w, int h, int span, GreyRow grey_row)
      : w_(w), h_(h), span_(std::max(1, span)), grey_row_(std::move(grey_row)),
        done_(size_t((h + BAND_ROWS - 1) / BAND_ROWS)) {
    for (auto& e : errors_) e.assign(size_t(w) + 2, 0);
    out_ = QImage(w, h, QImage::Format_Mono);
    out_.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    out_bits_ = out_.bits();  // taken once here: bits() on several threads could each detach
    out_bpl_ = out_.bytesPerLine();
  }

  void work() {
    std::vector<uchar> levels(static_cast<size_t>(w_) * BAND_ROWS);
    for (int band = next_.fetch_add(1, std::memory_order_relaxed); band < int(done_.size());
         band = next_.fetch_add(1, std::memory_order_relaxed))
      run_band(band, levels.data());
  }

  QImage result() const { return out_; }

 private:
  struct alignas(64) Progress {  // one cache line each: the band below polls it while this one writes
    std::atomic<int> columns{0};  // of the band's last row
  };

  void run_band(int band, uchar* levels) {
    const int y0 = band * BAND_ROWS;
    const int rows = std::min(BAND_ROWS, h_ - y0);
    DitherRow row[BAND_ROWS];
    for (int k = 0; k < rows; ++k) {
      const int y = y0 + k;
      uchar* bits = out_bits_ + y * out_bpl_;
      std::memset(bits, 0, size_t(out_bpl_));  // the bytes after the last dot stay blank
      row[k].in = grey_row_(y, levels + size_t(k) * size_t(w_));
      row[k].bits = bits;
      row[k].here = errors_[y & 1].data();
      row[k].below = errors_[(y + 1) & 1].data();
    }
    // A row's step x = w is its finish; progress counts it as column w, so w + 1 is a whole row.
    const std::atomic<int>* above = band > 0 ? &done_[size_t(band) - 1].columns : nullptr;
    std::atomic<int>& mine = done_[size_t(band)].columns;
    const int last_lag = (rows - 1) * LAG;
    const int steps = w_ + 1 + last_lag;
    for (int b = 0; b < steps; b += span_) {
      const int e = std::min(steps, b + span_);
      // Dot x of the first row needs the band above's last row done to x + 1.
      if (above) wait_for(*above, std::min(w_ + 1, e + 1));
      if (rows == BAND_ROWS && b >= last_lag && e <= w_) {
        for (int t = b; t < e; ++t) {  // every row of the band inside the page
          for (int k = 0; k < BAND_ROWS; ++k) row[k].dot(t - k * LAG);
        }
      } else {
        for (int t = b; t < e; ++t) {
          for (int k = 0; k < rows; ++k) {
            const int x = t - k * LAG;
            if (x >= 0 && x < w_) {
              row[k].dot(x);
            } else if (x == w_) {
              row[k].finish(w_);
            }
          }
        }
      }
      mine.store(std::clamp(e - last_lag, 0, w_ + 1), std::memory_order_release);
    }
  }

  // Spins first: the band above is usually a few columns from ready. A task whose band above lost its
  // CPU gives its own away instead of burning it, and sleeps if that goes on.
  static void wait_for(const std::atomic<int>& columns, int needed) {
    for (int tries = 0; columns.load(std::memory_order_acquire) < needed; ++tries) {
      if (tries < 1000) {
        pause();
      } else if (tries < 1100) {
        std::this_thread::yield();
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    }
  }

  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  const int w_, h_, span_;
  const GreyRow grey_row_;
  std::vector<Progress> done_;
  std::vector<int> errors_[2];
  std::atomic<int> next_{0};
  QImage out_;
  uchar* out_bits_ = nullptr;
  qsizetype out_bpl_ = 0;
};

constexpr int WAVEFRONT_SPAN = 32;            // columns between two looks at the band above
constexpr long long WAVEFRONT_FROM = 200000;  // fewer pixels than this: one thread is quicker
constexpr int MAX_WAVEFRONT_TASKS = 8;

int wavefront_tasks(int w, int h) {
  if (qint64(w) * h < WAVEFRONT_FROM) return 1;
  // Each band trails the one above by about two spans; more tasks than fit across the page would wait.
  return std::clamp(w / (3 * WAVEFRONT_SPAN), 1, MAX_WAVEFRONT_TASKS);
}

QImage run_wavefront(int w, int h, int tasks, int span, Wavefront::GreyRow grey_row) {
  Wavefront wave(w, h, span, std::move(grey_row));
  if (w > 0 && h > 0) parallel_tasks(std::max(1, tasks), [&](int) { wave.work(); });
  return wave.result();
}

}  // namespace

QImage dither_floyd_steinberg_wavefront(const QImage& grey_in, int tasks, int span) {
  const QImage grey =
      grey_in.format() == QImage::Format_Grayscale8 ? grey_in : to_grey(grey_in);
  const uchar* bits = grey.constBits();
  const qsizetype bpl = grey.bytesPerLine();
  return run_wavefront(grey.width(), grey.height(), tasks, span,
                       [bits, bpl](int y, uchar*) { return bits + y * bpl; });
}

QImage dither_floyd_steinberg(const QImage& grey) {
  // Even on one thread the bands are quicker than one pass.
  return dither_floyd_steinberg_wavefront(grey, wavefront_tasks(grey.width(), grey.height()), WAVEFRONT_SPAN);
}

QImage to_print_bitmap(const QImage& page) {
  if (page.format() != QImage::Format_RGB32) return dither_floyd_steinberg(to_grey(page));
  // The composed page: each row is turned to grey by the task that dithers it, with no grey page between.
  const uchar* bits = page.constBits();
  const qsizetype bpl = page.bytesPerLine();
  const int w = page.width();
  return run_wavefront(w, page.height(), wavefront_tasks(w, page.height()), WAVEFRONT_SPAN,
                       [bits, bpl, w](int y, uchar* levels) {
    grey_row_rgb32(reinterpret_cast<const QRgb*>(bits + y * bpl), w, levels);
    return static_cast<const uchar*>(levels);
  });
}

// Rounds up to a multiple of 4: width 5 needs 15 bytes and gets 16, width 4 stays at 12.
int dib_row_bytes(int width) { return (width * 3 + 3) & ~3; }

DibBitmap pack_dib(const QImage& image) {
  const QImage mono = to_print_bitmap(image);
  DibBitmap dib;
  dib.width = mono.width();
  dib.height = mono.height();
  // The appends follow the header's field order and must add up to 40 bytes: three of 4, two of 2,
  // six of 4.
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
      // Format_Mono keeps the leftmost pixel in the highest bit of each byte.
      const char v = ((in[x >> 3] >> (7 - (x & 7))) & 1) ? char(255) : char(0);
      out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
    }
  }
  return dib;
}

}  // namespace tavorin
