// Grey, Floyd-Steinberg and the DIB layout of a page before it goes to a printer.
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "printing/raster.h"

namespace tavorin {
namespace {

QImage filled(int w, int h, QColor c, QImage::Format f = QImage::Format_RGB32) {
  QImage img(w, h, f);
  img.fill(c);
  return img;
}

// For a Format_Mono image pixelIndex() gives the bit itself, 0 or 1, so the sum counts the white
// dots as long as index 1 stands for white. Callers check the format first. An empty image would
// divide zero by zero.
double white_share(const QImage& mono) {
  int white = 0;
  for (int y = 0; y < mono.height(); ++y)
    for (int x = 0; x < mono.width(); ++x) white += mono.pixelIndex(x, y);
  return double(white) / (mono.width() * mono.height());
}

TEST(Grey, UsesTheLumaWeightsRoundedToTheNearestLevel) {
  struct Case {
    QColor colour;
    int grey;
  };
  const Case cases[] = {
      {QColor(255, 0, 0), 76},     // 76.245
      {QColor(0, 255, 0), 150},    // 149.685
      {QColor(0, 0, 255), 29},     // 29.07
      {QColor(255, 255, 255), 255},
      {QColor(0, 0, 0), 0},
      {QColor(10, 20, 30), 18},    // 18.15
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour.name().toStdString());
    const QImage grey = to_grey(filled(3, 2, c.colour));
    ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
    // Row 1, column 2 is the last pixel. Scan lines are padded to 4 bytes, so row 1 does not start
    // at byte 3 and has to be reached through constScanLine(). Green's 149.685 must give 150;
    // cutting off the fraction would give 149.
    EXPECT_EQ(grey.constScanLine(1)[2], c.grey);
  }
}

TEST(FloydSteinberg, LevelsBecomeDotPatternsOfTheSameShare) {
  struct Case {
    int level;
    double white;  // share of white dots expected
    double tolerance;
  };
  // Levels 0 and 255 leave no error to spread, so they must match exactly. For the others, 0.02 of
  // 30000 dots allows 600 either way: level 64 is a share of 64 / 255 = 0.251.
  const Case cases[] = {{0, 0.0, 0.0}, {255, 1.0, 0.0}, {128, 0.5, 0.02}, {64, 0.25, 0.02}, {200, 200 / 255.0, 0.02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const QImage mono = dither_floyd_steinberg(filled(200, 150, QColor(c.level, c.level, c.level)));
    ASSERT_EQ(mono.format(), QImage::Format_Mono);
    ASSERT_EQ(mono.size(), QSize(200, 150));
    EXPECT_NEAR(white_share(mono), c.white, c.tolerance);
  }
}

TEST(FloydSteinberg, MidGreyIsAPatternNotABlock) {
  const QImage mono = to_print_bitmap(filled(64, 64, QColor(128, 128, 128)));
  // Away from the first rows, no run along a row is longer than a few dots.
  int longest = 0;
  for (int y = 8; y < 64; ++y) {
    int run = 1;
    for (int x = 1; x < 64; ++x) {
      // The run restarts at 1 when a dot differs from its left neighbour. A plain threshold would
      // print the whole row in one colour and give 64.
      run = mono.pixelIndex(x, y) == mono.pixelIndex(x - 1, y) ? run + 1 : 1;
      longest = std::max(longest, run);
    }
  }
  EXPECT_LE(longest, 3);
}

// The first row sets the width, so there must be one, and later rows must be at least as long.
// Levels stay within 0 to 255, as uchar() keeps just the low 8 bits.
QImage grey_rows(const std::vector<std::vector<int>>& rows) {
  QImage img(int(rows[0].size()), int(rows.size()), QImage::Format_Grayscale8);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.scanLine(y)[x] = uchar(rows[y][x]);
  return img;
}

TEST(FloydSteinberg, SpreadsTheErrorRightAndDown) {
  // 100 prints black and hands on its error: 7/16 right (100 + 44 = 144: white), 5/16 down
  // (100 + 31 = 131: white), 3/16 down left (110 + 19 = 129: white). Alone, each would print black.
  const QImage across = dither_floyd_steinberg(grey_rows({{100, 100}}));
  EXPECT_EQ(across.pixelIndex(0, 0), 0);
  EXPECT_EQ(across.pixelIndex(1, 0), 1);
  // With one column the right and diagonal shares have nowhere to land, so the lower pixel gets
  // the 5/16 share alone.
  const QImage down = dither_floyd_steinberg(grey_rows({{100}, {100}}));
  EXPECT_EQ(down.pixelIndex(0, 0), 0);
  EXPECT_EQ(down.pixelIndex(0, 1), 1);
  // The 255 is exact white and leaves no error, so the 19 added at the lower left comes from the
  // 100 at the upper right.
  const QImage down_left = dither_floyd_steinberg(grey_rows({{255, 100}, {110, 110}}));
  EXPECT_EQ(down_left.pixelIndex(1, 0), 0);
  EXPECT_EQ(down_left.pixelIndex(0, 1), 1);
  EXPECT_EQ(dither_floyd_steinberg(grey_rows({{110}})).pixelIndex(0, 0), 0);
}

TEST(FloydSteinberg, TwoLevelPagesGoThroughUnchanged) {
  QImage page = filled(37, 21, Qt::white);
  for (int i = 0; i < 21; ++i) page.setPixelColor(i, i, Qt::black);
  const QImage mono = to_print_bitmap(page);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x) EXPECT_EQ(mono.pixelIndex(x, y), x == y ? 0 : 1) << x << "," << y;
}

// Levels that keep the error moving: noise, and a slow ramp whose error builds up over many rows.
QImage grey_page(int w, int h, bool noise, unsigned seed) {
  QImage img(w, h, QImage::Format_Grayscale8);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> level(0, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.scanLine(y)[x] = uchar(noise ? level(rng) : (x * 3 + y * 5) % 256);
  return img;
}

QImage rgb_page(int w, int h, unsigned seed) {
  QImage img(w, h, QImage::Format_RGB32);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb(int(rng() % 256), (x + y) % 256, int(rng() % 256));
  }
  return img;
}

// The dots of both bitmaps, byte for byte (the unused bits at a row's end are not dots).
::testing::AssertionResult same_dots(const QImage& a, const QImage& b) {
  if (a.format() != QImage::Format_Mono || b.format() != QImage::Format_Mono)
    return ::testing::AssertionFailure() << "not Format_Mono";
  if (a.size() != b.size() || a.colorTable() != b.colorTable())
    return ::testing::AssertionFailure() << "size or colours differ";
  const int full = a.width() / 8, rest = a.width() % 8;
  const uchar last_mask = uchar(0xff << (8 - rest));
  for (int y = 0; y < a.height(); ++y) {
    const uchar *ra = a.constScanLine(y), *rb = b.constScanLine(y);
    for (int i = 0; i < full; ++i)
      if (ra[i] != rb[i]) return ::testing::AssertionFailure() << "row " << y << ", byte " << i;
    if (rest && ((ra[full] ^ rb[full]) & last_mask)) return ::testing::AssertionFailure() << "row " << y << ", last byte";
  }
  return ::testing::AssertionSuccess();
}

TEST(FloydSteinberg, RowsOnSeveralThreadsGiveTheSameDotsAsOnePass) {
  const QSize sizes[] = {{1, 1},   {1, 300}, {300, 1},  {2, 2},    {3, 517},  {7, 9},
                         {31, 33}, {64, 64}, {97, 5},   {257, 130}, {812, 61}, {1201, 40}};
  const int tasks[] = {2, 3, 8};
  const int spans[] = {1, 3, 8, 32, 5000};
  unsigned seed = 1;
  for (const QSize& size : sizes) {
    for (const bool noise : {true, false}) {
      const QImage grey = grey_page(size.width(), size.height(), noise, seed++);
      const QImage serial = dither_floyd_steinberg_serial(grey);
      for (const int n : tasks) {
        for (const int span : spans) {
          SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << (noise ? " noise" : " ramp")
                                          << ", " << n << " tasks, span " << span);
          EXPECT_TRUE(same_dots(dither_floyd_steinberg_wavefront(grey, n, span), serial));
        }
      }
    }
  }
}

TEST(FloydSteinberg, WavefrontHoldsUpUnderRepeatedRuns) {
  // The narrowest hand-over (one column at a time, more tasks than rows fit) run again and again: a
  // row that read its errors too early would show as a changed dot in some run.
  const QImage grey = grey_page(211, 157, true, 99);
  const QImage serial = dither_floyd_steinberg_serial(grey);
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(same_dots(dither_floyd_steinberg_wavefront(grey, 8, 1 + run % 4), serial));
  }
}

TEST(FloydSteinberg, PrintSizedPagesGiveTheSameDotsOnEveryRoad) {
  // The sizes the printers take, through the calls the print roads make: the composed RGB32 page is
  // turned to grey row by row inside the dither, other formats through to_grey first.
  const QSize sizes[] = {{812, 1218}, {1200, 1800}, {1218, 812}, {813, 1}, {1, 1800}};
  unsigned seed = 7;
  for (const QSize& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    const QImage page = rgb_page(size.width(), size.height(), seed++);
    const QImage serial = dither_floyd_steinberg_serial(to_grey(page));
    EXPECT_TRUE(same_dots(to_print_bitmap(page), serial));
    EXPECT_TRUE(same_dots(dither_floyd_steinberg(to_grey(page)), serial));
    EXPECT_TRUE(same_dots(to_print_bitmap(page.convertToFormat(QImage::Format_ARGB32)), serial));
  }
}

TEST(Dib, RowsArePaddedToFourBytes) {
  const std::pair<int, int> widths[] = {{100, 300}, {101, 304}, {1, 4}, {2, 8}, {3, 12}, {812, 2436}};
  for (auto [width, row] : widths) EXPECT_EQ(dib_row_bytes(width), row) << width;
  const DibBitmap dib = pack_dib(filled(101, 3, Qt::white));
  ASSERT_EQ(dib.bits.size(), 304 * 3);
  for (int y = 0; y < 3; ++y) {
    // Pixel 100 fills bytes 300 to 302 and byte 303 is padding. Where char is signed, 0xff reads
    // as -1, hence the cast.
    EXPECT_EQ(uchar(dib.bits[y * 304 + 302]), 255);
    EXPECT_EQ(dib.bits[y * 304 + 303], '\0');
  }
}

TEST(Dib, HeaderIsATopDownBitmapInfoHeader) {
  const DibBitmap dib = pack_dib(filled(7, 5, Qt::gray));
  ASSERT_EQ(dib.header.size(), 40);
  const uchar* h = reinterpret_cast<const uchar*>(dib.header.constData());
  EXPECT_EQ(qFromLittleEndian<quint32>(h + 0), 40u);
  EXPECT_EQ(qFromLittleEndian<qint32>(h + 4), 7);
  // A negative height marks the rows as stored from the top; with a positive one the page would be
  // read upside down.
  EXPECT_EQ(qFromLittleEndian<qint32>(h + 8), -5);
  EXPECT_EQ(qFromLittleEndian<quint16>(h + 12), 1);
  EXPECT_EQ(qFromLittleEndian<quint16>(h + 14), 24);
  for (int off = 16; off < 40; off += 4) EXPECT_EQ(qFromLittleEndian<quint32>(h + off), 0u) << off;
}

TEST(Dib, PixelsAreBlueGreenRedFromTheTopRow) {
  QImage page = filled(4, 2, Qt::white);
  for (int x = 0; x < 4; ++x) page.setPixelColor(x, 0, Qt::black);
  page.setPixelColor(2, 1, QColor(0, 0, 255));  // pure blue is dark (29): black after dithering
  const DibBitmap dib = pack_dib(page);
  const QByteArray top = dib.bits.mid(0, 12), bottom = dib.bits.mid(12, 12);
  EXPECT_EQ(top, QByteArray(12, '\0'));
  // The length 12 is needed because the literal holds zero bytes: without it the array would end
  // after the first 6. Bytes 6 to 8 are the blue pixel, at column 2.
  EXPECT_EQ(bottom, QByteArray("\xff\xff\xff\xff\xff\xff\x00\x00\x00\xff\xff\xff", 12));
}

}  // namespace
}  // namespace tavorin
