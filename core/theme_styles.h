#pragma once
// What the themed widget kinds look like for a token set: the application style sheet, and the row
// tags of the two trees.
#include <QString>
#include <map>

#include "core/theme_manager.h"

namespace tavorin {

// Sizes of the themed widget kinds, in points and pixels.
inline constexpr int TAB_FONT_PT = 13;
inline constexpr int TAB_SELECTED_FONT_PT = 16;
inline constexpr int TREE_FONT_PT = 11;
inline constexpr int TREE_ROW_PX = 28;
inline constexpr int COMBO_FONT_PT = 10;
inline constexpr int SASH_PX = 6;

// Looks of single-line entries chosen by their tv_look property.
inline const QString ENTRY_LOOK_WHITE = QStringLiteral("fixed_white");
inline const QString ENTRY_LOOK_KIT_FORM = QStringLiteral("kit_form");
inline const QString FIXED_ENTRY_BG = QStringLiteral("white");
inline const QString FIXED_ENTRY_FG = QStringLiteral("#1A1A1A");
inline const QString DARK_KIT_ENTRY_BG = QStringLiteral("#F8F5EE");

// The style sheet of the themed widget kinds: notebook and tabs, paned windows and sashes, trees,
// combo boxes, scrollbars, separators and single-line entries.
QString widget_style_sheet(const ThemeManager& tm);

struct RowTagStyle {
  QString fg;  // empty: unchanged
  QString bg;  // empty: unchanged
  bool bold = false;
};
// Row tag name to its look, for the sticker tree (kit_tree false) or the kit tree.
std::map<QString, RowTagStyle> tree_row_tag_styles(const ThemeManager& tm, bool kit_tree);

}  // namespace tavorin
