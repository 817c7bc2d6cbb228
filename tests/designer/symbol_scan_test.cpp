// Every symbol the renderer draws is read back by zbarimg, a decoder nobody here wrote.
#include <gtest/gtest.h>

#include "designer/barcode_symbols.h"
#include "designer/label_renderer.h"
#include "designer/symbol_encoder.h"
#include "designer_test_util.h"

namespace tavorin::test {
namespace {

ojson bc128(const std::string& content, int bar_width, int bar_height = 100, const char* color = nullptr) {
  ojson e = {{"id", "e_00000001"}, {"type", "barcode128"}, {"x", 10},          {"y", 10},
             {"rotation", 0},      {"content", content},  {"bar_height", bar_height}, {"bar_width", bar_width}};
  if (color) e["color"] = color;
  return e;
}

struct Code128Case {
  std::string content;
  int bar_width;
  const char* color;
};

TEST(SymbolScan, Code128DecodesToItsExactContent) {
  const std::vector<Code128Case> cases = {
      {"12345", 200, nullptr},            // the default element: odd digit count
      {"1234567890", 400, nullptr},       // even digits, code set C
      {"123456789", 400, nullptr},        // odd digits
      {"AbcDefXyz", 400, nullptr},        // mixed case
      {"A-1/B.2 (x)+%$", 600, nullptr},   // punctuation
      {"  two  blanks ", 600, nullptr},   // blanks, leading and trailing
      {"TINTED 42", 500, "#3050C0"},      // a tinted colour still scans
      {"SKU-0001", 300, nullptr},         // narrow: about 2 dots per module
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const LabelDesign d = design_of(c.bar_width + 40, 200, {bc128(c.content, c.bar_width, 100, c.color)});
    const QImage img = render_to_pil(d);
    EXPECT_EQ(zbar_decode(img.copy(10, 10, c.bar_width, 100)), QByteArray::fromStdString(c.content));
  }
}

TEST(SymbolScan, Code128KeepsBoxSizeAndWholePixelModules) {
  const auto enc = library_symbol_encoder();
  for (int bw : {150, 200, 201, 333, 1000}) {
    SCOPED_TRACE(bw);
    const QImage img = code128_bitmap(*enc, "12345", bw, 80);
    ASSERT_EQ(img.size(), QSize(bw, 80));
    const int n = enc->encode(Symbology::Code128, "12345").width;
    const int mod = std::max(1, bw / (n + 20));
    // Every run of bars and spaces inside the symbol is a multiple of the module width.
    int first = -1, last = -1;
    for (int x = 0; x < bw; ++x)
      if (is_black(img, x, 0)) (first < 0 ? first : last) = x, last = x;
    ASSERT_GE(first, 0);
    EXPECT_EQ(last - first + 1, mod * (n - 2) + 2 * mod);  // the stop ends in a 2-module bar
    int run = 1;
    for (int x = first + 1; x <= last + 1; ++x) {
      if (x <= last && is_black(img, x, 0) == is_black(img, x - 1, 0)) {
        ++run;
        continue;
      }
      EXPECT_EQ(run % mod, 0) << "run ending at " << x;
      run = 1;
    }
    // Leftover pixels go to the quiet zones, split evenly.
    EXPECT_LE(std::abs(first - (bw - 1 - last)), 1);
  }
}

TEST(SymbolScan, Code128AtTwoDotsPerModuleScans) {
  const auto enc = library_symbol_encoder();
  for (const std::string content : {"ABC123", "HELLO-WORLD", "98765"}) {
    const int n = enc->encode(Symbology::Code128, QByteArray::fromStdString(content)).width;
    const int bw = 2 * (n + 20);
    const QImage img = code128_bitmap(*enc, QString::fromStdString(content), bw, 60);
    EXPECT_EQ(zbar_decode(img), QByteArray::fromStdString(content)) << content;
  }
}

// The warning speaks of the symbol drawn: at one dot per module it says 1.0, where the estimate of
// eleven modules a character said "Narrow: 1.7".
TEST(SymbolScan, Code128WarningNamesTheModuleWidthDrawn) {
  const LabelDesign d = design_of(260, 200, {bc128("ABCDE", 187)});
  const QImage img = render_to_pil(d).copy(10, 10, 187, 100);
  EXPECT_EQ(zbar_decode(img), QByteArray("ABCDE"));
  int narrowest = 187, run = 0;
  for (int x = 0; x < img.width(); ++x) {
    if (is_black(img, x, 50)) {
      ++run;
    } else if (run > 0) {
      narrowest = std::min(narrowest, run);
      run = 0;
    }
  }
  EXPECT_EQ(narrowest, 1);
  EXPECT_EQ(_bc_warnings("ABCDE", 187), QStringList{"Too narrow: 1.0 dots/module (min ~2 for FBA)"});
}

TEST(SymbolScan, Code128RefusesWhatItCannotEncode) {
  const LabelDesign d = design_of(400, 200, {bc128("snow \u2603", 300)});
  EXPECT_THROW(render_to_pil(d), EncodeError);
}

TEST(SymbolScan, UpcaScansFromElevenAndTwelveDigitsAtSeveralWidths) {
  struct Case {
    std::string content, expect;
    int width;
  } cases[] = {
      {"012345678905", "012345678905", 280}, {"01234567890", "012345678905", 280},
      {"036000291452", "036000291452", 226}, {" 72527273070 ", "725272730706", 340},
      {"042100005264", "042100005264", 452},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const QImage img = _render_upca_pil(QString::fromStdString(c.content), c.width, 120, "#000000", "DejaVuSans.ttf", 20, 14);
    EXPECT_EQ(zbar_decode(img, {"-Supca.enable"}), QByteArray::fromStdString(c.expect));
  }
}

TEST(SymbolScan, QrDecodesByteForByteIncludingNonAscii) {
  const std::vector<std::string> contents = {
      "https://example.com", "hello World", "Grüße, 東京 — ✓", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
      std::string(500, 'x') + "end",
  };
  for (const auto& c : contents) {
    SCOPED_TRACE(c);
    ojson e = {{"id", "e_1"}, {"type", "qrcode"}, {"x", 0}, {"y", 0}, {"content", c}, {"size", 600}};
    const QImage img = render_to_pil(design_of(620, 620, {e}));
    EXPECT_EQ(zbar_decode(img, {"-Sbinary"}), QByteArray::fromStdString(c));
  }
}

// The 15 format bits beside the top-left finder, unmasked with 101010000010010; the first two bits
// are the level: 00 is M.
int qr_level_bits(const SymbolMatrix& m) {
  int bits = 0;
  const int cols[] = {0, 1, 2, 3, 4, 5, 7, 8};
  for (int c : cols) bits = (bits << 1) | int(m.at(c, 8));
  const int rows[] = {7, 5, 4, 3, 2, 1, 0};
  for (int r : rows) bits = (bits << 1) | int(m.at(8, r));
  bits ^= 0x5412;
  return bits >> 13;
}

TEST(SymbolScan, QrIsLevelMInTheSmallestVersion) {
  const auto enc = library_symbol_encoder();
  // Byte capacity at level M: version 1 holds 14 bytes, version 2 26, version 10 213.
  struct Case {
    int bytes, side;
  } cases[] = {{1, 21}, {14, 21}, {15, 25}, {26, 25}, {213, 57}, {214, 61}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const SymbolMatrix m = encode_qr(*enc, QByteArray(c.bytes, 'a'));
    EXPECT_EQ(m.width, c.side);
    EXPECT_EQ(qr_level_bits(m), 0);
  }
  EXPECT_THROW(encode_qr(*enc, QByteArray(3000, 'a')), EncodeError);
  EXPECT_THROW(encode_qr(*enc, QByteArray("a\0b", 3)), EncodeError);
  // Lower case is kept: upper-casing would let the text fit alphanumeric mode in a smaller symbol.
  EXPECT_EQ(zbar_decode(qr_bitmap(*enc, "mixed Case text", 4), {"-Sbinary"}), QByteArray("mixed Case text"));
}

TEST(SymbolScan, QrGeometryFollowsTheWholeScaleFactor) {
  // "hello" is version 1: 21 modules, 29 with the quiet zone.
  ojson e = {{"id", "e_1"}, {"type", "qrcode"}, {"x", 5}, {"y", 7}, {"content", "hello"}, {"size", 120}};
  const QImage img = render_to_pil(design_of(200, 200, {e}));
  // 120 // 29 = 4: the symbol is 116 square at (5, 7); its first dark module is the finder at 4 modules in.
  EXPECT_TRUE(is_white(img, 5 + 15, 7 + 15));
  EXPECT_TRUE(is_black(img, 5 + 16, 7 + 16));
  EXPECT_TRUE(is_black(img, 5 + 16 + 21 * 4 - 1, 7 + 16));
  EXPECT_TRUE(is_white(img, 5 + 16 + 21 * 4, 7 + 16));
  EXPECT_EQ(zbar_decode(img, {"-Sbinary"}), QByteArray("hello"));
}

}  // namespace
}  // namespace tavorin::test
