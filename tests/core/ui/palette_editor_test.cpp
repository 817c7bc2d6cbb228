// The custom palette editor through the real main window: what it starts from, hex entry, the colour
// picker, Copy, Save & Apply (the file read back by python3's json, color_theme by the sqlite3 CLI),
// Cancel, and a palette file that cannot be written.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

#include "core/app_paths.h"
#include "core/palette_editor_model.h"
#include "core/ui/palette_editor.h"
#include "shell_fixture.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;
using L = PaletteMode;

// The user palette file as python3 reads it: "LIGHT:<n tokens> DARK:<n tokens> bg:<light bg>".
QString python_summary(const QString& path) {
  // Python is a reader independent of the application's own JSON code. A file that is missing,
  // malformed or without one of the two sections makes the script stop before it prints, so the
  // summary comes back empty and the comparison fails.
  QProcess p;
  p.start("/usr/bin/python3", {"-c",
                               "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8'));"
                               "print('LIGHT:%d DARK:%d bg:%s' % (len(d['LIGHT']), len(d['DARK']), d['LIGHT']['bg']))",
                               path});
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class PaletteEditor : public test::ShellFixture {
 protected:
  // Built from APP_DIR at the time of the call, so it follows a test that redirects the folder.
  QString user_file() const { return QDir(paths().APP_DIR).filePath(USER_THEME_FILE); }
  QString db_theme() { return sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key='color_theme'"); }
  // Opens the editor and lets `act` use it; message boxes are answered OK.
  void edit(const std::function<void(PaletteEditorDialog&)>& act, PaletteEditorDialog::ColourPicker picker = {}) {
    // The runner is called for any dialog that opens meanwhile, so the cast tells the editor from
    // a message box. For the editor the result set by act() is passed on, so a test must accept,
    // reject or save inside act().
    drive = [act](QDialog& d) {
      if (auto* e = qobject_cast<PaletteEditorDialog*>(&d)) {
        act(*e);
        return e->result();
      }
      return int(QDialog::Accepted);
    };
    open_color_theme_editor(*app, std::move(picker));
    // Put back to empty so that a dialog opened later in the same test is not handed to this
    // act().
    drive = nullptr;
  }
  // Selecting everything first makes the typed text replace the old value. Return then finishes
  // the entry, which is when the editor reads the field.
  static void type_hex(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
};

TEST_F(PaletteEditor, OpensFromTheBuiltInSetsWithEveryGroupAndToken) {
  // The registry is emptied before build(), so neither the window nor the editor finds a palette
  // to start from. This is also why the "start from" list is expected to be empty.
  TM().set_registry({});  // no palette file, no user palette: the built-in colours
  build();
  edit([](PaletteEditorDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Edit User-Defined Color Theme");
    EXPECT_EQ(d.size(), QSize(620, 700));
    EXPECT_EQ(d.tabs()->tabText(0), "  \u2600\uFE0F  Light  ");
    EXPECT_EQ(d.tabs()->tabText(1), "  \U0001F319  Dark  ");
    EXPECT_EQ(d.hex_field(L::Light, "bg")->text(), "#F8F1F1");
    EXPECT_EQ(d.hex_field(L::Dark, "bg")->text(), "#2A1520");
    EXPECT_EQ(d.start_from()->count(), 0);
    int rows = 0;
    for (const ThemeTokenGroup& g : theme_token_groups()) {
      // Adds 1 for a token that has both a swatch on the dark tab and a hex field on the light
      // tab; a null from either adds 0. The sum of 46 therefore fails on a missing widget as well
      // as on a missing token.
      for (const QString& t : g.tokens) rows += d.swatch(L::Dark, t) && d.hex_field(L::Light, t) ? 1 : 0;
    }
    EXPECT_EQ(rows, 46);
    EXPECT_EQ(theme_token_groups().size(), 13u);
    EXPECT_EQ(theme_token_groups().front().name, "Backgrounds");
    EXPECT_EQ(theme_token_groups().back().name, "Misc");
    d.reject();
  });
}

TEST_F(PaletteEditor, HexEntryAndThePickerChangeOnlyWhatIsAColour) {
  build();
  edit(
      [](PaletteEditorDialog& d) {
        QLineEdit* field = d.hex_field(L::Light, "accent");
        const QString before = d.working().colour(L::Light, "accent");
        // Five digits are not a colour, so palette and swatch must both stay at the old value
        // while the field still shows the unfinished entry.
        type_hex(field, "#12345");
        EXPECT_EQ(d.working().colour(L::Light, "accent"), before);
        EXPECT_EQ(d.swatch(L::Light, "accent")->property("tv_colour").toString(), before);
        EXPECT_EQ(field->text(), "#12345") << "the field keeps what was typed";
        // The blanks around the entry are dropped and its letter case is kept. The swatch is
        // compared as a QColor, for which #AbCdEf and #abcdef are equal.
        type_hex(field, "  #AbCdEf  ");
        EXPECT_EQ(d.working().colour(L::Light, "accent"), "#AbCdEf");
        EXPECT_EQ(QColor(d.swatch(L::Light, "accent")->property("tv_colour").toString()), QColor("#abcdef"));
        // The picker passed in below takes the place of the real colour dialog: it answers #102030
        // for "fg" and nothing for "bg", which stands for a cancelled choice.
        d.pick_colour(L::Dark, "fg");
        EXPECT_EQ(d.hex_field(L::Dark, "fg")->text(), "#102030");
        EXPECT_EQ(d.working().colour(L::Dark, "fg"), "#102030");
        const QString dark_bg = d.working().colour(L::Dark, "bg");
        d.pick_colour(L::Dark, "bg");  // cancelled
        EXPECT_EQ(d.working().colour(L::Dark, "bg"), dark_bg);
        EXPECT_EQ(d.hex_field(L::Dark, "bg")->text(), dark_bg);
        d.reject();
      },
      [](QWidget*, const QColor& initial, const QString& title) -> std::optional<QColor> {
        // The title is how the picker knows which token it was opened for. The check after it
        // fails if the editor asks for some other one.
        if (title == "Choose color for  bg") return std::nullopt;
        EXPECT_EQ(title, "Choose color for  fg");
        EXPECT_TRUE(initial.isValid());
        return QColor("#102030");
      });
}

TEST_F(PaletteEditor, CopyOverlaysTheChosenPaletteAndLeavingAFieldKeepsIt) {
  // "Only_Light" has no DARK section, and "Both" lacks LIGHT fg and brings a token of its own.
  // Together they cover a missing section, a missing token and an extra one.
  TM().set_registry({{"Only_Light", Palette::parse(R"({"LIGHT": {"bg": "#010203", "fg": "#0A0B0C"}})")},
                     {"Both", Palette::parse(R"({"LIGHT": {"bg": "#111111"}, "DARK": {"bg": "#222222", "x_extra": "#333333"}})")}});
  build();
  edit([](PaletteEditorDialog& d) {
    const QString dark_bg = d.working().colour(L::Dark, "bg");
    d.start_from()->setCurrentText("Only_Light");
    QTest::mouseClick(d.copy_button(), Qt::LeftButton);
    EXPECT_EQ(d.hex_field(L::Light, "bg")->text(), "#010203");
    EXPECT_EQ(d.hex_field(L::Light, "fg")->text(), "#0A0B0C");
    EXPECT_EQ(d.working().colour(L::Dark, "bg"), dark_bg) << "a base without DARK leaves the dark tab";
    for (const ThemeToken& t : theme_tokens()) {
      for (L m : {L::Light, L::Dark}) {
        const QString token = QString::fromLatin1(t.name);
        // Fields and swatches are two views of one palette, so after a copy they are compared for
        // the whole token list in both modes. Comparing as colours ignores a difference in
        // spelling.
        EXPECT_EQ(QColor(d.hex_field(m, token)->text()), QColor(d.swatch(m, token)->property("tv_colour").toString()))
            << t.name;
      }
    }
    // Leaving a field without typing changes nothing.
    d.hex_field(L::Light, "bg")->setFocus();
    d.hex_field(L::Light, "fg")->setFocus();
    // Sent by hand, so the check does not depend on whether the focus change alone made the field
    // report its end of editing.
    emit d.hex_field(L::Light, "bg")->editingFinished();
    EXPECT_EQ(d.working().colour(L::Light, "bg"), "#010203");
    d.start_from()->setCurrentText("Both");
    d.copy_from_chosen();
    EXPECT_EQ(d.working().colour(L::Dark, "bg"), "#222222");
    // The second copy lies over the result of the first. "Both" changes the light bg to #111111,
    // but the fg still comes from "Only_Light".
    EXPECT_EQ(d.working().colour(L::Light, "fg"), "#0A0B0C") << "tokens the base lacks keep their working values";
    d.reject();
  });
}

TEST_F(PaletteEditor, SaveWritesEveryTokenAndPutsTheUserPaletteInForce) {
  // A stored user palette that lacks most tokens opens filled from the built-in sets.
  _save_user_custom_theme(Palette::parse(R"({"LIGHT": {"bg": "#445566"}, "DARK": {}})"));
  build();
  edit([](PaletteEditorDialog& d) {
    EXPECT_EQ(d.hex_field(L::Light, "bg")->text(), "#445566");
    EXPECT_EQ(d.hex_field(L::Light, "fg")->text(), "#2E1818");
    EXPECT_EQ(d.hex_field(L::Dark, "bg")->text(), "#2A1520");
    type_hex(d.hex_field(L::Light, "bg"), "#778899");
    QTest::mouseClick(d.save_button(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  // The stored palette had one light token and no dark ones, yet the saved file holds all 46 in
  // both sections. What the editor filled in is written along with what was typed.
  EXPECT_EQ(python_summary(user_file()), "LIGHT:46 DARK:46 bg:#778899");
  // The choice has to arrive in the settings table, the theme manager and the preference alike,
  // and the colour in use must already be the new one.
  EXPECT_EQ(db_theme(), "User_Defined");
  EXPECT_EQ(TM().current_theme_name(), "User_Defined");
  EXPECT_EQ(app->preferences().color_theme->get(), "User_Defined");
  EXPECT_EQ(TM().bg(), "#778899");
}

TEST_F(PaletteEditor, CancelLeavesEverythingAsItWas) {
  build();
  // auto without a reference makes a copy, so the later comparison is with the palettes as they
  // were before the editor opened.
  const auto registry = TM().all_themes();
  const QString theme = TM().current_theme_name();
  const QString bg = TM().bg();
  edit([](PaletteEditorDialog& d) {
    type_hex(d.hex_field(L::Light, "bg"), "#000000");
    // One change by typing and one by the picker, so that both ways of editing are shown to be
    // dropped by Cancel.
    d.pick_colour(L::Light, "fg");
    QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
  }, [](QWidget*, const QColor&, const QString&) { return std::optional<QColor>(QColor("#FFFFFF")); });
  EXPECT_EQ(TM().all_themes(), registry);
  EXPECT_EQ(TM().current_theme_name(), theme);
  EXPECT_EQ(TM().bg(), bg);
  EXPECT_FALSE(QFile::exists(user_file()));
  EXPECT_EQ(db_theme(), "");
}

TEST_F(PaletteEditor, AFileThatCannotBeWrittenIsReportedAndTheChoiceStillStored) {
  build();
  const QString theme = TM().current_theme_name();
  const QString bg = TM().bg();
  // Redirected after build(), so the shell starts normally and the save alone meets a folder that
  // does not exist.
  paths().APP_DIR = env.path("no/such/folder");
  edit([](PaletteEditorDialog& d) { d.save_and_apply(); });
  // The editor's title comes first and the error box second, which shows that the box opened as a
  // result of the save.
  EXPECT_EQ(titles, QStringList({"Edit User-Defined Color Theme", "Theme Save Error"}));
  EXPECT_TRUE(texts.value(0).startsWith("Could not save user theme:\n")) << texts.value(0).toStdString();
  EXPECT_EQ(db_theme(), "User_Defined");
  // Without a registered user palette the colours stay.
  EXPECT_FALSE(TM().has_theme(USER_DEFINED_THEME));
  // The stored choice now names a palette that is not registered, so the running theme must remain
  // the one noted before the editor opened.
  EXPECT_EQ(TM().current_theme_name(), theme);
  EXPECT_EQ(TM().bg(), bg);
}

}  // namespace
}  // namespace tavorin
