// Settings: what each stored text means for its key, and the store's round trip.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "support/test_env.h"

using namespace tavorin;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;

// Gives stored texts to the functions that interpret them and checks what each key makes of them,
// then sends values through a real store. A value is kept as text, and its meaning comes from the
// key's entry in the settings table of the code: its default and, for some numbers, a range. The
// store itself returns exactly what was saved.
TEST(Settings, SwitchSensesFollowTheKeyTable) {
  struct Case {
    const char* key;
    std::optional<QString> stored;
    bool on;
  };
  // A switch that defaults to off is on only for "1", and one that defaults to on is off only for
  // "0". Any other text falls to the default: "yes" leaves show_preview off and "false" leaves
  // kit_silent_print on. The text is not trimmed, so " 1" is not "1".
  const Case cases[] = {
      {"show_preview", std::nullopt, false}, {"show_preview", "1", true},   {"show_preview", "yes", false},
      {"kit_silent_print", std::nullopt, true}, {"kit_silent_print", "0", false}, {"kit_silent_print", "", true},
      {"kit_silent_print", "false", true}, {"global_lock", "1", true},      {"global_lock", " 1", false},
      {"show_bonus_btn", std::nullopt, true}, {"security_protect_edits", "0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(switch_value(*settings_key(c.key), c.stored), c.on) << c.key << "=" << c.stored.value_or("<absent>").toStdString();
  }
}

TEST(Settings, NumbersAndTextsTakeTheirDefaults) {
  EXPECT_EQ(number_value(*settings_key("import_dpi"), std::nullopt), 300);
  // Empty and unreadable texts count the same as an absent one for a number.
  EXPECT_EQ(number_value(*settings_key("import_dpi"), ""), 300);
  EXPECT_EQ(number_value(*settings_key("import_dpi"), "abc"), 300);
  EXPECT_EQ(number_value(*settings_key("import_dpi"), "600"), 600);
  EXPECT_EQ(number_value(*settings_key("preview_px_large"), std::nullopt), 685);
  EXPECT_EQ(text_value(*settings_key("color_theme"), std::nullopt), "Tavorin_Elite_Maroon");
  EXPECT_EQ(text_value(*settings_key("tag_sort"), ""), "alpha");
  EXPECT_EQ(text_value(*settings_key("tag_sort"), "bogus"), "bogus") << "values outside the set pass on";
  EXPECT_EQ(text_value(*settings_key("add_kit_dialog_geo"), std::nullopt), "540x640");
}

TEST(Settings, NumbersThatADialogSetsAreHeldToItsRange) {
  struct Case {
    const char* key;
    const char* stored;
    // Out-of-range values are moved to the nearest end, not replaced by the default: a stored 71
    // for import_dpi reads as 72, not 300. sticker_sash has no range, so its large value comes
    // back unchanged.
    std::int64_t read;
  } cases[] = {
      {"preview_px_small", "99999999", 1200}, {"preview_px_small", "49", 50},     {"preview_px_medium", "-5", 50},
      {"preview_px_large", "1200", 1200},     {"preview_px_large", "50", 50},     {"import_dpi", "71", 72},
      {"import_dpi", "9223372036854775807", 1200}, {"import_dpi", "600", 600},    {"sticker_sash", "99999999", 99999999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_value(*settings_key(c.key), QString::fromLatin1(c.stored)), c.read) << c.key << "=" << c.stored;
  }
}

TEST(Settings, SaveCreatesOrReplacesAndLoadReturnsTheExactText) {
  TestEnv env;
  // This key has no seed, so a fresh store has no row for it and the save below must create one.
  EXPECT_FALSE(load_setting("color_theme").has_value());
  save_setting("color_theme", QString::fromUtf8("Mint \xf0\x9f\x8c\xbf"));
  EXPECT_EQ(load_setting("color_theme").value(), QString::fromUtf8("Mint \xf0\x9f\x8c\xbf"));
  save_setting("autosave", true);
  save_setting("kit_sash", 345);
  save_setting("popup_print_result", false);
  // Switches are stored as 1 and 0, the same texts that the switch reading expects.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key IN ('autosave','kit_sash','popup_print_result') ORDER BY key"),
            "1\n345\n0");
  EXPECT_TRUE(setting_switch("autosave"));
  EXPECT_EQ(setting_number("kit_sash"), 345);
  // The row has to be removed first because the store seeds this key; only then does the default,
  // off, decide.
  sqlite3_cli(env.db_path(), "DELETE FROM settings WHERE key='show_preview'");
  EXPECT_FALSE(setting_switch("show_preview"));
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM settings WHERE key='color_theme'"), "1");
}
