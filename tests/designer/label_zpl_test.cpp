// ZPL II output: the golden strings of the output rules, every field checked by a python3 reader of
// its own, and the text drawn by an independent ZPL renderer (zpl-renderer-js) whose picture is
// decoded with zbarimg and compared pixel by pixel.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "designer/label_zpl.h"
#include "designer/symbol_encoder.h"
#include "designer_test_util.h"

namespace tavorin {
namespace {

using test::design_of;

// Checks the generated ZPL in three ways: against exact strings, through a Python script that
// reads a label back as JSON, and through a renderer run under Node whose pictures are examined.
// elem_to_zpl writes one element with the help of a ZplContext, which carries the symbol encoder
// and an optional image cache; generate_zpl wraps the elements of a design into a label. The
// encoder here supports no symbology and makes the fallback for QR sizes reachable. Image elements
// hold a path, so their pictures are first written to a temporary directory that must outlive the
// call. The renderer test skips itself when its tools are absent; the Python test does not.
struct NoEncoder final : SymbolEncoder {
  bool has(Symbology) const override { return false; }
  SymbolMatrix encode(Symbology, const QByteArray&) const override { throw EncodeError("no encoder"); }
};

// ^PW and ^LL carry the width and height in dots. The lines are joined by line feeds with none
// after ^XZ, and the exact comparison holds that fixed too.
TEST(Zpl, EmptyDesignOnTheDefaultLabelIsFiveLines) {
  EXPECT_EQ(generate_zpl(LabelDesign{}), "^XA\n^PW812\n^LL1218\n^MNN\n^XZ");
  // Sizes below one dot become 1.
  EXPECT_EQ(generate_zpl(LabelSettings{0, -5, 203}, ojson::array()), "^XA\n^PW1\n^LL1\n^MNN\n^XZ");
}

TEST(Zpl, FieldsOfEachTypeAreWrittenAsTheRulesGive) {
  const ZplContext ctx;
  struct Case {
    const char* what;
    ojson elem;
    const char* zpl;
  };
  const Case cases[] = {
      {"left text, negative x, rotation 90",
       {{"type", "text"}, {"x", -5}, {"y", 20}, {"font_size", 40}, {"content", "Hi"}, {"rotation", 90}},
       "^FO0,20^A0R,40,40^FDHi^FS"},
      {"centred text",
       {{"type", "text"}, {"x", -5}, {"y", 20}, {"font_size", 40}, {"content", "Hi"}, {"rotation", 90},
        {"text_align", "center"}, {"width", 300}},
       "^FO0,20^A0R,40,40^FB300,1,0,C,0^FDHi^FS"},
      {"right text, fractions cut", {{"type", "text"}, {"x", 10.9}, {"y", 5.5}, {"text_align", "right"}, {"content", "R"}},
       "^FO10,5^A0N,40,40^FB200,1,0,R,0^FDR^FS"},
      {"text defaults", {{"type", "text"}}, "^FO0,0^A0N,40,40^FD^FS"},
      {"justify is left", {{"type", "text"}, {"text_align", "justify"}, {"font_size", 0}, {"content", "a"}},
       "^FO0,0^A0N,1,1^FDa^FS"},
      {"code 128", {{"type", "barcode128"}, {"x", 1}, {"y", 2}, {"content", "12345"}, {"bar_height", 80}, {"bar_width", 999}},
       "^FO1,2^BY2^BCN,80,Y,N,N^FD12345^FS"},
      {"code 128 defaults, rotation 180", {{"type", "barcode128"}, {"rotation", 180}}, "^FO0,0^BY2^BCI,100,Y,N,N^FD^FS"},
      {"upca with check digit", {{"type", "upca"}, {"content", "012345678905"}}, "^FO0,0^BY2^BUN,120,Y,N,Y^FD01234567890^FS"},
      {"upca short", {{"type", "upca"}, {"content", "12345"}, {"bar_height", 50}}, "^FO0,0^BY2^BUN,50,Y,N,Y^FD12345^FS"},
      {"upca wrong check digit", {{"type", "upca"}, {"content", " 012345678901 "}}, "^FO0,0^BY2^BUN,120,Y,N,Y^FD01234567890^FS"},
      {"line_h", {{"type", "line_h"}, {"x", 3}, {"y", 4}, {"length", 250}, {"thickness", 6}}, "^FO3,4^GB250,6,6^FS"},
      {"line_v defaults", {{"type", "line_v"}}, "^FO0,0^GB3,200,3^FS"},
      {"box without fill", {{"type", "box"}, {"width", 200}, {"height", 100}, {"thickness", 4}}, "^FO0,0^GB200,100,4,B,0^FS"},
      {"box radius 10, light fill",
       {{"type", "box"}, {"width", 200}, {"height", 100}, {"thickness", 4}, {"corner_radius", 10}, {"fill_color", "#929292"}},
       "^FO0,0^GB200,100,100,W,2^FS\n^FO0,0^GB200,100,4,B,2^FS"},
      {"box radius 50, dark fill",
       {{"type", "box"}, {"width", 200}, {"height", 100}, {"corner_radius", 50}, {"fill_color", "#6d6d6d"}},
       "^FO0,0^GB200,100,100,B,8^FS\n^FO0,0^GB200,100,3,B,8^FS"},
      {"box radius beyond, unreadable fill", {{"type", "box"}, {"corner_radius", 500}, {"fill_color", "grey"}},
       "^FO0,0^GB200,100,3,B,8^FS"},
      {"box null fill", {{"type", "box"}, {"fill_color", nullptr}}, "^FO0,0^GB200,100,3,B,0^FS"},
      {"circle filled", {{"type", "circle"}, {"x", 7}, {"y", 8}, {"width", 120}, {"height", 60}, {"fill_color", "#000000"}},
       "^FO7,8^GE120,60,60,B^FS\n^FO7,8^GE120,60,3,B^FS"},
      {"circle filled, taller than wide", {{"type", "circle"}, {"width", 40}, {"height", 90}, {"fill_color", "#FFFFFF"}},
       "^FO0,0^GE40,90,40,W^FS\n^FO0,0^GE40,90,3,B^FS"},
      {"circle defaults", {{"type", "circle"}, {"thickness", 5}}, "^FO0,0^GE100,100,5,B^FS"},
      {"grid 2 x 2",
       {{"type", "grid"}, {"x", 10}, {"y", 10}, {"width", 200}, {"height", 100}, {"thickness", 4}, {"rows", 2}, {"cols", 2}},
       "^FO10,10^GB200,100,4,B,0^FS\n^FO10,60^GB200,4,4^FS\n^FO110,10^GB4,100,4^FS"},
      {"grid filled, taller than wide",
       {{"type", "grid"}, {"width", 50}, {"height", 120}, {"rows", 1}, {"cols", 2}, {"fill_color", "#000000"}},
       "^FO0,0^GB50,120,50,B,0^FS\n^FO0,0^GB50,120,3,B,0^FS\n^FO25,0^GB3,120,3^FS"},
      {"grid 3 rows rounded, 1 column",
       {{"type", "grid"}, {"width", 100}, {"height", 100}, {"rows", 3}, {"cols", 1}},
       "^FO0,0^GB100,100,3,B,0^FS\n^FO0,33^GB100,3,3^FS\n^FO0,67^GB100,3,3^FS"},
      {"unknown type", {{"type", "hologram"}, {"x", 1}}, ""},
      {"image without a path", {{"type", "image"}, {"file_path", ""}}, ""},
      {"image file missing", {{"type", "image"}, {"file_path", "/nonexistent/picture.png"}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(elem_to_zpl(c.elem, ctx), c.zpl) << c.what;
}

// An angle goes to the nearest quarter turn, with the halfway point moving on to the next: 44 is
// still N and 45 is R. Negative angles and those past a full turn are wrapped first, so -90 counts
// as 270 and 450 as 90.
TEST(Zpl, RotationLettersAndFillLetters) {
  const std::pair<int, char> rot[] = {{0, 'N'},   {44, 'N'},  {45, 'R'},  {134, 'R'}, {135, 'I'}, {224, 'I'},
                                      {225, 'B'}, {314, 'B'}, {315, 'N'}, {359, 'N'}, {360, 'N'}, {450, 'R'},
                                      {-90, 'B'}, {-1, 'N'},  {-180, 'I'}};
  for (auto [deg, letter] : rot) EXPECT_EQ(_rot_char(deg), letter) << deg;
  EXPECT_EQ(_zpl_fill_char("#929292"), 'W');  // luminance 146
  EXPECT_EQ(_zpl_fill_char("#6D6D6D"), 'B');  // 109
  // The change from black to white lies between luminance 127 and 128, which this line and the
  // next pin from both sides.
  EXPECT_EQ(_zpl_fill_char("#808080"), 'W');  // 128
  EXPECT_EQ(_zpl_fill_char("#7F7F7F"), 'B');  // 127
  EXPECT_EQ(_zpl_fill_char("#fFfFfF"), 'W');
  // Anything but a # with six hex digits gives no letter, which means no fill at all and not a
  // black one.
  for (const ojson& none : {ojson(nullptr), ojson(""), ojson("#12345"), ojson("red"), ojson(12)})
    EXPECT_EQ(_zpl_fill_char(none), std::nullopt) << none.dump();
}

// The magnification is the size divided by the symbol side plus a quiet zone of four modules on
// each side, cut to a whole number and kept between 1 and 10. For 29 modules, 120 gives 4, 100
// gives 3, and 600 gives 20, which is held at 10.
TEST(Zpl, QrMagnificationFollowsTheSymbolSide) {
  const ZplContext real;
  // Two ways of having no QR: no encoder at all, and one that is present but answers no to each
  // symbology. Both must end in the same assumed side.
  const ZplContext none{nullptr};
  NoEncoder missing;
  const ZplContext lacking{&missing};
  // "HELLO" is a 21-module symbol at level M: 29 with the quiet zone.
  auto qr = [](ojson size) {
    ojson e = {{"type", "qrcode"}, {"content", "HELLO"}};
    // A null size leaves the key out altogether, to reach the default for an absent key instead of
    // passing a null value.
    if (!size.is_null()) e["size"] = size;
    return e;
  };
  EXPECT_EQ(elem_to_zpl(qr(120), real), "^FO0,0^BQN,2,4^FDMA,HELLO^FS");
  EXPECT_EQ(elem_to_zpl(qr(100), real), "^FO0,0^BQN,2,3^FDMA,HELLO^FS");
  EXPECT_EQ(elem_to_zpl(qr(nullptr), real), "^FO0,0^BQN,2,3^FDMA,HELLO^FS");  // absent: 100
  EXPECT_EQ(elem_to_zpl(qr(600), real), "^FO0,0^BQN,2,10^FDMA,HELLO^FS");
  EXPECT_EQ(elem_to_zpl(qr(5), real), "^FO0,0^BQN,2,1^FDMA,HELLO^FS");  // floor of 10, then at least 1
  // A 25-module symbol (33 with the quiet zone): size 120 gives 3.
  ojson longer = {{"type", "qrcode"}, {"content", "https://example.com/abc"}, {"size", 120}};
  // The expected magnification rests on this side, 120 / 33 = 3, so it is settled first.
  ASSERT_EQ(qr_side_modules(real.encoder, "https://example.com/abc"), 25);
  EXPECT_EQ(elem_to_zpl(longer, real), "^FO0,0^BQN,2,3^FDMA,https://example.com/abc^FS");
  // No encoder, or one without QR: 33 modules are assumed.
  EXPECT_EQ(elem_to_zpl(qr(120), none), "^FO0,0^BQN,2,3^FDMA,HELLO^FS");
  EXPECT_EQ(elem_to_zpl(qr(330), lacking), "^FO0,0^BQN,2,10^FDMA,HELLO^FS");
  // Content longer than the largest version holds falls back the same way.
  ojson huge = {{"type", "qrcode"}, {"content", std::string(8000, 'x')}, {"size", 99}};
  // The comparison stops before the content, whose 8000 characters do not matter; what counts is
  // 99 / 33 = 3 from the assumed side.
  EXPECT_EQ(elem_to_zpl(huge, real).substr(0, 20), "^FO0,0^BQN,2,3^FDMA,");
}

// ^FH makes the printer read an underscore and two hex digits as one byte. ^ and ~ are escaped
// because they would start a command inside the data, and the underscore itself because it would
// start an escape. Without any of the three, ^FH is left out.
TEST(Zpl, ContentWithCommandCharactersIsHexEscaped) {
  const ZplContext ctx;
  EXPECT_EQ(zpl_field_data("plain text, 100% {ok}"), "^FDplain text, 100% {ok}");
  EXPECT_EQ(zpl_field_data("^XZ~JR_"), "^FH^FD_5EXZ_7EJR_5F");
  // Unescaped, the first ^FS would end the field and the rest would run as commands, among them a
  // black box over the whole label.
  EXPECT_EQ(elem_to_zpl({{"type", "text"}, {"content", "a^FS^XZ^XA^FO0,0^GB812,1218,1218^FS"}}, ctx),
            "^FO0,0^A0N,40,40^FH^FDa_5EFS_5EXZ_5EXA_5EFO0,0_5EGB812,1218,1218_5EFS^FS");
  EXPECT_EQ(elem_to_zpl({{"type", "barcode128"}, {"content", "A_1"}}, ctx), "^FO0,0^BY2^BCN,100,Y,N,N^FH^FDA_5F1^FS");
  EXPECT_EQ(elem_to_zpl({{"type", "qrcode"}, {"content", "~DG"}, {"size", 100}}, ctx), "^FO0,0^BQN,2,3^FH^FDMA,_7EDG^FS");
  // The content is cut to 11 characters before it is escaped. In the other order the three
  // characters of _5E would count towards the 11 and digits would be lost.
  EXPECT_EQ(elem_to_zpl({{"type", "upca"}, {"content", "0123^567890123"}}, ctx), "^FO0,0^BY2^BUN,120,Y,N,Y^FH^FD0123_5E567890^FS");
  // Non-ASCII text is written as UTF-8, unescaped.
  EXPECT_EQ(elem_to_zpl({{"type", "text"}, {"content", "Größe 😀"}}, ctx), "^FO0,0^A0N,40,40^FDGröße 😀^FS");
}

// ^BC takes ">" as the start of an invocation code (">5" switches to code set C, ">" at the end is
// dropped): a literal ">" is written as its own code ">0". ^ ~ _ keep their hex escapes.
TEST(Zpl, Code128WritesALiteralGreaterThanSignAsItsInvocationCode) {
  const std::pair<const char*, const char*> cases[] = {
      {"ID>5123", "^FDID>05123"},         {"A>B", "^FDA>0B"},
      {"x>>y", "^FDx>0>0y"},              {">", "^FD>0"},
      {">9start", "^FD>09start"},         {"end>", "^FDend>0"},
      {"a>^b>~c>_", "^FH^FDa>0_5Eb>0_7Ec>0_5F"}, {"no sign", "^FDno sign"},
  };
  for (auto [content, data] : cases)
    EXPECT_EQ(elem_to_zpl({{"type", "barcode128"}, {"content", content}}), std::string("^FO0,0^BY2^BCN,100,Y,N,N") + data + "^FS")
        << content;
  // Only ^BC reads invocation codes: text, QR and UPC-A data keep ">" as typed.
  EXPECT_EQ(elem_to_zpl({{"type", "text"}, {"content", "a>b"}}), "^FO0,0^A0N,40,40^FDa>b^FS");
  EXPECT_EQ(elem_to_zpl({{"type", "qrcode"}, {"content", "a>b"}, {"size", 100}}), "^FO0,0^BQN,2,3^FDMA,a>b^FS");
}

// A value of the wrong type or far outside the range of a dot count raises DesignError and is not
// replaced by a default.
TEST(Zpl, ValuesThatAreNotNumbersFailTheGeneration) {
  EXPECT_THROW(elem_to_zpl({{"type", "box"}, {"width", "wide"}}), DesignError);
  EXPECT_THROW(elem_to_zpl({{"type", "text"}, {"x", 1e300}}), DesignError);
  // One unreadable element fails the whole label, so a label with a part silently left out is not
  // produced.
  EXPECT_THROW(generate_zpl(LabelSettings{}, ojson::array({{{"type", "line_h"}, {"length", ojson::array()}}})), DesignError);
  // Unknown types are never read, whatever their keys hold.
  EXPECT_EQ(elem_to_zpl({{"type", "future"}, {"width", "wide"}}), "");
  // A grid of a million rows stays bounded.
  const std::string big = elem_to_zpl({{"type", "grid"}, {"rows", 1000000}, {"cols", 1}});
  // The count of rows is capped at the limit of 1000, which gives 999 rules plus the outline: 1000
  // lines with 999 line feeds between them.
  EXPECT_EQ(std::count(big.begin(), big.end(), '\n'), ZPL_MAX_GRID_DIVISIONS - 1);  // outline and 999 rules
}

// A picture file for image elements, written into `dir`.
QString picture_file(const QTemporaryDir& dir, const QString& name, const QImage& img) {
  // The file lives as long as the caller's directory object, so that object has to stay in scope
  // while the path is used.
  const QString p = dir.filePath(name);
  // EXPECT and not ASSERT, since ASSERT can be used only in functions that return nothing.
  EXPECT_TRUE(img.save(p));
  return p;
}

TEST(Zpl, ImageFieldIsTheThresholdedPictureRowByRow) {
  QTemporaryDir dir;
  // 10 x 3: row 0 black at x 0 and 9; row 1 all black; row 2 white; 2 bytes per row, low bits 0.
  QImage img(10, 3, QImage::Format_RGB32);
  img.fill(Qt::white);
  img.setPixel(0, 0, qRgb(0, 0, 0));
  img.setPixel(9, 0, qRgb(0, 0, 0));
  // Dark grey, not pure black, so the row shows the threshold at work. The picture already has the
  // element's size, so no scaling blurs the result.
  for (int x = 0; x < 10; ++x) img.setPixel(x, 1, qRgb(10, 10, 10));
  const QString p = picture_file(dir, "ten.png", img);
  const ojson e = {{"type", "image"}, {"x", -3}, {"y", 7}, {"file_path", p.toStdString()}, {"width", 10}, {"height", 3}};
  // The numbers after ^GFA are the total of 6 bytes, twice, and 2 bytes per row. The leftmost
  // pixel is the highest bit: x 0 gives 80 and x 9, the second pixel of the second byte, gives 40.
  // Ten black pixels are FFC0, the six spare bits staying 0.
  EXPECT_EQ(elem_to_zpl(e), "^FO0,7^GFA,6,6,2,8040\nFFC0\n0000^FS");
}

TEST(Zpl, TransparentPixelsPrintWhiteAndRotationTurnsThePicture) {
  QTemporaryDir dir;
  // Transparent black (stored colour black, alpha 0) on the left half, opaque black on the right.
  QImage img(16, 8, QImage::Format_ARGB32);
  // Dropping the alpha channel would turn the left half black, so the picture has to be laid over
  // white before the threshold is applied.
  img.fill(qRgba(0, 0, 0, 0));
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) img.setPixel(x, y, qRgba(0, 0, 0, 255));
  const QString p = picture_file(dir, "half.png", img);
  ojson e = {{"type", "image"}, {"file_path", p.toStdString()}, {"width", 16}, {"height", 8}};
  const auto bits = zpl_image_bits(e);
  ASSERT_TRUE(bits);
  // Each row is one white byte and one black one, 00FF, and eight rows of 2 bytes make 16.
  EXPECT_EQ(elem_to_zpl(e), "^FO0,0^GFA,16,16,2," + std::string("00FF\n00FF\n00FF\n00FF\n00FF\n00FF\n00FF\n00FF") + "^FS");
  // A quarter turn clockwise: 8 wide, 16 high, the black half at the bottom; the origin is not moved.
  e["rotation"] = 90;
  e["x"] = 5;
  const auto turned = zpl_image_bits(e);
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->size(), QSize(8, 16));
  // Index 1 is a printed dot and 0 is white. The black right half has moved to the bottom, so row
  // 2 is white and row 13 is black; a turn the other way would swap them.
  EXPECT_EQ(turned->pixelIndex(3, 2), 0);
  EXPECT_EQ(turned->pixelIndex(3, 13), 1);
  // Eight pixels now fit in one byte per row, and 16 rows still make 16 bytes.
  EXPECT_EQ(elem_to_zpl(e).substr(0, 19), "^FO5,0^GFA,16,16,1,");
  // 45 degrees: the canvas grows and its new corners are white.
  e["rotation"] = 45;
  const auto diag = zpl_image_bits(e);
  ASSERT_TRUE(diag);
  // Turned by 45 degrees, 16 x 8 needs about (16 + 8) / 1.414 = 17 pixels across. The corners
  // gained this way hold no picture and would print as black triangles if they were not filled
  // with white.
  EXPECT_GT(diag->width(), 16);
  EXPECT_EQ(diag->pixelIndex(0, 0), 0);
  EXPECT_EQ(diag->pixelIndex(diag->width() - 1, diag->height() - 1), 0);
}

TEST(Zpl, TheElementCacheKeepsAnImagesBitsByPathSizeAndAngle) {
  QTemporaryDir dir;
  QImage img(8, 2, QImage::Format_RGB32);
  img.fill(Qt::black);
  const QString p = picture_file(dir, "black.png", img);
  ojson e = {{"type", "image"}, {"file_path", p.toStdString()}, {"width", 8}, {"height", 2}};
  RenderCache cache;
  // No encoder is needed for an image. The context points to the cache without owning it, so the
  // cache is declared first and lives longer.
  const ZplContext ctx{nullptr, &cache};
  const std::string first = elem_to_zpl(e, ctx);
  EXPECT_EQ(first, "^FO0,0^GFA,2,2,1,FF\nFF^FS");
  // With the file gone a second read cannot succeed, so an equal result can come only from the
  // cache.
  ASSERT_TRUE(QFile::remove(p));
  EXPECT_EQ(elem_to_zpl(e, ctx), first);
  // Without a cache the missing file shows, and the element gives nothing.
  EXPECT_EQ(elem_to_zpl(e, ZplContext{nullptr, nullptr}), "");
  e["width"] = 9;  // another size is another entry
  // The entry for width 8 must not serve width 9, whose bitmap would differ; the picture is looked
  // for again and not found.
  EXPECT_EQ(elem_to_zpl(e, ctx), "");
}

// ---- python3's reading of every field ----

QJsonObject python_fields(const std::string& zpl, const QStringList& extra = {}) {
  QTemporaryDir dir;
  QFile f(dir.filePath("label.zpl"));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray::fromStdString(zpl));
  // Closing flushes the text to disk, so that the script reads the whole label.
  f.close();
  QProcess py;
  // The script takes the label file first; further options, such as the picture to compare, follow
  // it.
  py.start("/usr/bin/python3", QStringList{QStringLiteral(TAVORIN_TESTS_DIR "/designer/zpl_fields.py"), f.fileName()} + extra);
  py.waitForFinished(60000);
  EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  // Output that is not JSON becomes an empty object, and the checks on the fields then fail
  // instead of passing unnoticed.
  return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

// One element of every type, hostile content included, and a picture.
LabelDesign every_type_design(const QString& picture) {
  return design_of(812, 609,
                   {{{"type", "text"}, {"x", 10}, {"y", 10}, {"content", "Price ^FS^XZ ~JR 10_000 € 😀"}, {"font_size", 30}},
                    {{"type", "text"}, {"x", 10}, {"y", 60}, {"content", "Centred"}, {"text_align", "center"}, {"width", 400}},
                    {{"type", "barcode128"}, {"x", 20}, {"y", 110}, {"content", "TV>12345_^"}, {"bar_height", 60}},
                    {{"type", "upca"}, {"x", 420}, {"y", 110}, {"content", "012345678905"}, {"bar_height", 60}},
                    {{"type", "qrcode"}, {"x", 20}, {"y", 260}, {"content", "https://example.com/?a=1&b=^~_"}, {"size", 150}},
                    {{"type", "line_h"}, {"x", 0}, {"y", 250}, {"length", 812}, {"thickness", 2}},
                    {{"type", "line_v"}, {"x", 400}, {"y", 260}, {"length", 300}},
                    {{"type", "box"}, {"x", 420}, {"y", 260}, {"width", 150}, {"height", 80}, {"fill_color", "#242424"}, {"corner_radius", 20}},
                    {{"type", "circle"}, {"x", 600}, {"y", 260}, {"width", 90}, {"height", 90}, {"fill_color", "#FFFFFF"}},
                    {{"type", "grid"}, {"x", 420}, {"y", 400}, {"width", 150}, {"height", 90}, {"rows", 3}, {"cols", 4}},
                    {{"type", "image"}, {"x", 600}, {"y", 400}, {"file_path", picture.toStdString()}, {"width", 101}, {"height", 77}},
                    {{"type", "sticker_note"}, {"content", "^XZ"}}});
}

QImage test_picture() {
  QImage img(300, 200, QImage::Format_ARGB32);
  // A transparent ground, a partly transparent square and smoothed edges bring in the pixels where
  // alpha handling and the threshold could go wrong.
  img.fill(qRgba(0, 0, 0, 0));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(30, 30, 200));
  p.setPen(Qt::NoPen);
  p.drawEllipse(20, 20, 180, 160);
  p.fillRect(200, 0, 100, 100, QColor(250, 250, 250));
  p.fillRect(220, 120, 60, 60, QColor(90, 90, 90, 200));
  return img;
}

TEST(ZplOracle, PythonReadsEveryFieldBackWithItsContent) {
  QTemporaryDir dir;
  const QString pic = picture_file(dir, "pic.png", test_picture());
  const LabelDesign d = every_type_design(pic);
  const QJsonObject r = python_fields(generate_zpl(d), {"--image", pic, "101", "77"});
  EXPECT_EQ(r["errors"].toArray(), QJsonArray()) << QJsonDocument(r["errors"].toArray()).toJson().toStdString();
  EXPECT_EQ(r["size"].toObject()["width"].toInt(), 812);
  EXPECT_EQ(r["size"].toObject()["height"].toInt(), 609);
  const QJsonArray f = r["fields"].toArray();
  // box, circle and grid write a fill block too; the grid 2 + 3 rules; the unknown type nothing.
  const QStringList kinds = {"text", "text", "barcode128", "upca", "qrcode", "gb", "gb", "gb", "gb", "ge",
                             "ge",   "gb", "gb", "gb", "gb", "gb", "gb", "gfa"};
  QStringList got;
  for (const auto& v : f) got << v.toObject()["kind"].toString();
  EXPECT_EQ(got, kinds);
  if (got != kinds) return;
  // Decoded field data equals the element's content, however hostile.
  EXPECT_EQ(f[0].toObject()["data"].toString(), QString::fromUtf8("Price ^FS^XZ ~JR 10_000 € 😀"));
  EXPECT_TRUE(f[0].toObject()["fh"].toBool());
  EXPECT_FALSE(f[1].toObject()["fh"].toBool());
  EXPECT_EQ(f[2].toObject()["data"].toString(), "TV>12345_^");
  EXPECT_EQ(f[3].toObject()["data"].toString(), "01234567890");
  EXPECT_EQ(f[4].toObject()["data"].toString(), "https://example.com/?a=1&b=^~_");
  const int side = *qr_side_modules(ZplContext{}.encoder, "https://example.com/?a=1&b=^~_");
  EXPECT_EQ(f[4].toObject()["numbers"].toArray(), (QJsonArray{"N", QString::number(150 / (side + 8))}));
  EXPECT_EQ(f[17].toObject()["x"].toInt(), 600);
  // The bitmap agrees with PIL's own treatment of the picture, up to the resampling at edges.
  EXPECT_LT(r["image_mismatch"].toDouble(1.0), 0.02);
}

// Code 128 contents with ">": alone, doubled, at the start and the end, before digits and before the
// letters that would pick a code set, next to ^ ~ _.
const char* const GREATER_THAN_CONTENTS[] = {">",    ">>",  ">>>",     "ID>5123", "A>B>>CD",   ">9ab",       ">5",
                                             "A>B", "x>>y", "end>",    ">start",  "a>^b>~c>_d", "^>~>_>", "1>2>3>4>"};

LabelDesign code128_column(const char* const* contents, std::size_t n) {
  LabelDesign d = design_of(812, 1218, {});
  for (std::size_t i = 0; i < n; ++i)
    d.elements.push_back({{"type", "barcode128"}, {"x", 40}, {"y", 20 + 80 * int(i)}, {"content", contents[i]}, {"bar_height", 60}});
  return d;
}

TEST(ZplOracle, PythonReadsEveryCode128WithAGreaterThanSignBackAsTyped) {
  const QJsonObject r = python_fields(generate_zpl(code128_column(GREATER_THAN_CONTENTS, std::size(GREATER_THAN_CONTENTS))));
  EXPECT_EQ(r["errors"].toArray(), QJsonArray()) << QJsonDocument(r["errors"].toArray()).toJson().toStdString();
  const QJsonArray f = r["fields"].toArray();
  ASSERT_EQ(f.size(), qsizetype(std::size(GREATER_THAN_CONTENTS)));
  for (qsizetype i = 0; i < f.size(); ++i)
    EXPECT_EQ(f[i].toObject()["data"].toString(), QString::fromUtf8(GREATER_THAN_CONTENTS[i])) << GREATER_THAN_CONTENTS[i];
}

// ---- the independent renderer ----

struct Renderer {
  QString node, script;
  // An empty node path is the sign for not installed. The script path is filled in whenever the
  // package is found, so it says nothing about Node.
  bool usable() const { return !node.isEmpty(); }
};

Renderer zpl_renderer() {
  const QString dir = QStringLiteral(TAVORIN_TESTS_DIR "/tools/zpl-renderer");
  Renderer r;
  // Returns with node still empty when the package is absent, which makes the renderer unusable
  // even on a machine that has Node.
  if (!QFile::exists(dir + "/node_modules/zpl-renderer-js/package.json")) return r;
  // The loop does not stop at the first hit, so with both present /usr/local/bin/node is the one
  // used.
  for (const QString& n : {QStringLiteral("/usr/bin/node"), QStringLiteral("/usr/local/bin/node")})
    if (QFileInfo(n).isExecutable()) r.node = n;
  r.script = dir + "/render.cjs";
  return r;
}

// Renders each ZPL text at 8 dots per millimetre (203 dpi) on a w x h dot label.
std::vector<QImage> render_zpl(const std::vector<std::string>& zpls, int w, int h) {
  const Renderer r = zpl_renderer();
  QTemporaryDir dir;
  // The label size is passed in millimetres, 812 / 8 = 101.5 by 609 / 8 = 76.125, followed by the
  // 8 dots per millimetre. After these come pairs of a ZPL file and the PNG to write, so one
  // process renders all the labels.
  QStringList args = {r.script, QString::number(w / 8.0), QString::number(h / 8.0), "8"};
  for (std::size_t i = 0; i < zpls.size(); ++i) {
    // The file object ends with each turn of the loop, which closes it, so the labels are fully
    // written before the renderer starts.
    QFile f(dir.filePath(QString("l%1.zpl").arg(i)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(zpls[i]));
    args << f.fileName() << dir.filePath(QString("l%1.png").arg(i));
  }
  QProcess p;
  p.start(r.node, args);
  p.waitForFinished(120000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  std::vector<QImage> out;
  for (std::size_t i = 0; i < zpls.size(); ++i)
    out.push_back(QImage(dir.filePath(QString("l%1.png").arg(i))).convertToFormat(QImage::Format_RGB32));
  return out;
}

// Pixels darker than 128 count as ink, and those outside the picture are skipped. The bounds are
// inclusive because QRect's bottom and right name the last row and column.
int count_black(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.rect().contains(x, y) && qGray(img.pixel(x, y)) < 128) ++n;
  return n;
}

TEST(ZplOracle, AnIndependentRendererDrawsWhatTheTextSays) {
  // A machine without the npm tools skips the test and does not report a failure.
  if (!zpl_renderer().usable()) GTEST_SKIP() << "zpl-renderer-js is not installed (scripts/install-npm-tools.sh)";
  QTemporaryDir dir;
  QImage pic(120, 90, QImage::Format_RGB32);
  pic.fill(Qt::white);
  {
    // The painter has its own block so that it is finished with the picture before the file is
    // saved.
    QPainter p(&pic);
    p.fillRect(10, 10, 50, 30, Qt::black);
    p.setBrush(Qt::black);
    p.drawEllipse(60, 40, 50, 40);
  }
  const QString pic_path = picture_file(dir, "pic.png", pic);
  const ojson image = {{"type", "image"}, {"x", 600}, {"y", 40}, {"file_path", pic_path.toStdString()}, {"width", 120}, {"height", 90}};
  // The two symbols lie far enough apart to be cropped one by one, so that each scan sees one
  // symbol.
  const LabelDesign symbols = design_of(
      812, 609,
      {{{"type", "barcode128"}, {"x", 40}, {"y", 40}, {"content", "TV-2024_^~"}, {"bar_height", 80}},
       {{"type", "qrcode"}, {"x", 40}, {"y", 300}, {"content", "https://example.com/k?a=^_~"}, {"size", 200}}});
  const LabelDesign shapes = design_of(
      812, 609,
      {{{"type", "box"}, {"x", 40}, {"y", 40}, {"width", 200}, {"height", 100}, {"thickness", 6}},
       {{"type", "box"}, {"x", 300}, {"y", 40}, {"width", 120}, {"height", 80}, {"fill_color", "#000000"}},
       {{"type", "line_h"}, {"x", 40}, {"y", 300}, {"length", 500}, {"thickness", 4}},
       {{"type", "grid"}, {"x", 40}, {"y", 400}, {"width", 300}, {"height", 150}, {"thickness", 4}, {"rows", 3}, {"cols", 2}},
       image});
  // A text that would black out the whole label, were its content taken as commands.
  const LabelDesign hostile = design_of(
      812, 609, {{{"type", "text"}, {"x", 40}, {"y", 40}, {"content", "^FS^FO0,0^GB812,609,609^FS^XZ"}, {"font_size", 30}}});
  // The order here fixes the indexes below: 0 is the symbols, 1 the shapes, 2 the hostile text.
  const auto img = render_zpl({generate_zpl(symbols), generate_zpl(shapes), generate_zpl(hostile)}, 812, 609);
  ASSERT_EQ(img.size(), 3u);
  // A PNG that was not written or cannot be read loads as a null image, and the checks below would
  // then say little.
  for (const QImage& i : img) ASSERT_FALSE(i.isNull());

  // Symbols: each scans as the element's content. (This renderer draws no ^BU bars, only its digits.)
  auto crop = [](const QImage& i, QRect r) { return i.copy(r); };
  // All symbologies are switched off and one is switched on, so the scan cannot succeed by reading
  // the symbol as another kind.
  EXPECT_EQ(test::zbar_decode(crop(img[0], {0, 0, 812, 260}), {"-Sdisable", "-Scode128.enable"}), "TV-2024_^~");
  EXPECT_EQ(test::zbar_decode(crop(img[0], {0, 280, 400, 329}), {"-Sdisable", "-Sqrcode.enable"}), "https://example.com/k?a=^_~");

  // Shapes: the outline band is black, its inside white; the filled box is black throughout.
  const QImage& s = img[1];
  EXPECT_EQ(count_black(s, {40, 40, 200, 6}), 200 * 6);
  EXPECT_EQ(count_black(s, {40, 40, 6, 100}), 6 * 100);
  // The outline covers 6 dots, so the inside starts at 46; the tested area begins at 50 to keep
  // clear of the edge.
  EXPECT_EQ(count_black(s, {50, 50, 180, 80}), 0);
  EXPECT_EQ(count_black(s, {300, 40, 120, 80}), 120 * 80);
  EXPECT_EQ(count_black(s, {40, 300, 500, 4}), 500 * 4);
  // Four rows above and four below the line are empty, which pins both its place and its
  // thickness.
  EXPECT_EQ(count_black(s, {40, 296, 500, 4}) + count_black(s, {40, 304, 500, 4}), 0);
  // Grid rules at y 400 + 50, 400 + 100 and x 40 + 150.
  EXPECT_EQ(count_black(s, {50, 450, 100, 4}), 400);
  EXPECT_EQ(count_black(s, {50, 500, 100, 4}), 400);
  // The probe runs from y 410 to 439, between the outline and the first horizontal rule at 450, so
  // its 4 x 30 = 120 dots belong to the vertical rule alone.
  EXPECT_EQ(count_black(s, {190, 410, 4, 30}), 120);
  EXPECT_EQ(count_black(s, {50, 410, 100, 35}), 0);
  // The image: exactly the bits of ^GFA, where the field origin puts them.
  const auto bits = zpl_image_bits(image);
  ASSERT_TRUE(bits);
  int differ = 0;
  for (int y = 0; y < bits->height(); ++y)
    for (int x = 0; x < bits->width(); ++x) differ += (bits->pixelIndex(x, y) == 1) != (qGray(s.pixel(600 + x, 40 + y)) < 128);
  EXPECT_EQ(differ, 0);
  // Two blank pictures would agree as well. The drawn rectangle alone is 50 x 30 = 1500 dots, so
  // more than that shows that the ellipse came through too.
  EXPECT_GT(count_black(s, {600, 40, 120, 90}), 1500);

  // The hostile text prints as text: a little ink, nowhere near a black label.
  const int ink = count_black(img[2], img[2].rect());
  EXPECT_GT(ink, 100);
  // A twentieth of the label is 24725 dots, while the box named in the text would cover all
  // 494508.
  EXPECT_LT(ink, 812 * 609 / 20);
  // The single line of text sits near the top, so any ink from y 200 down would mean that part of
  // the content was run as a command.
  EXPECT_EQ(count_black(img[2], {0, 200, 812, 409}), 0);
}

// Where the ZPL picture and the designer's bitmap of the same label differ (black below grey 128).
// The designer draws a shape from x to x + w inclusive, one column and one row more than ZPL's
// w x h: a pixel black there and white in the ZPL picture, right of, below or diagonally below ZPL
// ink, is that edge.
struct Differences {
  int edge = 0, other = 0;
};
Differences differences(const QImage& zpl, const QImage& bitmap, const QRect& r) {
  auto black = [](const QImage& i, int x, int y) { return i.rect().contains(x, y) && qGray(i.pixel(x, y)) < 128; };
  Differences d;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      if (black(zpl, x, y) == black(bitmap, x, y)) continue;
      const bool edge =
          black(bitmap, x, y) && (black(zpl, x - 1, y) || black(zpl, x, y - 1) || black(zpl, x - 1, y - 1));
      ++(edge ? d.edge : d.other);
    }
  return d;
}

TEST(ZplOracle, FilledShapesCoverExactlyTheirBoxAsOnTheDesignersBitmap) {
  if (!zpl_renderer().usable()) GTEST_SKIP() << "zpl-renderer-js is not installed (scripts/install-npm-tools.sh)";
  const LabelDesign d = design_of(
      812, 1000,
      {{{"type", "barcode128"}, {"x", 40}, {"y", 40}, {"content", "A>B>>CD"}, {"bar_height", 80}},
       // Wider than high: a fill as thick as the longer side would reach y 799 and hide the rule at 750.
       {{"type", "box"}, {"x", 20}, {"y", 600}, {"width", 200}, {"height", 100}, {"thickness", 3}, {"fill_color", "#000000"}},
       {{"type", "line_h"}, {"x", 20}, {"y", 750}, {"length", 200}, {"thickness", 4}},
       {{"type", "grid"}, {"x", 280}, {"y", 600}, {"width", 240}, {"height", 120}, {"thickness", 3}, {"cols", 3},
        {"fill_color", "#000000"}},
       {{"type", "line_h"}, {"x", 280}, {"y", 780}, {"length", 240}, {"thickness", 4}},
       // Higher than wide: such a fill would reach x 799 and hide the rule at 750.
       {{"type", "box"}, {"x", 600}, {"y", 600}, {"width", 100}, {"height", 200}, {"thickness", 3}, {"fill_color", "#000000"}},
       {{"type", "line_v"}, {"x", 750}, {"y", 600}, {"length", 200}, {"thickness", 4}},
       {{"type", "circle"}, {"x", 40}, {"y", 870}, {"width", 120}, {"height", 60}, {"thickness", 3}, {"fill_color", "#000000"}}});
  const std::string zpl = generate_zpl(d);
  const auto img = render_zpl({zpl}, 812, 1000);
  ASSERT_EQ(img.size(), 1u);
  ASSERT_FALSE(img[0].isNull());
  const QImage& z = img[0];

  EXPECT_EQ(count_black(z, {20, 600, 200, 100}), 200 * 100);
  EXPECT_EQ(count_black(z, {20, 700, 200, 50}), 0);
  EXPECT_EQ(count_black(z, {20, 750, 200, 4}), 200 * 4);
  EXPECT_EQ(count_black(z, {280, 720, 240, 60}), 0);
  EXPECT_EQ(count_black(z, {280, 780, 240, 4}), 240 * 4);
  EXPECT_EQ(count_black(z, {700, 600, 50, 200}), 0);
  EXPECT_EQ(count_black(z, {750, 600, 4, 200}), 4 * 200);
  // The shapes print as the designer draws them, up to its inclusive last column and row.
  const Differences diff = differences(z, render_to_pil(d).convertToFormat(QImage::Format_RGB32), {0, 580, 812, 280});
  EXPECT_EQ(diff.other, 0);
  // One column and one row per shape: w + h + 1 pixels each.
  EXPECT_EQ(diff.edge, (200 + 100 + 1) + (240 + 120 + 1) + (100 + 200 + 1) + (200 + 4 + 1) + (240 + 4 + 1) + (4 + 200 + 1));
  // The renderer draws no ^GE: the filled ellipse's thickness is its shorter side, which ^GE takes as solid.
  const QJsonArray f = python_fields(zpl)["fields"].toArray();
  ASSERT_GE(f.size(), 2);
  EXPECT_EQ(f[f.size() - 2].toObject()["numbers"].toArray(), (QJsonArray{"120", "60", "60", "B"}));
  EXPECT_EQ(test::zbar_decode(z.copy(0, 0, 812, 200), {"-Sdisable", "-Scode128.enable"}), "A>B>>CD");
}

TEST(ZplOracle, EveryCode128WithAGreaterThanSignScansAsTyped) {
  if (!zpl_renderer().usable()) GTEST_SKIP() << "zpl-renderer-js is not installed (scripts/install-npm-tools.sh)";
  std::vector<std::string> zpls;
  std::vector<const char*> drawn;
  for (const char* c : GREATER_THAN_CONTENTS) {
    // This renderer drops the one character after an invocation code at the field's end; the
    // written field of those contents is read back by python above.
    const std::string s = c;
    if (s.size() >= 2 && s[s.size() - 2] == '>' && s.back() != '>') continue;
    drawn.push_back(c);
    zpls.push_back(generate_zpl(design_of(812, 200, {{{"type", "barcode128"}, {"x", 40}, {"y", 40}, {"content", c}, {"bar_height", 80}}})));
  }
  ASSERT_GE(drawn.size(), 10u);
  const auto img = render_zpl(zpls, 812, 200);
  ASSERT_EQ(img.size(), drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i)
    EXPECT_EQ(test::zbar_decode(img[i], {"-Sdisable", "-Scode128.enable"}), QByteArray(drawn[i])) << drawn[i];
}

// Random printable contents, ">" among every fourth character, each read back by python from the
// written field and scanned from the independent renderer's picture. TAVORIN_CODE128_RUNS sets how
// many (tests/designer/code128_long_run.sh runs thousands); CI draws 60.
TEST(ZplOracle, RandomCode128ContentsWithGreaterThanSignsScanAsTyped) {
  if (!zpl_renderer().usable()) GTEST_SKIP() << "zpl-renderer-js is not installed (scripts/install-npm-tools.sh)";
  bool ok = false;
  const int runs = std::max(1, qEnvironmentVariableIntValue("TAVORIN_CODE128_RUNS", &ok));
  const int n = ok ? runs : 60;
  std::mt19937 rng(20270104);
  // At least two characters: a one-character symbol from this renderer does not scan, ">" or not.
  std::uniform_int_distribution<int> len(2, 18), pick(0, 3), printable(32, 126);
  std::vector<std::string> contents;
  for (int i = 0; i < n; ++i) {
    std::string c;
    for (int k = len(rng); k > 0; --k) c += pick(rng) == 0 ? '>' : char(printable(rng));
    contents.push_back(c);
  }
  // The written fields, read back by python in batches of one label each.
  int read_back = 0, scanned = 0, drawn = 0;
  constexpr std::size_t BATCH = 200;
  for (std::size_t at = 0; at < contents.size(); at += BATCH) {
    const std::size_t m = std::min(BATCH, contents.size() - at);
    std::vector<const char*> ptrs;
    for (std::size_t i = 0; i < m; ++i) ptrs.push_back(contents[at + i].c_str());
    const QJsonObject r = python_fields(generate_zpl(code128_column(ptrs.data(), m)));
    EXPECT_EQ(r["errors"].toArray(), QJsonArray());
    const QJsonArray f = r["fields"].toArray();
    for (qsizetype i = 0; i < f.size() && std::size_t(i) < m; ++i) {
      const bool same = f[i].toObject()["data"].toString() == QString::fromStdString(contents[at + i]);
      EXPECT_TRUE(same) << contents[at + i];
      read_back += same;
    }
    std::vector<std::string> zpls;
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < m; ++i) {
      const std::string& c = contents[at + i];
      if (c.size() >= 2 && c[c.size() - 2] == '>' && c.back() != '>') continue;  // the renderer's own quirk
      shown.push_back(c);
      zpls.push_back(generate_zpl(design_of(812, 200, {{{"type", "barcode128"}, {"x", 40}, {"y", 40}, {"content", c}, {"bar_height", 80}}})));
    }
    const auto img = render_zpl(zpls, 812, 200);
    ASSERT_EQ(img.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const bool same = test::zbar_decode(img[i], {"-Sdisable", "-Scode128.enable"}) == QByteArray::fromStdString(shown[i]);
      EXPECT_TRUE(same) << shown[i];
      scanned += same;
    }
    drawn += int(shown.size());
  }
  std::printf("Code 128 contents: %d, read back from the field: %d, drawn: %d, scanned as typed: %d\n", n, read_back,
              drawn, scanned);
}

}  // namespace
}  // namespace tavorin
