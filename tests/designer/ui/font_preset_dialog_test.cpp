// The Font Preset Buttons dialog over the designer tab: one box per stored slot, Reset to Defaults,
// Cancel, and Save writing the preferences file, read back with python3's json.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme_manager.h"
#include "designer/label_prefs.h"
#include "designer/ui/font_preset_dialog.h"
#include "designer/ui/label_builder_tab.h"
#include "support/test_env.h"

namespace tavorin::test {
namespace {

// Runs the dialog against a preferences file that SetUp writes before the tab is built, so the
// stored names are what the tab starts with. open() brings up the dialog and click() presses its
// buttons by object name; edits stay in the combo boxes until Save carries them to the tab and the
// file, while Cancel drops them. The rebuilds counter tells the two apart from the tab's side, and
// python3 reads the saved file independently of the program's own JSON code.
const QByteArray STORED = R"({
  "font_presets": ["DejaVu Serif", "Liberation Mono", "No Such Font 123", "Courier", "Arial"],
  "bc_font_presets": ["Open Sans", "Roboto", "Helvetica", "Libre Barcode 128"],
  "test_printer": "Zebra ✓",
  "window": {"x": 1}
})";

// A file that can't be opened gives an empty array, which can't pass for STORED in a comparison.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One key of the preferences file as python3's json module reads it, in JSON form.
QString prefs_json(const QString& key) {
  QString out;
  run_program("/usr/bin/python3",
              {"-c", "import json,sys; print(json.dumps(json.load(open(sys.argv[1], encoding='utf-8'))[sys.argv[2]], "
                     "ensure_ascii=False))",
               PREFS_PATH(), key},
              &out);
  return out.trimmed();
}

class FontPresetDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // QFile creates a missing file but not a missing directory.
    QDir().mkpath(PREFS_DIR());
    QFile f(PREFS_PATH());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(STORED);
    f.close();
    set_designer_bridge(nullptr);
    frame.resize(1200, 800);
    frame.move(100, 80);
    tab = std::make_unique<LabelBuilderTab>(&frame, nullptr, LabelBuilderLoadCb{}, TM(), env.dir());
    // Installed after construction, so rebuilds during the tab's own set-up are not counted.
    tab->set_refresh_props_hook([this] { ++rebuilds; });
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
  void TearDown() override {
    tab.reset();
    set_designer_bridge(core_designer_bridge());
  }
  // The search covers the frame's children only; a dialog opened over another parent has to be
  // looked up there.
  FontPresetDialog* open() {
    tab->open_font_preset_settings();
    return frame.findChild<FontPresetDialog*>();
  }
  static QStringList shown(const std::vector<QComboBox*>& boxes) {
    QStringList out;
    for (auto* cb : boxes) out << cb->currentText();
    return out;
  }
  void click(QWidget* dlg, const QString& name) {
    auto* b = dlg->findChild<QPushButton*>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    b->click();
    // The wait runs the event loop, which lets a deferred deletion happen before the caller checks
    // its QPointer.
    QTest::qWait(20);  // the dialog deletes itself on close
  }

  TestEnv env{false};
  QWidget frame;
  std::unique_ptr<LabelBuilderTab> tab;
  int rebuilds = 0;
};

TEST_F(FontPresetDialogTest, ShowsEverySlotAndResetThenCancelChangesNothing) {
  // QPointer turns null when the dialog is destroyed, so the later EXPECT_FALSE(dlg) shows that it
  // was deleted, not just hidden.
  QPointer<FontPresetDialog> dlg = open();
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->isVisible()) << "the call returns with the dialog open";
  EXPECT_EQ(dlg->windowTitle(), "Font Preset Buttons");
  EXPECT_EQ(dlg->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize()) << "not resizable";
  EXPECT_EQ(dlg->pos(), frame.mapToGlobal(QPoint(0, 0)) + QPoint(60, 60));
  ASSERT_EQ(dlg->text_slots.size(), 5u);
  ASSERT_EQ(dlg->bc_slots.size(), 4u);
  EXPECT_EQ(shown(dlg->text_slots), tab->font_presets()) << "a name no installed family has is still shown";
  EXPECT_EQ(shown(dlg->bc_slots), tab->barcode_font_presets());
  QStringList captions;
  for (auto* l : dlg->findChildren<QLabel*>())
    if (l->text().startsWith("Slot ")) captions << l->text();
  EXPECT_EQ(captions, (QStringList{"Slot 1:", "Slot 2:", "Slot 3:", "Slot 4:", "Slot 5:", "Slot 1:", "Slot 2:",
                                   "Slot 3:", "Slot 4:"}));

  // Resets the text section alone: slot 1 goes from DejaVu Serif to Oswald, slot 5 is Arial either
  // way, and the barcode boxes keep their stored names.
  click(dlg, "text_reset");
  EXPECT_EQ(shown(dlg->text_slots), (QStringList{"Oswald", "Roboto", "Roboto Condensed", "Anton", "Arial"}));
  EXPECT_EQ(shown(dlg->bc_slots), (QStringList{"Open Sans", "Roboto", "Helvetica", "Libre Barcode 128"}));
  click(dlg, "Cancel");
  EXPECT_FALSE(dlg);
  EXPECT_EQ(tab->font_presets(),
            (QStringList{"DejaVu Serif", "Liberation Mono", "No Such Font 123", "Courier", "Arial"}));
  // Compared byte for byte, so even rewriting the same values in another layout would fail.
  EXPECT_EQ(read_file(PREFS_PATH()), STORED);
  EXPECT_EQ(rebuilds, 0);
}

TEST_F(FontPresetDialogTest, SaveWritesBothListsKeepsTheOtherKeysAndSurvivesARestart) {
  QPointer<FontPresetDialog> dlg = open();
  ASSERT_TRUE(dlg);
  // The user picks another family in the barcode section's slot 2 from its list.
  QComboBox* slot2 = dlg->bc_slots[1];
  // findText returns -1 for a missing entry, and setCurrentIndex(-1) would clear the selection
  // instead of picking a family.
  const int serif = slot2->findText("DejaVu Serif");
  ASSERT_GE(serif, 0) << "installed families are offered";
  slot2->setCurrentIndex(serif);
  // Slot 2 goes from DejaVu Serif back to Roboto here and is then picked again, so the saved list
  // must reflect the last choice, not the reset.
  click(dlg, "bc_reset");
  EXPECT_EQ(slot2->currentText(), "Roboto") << "reset puts the default back";
  slot2->setCurrentIndex(slot2->findText("DejaVu Serif"));
  click(dlg, "Save");
  EXPECT_FALSE(dlg);
  const QStringList text{"DejaVu Serif", "Liberation Mono", "No Such Font 123", "Courier", "Arial"};
  const QStringList bc{"Open Sans", "DejaVu Serif", "Helvetica", "Libre Barcode 128"};
  EXPECT_EQ(tab->font_presets(), text);
  EXPECT_EQ(tab->barcode_font_presets(), bc);
  EXPECT_EQ(rebuilds, 1) << "the properties pane is rebuilt with the new names";
  EXPECT_EQ(prefs_json("font_presets"),
            R"(["DejaVu Serif", "Liberation Mono", "No Such Font 123", "Courier", "Arial"])");
  EXPECT_EQ(prefs_json("bc_font_presets"), R"(["Open Sans", "DejaVu Serif", "Helvetica", "Libre Barcode 128"])");
  // These two keys have no box in the dialog; Save must carry them over from the old file
  // unchanged.
  EXPECT_EQ(prefs_json("test_printer"), R"("Zebra ✓")");
  EXPECT_EQ(prefs_json("window"), R"({"x": 1})");

  // A second tab starts from the saved file, which shows that the names don't live only in the
  // first tab's memory.
  LabelBuilderTab restarted(&frame, nullptr, LabelBuilderLoadCb{}, TM(), env.dir());
  EXPECT_EQ(restarted.font_presets(), text);
  EXPECT_EQ(restarted.barcode_font_presets(), bc);
}

TEST_F(FontPresetDialogTest, OpensOverTheParentItIsGiven) {
  QWidget window;
  window.resize(600, 400);
  window.move(300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  tab->open_font_preset_settings(&window);
  QPointer<FontPresetDialog> dlg = window.findChild<FontPresetDialog*>();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->pos(), window.mapToGlobal(QPoint(0, 0)) + QPoint(60, 60));
  // Saving without an edit still rebuilds the properties pane once.
  click(dlg, "Save");
  EXPECT_EQ(rebuilds, 1);
}

}  // namespace
}  // namespace tavorin::test
