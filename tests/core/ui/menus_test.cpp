// The menu bar: every entry with its exact text in order, icons drawn once per emoji, check and radio
// items bound both ways to their switches and settings, and the commands not yet served saying so.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "core/ui/menus.h"
#include "shell_fixture.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

// The tree as text: items by their texts, "---" for separators, submenus as "text >" followed by
// their items indented.
void describe(const QMenu* menu, const QString& indent, QStringList& out) {
  // The walk goes in menu order and writes a submenu's own line before its items, so the list
  // reads from top to bottom like the menu itself. One level of nesting adds two blanks, which is
  // why an entry of the sort submenu is expected as "  Creation Order".
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      out << indent + "---";
    } else if (a->menu()) {
      out << indent + menu_item_text(a) + " >";
      describe(a->menu(), indent + "  ", out);
    } else {
      out << indent + menu_item_text(a);
    }
  }
}

// The fixture does not call build() by itself. A test can therefore put hooks or a command factory
// in place first, and must call build() before top() or find(), which read the window's menu bar.
class Menus : public test::ShellFixture {
 protected:
  // Compares the raw action text, without menu_item_text(), because the titles of the bar carry no
  // leading blanks. An unknown title gives null; find() copes with that, while describe() needs a
  // real menu.
  QMenu* top(const QString& title) {
    for (QAction* a : window->menuBar()->actions()) {
      if (a->text() == title) return a->menu();
    }
    return nullptr;
  }
  // The action at a path of visible texts, for example {"Settings", "Tag Sort Order", "Most Used First"}.
  QAction* find(const QStringList& path) {
    // The first element names a menu of the bar, so the path must not be empty.
    QMenu* m = top(path.front());
    QAction* found = nullptr;
    // The loop starts at 1 because top() has used element 0. For {"Settings", "Tag Sort Order",
    // "Most Used First"} round 1 finds the submenu's action and steps into its menu, and round 2
    // finds the item itself.
    for (int i = 1; m && i < path.size(); ++i) {
      // Reset for the new level, so that a text missing here gives null and not the parent found
      // one round before.
      found = nullptr;
      for (QAction* a : m->actions()) {
        // There is no break, so of two items with the same text on one level the last one wins.
        // Separators are left out before their text is looked at.
        if (!a->isSeparator() && menu_item_text(a) == path[i]) found = a;
      }
      m = found ? found->menu() : nullptr;
    }
    // This has to be an EXPECT: the ASSERT macros return without a value and cannot be used in a
    // function that returns a pointer. The test goes on after a miss, so a caller that uses the
    // result at once must name an existing path.
    EXPECT_NE(found, nullptr) << path.join(" > ").toStdString();
    return found;
  }
  // Reads the row through the sqlite3 command line tool, so the tests see what is stored in the
  // file and not what the preferences hold in memory. The key is pasted into the SQL text, so it
  // must be a plain name without quotes.
  QString db_value(const QString& key) {
    return sqlite3_cli(env.db_path(), QStringLiteral("SELECT value FROM settings WHERE key='%1'").arg(key));
  }
};

TEST_F(Menus, TreeHasEveryEntryWithItsExactText) {
  build();
  QStringList bar;
  for (QAction* a : window->menuBar()->actions()) bar << a->text();
  EXPECT_EQ(bar, (QStringList{"File", "Database Tools", "Settings", "Help"}));

  QStringList file, db, settings, help;
  describe(top("File"), "", file);
  describe(top("Database Tools"), "", db);
  describe(top("Settings"), "", settings);
  describe(top("Help"), "", help);
  EXPECT_EQ(file, (QStringList{"Refresh All", "---", "Exit"}));
  EXPECT_EQ(db, (QStringList{"Export Selected Stickers...", "Export All Stickers...", "---", "Import Stickers...", "---",
                             "Export Selected Kits...", "Export All Kits...", "---", "Import Kits...", "---",
                             "Bulk Import Images...", "PDF / Image Capture..."}));
  // Order counts here as well as text, since the lists are compared element by element. An entry
  // added to the menu needs its line at the same place, with two leading blanks if it sits in a
  // submenu.
  const QStringList expected_settings{
      "Global Lock Override (auto-print everything)",
      "Show Image Previews",
      "Show Bonus Button",
      "---",
      "Tab Switch Behavior >",
      "  Sticker Manager: clear form on tab switch",
      "  Kit Manager: clear form on tab switch",
      "  ---",
      "  Collapse tree folders on search clear / tab switch",
      "---",
      "Refresh Printer List",
      "---",
      "Confirm before deleting",
      "Print result notifications",
      "Scanner mismatch alerts",
      "Label Builder: show 'Saved' confirmation",
      "---",
      "Kit Manager: silent print (no driver pop-ups)",
      "---",
      "Auto-Save changes (no Save button needed)",
      "---",
      "Tag Sort Order >",
      QStringLiteral("  Alphabetical (A \u2192 Z)"),
      QStringLiteral("  Alphabetical (Z \u2192 A)"),
      "  Creation Order",
      "  Most Used First",
      "  Shortest Name First",
      "---",
      "Configure Quantity Presets...",
      "Configure Preview Sizes...",
      "Image Import Resolution (DPI)...",
      "---",
      "Auto-refresh from network database (every 30s)",
      "---",
      "Allow duplicate stickers/kits on import",
      "---",
      "Database Location (New / Local)...",
      "Join Network Database (Share Existing)...",
      "---",
      "Security & PIN Settings...",
      "---",
      "Color Theme >",
      "  Tavorin Elite Maroon",
      "  Clear Sky Blue",
      "  Soaring Verdelle",
      "  Golden Talon",
      "  Blush Apex",
      "  ---",
      "  User-Defined",
      "  Edit User-Defined Theme...",
      "---",
      QStringLiteral("Label Builder Font Presets\u2026"),
      "---",
      QStringLiteral("Check for Updates\u2026"),
  };
  EXPECT_EQ(settings, expected_settings);
  EXPECT_EQ(help, (QStringList{"About Tavorin", "How to use scanner"}));

  // Items carry two blanks before their text and an icon; the cascades of the bar carry neither.
  QAction* refresh = find({"File", "Refresh All"});
  // text() is the raw text with its two blanks, whereas describe() and find() go through
  // menu_item_text(), which gives "Refresh All" for the same action.
  EXPECT_EQ(refresh->text(), "  Refresh All");
  EXPECT_FALSE(refresh->icon().isNull());
  EXPECT_TRUE(top("File")->menuAction()->icon().isNull());
  EXPECT_FALSE(top("File")->isTearOffEnabled());
}

TEST_F(Menus, IconsAreDrawnInColourOnceAndAnUncoveredEmojiStaysBlank) {
  const QPixmap lock = _get_menu_icon(QStringLiteral("\U0001F512"));
  ASSERT_EQ(lock.size(), QSize(16, 16));
  const QImage img = lock.toImage();
  // Two counts over the 256 pixels: those more than half opaque, and those among them with a clear
  // colour. A glyph drawn in black or grey would raise the first count but not the second, because
  // grey has a saturation of 0.
  int opaque = 0, coloured = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.alpha() > 128) ++opaque;
      if (c.alpha() > 128 && c.saturation() > 60) ++coloured;
    }
  }
  EXPECT_GT(opaque, 40);
  EXPECT_GT(coloured, 10) << "drawn from the colour emoji font";
  // Taken after the lock has been drawn once, so asking for the same emoji at the same size must
  // leave the number as it is.
  const int before = menu_icon_cache_size();
  // Copies of a QPixmap share their cacheKey until one is changed, so equal keys show that the
  // stored picture came back and not a second drawing that looks alike.
  EXPECT_EQ(_get_menu_icon(QStringLiteral("\U0001F512")).cacheKey(), lock.cacheKey());
  EXPECT_EQ(menu_icon_cache_size(), before);
  // The size asked for matters too: a request for 24 must not be answered with the 16 pixel
  // picture already kept.
  EXPECT_NE(_get_menu_icon(QStringLiteral("\U0001F512"), 24).size(), lock.size());

  // U+10FFFD is a private use code point with no standard glyph. A single pixel with any opacity,
  // such as the edge of a replacement box, would set the flag below.
  const QImage blank = _get_menu_icon(QStringLiteral("\U0010FFFD")).toImage();
  bool any = false;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) any |= blank.pixelColor(x, y).alpha() != 0;
  EXPECT_FALSE(any);

  // Building the menus again draws nothing new.
  build();
  // The first build may still add icons that nobody has asked for yet, so the number to compare
  // with is taken after it and before the second build.
  const int after_first = menu_icon_cache_size();
  build();
  EXPECT_EQ(menu_icon_cache_size(), after_first);
}

TEST_F(Menus, CheckItemsFollowTheirSettingsBothWays) {
  build();
  struct Case {
    QStringList path;
    // A pointer to a member, so a row can name a field of Preferences and the loop applies it to
    // the running application's object. The database key stands beside it because the two names
    // can differ, as with global_show_preview and "show_preview".
    SwitchVar* const Preferences::*var;
    const char* key;
  };
  const Case cases[] = {
      {{"Settings", "Global Lock Override (auto-print everything)"}, &Preferences::global_lock, "global_lock"},
      {{"Settings", "Show Image Previews"}, &Preferences::global_show_preview, "show_preview"},
      {{"Settings", "Show Bonus Button"}, &Preferences::show_bonus_btn, "show_bonus_btn"},
      {{"Settings", "Tab Switch Behavior", "Sticker Manager: clear form on tab switch"},
       &Preferences::sticker_clear_on_enter, "sticker_clear_on_enter"},
      {{"Settings", "Tab Switch Behavior", "Kit Manager: clear form on tab switch"}, &Preferences::kit_clear_on_enter,
       "kit_clear_on_enter"},
      {{"Settings", "Tab Switch Behavior", "Collapse tree folders on search clear / tab switch"},
       &Preferences::tree_collapse_on_clear, "tree_collapse_on_clear"},
      {{"Settings", "Confirm before deleting"}, &Preferences::popup_confirm_delete, "popup_confirm_delete"},
      {{"Settings", "Print result notifications"}, &Preferences::popup_print_result, "popup_print_result"},
      {{"Settings", "Scanner mismatch alerts"}, &Preferences::popup_scanner_alert, "popup_scanner_alert"},
      {{"Settings", "Label Builder: show 'Saved' confirmation"}, &Preferences::show_save_confirm,
       "show_save_confirm"},
      {{"Settings", "Kit Manager: silent print (no driver pop-ups)"}, &Preferences::kit_silent_print,
       "kit_silent_print"},
      {{"Settings", "Auto-Save changes (no Save button needed)"}, &Preferences::autosave, "autosave"},
      {{"Settings", "Auto-refresh from network database (every 30s)"}, &Preferences::auto_refresh, "auto_refresh"},
      {{"Settings", "Allow duplicate stickers/kits on import"}, &Preferences::import_allow_duplicates,
       "import_allow_duplicates"},
  };
  for (const Case& c : cases) {
    QAction* a = find(c.path);
    // An ASSERT ends the whole test here, since the lines below use the action without another
    // null check, and trigger() flips the tick only on a checkable action.
    ASSERT_TRUE(a && a->isCheckable());
    SwitchVar* v = app->preferences().*c.var;
    const std::string name = c.key;
    EXPECT_EQ(a->isChecked(), v->get()) << name;  // the state read at start
    const bool start = v->get();
    // Trigger acts like a click by the user. With a switch that starts on, the first one must give
    // off and a stored "0", the second one on and a stored "1"; a switch that starts off runs
    // through the same values the other way round.
    a->trigger();
    EXPECT_EQ(v->get(), !start) << name;
    EXPECT_EQ(db_value(c.key), start ? "0" : "1") << name;
    a->trigger();
    EXPECT_EQ(v->get(), start) << name;
    EXPECT_EQ(db_value(c.key), start ? "1" : "0") << name;
    // The other direction: the switch is changed in code without touching the action, and the tick
    // has to follow. The second set() puts the starting value back and checks the tick for it as
    // well.
    v->set(!start);  // changed elsewhere: shows at once
    EXPECT_EQ(a->isChecked(), !start) << name;
    v->set(start);
    EXPECT_EQ(a->isChecked(), start) << name;
  }
}

TEST_F(Menus, ToolbarLockAndMenuCheckShowOneSwitch) {
  build();
  QAction* item = find({"Settings", "Global Lock Override (auto-print everything)"});
  // The toolbar button and the menu item are used in turn on one switch: the click turns it on,
  // the first trigger off and the second on again. If either side kept a state of its own, one of
  // these steps would end on the wrong value.
  QTest::mouseClick(app->lock_button(), Qt::LeftButton);
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_FALSE(app->preferences().global_lock->get());
  // The doubled ampersand is how Qt writes a literal one in a button's text, and text() returns it
  // still doubled.
  EXPECT_EQ(app->lock_button()->text(), QStringLiteral("\U0001F512  Lock && Auto-Print: OFF"));
  item->trigger();
  EXPECT_EQ(app->lock_button()->text(), QStringLiteral("\U0001F512  Lock && Auto-Print: ON"));
  EXPECT_EQ(db_value("global_lock"), "1");

  QAction* autosave = find({"Settings", "Auto-Save changes (no Save button needed)"});
  // The same exchange for auto-save, from off to on by the button and back to off by the menu
  // item.
  QTest::mouseClick(app->autosave_button(), Qt::LeftButton);
  EXPECT_TRUE(autosave->isChecked());
  autosave->trigger();
  EXPECT_EQ(app->autosave_button()->text(), QStringLiteral("\U0001F4BE  Auto-Save: OFF"));
}

TEST_F(Menus, TagSortRadioSavesAndRedraws) {
  int redraws = 0;
  build();
  // Connected after build(), so signals sent while the shell is being built are not counted.
  QObject::connect(app.get(), &StickerApp::tag_sort_changed, [&] { ++redraws; });
  QAction* usage = find({"Settings", "Tag Sort Order", "Most Used First"});
  QAction* alpha = find({"Settings", "Tag Sort Order", QStringLiteral("Alphabetical (A \u2192 Z)")});
  EXPECT_TRUE(alpha->isChecked());  // "alpha" when the key is absent
  usage->trigger();
  EXPECT_EQ(app->preferences().tag_sort->get(), "usage");
  EXPECT_EQ(db_value("tag_sort"), "usage");
  // Exactly one signal for one choice. Moving the tick from one radio item to the other must not
  // count as a second change.
  EXPECT_EQ(redraws, 1);
  EXPECT_TRUE(usage->isChecked());
  EXPECT_FALSE(alpha->isChecked());
  // Set in code this time, so the tick must move to the matching item without a click, and the
  // item ticked before must lose it.
  app->preferences().tag_sort->set("length");
  EXPECT_TRUE(find({"Settings", "Tag Sort Order", "Shortest Name First"})->isChecked());
  EXPECT_FALSE(usage->isChecked());
}

TEST_F(Menus, ColourThemeRadio) {
  build();
  QAction* sky = find({"Settings", "Color Theme", "Clear Sky Blue"});
  QAction* maroon = find({"Settings", "Color Theme", "Tavorin Elite Maroon"});
  EXPECT_TRUE(maroon->isChecked());
  sky->trigger();
  // The menu shows the name with blanks, while the setting and the theme manager use the one with
  // underscores.
  EXPECT_EQ(db_value("color_theme"), "Clear_Sky_Blue");
  EXPECT_EQ(TM().current_theme_name(), "Clear_Sky_Blue");
  EXPECT_TRUE(sky->isChecked());
  // No user palette yet: the editor is asked for, and the tick stays on the palette in force.
  find({"Settings", "Color Theme", "User-Defined"})->trigger();
  EXPECT_TRUE(sky->isChecked());
  // Menu, preference and stored row are checked one by one, because a refused choice that reached
  // just one of them would leave the three in disagreement.
  EXPECT_EQ(app->preferences().color_theme->get(), "Clear_Sky_Blue");
  EXPECT_EQ(db_value("color_theme"), "Clear_Sky_Blue");
}

TEST_F(Menus, CommandsNotYetServedSaySoAndServedOnesRun) {
  int exports = 0;
  // Overrides a single command and inherits the others, so one build shows both a served entry
  // that runs and unserved ones that report themselves.
  struct CountingExports : UnservedMenuCommands {
    CountingExports(StickerApp& a, int& n) : UnservedMenuCommands(a), count(n) {}
    void export_stickers() override { ++count; }
    // A reference to the test's own counter, because the object is handed over as a unique_ptr and
    // the test keeps no access to it.
    int& count;
  };
  menu_commands = [&](StickerApp& a) { return std::make_unique<CountingExports>(a, exports); };
  build();
  find({"Database Tools", "Export Selected Stickers..."})->trigger();
  EXPECT_EQ(exports, 1);
  // The served command must run without the "not available" box, so no title may have been
  // recorded.
  EXPECT_TRUE(titles.isEmpty());
  const QStringList placeholders[] = {
      {"Database Tools", "Export All Stickers..."},
      {"Database Tools", "Import Kits..."},
      {"Database Tools", "PDF / Image Capture..."},
      {"Settings", "Configure Quantity Presets..."},
      {"Settings", "Join Network Database (Share Existing)..."},
      {"Settings", QStringLiteral("Label Builder Font Presets\u2026")},
      {"Settings", QStringLiteral("Check for Updates\u2026")},
      {"Help", "About Tavorin"},
  };
  for (const QStringList& path : placeholders) {
    // Both records are emptied for each entry, so the comparison below demands exactly one box
    // from this trigger and not one left by the entry before.
    titles.clear();
    texts.clear();
    find(path)->trigger();
    EXPECT_EQ(titles, QStringList{NOT_AVAILABLE_TITLE}) << path.join(">").toStdString();
    // value(0) gives an empty string when no box was shown, so a missing text fails the check and
    // does not read past the end of the list.
    EXPECT_TRUE(texts.value(0).endsWith(" is not available yet in this version of Tavorin."));
  }
  // After the loop the record still holds the box of the last entry, so "About Tavorin" has to
  // stay at the end of the list above.
  EXPECT_EQ(texts.value(0), "About Tavorin is not available yet in this version of Tavorin.");
}

TEST_F(Menus, ShellCommandsRunFromTheirItems) {
  std::vector<std::string> calls;
  parts.forms.on_load_stickers = [&] { calls.push_back("load_stickers"); };
  parts.forms.on_load_kits = [&] { calls.push_back("load_kits"); };
  build();
  // Drops whatever the build itself has loaded, so that the record below holds the calls of the
  // menu items alone.
  calls.clear();
  find({"File", "Refresh All"})->trigger();
  find({"Settings", "Refresh Printer List"})->trigger();
  find({"Help", "How to use scanner"})->trigger();
  find({"Settings", "Security & PIN Settings..."})->trigger();  // security mode off: opens at once
  EXPECT_EQ(calls, (std::vector<std::string>{"load_stickers", "load_kits"}))
      << "no printer dropdown is built, so nothing is asked of the spooler";
  // One title for each of the last two triggers, in the order they were made. Neither of the two
  // refresh commands may open a box.
  EXPECT_EQ(titles, (QStringList{"Scanner Help", "Security & PIN Settings"}));
}

TEST_F(Menus, ExitEndsTheSessionRow) {
  build();
  window->show();
  find({"File", "Exit"})->trigger();
  EXPECT_FALSE(window->isVisible());
  // Closing the window is not enough: the session's row must have its end time written as well.
  // The count is 1 because this run has one session to end.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM app_sessions WHERE ended_at IS NOT NULL"), "1");
}

}  // namespace
}  // namespace tavorin
