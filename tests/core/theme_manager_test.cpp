/*
 * Checks the built-in light and dark colour sets, the reading of palette files from the executable
 * and data folders, the overlay of a palette on the built-in colours, the saving of a user palette
 * and the styles derived from the colours in force. State lives in the one manager behind TM(), so
 * the fixture resets it before and after each test. Palettes reach that manager through
 * _load_color_themes, set_registry or a successful save. They must be registered before
 * set_color_theme can put one in force, and toggle then switches between its light and dark
 * colours.
 */
#include "core/theme_manager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/theme_styles.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

// Parent folders are made first because opening a file for writing does not create them. An
// existing file is replaced, which the user palette test uses to swap a good file for a broken
// one. A failed ASSERT leaves this helper but not the calling test.
void write_file(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// SKY and GOLD use different palette keys, so a test can tell from the registered name which of
// the two files was read.
const QByteArray SKY = R"({"Clear_Sky_Blue": {"LIGHT": {"accent": "#112233"}, "DARK": {"accent": "#445566"}}})";
const QByteArray GOLD = R"({"Golden_Talon": {"LIGHT": {"accent": "#AA9900"}}})";

class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_TM(); }
  void TearDown() override { reset_TM(); }
  QTemporaryDir tmp;
  // These are paths and nothing more: neither folder exists until write_file or mkpath makes it.
  // The test without a palette file depends on that.
  QString exe_dir() const { return tmp.filePath("exe"); }
  QString data_dir() const { return tmp.filePath("data"); }
};

TEST_F(ThemeTest, BuiltInSetsHoldTheFortySixTokensOfThePaletteTable) {
  // The sizes are asserted before the rest because front() and back() below need a table that is
  // not empty.
  ASSERT_EQ(theme_tokens().size(), 46u);
  ASSERT_EQ(ThemeManager::LIGHT().size(), 46u);
  ASSERT_EQ(ThemeManager::DARK().size(), 46u);
  for (const ThemeToken& t : theme_tokens()) {
    EXPECT_TRUE(is_hex_colour(t.light)) << t.name;
    EXPECT_TRUE(is_hex_colour(t.dark)) << t.name;
  }
  struct Row { const char* name; const char* light; const char* dark; };
  // A sample of tokens with literal colours, so a wrong entry in the table cannot confirm itself.
  // fg_inv has the same colour in both modes.
  for (const Row& r : {Row{"bg", "#F8F1F1", "#2A1520"}, Row{"bg_toolbar", "#5C2030", "#1E0C16"},
                       Row{"fg_inv", "#FFFFFF", "#FFFFFF"}, Row{"safe", "#3A8060", "#5AAA80"},
                       Row{"scrollbar", "#CEB8B8", "#502838"}, Row{"tree_sel", "#D0E4F8", "#C8DCEF"},
                       Row{"drag_fg", "#E03060", "#FF6B80"}, Row{"nb_tab_bg", "#F8F1F1", "#2A1520"}}) {
    EXPECT_EQ(ThemeManager::LIGHT().at(r.name), r.light) << r.name;
    EXPECT_EQ(ThemeManager::DARK().at(r.name), r.dark) << r.name;
  }
  EXPECT_STREQ(theme_tokens().front().group, "Backgrounds");
  EXPECT_STREQ(theme_tokens().back().name, "nb_tab_bg");
  EXPECT_EQ(TM().bg(), "#F8F1F1");
  // An unknown token throws, whereas an unknown palette name passed to set_color_theme is ignored.
  EXPECT_THROW(TM().get("no_such_token"), std::out_of_range);
}

TEST_F(ThemeTest, ShippedPaletteFileHoldsTheFiveNamedPalettesWithValidColours) {
  // python3's json module is the oracle for the file we ship.
  const QString script = QStringLiteral(
      "import json,re,sys\n"
      "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
      "keys=['Tavorin_Elite_Maroon','Clear_Sky_Blue','Soaring_Verdelle','Golden_Talon','Blush_Apex']\n"
      "assert list(d)==keys, list(d)\n"
      "for k in keys:\n"
      "  for m in ('LIGHT','DARK'):\n"
      "    assert len(d[k][m])==46, (k,m)\n"
      "    assert all(re.fullmatch('#[0-9A-Fa-f]{6}',v) for v in d[k][m].values()), (k,m)\n"
      "print('ok')\n");
  QString out, err;
  // The script compares list(d) with its keys in file order, so a palette that is renamed, added,
  // missing or out of place makes python3 exit with an error, whose text is shown on failure.
  const int rc = test::run_program("/usr/bin/python3", {"-c", script, TAVORIN_SOURCE_DIR "/resources/color_tokens.json"},
                                   &out, &err);
  EXPECT_EQ(rc, 0) << err.toStdString();
  EXPECT_EQ(out.trimmed(), "ok");
  _load_color_themes(TAVORIN_SOURCE_DIR "/resources", QString());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(TM().has_theme(named_palettes()[size_t(i)].key));
}

TEST_F(ThemeTest, RegistryTakesTheFirstPaletteFileThatReadsAndParses) {
  struct Case {
    const char* what;
    QByteArray exe, data;  // empty: no file
    const char* expected_key;
    const char* absent_key;
  };
  // The fence is indented and has blank lines before and after it, so loading must cope with white
  // space around the fences as well as with the fences themselves.
  const QByteArray fenced = "\n  ```json\n" + SKY + "\n```  \n\n";
  const std::vector<Case> cases{
      {"valid in both: the executable folder wins", SKY, GOLD, "Clear_Sky_Blue", "Golden_Talon"},
      {"invalid beside the executable: the data folder's", "{not json", GOLD, "Golden_Talon", "Clear_Sky_Blue"},
      {"missing beside the executable", {}, GOLD, "Golden_Talon", "Clear_Sky_Blue"},
      {"a fenced file loads as if unfenced", fenced, {}, "Clear_Sky_Blue", "Golden_Talon"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps the files of one case from being found by the next. The
    // registry is not reset in between, so the absent key also shows that loading replaces earlier
    // palettes: Clear_Sky_Blue from the first case must be gone in the second.
    QTemporaryDir dir;
    if (!c.exe.isEmpty()) write_file(dir.filePath("exe/color_tokens.json"), c.exe);
    if (!c.data.isEmpty()) write_file(dir.filePath("data/color_tokens.json"), c.data);
    _load_color_themes(dir.filePath("exe"), dir.filePath("data"));
    EXPECT_TRUE(TM().has_theme(c.expected_key)) << c.what;
    EXPECT_FALSE(TM().has_theme(c.absent_key)) << c.what;
  }
}

TEST_F(ThemeTest, NoPaletteFileLeavesTheBuiltInSetsAndChoosingAPaletteChangesNothing) {
  _load_color_themes(exe_dir(), data_dir());
  EXPECT_TRUE(TM().all_themes().empty());
  // The name is not registered here, so the call leaves both the theme name and the light colours
  // as they were.
  TM().set_color_theme("Clear_Sky_Blue");
  EXPECT_EQ(TM().current_theme_name(), DEFAULT_THEME_NAME);
  EXPECT_EQ(TM().tokens(), ThemeManager::LIGHT());
}

TEST_F(ThemeTest, UserPaletteIsRegisteredAsUserDefinedOverThePaletteFile) {
  // Both files supply a User_Defined palette with a different bg, so the colour tells which one
  // won: #000002 comes from the user's own file, #000001 from the palette file.
  write_file(tmp.filePath("exe/color_tokens.json"), R"({"User_Defined": {"LIGHT": {"bg": "#000001"}}})");
  write_file(tmp.filePath("data/user_custom_theme.json"), R"({"LIGHT": {"bg": "#000002"}})");
  _load_color_themes(exe_dir(), data_dir());
  TM().set_color_theme(USER_DEFINED_THEME);
  EXPECT_EQ(TM().bg(), "#000002");
  // With the user's file unreadable as JSON, the entry of the palette file is no longer covered,
  // and bg becomes #000001.
  write_file(tmp.filePath("data/user_custom_theme.json"), "broken");
  _load_color_themes(exe_dir(), data_dir());
  TM().set_color_theme(USER_DEFINED_THEME);
  EXPECT_EQ(TM().bg(), "#000001");
}

TEST_F(ThemeTest, PaletteMembersOverlayTheBuiltInSetsTokenByToken) {
  TM().set_registry({
      {"OnlyLight", Palette::parse(R"({"LIGHT": {"accent": "#010203", "bg": "#0A0B0C"}})")},
      {"OnlyAccent", Palette::parse(R"({"LIGHT": {"accent": "#123456"}, "DARK": {"accent": "#654321"}})")},
      {"BadValues", Palette::parse(R"({"LIGHT": {"accent": "red", "bg": "#12345", "fg": 7, "extra": "x"}})")},
  });
  TM().set_color_theme("OnlyLight");
  EXPECT_EQ(TM().accent(), "#010203");
  TM().toggle();
  // OnlyLight has no DARK member, so dark mode shows the built-in dark set unchanged.
  EXPECT_EQ(TM().tokens(), ThemeManager::DARK());
  TM().toggle();

  TM().set_color_theme("OnlyAccent");
  // Comparing the whole set, not just accent, also catches a palette that disturbs a token it does
  // not name.
  TokenSet expected = ThemeManager::LIGHT();
  expected["accent"] = "#123456";
  EXPECT_EQ(TM().tokens(), expected);

  TM().set_color_theme("BadValues");
  EXPECT_EQ(TM().accent(), ThemeManager::LIGHT().at("accent"));
  EXPECT_EQ(TM().bg(), ThemeManager::LIGHT().at("bg"));
  EXPECT_EQ(TM().fg(), ThemeManager::LIGHT().at("fg"));
  EXPECT_EQ(TM().get("extra"), "x");  // carried along, used by nobody

  TM().set_color_theme("NoSuchPalette");
  EXPECT_EQ(TM().current_theme_name(), "BadValues");
}

TEST_F(ThemeTest, TogglingTwiceRestoresTheColoursAndTheModeStartsLight) {
  TM().set_registry({{"OnlyAccent", Palette::parse(R"({"DARK": {"accent": "#654321"}})")}});
  TM().set_color_theme("OnlyAccent");
  // The palette has no LIGHT member, so these are light colours that its DARK accent must not leak
  // into after two toggles.
  const TokenSet before = TM().tokens();
  EXPECT_EQ(TM().mode(), "light");
  TM().toggle();
  EXPECT_EQ(TM().mode(), "dark");
  EXPECT_EQ(TM().accent(), "#654321");
  TM().set_color_theme("OnlyAccent");  // a palette chosen in dark mode stays dark
  EXPECT_EQ(TM().accent(), "#654321");
  TM().toggle();
  EXPECT_EQ(TM().tokens(), before);
  reset_TM();
  EXPECT_EQ(TM().mode(), "light");
}

TEST_F(ThemeTest, StripFencesDropsEveryFenceLineOnlyWhenTheTextStartsWithOne) {
  EXPECT_EQ(strip_fences("  ```json\n{\"a\": 1}\n  ```\n"), "{\"a\": 1}");
  EXPECT_EQ(strip_fences("{\"a\": \"```\"}"), "{\"a\": \"```\"}");
  // The text starts with a blank line and then a brace, not a fence, so the closing fence stays
  // and only the outer white space goes.
  EXPECT_EQ(strip_fences("\n{}\n```\n"), "{}\n```");
}

TEST_F(ThemeTest, SavingTheUserPaletteWritesIndentedUtf8AndRegistersIt) {
  QDir().mkpath(data_dir());
  const Palette data = Palette::parse(R"({"LIGHT": {"bg": "#101010"}, "DARK": {"bg": "#202020"}, "note": "Grün"})");
  // An empty result means the save succeeded; otherwise it holds an error. The folder is made
  // beforehand, as saving into a missing one fails, which the end of this test shows.
  ASSERT_FALSE(_save_user_custom_theme(data, data_dir()).has_value());
  TM().set_color_theme(USER_DEFINED_THEME);
  EXPECT_EQ(TM().bg(), "#101010");
  QFile f(tmp.filePath("data/user_custom_theme.json"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.startsWith("{\n  \"LIGHT\": {\n    \"bg\""));
  EXPECT_TRUE(text.contains(QStringLiteral("Grün")));
  QString out;
  test::run_program("/usr/bin/python3",
                    {"-c", "import json,sys;d=json.load(open(sys.argv[1],encoding='utf-8'));print(d['DARK']['bg'],d['note'])",
                     f.fileName()},
                    &out);
  EXPECT_EQ(out.trimmed(), QStringLiteral("#202020 Grün"));

  // A failed save must not register its palette either: bg stays #101010 and does not become
  // #303030.
  const auto err = _save_user_custom_theme(Palette::parse(R"({"LIGHT": {"bg": "#303030"}})"),
                                           tmp.filePath("no/such/folder"));
  EXPECT_TRUE(err.has_value());
  TM().set_color_theme(USER_DEFINED_THEME);
  EXPECT_EQ(TM().bg(), "#101010");
}

TEST_F(ThemeTest, StyleSheetAndRowTagsFollowTheSetInForce) {
  const QString light = widget_style_sheet(TM());
  EXPECT_TRUE(light.contains("QTabBar::tab { background: #E0CCCC; color: #8A6060;"));
  EXPECT_TRUE(light.contains("QTreeView::item:selected { background: #D0E4F8; color: #1A1A1A; }"));
  TM().toggle();
  const QString dark = widget_style_sheet(TM());
  EXPECT_TRUE(dark.contains("QTabBar::tab:selected { background: #3A1E28; color: #F0DDE0;"));
  // The tags are taken after the toggle, so these are dark mode colours. The second argument
  // selects the kit tree, which has no "sticker" tag.
  const auto tags = tree_row_tag_styles(TM(), false);
  EXPECT_EQ(tags.at("sticker_missing").fg, "#D46868");
  EXPECT_TRUE(tags.at("folder_private").bold);
  const auto kit_tags = tree_row_tag_styles(TM(), true);
  EXPECT_EQ(kit_tags.count("sticker"), 0u);
  EXPECT_EQ(kit_tags.at("drag_target").bg, "#5A2535");
}

}  // namespace
}  // namespace tavorin
