#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "image_oracle.h"
#include "printing/bicubic_rotate.h"
#include "printing/lanczos_resample.h"

using namespace tavorin;
using namespace tavorin::test;

// Our Lanczos against ImageMagick's: shrinking by odd factors (the widened support), enlarging, one
// axis only, and an image with alpha (compared premultiplied).
TEST(LanczosResample, MatchesImageMagicksLanczosFilter) {
  QTemporaryDir tmp;
  struct Case {
    int sw, sh, w, h;
    bool alpha;
  } cases[] = {{300, 200, 97, 61, false}, {300, 200, 29, 150, false}, {40, 30, 131, 77, false},
               {300, 200, 300, 57, false}, {200, 160, 63, 41, true}};
  for (const auto& c : cases) {
    const QImage src = test_pattern(c.sw, c.sh, c.alpha);
    const QString in = tmp.filePath(QStringLiteral("in.png"));
    ASSERT_TRUE(src.save(in));
    const QString geometry = QStringLiteral("%1x%2!").arg(c.w).arg(c.h);
    const QString out = tmp.filePath(QStringLiteral("out.png"));
    run_bytes(CONVERT, {in, QStringLiteral("-filter"), QStringLiteral("Lanczos"), QStringLiteral("-resize"), geometry,
                        out});
    const QImage theirs = convert_rgba(out);
    const QImage ours = lanczos_resize(src, c.w, c.h);
    ASSERT_EQ(ours.size(), QSize(c.w, c.h));
    const PixelDiff d = pixel_diff(ours, theirs);
    // Hard alpha steps ring a little differently where ImageMagick weights by alpha.
    EXPECT_LE(d.max, c.alpha ? 12 : 6) << c.sw << "x" << c.sh << " -> " << geometry.toStdString();
    EXPECT_LT(d.mean, 0.6) << c.sw << "x" << c.sh << " -> " << geometry.toStdString();
  }
}

TEST(LanczosResample, ARegionIsExactlyThatPartOfTheWholeResize) {
  const QImage src = test_pattern(500, 400, true);
  for (QSize size : {QSize(131, 97), QSize(1400, 900)}) {
    const QImage whole = lanczos_resize(src, size.width(), size.height());
    for (QRect r : {QRect(0, 0, 10, 10), QRect(37, 21, 50, 60), QRect(size.width() - 7, size.height() - 3, 7, 3)}) {
      const QImage part = lanczos_resize_region(src, size.width(), size.height(), r);
      EXPECT_EQ(part, whole.copy(r)) << r.x() << "," << r.y();
    }
  }
  // A region reaching past the result is cut to it.
  EXPECT_EQ(lanczos_resize_region(src, 50, 40, QRect(45, 35, 100, 100)).size(), QSize(5, 5));
  EXPECT_TRUE(lanczos_resize_region(src, 50, 40, QRect(60, 0, 5, 5)).isNull());
}

TEST(LanczosResample, UniformColourStaysUniformAndPixelsStayPremultiplied) {
  QImage src(64, 48, QImage::Format_ARGB32);
  src.fill(qRgba(200, 40, 90, 255));
  const QImage out = lanczos_resize(src, 17, 101);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = out.pixel(x, y);
      ASSERT_LE(std::abs(qRed(p) - 200) + std::abs(qGreen(p) - 40) + std::abs(qBlue(p) - 90), 1);
    }
  // Hard alpha edges ring with negative lobes; no colour may exceed its alpha afterwards.
  const QImage edge = lanczos_resize(test_pattern(90, 90, true), 200, 37);
  ASSERT_EQ(edge.format(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < edge.height(); ++y)
    for (int x = 0; x < edge.width(); ++x) {
      const QRgb p = edge.pixel(x, y);  // pixel() unpremultiplies; a colour above alpha would wrap
      ASSERT_LE(qRed(p), 255);
      const uint32_t raw = reinterpret_cast<const uint32_t*>(edge.constScanLine(y))[x];
      ASSERT_LE((raw >> 16) & 0xff, raw >> 24);
    }
}

TEST(BicubicRotate, QuarterTurnsMovePixelsExactly) {
  const QImage src = test_pattern(5, 3, true).convertToFormat(QImage::Format_ARGB32);
  const QImage r90 = rotate_clockwise(src, 90);
  ASSERT_EQ(r90.size(), QSize(3, 5));
  // Clockwise: the top left pixel goes to the top right.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(r90.pixel(2 - y, x), src.pixel(x, y));
      EXPECT_EQ(rotate_clockwise(src, 180).pixel(4 - x, 2 - y), src.pixel(x, y));
      EXPECT_EQ(rotate_clockwise(src, 270).pixel(y, 4 - x), src.pixel(x, y));
      EXPECT_EQ(rotate_clockwise(src, -90).pixel(y, 4 - x), src.pixel(x, y));
    }
  EXPECT_EQ(rotate_clockwise(src, 360), src);
}

TEST(BicubicRotate, OtherAnglesEnlargeTheCanvasWithTransparentCorners) {
  const QImage src = solid(400, 200, qRgb(10, 200, 30));
  const QImage r = rotate_clockwise(src, 30);
  // The turned bounding box: 400 cos 30 + 200 sin 30 by 400 sin 30 + 200 cos 30, rounded outward.
  EXPECT_EQ(r.size(), QSize(448, 374));  // as Pillow turns it
  EXPECT_EQ(rotated_size(400, 200, 30), r.size());
  EXPECT_EQ(qAlpha(r.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(r.pixel(r.width() - 1, r.height() - 1)), 0);
  const QRgb mid = r.pixel(r.width() / 2, r.height() / 2);
  EXPECT_EQ(qAlpha(mid), 255);
  EXPECT_NEAR(qGreen(mid), 200, 1);
  // Clockwise: the right end goes down, so the top corner lies left of the middle (x 100 to 103 here).
  int first = -1, last = -1;
  for (int x = 0; x < r.width(); ++x)
    if (qAlpha(r.pixel(x, 2)) > 128) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0);
  EXPECT_NEAR(first, 100, 2);
  EXPECT_NEAR(last, 103, 2);
}

// Turning and resizing only what will be seen gives the very pixels of doing the whole.
TEST(BicubicRotate, AWindowOfTheTurnAndItsResizeMatchTheWhole) {
  const QImage src = test_pattern(120, 70, true);
  for (int deg : {30, 90, 180, 270, 333}) {
    const QImage whole = rotate_clockwise(src, deg);
    const QRect win(7, 11, 40, 33);
    EXPECT_EQ(rotate_clockwise_window(src, deg, win), whole.copy(win).convertToFormat(whole.format())) << deg;
    for (QSize size : {QSize(300, 290), QSize(41, 37)}) {
      const QRect region(size.width() / 3, size.height() / 4, size.width() / 3, size.height() / 2);
      const QRect need = lanczos_source_window(whole.size(), size.width(), size.height(), region);
      const QImage piece = rotate_clockwise_window(src, deg, need);
      EXPECT_EQ(lanczos_resize_window(piece, need.topLeft(), whole.size(), size.width(), size.height(), region),
                lanczos_resize_region(whole, size.width(), size.height(), region))
          << deg << " " << size.width();
    }
  }
  // A window that misses what the region reads is refused rather than read past.
  EXPECT_TRUE(lanczos_resize_window(src.copy(0, 0, 10, 10), QPoint(0, 0), src.size(), 60, 35, QRect(0, 0, 30, 30)).isNull());
}

// A turn made row by row as the resize reads it gives the pixels of turning the window first, for
// opaque and transparent images, shrinking, enlarging and the turned size itself.
TEST(BicubicRotate, ATurnResizedFromItsRowsMatchesTheTurnedWindow) {
  for (bool alpha : {false, true}) {
    QImage src = test_pattern(150, 90, alpha);
    if (!alpha) src = src.convertToFormat(QImage::Format_RGB32);
    for (int deg : {1, 15, 45, 200, 333}) {
      const TurnedRows rows(src, deg);
      const QSize full = rotated_size(src.width(), src.height(), deg);
      ASSERT_EQ(rows.size(), full);
      for (QSize size : {QSize(61, 47), QSize(333, 250), full}) {
        for (QRect region : {QRect(QPoint(0, 0), size), QRect(size.width() / 3, size.height() / 4, size.width() / 2, 9)}) {
          const QRect need = lanczos_source_window(full, size.width(), size.height(), region);
          const QImage piece = rotate_clockwise_window(src, deg, need);
          EXPECT_EQ(lanczos_resize_turned(rows, size.width(), size.height(), region),
                    lanczos_resize_window(piece, need.topLeft(), full, size.width(), size.height(), region))
              << alpha << " " << deg << " " << size.width() << "x" << size.height() << " " << region.y();
        }
      }
    }
  }
}
