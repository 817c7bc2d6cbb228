// Reading what the user typed into the preview size and import resolution fields, and the messages
// that name what is wrong.
#include <gtest/gtest.h>

#include "core/preview_settings.h"

namespace tavorin {
namespace {

// Turns typed text into whole numbers and holds them to the ranges the preview and import fields
// allow. Outer spaces and a sign are accepted; decimals, exponents, inner spaces and non-ASCII
// digits are not. The size check returns either all the numbers or the names of the failing
// fields.
TEST(PreviewSettings, WholeNumbersAsTyped) {
  // A number too large for 64 bits gives no value, not a wrapped or shortened one.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"160", 160}, {" 160 ", 160}, {"+60", 60}, {"-50", -50}, {"0050", 50},  {"", std::nullopt},
      {"  ", std::nullopt}, {"12.5", std::nullopt}, {"1e3", std::nullopt}, {"12 5", std::nullopt},
      {"+", std::nullopt}, {"--5", std::nullopt}, {"\u0665\u0660", std::nullopt},  // Arabic-Indic digits
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(read_typed_whole_number(QString::fromUtf8(text)), value) << text;
}

TEST(PreviewSettings, SizesNameEveryFailingFieldInOrder) {
  struct Case {
    std::array<QString, 3> texts;
    QStringList problems;
  };
  // Both ends of the range count as valid: 50 and 1200 pass, 49 and 1201 fail.
  const Case cases[] = {
      {{"50", "400", "1200"}, {}},
      {{" 160", "+400 ", "685"}, {}},
      {{"49", "400", "685"}, {"small"}},
      {{"160", "1201", "685"}, {"medium"}},
      {{"160", "400", "68.5"}, {"large"}},
      {{"", "400", "685"}, {"small"}},
      {{"9999", "400", "-1"}, {"small", "large"}},
      {{"x", "y", "z"}, {"small", "medium", "large"}},
  };
  for (const Case& c : cases) {
    const PreviewSizesCheck r = check_preview_sizes(c.texts);
    EXPECT_EQ(r.problems, c.problems) << c.texts[0].toStdString() << "/" << c.texts[1].toStdString();
    // One bad field empties the whole size map, so a caller is not handed two good sizes out of
    // three.
    EXPECT_EQ(r.sizes.empty(), !c.problems.isEmpty());
  }
  EXPECT_EQ(check_preview_sizes({"9999", "400", "-1"}).message(),
            "Values must be whole numbers between 50 and 1200.\nProblem field(s): small, large");
  const auto ok = check_preview_sizes({"50", "400", "1200"});
  EXPECT_EQ(ok.sizes, (std::map<QString, int>{{"small", 50}, {"medium", 400}, {"large", 1200}}));
}

TEST(PreviewSettings, ImportResolutionRange) {
  // The upper end is the same as for preview sizes, but the lower end is 72.
  EXPECT_EQ(check_import_dpi("71"), std::nullopt);
  EXPECT_EQ(check_import_dpi("72"), 72);
  EXPECT_EQ(check_import_dpi(" 1200 "), 1200);
  EXPECT_EQ(check_import_dpi("1201"), std::nullopt);
  EXPECT_EQ(check_import_dpi("300.0"), std::nullopt);
  EXPECT_EQ(import_dpi_problem_text(), "DPI must be a whole number between 72 and 1200.");
  // Shorter numbers are padded on the left to four characters, the width of 1200.
  EXPECT_EQ(spin_text(72), "  72");
  EXPECT_EQ(spin_text(1200), "1200");
}

}  // namespace
}  // namespace tavorin
