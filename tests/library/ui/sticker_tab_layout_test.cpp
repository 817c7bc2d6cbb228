// The tab's own controls: master toggle, preview sizes, sash, sort start and the texts of its buttons.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QSplitter>

#include "core/settings.h"
#include "core/ui/widget_kit.h"
#include "library/ui/chip_editor.h"
#include "sticker_tab_fixture.h"

namespace tavorin::test {
namespace {

TEST_F(StickerTabTest, CollapsedMasterShowsOnlyAppliedBrandsAndClosesEmptySections) {
  // An UPDATE works because the settings row already exists, and it has to come before build() for
  // the tab to start collapsed.
  sql("UPDATE settings SET value = '1' WHERE key = 'sticker_master_collapsed'");
  // Jar has a brand but neither tags nor notes, so the brand section has something to show and the
  // other two are empty.
  const auto id = insert_sticker("Jar", "brands", "'Acme'");
  build();
  select(sticker_key(id));
  EXPECT_TRUE(tab->brand_editor()->isVisible());
  EXPECT_TRUE(tab->brand_editor()->minimal());
  EXPECT_FALSE(tab->tag_editor()->isVisible());
  EXPECT_FALSE(tab->sticker_notes->isVisible());
  // Closing the empty section is also written to its own settings key.
  EXPECT_EQ(sql("SELECT value FROM settings WHERE key = 'sticker_tags_collapsed'"), "1");
  // Opening reopens all three and saves each section's key.
  tab->_toggle_sticker_master();
  EXPECT_EQ(sql("SELECT value FROM settings WHERE key = 'sticker_master_collapsed'"), "0");
  EXPECT_TRUE(tab->tag_editor()->isVisible());
  EXPECT_TRUE(tab->sticker_notes->isVisible());
  EXPECT_FALSE(tab->brand_editor()->minimal());
  EXPECT_EQ(sql("SELECT value FROM settings WHERE key = 'sticker_tags_collapsed'"), "0");
}

TEST_F(StickerTabTest, LargePreviewWithoutImageIsAnEmptySquareInThePreviewColour) {
  build();
  tab->_set_preview_size("large");
  const QPixmap shown = app->preview_label->pixmap();
  EXPECT_EQ(shown.size(), QSize(685, 685));
  // A point well inside the 685 pixel square, away from its edges.
  EXPECT_EQ(shown.toImage().pixelColor(300, 300), TM().color("preview_bg"));
  EXPECT_EQ(sql("SELECT value FROM settings WHERE key = 'preview_size'"), "large");
}

TEST_F(StickerTabTest, ReleasingTheSashSavesItsPosition) {
  build();
  // A QSplitter's handle 0 is always hidden; handle 1 is the bar between the first two panes.
  QWidget* handle = tab->paned()->handle(1);
  // No press or move comes first: the release by itself has to trigger the save.
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(sql("SELECT value FROM settings WHERE key = 'sticker_sash'"),
            QString::number(tab->paned()->sizes().value(0)));
  // value(0) yields 0 when there are no sizes, so this keeps the comparison above from passing on
  // two zeros.
  EXPECT_NE(sql("SELECT value FROM settings WHERE key = 'sticker_sash'"), "0");
}

TEST_F(StickerTabTest, SortChooserStartsOnTheFirstLabelForAnUnknownKey) {
  // Written before build(), so the tab meets a key that none of its sort entries has and must
  // start on the first one.
  sql("UPDATE settings SET value = 'bogus' WHERE key = 'sticker_sort'");
  build();
  EXPECT_EQ(tab->sort_box()->currentText(), "Name A → Z");
  EXPECT_EQ(tab->sort_box()->count(), 8);
}

TEST_F(StickerTabTest, TheFormCarriesTheButtonsOfTheTab) {
  build();
  QStringList texts;
  // The search goes through all levels below the page, so buttons in nested frames are found as
  // well.
  for (auto* b : app->tab_stickers->findChildren<RoundButton*>()) texts << b->text();
  // Checks that these labels are present; further buttons on the page do not fail the test.
  for (const char* t : {"🆕  New Sticker", "💾  Save Sticker", "📋  Save As", "🖨️  Print Now", "🗑️  Delete",
                        "📁  New Folder", "⊞ Expand All", "⊟ Collapse All", "🔄  Refresh"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
}

}  // namespace
}  // namespace tavorin::test
