// Module budgets, warnings and the UPC-A check digit, with the exact texts the panel shows, and the
// pixel layout of the program's own UPC-A drawing.
#include <gtest/gtest.h>

#include "designer/barcode_symbols.h"
#include "designer/label_fonts.h"
#include "designer_test_util.h"

namespace tavorin::test {
namespace {

TEST(BarcodeSymbols, Code128WarningsFollowTheModulesDrawn) {
  // `drawn`: the module width the renderer draws for this content (zint's code sets, whole dots);
  // `estimate`: without an encoder, eleven modules a character.
  struct Case {
    QString content;
    double width;
    QStringList drawn, estimate;
  } cases[] = {
      // Five letters at 187 dots: the estimate says 1.7, but whole-dot modules are 1 dot wide.
      {"ABCDE", 187, {"Too narrow: 1.0 dots/module (min ~2 for FBA)"}, {"Narrow: 1.7 dots/module — widen for reliability"}},
      {"ABCDE", 220, {}, {}},
      // Digits pack two to a character, so the drawn symbol is narrower than the estimate.
      {"12345", 200, {}, {"Narrow: 1.8 dots/module — widen for reliability"}},
      {QString(30, 'A'), 200,
       {"Too narrow: 0.5 dots/module (min ~2 for FBA)", "Quiet zones only 5 dots — increase bar width"},
       {"Too narrow: 0.5 dots/module (min ~2 for FBA)", "Quiet zones only 5 dots — increase bar width"}},
      // One dot per module but too little room left for quiet zones of ten modules.
      {"ABCDE", 96, {"Too narrow: 1.0 dots/module (min ~2 for FBA)", "Quiet zones only 3 dots — increase bar width"},
       {"Too narrow: 0.9 dots/module (min ~2 for FBA)"}},
      {"", 200, {"No barcode data entered"}, {"No barcode data entered"}},
      {"a\tb", 5000, {"Unscannable chars for Code 128: ['\\t']"}, {"Unscannable chars for Code 128: ['\\t']"}},
      {"x\x01y\tz\t", 5, {"Unscannable chars for Code 128: ['\\x01', '\\t']"},
       {"Unscannable chars for Code 128: ['\\x01', '\\t']"}},
      // 15 characters make 220 modules: at 11 dots the quiet zone is exactly 0.5, written "0".
      {QString(15, 'A'), 11,
       {"Too narrow: 0.1 dots/module (min ~2 for FBA)", "Quiet zones only 0 dots — increase bar width"},
       {"Too narrow: 0.1 dots/module (min ~2 for FBA)", "Quiet zones only 0 dots — increase bar width"}},
      {QString::fromUtf8("café"), 5000, {QString::fromUtf8("Unscannable chars for Code 128: ['é']")},
       {QString::fromUtf8("Unscannable chars for Code 128: ['é']")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.toStdString() + " at " + std::to_string(c.width));
    EXPECT_EQ(_bc_warnings(c.content, c.width), c.drawn);
    EXPECT_EQ(_bc_warnings(c.content, c.width, 203, nullptr), c.estimate);
  }
  EXPECT_EQ(_bc_total_modules("12345"), 110);
  EXPECT_EQ(_bc_total_modules(QString(30, 'A')), 385);
  EXPECT_EQ(_bc_total_modules(QString::fromUtf8("😀")), 66);  // one character, not two UTF-16 units
}

TEST(BarcodeSymbols, UpcaValidationAndWarnings) {
  struct Case {
    QString content;
    std::optional<QString> digits;
    QString error;
  } cases[] = {
      {"01234567890", QString("012345678905"), ""},
      {"012345678905", QString("012345678905"), ""},
      {" 012345678905 ", QString("012345678905"), ""},
      {"012345678901", std::nullopt, "Check digit should be 5 (got 1)"},
      {"12345", std::nullopt, "UPC-A requires 12 digits (got 5)"},
      {"01234x678905", std::nullopt, "UPC-A must contain only digits (0-9)"},
      {"   ", std::nullopt, "No UPC data entered"},
      {"0123456789012", std::nullopt, "UPC-A requires 12 digits (got 13)"},
  };
  for (const auto& c : cases) {
    auto [digits, err] = _upca_validate(c.content);
    EXPECT_EQ(digits, c.digits) << c.content.toStdString();
    EXPECT_EQ(err, c.error) << c.content.toStdString();
  }
  EXPECT_EQ(_upca_check_digit("03600029145"), 2);
  EXPECT_EQ(_upca_warnings("012345678905", 280), QStringList{});
  EXPECT_EQ(_upca_warnings("012345678905", 200), QStringList{"Narrow: 1.8 dots/module — may not scan reliably"});
  EXPECT_EQ(_upca_warnings("012345678905", 150), QStringList{"Too narrow: 1.3 dots/module (min ~2 for scanning)"});
  EXPECT_EQ(_upca_warnings("12345", 280), QStringList{"UPC-A requires 12 digits (got 5)"});
}

TEST(BarcodeSymbols, UpcaBarsAndGuardsEndWhereTheyShould) {
  const QImage img = _render_upca_pil("012345678905", 280, 120, "#000000", "DejaVuSans.ttf", 20, 14);
  ASSERT_EQ(img.width(), 280);
  const double m = 280.0 / 113, o = 9 * m;
  const int guard_x = int(std::nearbyint(o));  // module 0: a start guard bar
  // Digit 0's L pattern 0001101 starts at module 3, so module 6 is its first bar.
  const int data_bar = int(std::nearbyint(o + 6 * m));
  EXPECT_TRUE(is_black(img, guard_x, 131));
  EXPECT_TRUE(is_white(img, guard_x, 132));
  EXPECT_TRUE(is_black(img, data_bar, 119));
  EXPECT_TRUE(is_white(img, data_bar, 120));
  // Every module's first column follows the rounded positions: module 1 (a space) is white at the top.
  EXPECT_TRUE(is_white(img, int(std::nearbyint(o + 1 * m)), 0));
  // Quiet zones stay white above the digits.
  for (int x = 0; x < guard_x; ++x) EXPECT_TRUE(is_white(img, x, 10)) << x;
  // The digits share one bottom line at bh + gap + t, t the ink height of "0" plus 2.
  const TextLine zero = layout_line(_cached_font("DejaVuSans.ttf", 20), "0");
  const int t = int(std::ceil(zero.ink.bottom()) - std::floor(zero.ink.top())) + 2;
  EXPECT_EQ(img.height(), 134 + t);
  int last_dark = -1;
  for (int y = 132; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) last_dark = y;
  EXPECT_EQ(last_dark, 134 + t - 1);
  EXPECT_EQ(zbar_decode(img, {"-Supca.enable"}), QByteArray("012345678905"));
}

TEST(BarcodeSymbols, InvalidUpcaDrawsTheOutlinedErrorPicture) {
  const QImage img = _render_upca_pil("12345", 200, 80, "#FF0000", "DejaVuSans.ttf", 20);
  const int g = std::max(4, 80 / 8);
  EXPECT_EQ(img.size(), QSize(200, 80 + g + 4 + std::max(22, 14)));
  EXPECT_EQ(rgb_at(img, 0, 0), 0xff0000u);
  EXPECT_EQ(rgb_at(img, 199, 80 + g - 1), 0xff0000u);
  EXPECT_TRUE(is_white(img, 199, 80 + g));
  EXPECT_TRUE(is_white(img, 1, 1));
}

TEST(BarcodeSymbols, TintTurnsBlackIntoTheColourAndKeepsWhite) {
  QImage img(2, 1, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(0, 0, 0));
  img.setPixel(1, 0, qRgb(255, 255, 255));
  const QImage t = _tint_bc_image(img, "#3050c0");
  EXPECT_EQ(rgb_at(t, 0, 0), 0x3050c0u);
  EXPECT_EQ(rgb_at(t, 1, 0), 0xffffffu);
  for (const QString c : {"", "#000000", "#000000", "red", "#12345"}) EXPECT_EQ(_tint_bc_image(img, c), img) << c.toStdString();
}

}  // namespace
}  // namespace tavorin::test
