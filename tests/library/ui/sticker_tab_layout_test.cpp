// The tab's own controls: master toggle, preview sizes, sash, sort start and the texts of its buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>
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

// Drives the tab through its fixture: settings are written as rows before build(), the controls
// are then worked directly, and results are read from the widgets and again from the settings
// table. Rows written after build() would come too late to test the starting state. The caption
// test alone goes by rendered pixels, using the contrast helper.
TEST_F(StickerTabTest, CollapsedMasterShowsOnlyAppliedBrandsAndClosesEmptySections) {
  sql("UPDATE settings SET value = '1' WHERE key = 'sticker_master_collapsed'");
  const auto id = insert_sticker("Jar", "brands", "'Acme'");
  build();
  select(sticker_key(id));
  EXPECT_TRUE(tab->brand_editor()->isVisible());
  EXPECT_TRUE(tab->brand_editor()->minimal());
  EXPECT_FALSE(tab->tag_editor()->isVisible());
  EXPECT_FALSE(tab->sticker_notes->isVisible());
  // Only the master's key was written above, so the closed state of the tags section was stored by
  // the tab itself.
  EXPECT_EQ(sql("SELECT value FROM settings WHERE key = 'sticker_tags_collapsed'"), "1");
  // Opening reopens all three and saves each section's key.
  tab->_toggle_sticker_master();
  EXPECT_EQ(sql("SELECT value FROM settings WHERE key = 'sticker_master_collapsed'"), "0");
  EXPECT_TRUE(tab->tag_editor()->isVisible());
  EXPECT_TRUE(tab->sticker_notes->isVisible());
  EXPECT_FALSE(tab->brand_editor()->minimal());
  EXPECT_EQ(sql("SELECT value FROM settings WHERE key = 'sticker_tags_collapsed'"), "0");
}

// WCAG's contrast ratio of two colours, from their relative luminance.
double contrast_ratio(const QColor& a, const QColor& b) {
  // Each channel (0 to 1) is made linear before weighting; the weights add up to 1, so white gives
  // 1 and black 0.
  const auto lum = [](const QColor& c) {
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
  };
  const double x = lum(a), y = lum(b);
  // Taking the larger luminance first makes the argument order irrelevant. White on black gives
  // 1.05 / 0.05 = 21, equal colours give 1.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The "Private" caption as drawn: its most common colour is the background, the one farthest from it in
// luminance is the text.
TEST_F(StickerTabTest, ThePrivateCaptionReadsInLightAndDark) {
  build();
  QCheckBox* box = tab->private_box();
  for (const bool dark : {false, true}) {
    // Toggles only when the theme differs, so the loop works from either starting theme.
    if (dark != TM().is_dark()) app->_toggle_theme();
    QTest::qWait(50);
    QStyleOptionButton opt;
    // initFrom() copies the widget's general state but not its caption, which is set separately.
    opt.initFrom(box);
    opt.text = box->text();
    // The contents rectangle leaves out the tick box, whose colours would otherwise count as text.
    const QRect text_area = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
    // An empty area could leave no pixels to count, and counts.begin() below must point at an
    // entry.
    ASSERT_FALSE(text_area.isEmpty());
    const QImage shot = box->grab(text_area).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y)];
    QRgb bg = counts.begin().key();
    for (auto it = counts.begin(); it != counts.end(); ++it)
      if (it.value() > counts.value(bg)) bg = it.key();
    double best = 1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
      best = std::max(best, contrast_ratio(QColor(it.key()), QColor(bg)));
    // 4.5 is WCAG's AA minimum for text of normal size.
    EXPECT_GE(best, 4.5) << (dark ? "dark" : "light");
  }
}

TEST_F(StickerTabTest, LargePreviewWithoutImageIsAnEmptySquareInThePreviewColour) {
  build();
  tab->_set_preview_size("large");
  const QPixmap shown = tab->preview_label()->pixmap();
  EXPECT_EQ(shown.size(), QSize(685, 685));
  EXPECT_EQ(shown.toImage().pixelColor(300, 300), TM().color("preview_bg"));
  EXPECT_EQ(sql("SELECT value FROM settings WHERE key = 'preview_size'"), "large");
}

TEST_F(StickerTabTest, ReleasingTheSashSavesItsPosition) {
  build();
  // Handle 0 of a QSplitter is always hidden; handle 1 lies between the first two panes.
  QWidget* handle = tab->paned()->handle(1);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(sql("SELECT value FROM settings WHERE key = 'sticker_sash'"),
            QString::number(tab->paned()->sizes().value(0)));
  // Rules out a match of two zeros, as value(0) also yields 0 for an empty list.
  EXPECT_NE(sql("SELECT value FROM settings WHERE key = 'sticker_sash'"), "0");
}

TEST_F(StickerTabTest, SortChooserStartsOnTheFirstLabelForAnUnknownKey) {
  sql("UPDATE settings SET value = 'bogus' WHERE key = 'sticker_sort'");
  build();
  EXPECT_EQ(tab->sort_box()->currentText(), "Name A → Z");
  EXPECT_EQ(tab->sort_box()->count(), 8);
}

TEST_F(StickerTabTest, TheFormCarriesTheButtonsOfTheTab) {
  build();
  QStringList texts;
  for (auto* b : app->page(StickerApp::Page::Stickers)->findChildren<RoundButton*>()) texts << b->text();
  // Whole texts are compared, including the two spaces after an emoji; further buttons on the page
  // do no harm.
  for (const char* t : {"🆕  New Sticker", "💾  Save Sticker", "📋  Save As", "🖨️  Print Now", "🗑️  Delete",
                        "📁  New Folder", "⊞ Expand All", "⊟ Collapse All", "🔄  Refresh"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
}

}  // namespace
}  // namespace tavorin::test
