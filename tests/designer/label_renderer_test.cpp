// The renderer's pixels: inclusive corners, inward outlines, grid rules, placeholders, the element
// cache, font resolution, and designs built to make it misbehave.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "designer/label_fonts.h"
#include "designer/label_renderer.h"
#include "designer_test_util.h"

namespace tavorin::test {
namespace {

// Keys in extra replace the defaults or add to them, so {"x", 150} moves an element while y stays
// 10 and rotation 0. The id is built from the type, which means two elements of one type share an
// id unless extra sets another.
ojson el(const std::string& type, ojson extra) {
  ojson e = {{"id", "e_" + type}, {"type", type}, {"x", 10}, {"y", 10}, {"rotation", 0}};
  for (auto it = extra.begin(); it != extra.end(); ++it) e[it.key()] = it.value();
  return e;
}

// An encoder with no symbologies at all, as on a machine without the barcode libraries.
struct NoEncoder final : SymbolEncoder {
  // Answering false here sends the renderer to its placeholders, and encode throws so that a call
  // made in spite of that answer shows up as an EncodeError and not as an empty symbol.
  bool has(Symbology) const override { return false; }
  SymbolMatrix encode(Symbology, const QByteArray&) const override { throw EncodeError("none"); }
};

// Scans from the top and returns the first row holding a pixel with a grey value under 128, or -1
// when there is none. Faint antialiased edges don't count as ink.
int first_dark_row(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) return y;
  return -1;
}

TEST(LabelRenderer, EmptyDesignIsAWhiteBitmapOfTheLabelSize) {
  const QImage img = render_to_pil(design_of(812, 1218, {}));
  ASSERT_EQ(img.size(), QSize(812, 1218));
  EXPECT_TRUE(img.hasAlphaChannel() == false);
  // Strides of 101 and 37 sample 13 rows by 22 columns, 286 pixels out of nearly a million, and
  // ASSERT stops at the first one that isn't white.
  for (int y = 0; y < img.height(); y += 101)
    for (int x = 0; x < img.width(); x += 37) ASSERT_TRUE(is_white(img, x, y));
}

TEST(LabelRenderer, BoxCoversBothCornersAndItsOutlineGrowsInward) {
  // With x 10 and width 20 the box covers columns 10 to 30, which is 21 columns, and rows 10 to
  // 20. Thickness 2 then takes columns 10 and 11 on the left and 29 and 30 on the right, so
  // nothing is drawn outside the bounds.
  const QImage img = render_to_pil(design_of(60, 40, {el("box", {{"width", 20}, {"height", 10}, {"thickness", 2}})}));
  EXPECT_TRUE(is_black(img, 10, 10));
  EXPECT_TRUE(is_black(img, 30, 20));  // x + width, y + height is covered
  EXPECT_TRUE(is_white(img, 31, 20));
  EXPECT_TRUE(is_white(img, 30, 21));
  EXPECT_TRUE(is_white(img, 9, 10));
  EXPECT_TRUE(is_black(img, 11, 15));  // two columns of outline inside the bounds
  EXPECT_TRUE(is_white(img, 12, 15));
  EXPECT_TRUE(is_black(img, 29, 15));
  EXPECT_TRUE(is_white(img, 28, 15));

  // The fill must reach the interior in its exact colour, and the outline must still be black
  // where the two meet at column 10.
  const QImage filled = render_to_pil(
      design_of(60, 40, {el("box", {{"width", 20}, {"height", 10}, {"thickness", 1}, {"fill_color", "#929292"}})}));
  EXPECT_EQ(rgb_at(filled, 20, 15), 0x929292u);
  EXPECT_TRUE(is_black(filled, 10, 15));
}

TEST(LabelRenderer, CircleAndRoundedBoxOutlinesStayInsideTheirBounds) {
  // The circle spans columns 10 to 110 and rows 10 to 70, so its centre is (60, 40) and its lowest
  // outline row is 70. The box's top edge takes rows 10 to 12, which leaves row 14 white.
  const QImage img = render_to_pil(design_of(
      300, 200, {el("circle", {{"width", 100}, {"height", 60}, {"thickness", 3}}),
                 el("box", {{"x", 150}, {"width", 100}, {"height", 60}, {"thickness", 3}, {"corner_radius", 20}})}));
  EXPECT_TRUE(is_white(img, 60, 40));   // centre
  EXPECT_TRUE(is_white(img, 10, 10));   // bounding corner
  EXPECT_TRUE(is_black(img, 60, 11));   // top of the ellipse, inside the bounds
  EXPECT_TRUE(is_white(img, 60, 9));
  EXPECT_TRUE(is_black(img, 60, 69));   // bottom, inclusive bound at y + height
  EXPECT_TRUE(is_white(img, 150, 10));  // rounded corner cut away
  EXPECT_TRUE(is_black(img, 200, 11));  // straight top edge
  EXPECT_TRUE(is_white(img, 200, 14));
}

TEST(LabelRenderer, GridRulesUseHalfEvenRounding) {
  // 10 / 4 steps: rounded(2.5) = 2, rounded(5) = 5, rounded(7.5) = 8 (half-up would give 3 and 8).
  const QImage img = render_to_pil(design_of(
      60, 60, {el("grid", {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 30}, {"thickness", 1}, {"rows", 4}, {"cols", 4}})}));
  // Row 12 lies between the horizontal rules at 8 and 15, so the dark pixels found there belong to
  // vertical rules. The loop runs from 1 to 9 to leave out the outer edges at 0 and 10.
  const int row = 12;
  std::vector<int> black_cols;
  for (int x = 1; x < 10; ++x)
    if (is_black(img, x, row)) black_cols.push_back(x);
  EXPECT_EQ(black_cols, (std::vector<int>{2, 5, 8}));
  // Rows at rounded(7.5) = 8, 15, rounded(22.5) = 22.
  std::vector<int> black_rows;
  // Column 3 sits between the vertical rules at 2 and 5 for the same reason, and the loop leaves
  // out the edges at rows 0 and 30. The step is 30 / 4 = 7.5, and 22.5 goes down to the even 22
  // where half-up would give 23.
  for (int y = 1; y < 30; ++y)
    if (is_black(img, 3, y)) black_rows.push_back(y);
  EXPECT_EQ(black_rows, (std::vector<int>{8, 15, 22}));
}

TEST(LabelRenderer, LinesFillTheirInclusiveRectangle) {
  // Both ends count in both directions: length 30 from x 10 reaches column 40, and thickness 3
  // covers the four rows 10 to 13. The vertical line with thickness 1 is likewise two columns
  // wide, 60 and 61.
  const QImage img = render_to_pil(design_of(100, 100, {el("line_h", {{"length", 30}, {"thickness", 3}}),
                                                        el("line_v", {{"x", 60}, {"length", 20}, {"thickness", 1}})}));
  EXPECT_TRUE(is_black(img, 40, 13));
  EXPECT_TRUE(is_white(img, 41, 13));
  EXPECT_TRUE(is_white(img, 40, 14));
  EXPECT_TRUE(is_black(img, 61, 30));
  EXPECT_TRUE(is_white(img, 62, 30));
  EXPECT_TRUE(is_white(img, 61, 31));
}

TEST(LabelRenderer, MissingEncodersDrawPlaceholders) {
  NoEncoder none;
  // One design is drawn twice: first with the encoder that has nothing, then at the end with the
  // default one, so only the encoder differs between the placeholder and the real symbol.
  const LabelDesign d = design_of(400, 300, {el("barcode128", {{"content", "12345"}, {"bar_width", 200}, {"bar_height", 100}}),
                                             el("qrcode", {{"x", 250}, {"content", "x"}, {"size", 80}})});
  const QImage img = render_to_pil(d, {}, nullptr, &none);
  EXPECT_TRUE(is_black(img, 10, 10));    // outline of the Code 128 box
  // The placeholder outline includes x + width and y + height, so it reaches (210, 110), one dot
  // further each way than a 200 by 100 symbol.
  EXPECT_TRUE(is_black(img, 210, 110));
  bool red = false;
  // The search stays inside the outline. White has too much green and black too little red to pass
  // the two thresholds, so only reddish pixels count, and the loops stop at the first.
  for (int y = 11; y < 110 && !red; ++y)
    for (int x = 11; x < 210 && !red; ++x) red = qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 100;
  EXPECT_TRUE(red) << "no red words in the box";
  // QR: three finder placeholders with cell 10 at (0, 0), (10, 0) and (0, 10); the last drawn lies on
  // top: dark ring, white ring, dark centre.
  const int ox = 250, oy = 20;
  // A finder is 7 cells of 10 dots. The last one starts at (250, 20), so offset 5 is in the outer
  // ring, 15 in the white ring and 35 in the centre block.
  EXPECT_TRUE(is_black(img, ox + 5, oy + 5));
  EXPECT_TRUE(is_white(img, ox + 15, oy + 15));
  EXPECT_TRUE(is_black(img, ox + 35, oy + 35));
  // The last finder ends at column 319, so column 325 shows the one that starts at 260: offset 65
  // there is its right-hand dark ring. The point 75 dots in both ways from the element's corner
  // lies outside all three.
  EXPECT_TRUE(is_black(img, 250 + 75, 10 + 5));   // the top-right one shows beside it
  EXPECT_TRUE(is_white(img, 250 + 75, 10 + 75));  // no fourth finder
  // Without the placeholder, the real encoder draws a symbol that scans.
  EXPECT_EQ(zbar_decode(render_to_pil(d).copy(10, 10, 200, 100)), QByteArray("12345"));
}

TEST(LabelRenderer, EmptyCode128ContentLeavesAWhiteBox) {
  // The box covers columns 0 to 299 and rows 0 to 199, the whole label in black. Any white must
  // therefore come from the barcode drawn after it, whose cleared area includes its far edges at
  // column 110 and row 60, while column 111 stays black.
  const QImage img = render_to_pil(design_of(300, 200, {el("box", {{"x", 0}, {"y", 0}, {"width", 299}, {"height", 199}, {"fill_color", "#000000"}}),
                                                        el("barcode128", {{"content", ""}, {"bar_width", 100}, {"bar_height", 50}})}));
  EXPECT_TRUE(is_white(img, 10, 10));
  EXPECT_TRUE(is_white(img, 110, 60));
  EXPECT_TRUE(is_black(img, 111, 40));
}

TEST(LabelRenderer, Code128IsExactlyItsBoxWithDigitsCentredBelow) {
  const QImage img = render_to_pil(design_of(
      400, 300, {el("barcode128", {{"content", "12345"}, {"bar_width", 200}, {"bar_height", 100}, {"hr_font", "Roboto"}})}));
  int left = 1000, right = -1;
  // Row 50 crosses the bars, which fill rows 10 to 109. Here the right bound is exclusive: 200
  // dots from column 10 end at 209.
  for (int x = 0; x < 400; ++x)
    if (is_black(img, x, 50)) left = std::min(left, x), right = std::max(right, x);
  EXPECT_GE(left, 10);
  EXPECT_LE(right, 209);
  int ink_l = 1000, ink_r = -1, ink_t = 1000;
  // Starting at row 111 leaves the bars out, so the extent measured is that of the digits alone.
  for (int y = 111; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      if (qGray(img.pixel(x, y)) < 128) ink_l = std::min(ink_l, x), ink_r = std::max(ink_r, x), ink_t = std::min(ink_t, y);
  // The extents mean something only if a digit was drawn, so this check comes before the centre
  // and the gap are compared.
  ASSERT_GE(ink_r, 0);
  // The box's middle is 10 + 200 / 2 = 110. Two dots of slack allow for the uneven blank space at
  // the sides of the glyphs.
  EXPECT_NEAR((ink_l + ink_r) / 2.0, 110, 2.0);
  EXPECT_NEAR(ink_t, 113, 1.0);  // gap 3 below the bars' last row at 109
}

TEST(LabelRenderer, QrAndLinesWithABadColourAreDrawnBlack) {
  // Content this short fits the smallest QR symbol, 21 modules, or 29 with a quiet zone of 4 on
  // each side. Size 116 makes a module 116 / 29 = 4 dots, so (16, 16) is the first dark dot of the
  // top-left finder.
  const QImage img = render_to_pil(design_of(200, 200, {el("qrcode", {{"x", 0}, {"y", 0}, {"content", "hi"}, {"size", 116}, {"color", "blue"}})}));
  EXPECT_TRUE(is_black(img, 16, 16));
  const QImage line = render_to_pil(design_of(100, 100, {el("line_h", {{"x", 0}, {"y", 0}, {"color", "#12"}})}));
  EXPECT_TRUE(is_black(line, 10, 2));
  // A valid colour has to come through unchanged at the same dot, which shows that the black above
  // is the fallback and not a fixed colour.
  const QImage tinted = render_to_pil(design_of(200, 200, {el("qrcode", {{"x", 0}, {"y", 0}, {"content", "hi"}, {"size", 116}, {"color", "#C03020"}})}));
  EXPECT_EQ(rgb_at(tinted, 16, 16), 0xc03020u);
}

// An existing file of the same name is overwritten, which the cache test uses to change a picture
// behind the renderer's back. A failed save marks the test as failed but still returns the path.
QString write_png(const QTemporaryDir& dir, const QString& name, QColor c, QSize s = {20, 10}) {
  QImage img(s, QImage::Format_RGB32);
  img.fill(c);
  const QString path = dir.filePath(name);
  EXPECT_TRUE(img.save(path));
  return path;
}

TEST(LabelRenderer, ImagesStretchToTheirBoxAndFallBackToThePlaceholder) {
  QTemporaryDir dir;
  const QString red = write_png(dir, "red.png", Qt::red);
  // A 20 by 10 picture goes into a 50 by 40 box, so width and height scale by different factors.
  // The picture ends at column 59 and row 49, without the extra inclusive dot of a shape.
  const QImage img = render_to_pil(design_of(200, 200, {el("image", {{"file_path", red.toStdString()}, {"width", 50}, {"height", 40}})}));
  EXPECT_EQ(rgb_at(img, 10, 10), 0xff0000u);
  EXPECT_EQ(rgb_at(img, 59, 49), 0xff0000u);
  EXPECT_TRUE(is_white(img, 60, 49));

  // A missing file, a device that never reaches an end and a directory: each must lead to the same
  // placeholder, and reading /dev/zero to its end would hang the test.
  for (const std::string& path : {dir.filePath("gone.png").toStdString(), std::string("/dev/zero"), dir.path().toStdString()}) {
    SCOPED_TRACE(path);
    const QImage ph = render_to_pil(design_of(200, 200, {el("image", {{"file_path", path}, {"width", 50}, {"height", 40}})}));
    EXPECT_EQ(rgb_at(ph, 10, 10), 0x888888u);   // outline and diagonal corner
    EXPECT_EQ(rgb_at(ph, 60, 10), 0x888888u);   // inclusive right edge
    EXPECT_EQ(rgb_at(ph, 35, 30), 0x888888u);   // the diagonals cross in the middle
    // On row 20 the diagonals pass near columns 22 and 47, so column 40 lies between them and
    // shows the plain fill.
    EXPECT_EQ(rgb_at(ph, 40, 20), 0xddddddu);
  }
  // An empty path draws nothing at all.
  EXPECT_TRUE(is_white(render_to_pil(design_of(100, 100, {el("image", {{"file_path", ""}})})), 20, 20));
}

TEST(LabelRenderer, AnImageDeclaringHugeDimensionsIsNotDecoded) {
  QTemporaryDir dir;
  const QString path = dir.filePath("bomb.png");
  // A PNG whose header claims 60000 x 60000 pixels: decoding it would need gigabytes.
  QProcess py;
  // The script gives each chunk its length and CRC, so the header is well formed. Three bytes a
  // pixel would make 10.8 GB decoded, while the data chunk holds only 1000 compressed zero bytes.
  py.start("/usr/bin/python3", {"-c",
                                "import struct,zlib,sys\n"
                                "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
                                "ihdr=struct.pack('>IIBBBBB',60000,60000,8,2,0,0,0)\n"
                                "body=zlib.compress(b'\\0'*1000)\n"
                                "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',ihdr)+chunk(b'IDAT',body)+chunk(b'IEND',b''))",
                                path});
  ASSERT_TRUE(py.waitForFinished(30000));
  const QImage ph = render_to_pil(design_of(100, 100, {el("image", {{"file_path", path.toStdString()}, {"width", 50}, {"height", 40}})}));
  EXPECT_EQ(rgb_at(ph, 40, 20), 0xddddddu);
}

TEST(LabelRenderer, RotatedImageKeepsItsCentre) {
  QTemporaryDir dir;
  const QString blue = write_png(dir, "blue.png", Qt::blue, {40, 40});
  // The box spans 80 to 119 around the centre (100, 100). Turned by 45 degrees, its corners lie 20
  // × √2, about 28 dots, from the centre, so the top one reaches row 72 and row 73 is still blue.
  // The point (81, 81) is outside the diamond, since 19 + 19 is more than 28.
  const QImage img = render_to_pil(design_of(200, 200, {el("image", {{"x", 80}, {"y", 80}, {"file_path", blue.toStdString()}, {"width", 40}, {"height", 40}, {"rotation", 45}})}));
  EXPECT_EQ(rgb_at(img, 100, 100), 0x0000ffu);
  EXPECT_EQ(rgb_at(img, 100, 73), 0x0000ffu);  // the diamond's top corner reaches above the box
  EXPECT_TRUE(is_white(img, 81, 81));          // the box corner is cut away
}

TEST(LabelRenderer, ElementCacheServesRepeatsAndEmptiesPastTheLimit) {
  QTemporaryDir dir;
  const QString path = write_png(dir, "pic.png", Qt::red);
  RenderCache cache;
  // Four elements of different types, each expected to add one cache entry, which gives the size
  // of 4 checked below.
  const LabelDesign d = design_of(600, 600, {el("qrcode", {{"content", "a"}}),
                                             el("image", {{"x", 300}, {"y", 300}, {"file_path", path.toStdString()}}),
                                             el("barcode128", {{"y", 200}, {"content", "1"}}),
                                             el("upca", {{"y", 400}, {"content", "01234567890"}})});
  const QImage first = render_to_pil(d, {}, &cache);
  EXPECT_EQ(cache.size(), 4u);
  EXPECT_EQ(render_to_pil(d, {}, &cache), first);  // served from the cache, same pixels
  // A picture changed on disk keeps its cached bitmap until the cache is emptied.
  write_png(dir, "pic.png", Qt::green);
  // Same path, new contents: red here proves the bitmap came from the cache, since reading the
  // file again would give green.
  EXPECT_EQ(rgb_at(render_to_pil(d, {}, &cache), 350, 350), 0xff0000u);
  cache.clear();
  EXPECT_EQ(rgb_at(render_to_pil(d, {}, &cache), 350, 350), 0x00ff00u);
  // The keys are all new, so the count can only be held down by emptying. One entry above LIMIT is
  // allowed after a put, and a final size under 300 shows that entries were dropped along the way.
  for (int i = 0; i < 300; ++i) {
    cache.put("k" + std::to_string(i), QImage(1, 1, QImage::Format_RGB32));
    ASSERT_LE(cache.size(), RenderCache::LIMIT + 1);
  }
  EXPECT_LT(cache.size(), 300u);
}

TEST(LabelRenderer, ExcludedElementIsSkipped) {
  LabelDesign d = design_of(100, 100, {el("line_h", {{"length", 30}})});
  EXPECT_TRUE(is_black(render_to_pil(d), 15, 11));
  // The second argument is the id of the element to leave out, here the one el() builds from the
  // type. The line before shows that the same dot is black when nothing is excluded.
  EXPECT_TRUE(is_white(render_to_pil(d, "e_line_h"), 15, 11));
}

TEST(LabelRenderer, UnknownTypesDrawNothing) {
  // Built by hand and not with el(), so y and rotation are absent too: an unknown type must be
  // passed over without failing on missing fields.
  const QImage img = render_to_pil(design_of(50, 50, {ojson{{"id", "e_x"}, {"type", "hologram"}, {"x", 0}}}));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_TRUE(is_white(img, x, y));
}

TEST(LabelRenderer, HostileSizesAreClampedOrRefusedNotAllocated) {
  // rows 1e9 on a 100-dot grid: clamped at use, renders at once.
  const QImage grid = render_to_pil(design_of(200, 200, {el("grid", {{"rows", 1e9}, {"cols", 1e9}, {"thickness", 1}})}));
  EXPECT_TRUE(is_black(grid, 50, 50));
  // 100000 by 100000 is 10 billion pixels, about 40 GB at four bytes each, so the label itself is
  // refused. The next three have a small label and one oversized element, which shows that the
  // limit also holds for each element.
  EXPECT_THROW(render_to_pil(design_of(100000, 100000, {})), RenderError);
  EXPECT_THROW(render_to_pil(design_of(100, 100, {el("qrcode", {{"content", "x"}, {"size", 1e8}})})), RenderError);
  EXPECT_THROW(render_to_pil(design_of(100, 100, {el("barcode128", {{"content", "x"}, {"bar_width", 1e8}, {"bar_height", 1e8}})})), RenderError);
  EXPECT_THROW(render_to_pil(design_of(100, 100, {el("text", {{"content", std::string(20000, 'W')}, {"font_size", 1e6}, {"rotation", 90}})})), RenderError);
  // A font name with directories is only a file name; an unknown one falls back and still draws.
  const QImage font = render_to_pil(design_of(300, 100, {el("text", {{"font", "../../../../etc/passwd"}, {"content", "Hi"}})}));
  EXPECT_GE(first_dark_row(font), 0);
  // Huge shapes and lines are only clipped.
  const QImage big = render_to_pil(design_of(100, 100, {el("box", {{"x", -1e8}, {"y", -1e8}, {"width", 1e9}, {"height", 1e9}, {"fill_color", "#FF0000"}}),
                                                        el("circle", {{"width", 1e9}, {"height", 1e9}})}));
  // The box runs from -1e8 to 9e8 and covers the label. The circle's outline is more than 1e8 dots
  // away from its bounding corner at (10, 10), so nothing of it crosses the red.
  EXPECT_EQ(rgb_at(big, 50, 50), 0xff0000u);
}

TEST(FontResolution, StylesMapToTheirFilesWithoutSynthesis) {
  struct Case {
    QString family;
    bool bold, italic;
    QString file;
  } cases[] = {
      {"Roboto", true, true, "Roboto-BoldItalic.ttf"}, {"Oswald", false, true, "Oswald-Regular.ttf"},
      {"Oswald", true, true, "Oswald-Bold.ttf"},       {"Comic Sans MS", false, true, "comic.ttf"},
      {"Courier", false, false, "courier.ttf"},         {"Open Sans", true, false, "OpenSans-Bold.ttf"},
      {"My Font Name", true, false, "myfontname.ttf"},  {"../../etc/x", false, false, "x.ttf"},
      {"..\\..\\win\\Evil", false, false, "evil.ttf"},
  };
  // A style without a file of its own is dropped and not imitated: Oswald in italic gives the
  // regular file, and bold italic gives the bold one. Names outside the known families lose their
  // directories, with either slash, and their spaces, go to lower case and get .ttf, whatever the
  // style.
  for (const auto& c : cases) EXPECT_EQ(_resolve_font_file(c.family, c.bold, c.italic), c.file) << c.family.toStdString();
}

TEST(FontResolution, FilesLoadByExactNameAndFallBack) {
  // The file field keeps the spelling that was asked for when a match is found and names
  // DejaVuSans.ttf when none is. The test thus needs Roboto and DejaVu where the loader looks, and
  // no Oswald.
  EXPECT_EQ(_cached_font("Roboto-Bold.ttf", 30).file, "Roboto-Bold.ttf");
  EXPECT_EQ(_cached_font("roboto-bold.TTF", 30).file, "roboto-bold.TTF");  // names match without regard to case
  EXPECT_EQ(_cached_font("Oswald-Regular.ttf", 30).file, "DejaVuSans.ttf");
  EXPECT_EQ(_cached_font("/usr/share/fonts/truetype/dejavu/../../../../../etc/passwd", 30).file, "DejaVuSans.ttf");
  EXPECT_TRUE(_cached_font("nothing.ttf", 12).valid());
  // Bold and regular Roboto are different faces, not one family with a synthesised weight.
  const TextLine reg = layout_line(_cached_font("Roboto-Regular.ttf", 40), "Wide text");
  const TextLine bold = layout_line(_cached_font("Roboto-Bold.ttf", 40), "Wide text");
  EXPECT_NE(reg.advance, bold.advance);
}

TEST(LabelRenderer, TextSizeFloorAndVerticalAlignment) {
  // The caller's keys override this base text, which itself overrides the defaults of el(). The
  // content is all x, so each line's ink starts at the same height and first rows can be compared
  // between renders.
  auto text = [](ojson extra) {
    ojson e = el("text", {{"content", "xxxx"}, {"font", "Roboto"}, {"font_size", 40}, {"width", 300}});
    for (auto it = extra.begin(); it != extra.end(); ++it) e[it.key()] = it.value();
    return render_to_pil(design_of(400, 200, {e}));
  };
  // Whole images are compared, so size 5 must be raised to give exactly the pixels of size 8.
  EXPECT_EQ(text({{"font_size", 5}}), text({{"font_size", 8}}));
  const int top = first_dark_row(text({{"text_valign", "top"}}));
  const int mid = first_dark_row(text({{"text_valign", "middle"}}));
  const int bot = first_dark_row(text({{"text_valign", "bottom"}}));
  const TextLine l = layout_line(_cached_font("Roboto-Regular.ttf", 40), "xxxx");
  // Height of the ink in whole rows, rounded outward. The alignment moves this ink within the 40
  // dots of the font size: with h = 21, middle would start (40 - 21) / 2 = 9 rows lower than top,
  // and bottom 19.
  const int h = int(std::ceil(l.ink.bottom()) - std::floor(l.ink.top()));
  EXPECT_EQ(mid - top, (40 - h) / 2);
  EXPECT_EQ(bot - top, 40 - h);
  // A wrapped block taller than the font size starts at y whatever the alignment.
  ojson wrap = {{"wrap", true}, {"width", 60}, {"content", "xxx xxx xxx"}};
  EXPECT_EQ(first_dark_row(text(wrap)), top);
}

TEST(LabelRenderer, ATypedLineBreakStartsANewLine) {
  // Returns the lowest dark row and the rightmost dark column; cols holds a position, not a count.
  auto rows_with_ink = [](const char* content) {
    ojson e = el("text", {{"x", 0}, {"y", 0}, {"content", content}, {"font", "Roboto"}, {"font_size", 30}, {"width", 300}});
    const QImage img = render_to_pil(design_of(400, 200, {e}));
    int last = -1, cols = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 400; ++x)
        if (qGray(img.pixel(x, y)) < 128) last = std::max(last, y), cols = std::max(cols, x);
    return std::pair{last, cols};
  };
  const auto [one_bottom, one_right] = rows_with_ink("AB AB");
  const auto [two_bottom, two_right] = rows_with_ink("AB\nAB");
  // A second line at font size 30 must push the ink more than 20 rows down, and with half the
  // letters on each line the right edge must move in by more than 20 columns.
  EXPECT_GT(two_bottom, one_bottom + 20);
  EXPECT_LT(two_right, one_right - 20);
}

// Smallest rectangle around the dark pixels. It starts as a null QRect, which united() ignores, so
// the first pixel found sets it, and an image without ink returns it still null.
QRect dark_box(const QImage& img) {
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) r = r.united(QRect(x, y, 1, 1));
  return r;
}

TEST(LabelRenderer, RotatedTextHangsFromItsCornerAndUpcaKeepsItsCentre) {
  const ojson text = el("text", {{"x", 50}, {"y", 40}, {"content", "Rotated"}, {"font", "Roboto"}, {"font_size", 30}, {"rotation", 90}});
  // Turned by 90 degrees, the word runs down the label, so its ink is much taller than wide, and
  // it must begin within 10 rows of the element's y and not left of its x.
  const QRect t = dark_box(render_to_pil(design_of(300, 300, {text})));
  EXPECT_GE(t.left(), 50);
  EXPECT_GE(t.top(), 40);
  EXPECT_LT(t.top(), 50);
  EXPECT_GT(t.height(), 2 * t.width());

  const ojson upca = el("upca", {{"x", 100}, {"y", 100}, {"content", "012345678905"}, {"hr_font", "DejaVu Sans"}});
  ojson turned = upca;
  turned["rotation"] = 180;
  // A half turn about the bitmap's centre moves ink lying d dots below it to d dots above, so the
  // ink centres differ by 2d. The slack of 12 rows allows a d of 6, while the columns are nearly
  // symmetrical and get only 2.
  const QRect a = dark_box(render_to_pil(design_of(500, 500, {upca})));
  const QRect b = dark_box(render_to_pil(design_of(500, 500, {turned})));
  EXPECT_NEAR(a.center().x(), b.center().x(), 2);
  EXPECT_NEAR(a.center().y(), b.center().y(), 12);  // the symbol bitmap, not its ink, keeps its centre
  EXPECT_NEAR(a.width(), b.width(), 2);
}

TEST(LabelRenderer, CenteredAndRightAlignedTextSitsInItsBox) {
  // First and last dark columns. With no ink it returns 1000 and -1, and those values fail each of
  // the three alignment checks.
  auto ink_cols = [](const char* align) {
    ojson e = el("text", {{"x", 0}, {"content", "ab"}, {"font", "Roboto"}, {"font_size", 30}, {"width", 300}, {"text_align", align}});
    const QImage img = render_to_pil(design_of(400, 100, {e}));
    int l = 1000, r = -1;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 400; ++x)
        if (qGray(img.pixel(x, y)) < 128) l = std::min(l, x), r = std::max(r, x);
    return std::pair{l, r};
  };
  const auto [ll, lr] = ink_cols("left");
  const auto [cl, cr] = ink_cols("center");
  const auto [rl, rr] = ink_cols("right");
  EXPECT_LT(ll, 5);
  // The text box covers columns 0 to 299, so its middle is 150 and its last column 299. The 4 dots
  // of slack take up the blank space around the letters.
  EXPECT_NEAR((cl + cr) / 2.0, 150, 4);
  EXPECT_NEAR(rr, 299, 4);
}

}  // namespace
}  // namespace tavorin::test
