// Reading what the user typed into the preview size and import resolution fields, and the messages
// that name what is wrong.
#include <gtest/gtest.h>

#include "core/preview_settings.h"
#include "core/sqlite_db.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

// Reading and range are separate steps: "-50" reads as -50 here, and it is check_preview_sizes
// that turns down a negative size. A leading zero does not mean octal, so "0050" is 50.
TEST(PreviewSettings, WholeNumbersAsTyped) {
  // An optional value keeps an unreadable entry apart from a typed 0. The 23-digit entry does not
  // fit in 64 bits and must give nothing, not a wrapped or clamped number.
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
  // Both limits are inclusive: 50 and 1200 pass, 49 and 1201 fail. The problems come in field
  // order, small to large, whatever is wrong with each.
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
    // One bad field leaves the whole map empty, so a caller cannot store the good sizes of a
    // half-valid entry.
    EXPECT_EQ(r.sizes.empty(), !c.problems.isEmpty());
  }
  EXPECT_EQ(check_preview_sizes({"9999", "400", "-1"}).message(),
            "Values must be whole numbers between 50 and 1200.\nProblem field(s): small, large");
  const auto ok = check_preview_sizes({"50", "400", "1200"});
  EXPECT_EQ(ok.sizes, (std::map<QString, int>{{"small", 50}, {"medium", 400}, {"large", 1200}}));
}

TEST(PreviewSettings, TheThreeSizesAreStoredTogetherOrNotAtAll) {
  test::TestEnv env;
  const QString db = env.db_path();
  // The inner SELECT sorts by key, so the joined text has a fixed order: large, medium, small.
  const char* read = "SELECT group_concat(key || '=' || value, ';') FROM (SELECT * FROM settings WHERE key LIKE "
                     "'preview_px_%' ORDER BY key)";
  test::sqlite3_cli(db, "INSERT OR REPLACE INTO settings (key, value) VALUES ('preview_px_small', '160'), "
                        "('preview_px_medium', '400'), ('preview_px_large', '685')");
  // The second write fails, as a full disk or a lost share would make it.
  test::sqlite3_cli(db, "CREATE TRIGGER no_medium BEFORE INSERT ON settings WHEN NEW.key = 'preview_px_medium' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Only the medium row is refused, yet small and large must keep 160 and 685 too. That holds only
  // if the three writes share one transaction that is rolled back on the error.
  EXPECT_THROW(save_preview_sizes({{"small", 50}, {"medium", 60}, {"large", 70}}), DbError);
  EXPECT_EQ(test::sqlite3_cli(db, read), "preview_px_large=685;preview_px_medium=400;preview_px_small=160");
  test::sqlite3_cli(db, "DROP TRIGGER no_medium");
  save_preview_sizes({{"small", 50}, {"medium", 60}, {"large", 70}});
  EXPECT_EQ(test::sqlite3_cli(db, read), "preview_px_large=70;preview_px_medium=60;preview_px_small=50");
}

// The range is 72 to 1200 with both ends allowed. "300.0" is refused although its value is whole,
// because only digits count as a whole number.
TEST(PreviewSettings, ImportResolutionRange) {
  EXPECT_EQ(check_import_dpi("71"), std::nullopt);
  EXPECT_EQ(check_import_dpi("72"), 72);
  EXPECT_EQ(check_import_dpi(" 1200 "), 1200);
  EXPECT_EQ(check_import_dpi("1201"), std::nullopt);
  EXPECT_EQ(check_import_dpi("300.0"), std::nullopt);
  EXPECT_EQ(import_dpi_problem_text(), "DPI must be a whole number between 72 and 1200.");
  // Numbers are padded on the left with blanks to four characters, the width of 1200. The blanks
  // do no harm when the text is read back, since check_import_dpi ignores them around a number.
  EXPECT_EQ(spin_text(72), "  72");
  EXPECT_EQ(spin_text(1200), "1200");
}

}  // namespace
}  // namespace tavorin
