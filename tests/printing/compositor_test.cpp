#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "image_oracle.h"
#include "platform/font_locator.h"
#include "printing/caption.h"
#include "printing/compositor.h"
#include "printing/image_error.h"
#include "printing/parallel_rows.h"
#include "printing/placement.h"
#include "printing/raster.h"

using namespace tavorin;
using namespace tavorin::test;

namespace {

bool near_colour(QRgb a, QRgb b, int tol = 2) {
  return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
         std::abs(qBlue(a) - qBlue(b)) <= tol;
}

constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kBlue = 0xff0000ff;

// Each pixel tells where it came from, so a pasted image at scale 1 can be checked dot by dot.
QImage coded(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x % 256, (x / 256) * 16 + (y / 256), y % 256));
  return img;
}

// The box of pixels that are not white.
QRect ink(const QImage& page) {
  int x0 = page.width(), y0 = page.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if ((page.pixel(x, y) & 0xffffff) != 0xffffff) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

ImageEdits edits(std::function<void(ImageEdits&)> f) {
  ImageEdits e = _default_edits();
  f(e);
  return e;
}

}  // namespace

TEST(Placement, RoundingRules) {
  EXPECT_EQ(floor_div(-51, 2), -26);
  EXPECT_EQ(floor_div(51, 2), 25);
  EXPECT_EQ(floor_div(-50, 2), -25);
  EXPECT_EQ(trunc_to_int(-84.9), -84);
  EXPECT_EQ(trunc_to_int(84.9), 84);
  EXPECT_EQ(caption_pixel_size(1100, 2), 22);
  EXPECT_EQ(caption_pixel_size(300, 2), 8);
  EXPECT_EQ(caption_pixel_size(1218, 8), 97);
}

// At scale 1 the limiting side is the page side exactly, for every image width that once fell a dot
// short in floating point.
TEST(Placement, ScaleOneTouchesBothPageEdgesExactly) {
  for (int W : {812, 850, 1200, 1218, 1800})
    for (int iw = 1; iw <= 6000; ++iw) {
      const QSize s = placed_size(iw, 1, W, 1'000'000, 1.0);
      ASSERT_EQ(s.width(), W) << "image width " << iw << " on page width " << W;
    }
  EXPECT_EQ(placed_size(3000, 4000, 812, 1218, 1.0), QSize(812, 1082));
  EXPECT_EQ(placed_size(400, 200, 850, 1100, 0.05), QSize(42, 21));
  EXPECT_EQ(placed_size(1, 100000, 850, 1100, 0.05), QSize(1, 55));  // never below one dot
}

TEST(Compositor, FitCentresAlongTheOtherAxis) {
  // 400 x 200 on 850 x 1100: fit 2.125, placed 850 x 425, y = (1100 - 425) / 2 rounded down = 337.
  const QImage page = apply_image_edits(solid(400, 200, kRed), 850, 1100, _default_edits());
  ASSERT_EQ(page.size(), QSize(850, 1100));
  EXPECT_FALSE(page.hasAlphaChannel());
  EXPECT_EQ(ink(page), QRect(0, 337, 850, 425));
  EXPECT_TRUE(near_colour(page.pixel(0, 337), kRed));
  EXPECT_TRUE(near_colour(page.pixel(849, 761), kRed));
  EXPECT_TRUE(near_colour(page.pixel(425, 550), kRed));
}

TEST(Compositor, ScaleTwoCentredOverhangsAreRoundedDown) {
  // 901 x 2200 at scale 2 on 850 x 1100: fit 0.5, placed 901 x 2200 (no resampling);
  // x = (850 - 901) / 2 rounded down = -26, y = -550.
  const QImage img = coded(901, 2200);
  const QImage page = apply_image_edits(img, 850, 1100, edits([](auto& e) { e.scale = 2.0; }));
  for (QPoint p : {QPoint(0, 0), QPoint(849, 1099), QPoint(123, 456)})
    ASSERT_EQ(page.pixel(p), img.pixel(p.x() + 26, p.y() + 550)) << p.x() << "," << p.y();
}

TEST(Compositor, PositionsTruncateTowardZeroAndCountOnlyAsAPair) {
  const QImage img = coded(850, 425);  // fits 850 x 1100 at fit 1: pasted as it is
  const QImage a = apply_image_edits(img, 850, 1100, edits([](auto& e) {
                                       e.pos_x = -0.0999;  // -84.915 -> -84, not -85
                                       e.pos_y = 0.25;     // 275
                                     }));
  EXPECT_EQ(a.pixel(0, 275), img.pixel(84, 0));
  EXPECT_EQ(a.pixel(0, 274), kWhite);
  EXPECT_EQ(a.pixel(765, 275), img.pixel(849, 0));  // 850 - 84 = 766 columns of image
  EXPECT_EQ(a.pixel(766, 275), kWhite);
  const QImage centred = apply_image_edits(img, 850, 1100, _default_edits());
  for (auto half : {std::function<void(ImageEdits&)>([](auto& e) { e.pos_x = 0.3; }),
                    std::function<void(ImageEdits&)>([](auto& e) { e.pos_y = 0.3; })})
    EXPECT_EQ(apply_image_edits(img, 850, 1100, edits(half)), centred);
  // Alignment words: left/top, right/bottom, and anything else counts as right/bottom.
  const QImage small = solid(100, 100, kBlue);
  const auto corner = [&](const char* h, const char* v) {
    return ink(apply_image_edits(small, 850, 1100, edits([&](auto& e) {
                                   e.scale = 0.1;
                                   e.align_h = QString::fromLatin1(h);
                                   e.align_v = QString::fromLatin1(v);
                                 })));
  };
  EXPECT_EQ(corner("left", "top"), QRect(0, 0, 85, 85));
  EXPECT_EQ(corner("right", "bottom"), QRect(765, 1015, 85, 85));
  EXPECT_EQ(corner("sideways", "center"), QRect(765, 507, 85, 85));
}

TEST(Compositor, QuarterTurnOfALandscapeImageIsFittedTurned) {
  // 400 x 200, left half red, turned 90 clockwise: 200 x 400 with red on top; fit 2.75 -> 550 x 1100.
  QImage img = solid(400, 200, kBlue);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) img.setPixel(x, y, kRed);
  const QImage page = apply_image_edits(img, 850, 1100, edits([](auto& e) { e.rotation = 90; }));
  EXPECT_EQ(ink(page), QRect(150, 0, 550, 1100));
  EXPECT_TRUE(near_colour(page.pixel(425, 10), kRed));
  EXPECT_TRUE(near_colour(page.pixel(425, 1090), kBlue));
}

TEST(Compositor, StoredEmptyEditsAndBlankCaptionsChangeNothing) {
  const QImage img = test_pattern(300, 200);
  const QImage base = apply_image_edits(img, 812, 1218, _default_edits());
  EXPECT_EQ(apply_image_edits(img, 812, 1218, parse_image_edits(QStringLiteral("{}"))), base);
  EXPECT_EQ(apply_image_edits(img, 812, 1218, edits([](auto& e) { e.text = QStringLiteral("   \t "); })), base);
  EXPECT_NE(apply_image_edits(img, 812, 1218, edits([](auto& e) { e.text = QStringLiteral("A"); })), base);
}

TEST(Compositor, TransparentImageLeavesWhiteAndTheCaptionSitsTenDotsIn) {
  const QImage clear = solid(300, 300, 0x00000000);
  const QImage blank = apply_image_edits(clear, 850, 1100, _default_edits());
  EXPECT_TRUE(ink(blank).isNull());

  const auto caption_ink = [&](const char* h, const char* v) {
    return ink(apply_image_edits(clear, 850, 1100, edits([&](auto& e) {
                                   e.text = QStringLiteral("  HELLO  ");
                                   e.text_color = QStringLiteral("#00ff00");
                                   e.text_align_h = QString::fromLatin1(h);
                                   e.text_align_v = QString::fromLatin1(v);
                                 })));
  };
  const QRect tl = caption_ink("left", "top");
  ASSERT_FALSE(tl.isNull());
  ImageEdits top_left = _default_edits();
  top_left.text = QStringLiteral("HELLO");
  top_left.text_align_h = QStringLiteral("left");
  top_left.text_align_v = QStringLiteral("top");
  EXPECT_EQ(caption_layout(850, 1100, top_left).ink.topLeft(), QPoint(10, 10));  // what the editor is told
  EXPECT_TRUE(caption_layout(850, 1100, _default_edits()).empty());
  EXPECT_NEAR(tl.left(), 10, 1);  // the ink box is what is placed, so ink starts at the margin
  EXPECT_NEAR(tl.top(), 10, 1);
  const QRect br = caption_ink("right", "bottom");
  EXPECT_NEAR(br.right(), 850 - 10 - 1, 1);
  EXPECT_NEAR(br.bottom(), 1100 - 10 - 1, 1);  // the whole caption stays on the page
  // Default placement: centred at the bottom; the caption height follows 8 % of the page height.
  const QRect def = caption_ink("center", "bottom");
  EXPECT_NEAR(def.center().x(), 425, 1);
  EXPECT_NEAR(def.height(), 0.72 * 88, 3);  // capital letters are about 0.72 em
  const QImage green = apply_image_edits(clear, 850, 1100, edits([](auto& e) {
                                          e.text = QStringLiteral("H");
                                          e.text_size = 30;
                                          e.text_color = QStringLiteral("#00ff00");
                                        }));
  bool pure_green = false;
  const QRect g = ink(green);
  for (int x = g.left(); x <= g.right() && !pure_green; ++x) pure_green = green.pixel(x, g.center().y()) == 0xff00ff00;
  EXPECT_TRUE(pure_green);
}

TEST(Compositor, CaptionAtAFixedPositionAndTheSmallestSize) {
  const QImage clear = solid(10, 10, 0x00000000);
  const QImage page = apply_image_edits(clear, 600, 300, edits([](auto& e) {
                                          e.text = QStringLiteral("I");
                                          e.text_size = 2;  // 6 px on 300 dots: raised to 8
                                          e.text_pos_x = 0.5;
                                          e.text_pos_y = 0.5;
                                        }));
  const QRect r = ink(page);
  ASSERT_FALSE(r.isNull());
  EXPECT_GE(r.left(), 300);
  EXPECT_GE(r.top(), 150);
  EXPECT_LE(r.height(), 8);
  EXPECT_GE(r.height(), 5);
}

TEST(Caption, FontNamesMapToFilesAndAMissingFileKeepsTheSize) {
  EXPECT_EQ(font_map_file(QStringLiteral("Times New Roman")), "times.ttf");
  EXPECT_EQ(font_map_file(QStringLiteral("Wingdings")), "arial.ttf");
  EXPECT_EQ(font_map_file(QStringLiteral("arial")), "arial.ttf");  // by the table: names are exact
  EXPECT_EQ(std::size(FONT_MAP), 11u);

  struct Nowhere : FontLocator {
    QString locate(const QString&) override { return {}; }
  } nowhere;
  set_font_locator(&nowhere);
  const QRawFont fallback = caption_font(QStringLiteral("Arial"), 64);
  set_font_locator(nullptr);
  ASSERT_TRUE(fallback.isValid());
  EXPECT_EQ(int(fallback.pixelSize()), 64);
  const QRawFont arial = caption_font(QStringLiteral("Arial"), 64);
  EXPECT_TRUE(arial.familyName().contains(QStringLiteral("Liberation Sans")) ||
              arial.familyName().contains(QStringLiteral("Arial")))
      << arial.familyName().toStdString();
}

TEST(Compositor, UnusableInputsRaiseAndHugeScalesStayBounded) {
  EXPECT_THROW(apply_image_edits(QImage(), 100, 100), ImageError);
  EXPECT_THROW(apply_image_edits(solid(2, 2, kRed), 0, 100), ImageError);
  // Scale 5 of a tall image on a big page: only the visible 1200 x 1800 is resampled.
  const QImage page = apply_image_edits(test_pattern(3000, 4000), 1200, 1800, edits([](auto& e) {
                                          e.scale = 1e9;  // held to 5
                                          e.pos_x = -1e9;  // held to -10 pages: the image lies off the page
                                          e.pos_y = 0;
                                        }));
  EXPECT_EQ(page.size(), QSize(1200, 1800));
  EXPECT_TRUE(ink(page).isNull());
  const QImage zoomed = apply_image_edits(test_pattern(3000, 4000), 1200, 1800, edits([](auto& e) { e.scale = 5; }));
  EXPECT_FALSE(ink(zoomed).isNull());
}

// The page must be the same whether the image arrives premultiplied, straight or opaque.
TEST(Compositor, InputFormatDoesNotChangeThePage) {
  const QImage img = test_pattern(123, 77, true);
  const QImage a = apply_image_edits(img, 400, 300, _default_edits());
  const QImage b = apply_image_edits(img.convertToFormat(QImage::Format_ARGB32_Premultiplied), 400, 300, _default_edits());
  const QImage c = apply_image_edits(img.convertToFormat(QImage::Format_RGBA8888), 400, 300, _default_edits());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
}

// A photo without alpha stays opaque through the compositor; it must give the page that the same
// pixels with an alpha of 255 give, whatever the turn, size and place.
TEST(Compositor, AnOpaqueImageGivesThePageOfItsOpaqueAlphaTwin) {
  const QImage rgba = test_pattern(157, 93, false).convertToFormat(QImage::Format_ARGB32);
  const QImage rgb = rgba.convertToFormat(QImage::Format_RGB32);
  const QSize pages[] = {{400, 300}, {203, 377}};
  for (int rotation : {0, 1, 15, 90, 180, 270, 333})
    for (double scale : {0.4, 1.0, 2.5})
      for (const QSize& page : pages) {
        const ImageEdits e = edits([&](ImageEdits& x) {
          x.rotation = rotation;
          x.scale = scale;
          if (scale > 2) x.pos_x = -0.15, x.pos_y = 0.1;
        });
        EXPECT_EQ(apply_image_edits(rgb, page.width(), page.height(), e),
                  apply_image_edits(rgba, page.width(), page.height(), e))
            << rotation << " " << scale << " " << page.width();
      }
}

// Pages made ahead on several threads at once share the resampler's workers: each still gets the
// page it gets alone.
TEST(Compositor, PagesMadeOnSeveralThreadsAtOnceAreThePagesMadeAlone) {
  const QImage img = test_pattern(900, 700, true);
  const int rotations[] = {0, 15, 90, 200};
  std::vector<QImage> alone;
  for (int r : rotations) alone.push_back(apply_image_edits(img, 640, 480, edits([&](ImageEdits& e) { e.rotation = r; })));
  for (int round = 0; round < 3; ++round) {
    std::vector<QImage> together(std::size(rotations));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(rotations); ++i)
      threads.emplace_back([&, i] {
        together[i] = apply_image_edits(img, 640, 480, edits([&](ImageEdits& e) { e.rotation = rotations[i]; }));
      });
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < std::size(rotations); ++i) EXPECT_EQ(together[i], alone[i]) << rotations[i];
  }
}

// A page made ahead of its turn runs its passes on its own thread: the same page and the same dots as
// the one made with the workers, and no pass of it leaves the thread.
TEST(Compositor, APageMadeOnItsOwnThreadIsThePageMadeWithTheWorkers) {
  for (const bool alpha : {false, true})
    for (const int r : {0, 15, 90, 200}) {
      const QImage img = alpha ? test_pattern(900, 700, true) : test_pattern(900, 700, false).convertToFormat(QImage::Format_RGB32);
      const ImageEdits e = edits([&](ImageEdits& x) { x.rotation = r; });
      const QImage shared = apply_image_edits(img, 812, 1218, e);
      QImage own, own_bits;
      std::set<std::thread::id> threads;
      std::mutex m;
      {
        RowsOnThisThread alone;
        own = apply_image_edits(img, 812, 1218, e);
        own_bits = to_print_bitmap(own);
        parallel_rows(4000, 1000000, [&](int, int) {
          std::lock_guard<std::mutex> lock(m);
          threads.insert(std::this_thread::get_id());
        });
      }
      EXPECT_EQ(own, shared) << alpha << " " << r;
      EXPECT_EQ(own_bits, to_print_bitmap(shared)) << alpha << " " << r;
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
}
