/*
 * Turns the colours in force in a ThemeManager into two results: one long Qt style sheet for the
 * widget kinds, and a map from tree row tags to their look. Both functions only read the manager
 * and return values by copy, so a result keeps the old colours after a palette or mode change and
 * has to be built again. Sizes and the fixed entry colours come from the header's constants, the
 * rest from tokens.
 */
#include "core/theme_styles.h"

namespace tavorin {

QString widget_style_sheet(const ThemeManager& t) {
  // The family name contains a space, so it goes into the sheet in quotes.
  const QString ui = QStringLiteral("\"%1\"").arg(ThemeManager::FONT_UI);
  QString s;
  s += QStringLiteral("QTabWidget::pane { background: %1; border: 0px; }\n").arg(t.bg());
  s += QStringLiteral("QTabWidget::tab-bar { left: 0px; }\n");
  s += QStringLiteral("QTabBar { background: %1; margin-top: 4px; }\n").arg(t.bg());
  s += QStringLiteral(
           "QTabBar::tab { background: %1; color: %2; font-family: %3; font-size: %4pt; font-weight: normal;"
           " padding: 8px 21px; border: 0px; margin-top: 2px; }\n")
           .arg(t.nb_inactive(), t.fg_muted(), ui)
           .arg(TAB_FONT_PT);
  // The selected tab grows by 1 px left, 2 px top and 1 px right.
  s += QStringLiteral(
           "QTabBar::tab:selected { background: %1; color: %2; font-size: %3pt; font-weight: bold;"
           " padding: 16px 29px; margin-left: -1px; margin-right: -1px; margin-top: 0px; }\n")
           .arg(t.nb_active(), t.fg())
           .arg(TAB_SELECTED_FONT_PT);
  // Hover sets colours only, so padding and font size stay as they are and a tab does not change
  // size under the pointer.
  s += QStringLiteral("QTabBar::tab:hover { background: %1; color: %2; }\n").arg(t.nb_active(), t.fg());
  s += QStringLiteral("QSplitter { background: %1; }\n").arg(t.bg());
  s += QStringLiteral("QSplitter::handle { background: %1; }\n").arg(t.border());
  s += QStringLiteral("QSplitter::handle:horizontal { width: %1px; }\n").arg(SASH_PX);
  s += QStringLiteral("QSplitter::handle:vertical { height: %1px; }\n").arg(SASH_PX);
  // The markers are filled in three passes: the first call takes %1 to %3, the number then lands
  // in %4 as the lowest one left, and the last call fills %5 and %6. Adding or reordering a marker
  // means matching this order of calls.
  s += QStringLiteral(
           "QTreeView { background: %1; color: %2; font-family: %3; font-size: %4pt; border: 0px;"
           " selection-background-color: %5; selection-color: %6; }\n")
           .arg(t.bg_tree(), t.fg(), ui)
           .arg(TREE_FONT_PT)
           .arg(t.tree_sel(), t.tree_sel_fg());
  s += QStringLiteral("QTreeView::item { height: %1px; }\n").arg(TREE_ROW_PX);
  s += QStringLiteral("QTreeView::item:selected { background: %1; color: %2; }\n").arg(t.tree_sel(), t.tree_sel_fg());
  s += QStringLiteral(
           "QComboBox { background: %1; color: %2; selection-background-color: %3; selection-color: %4;"
           " border: 1px solid %5; font-family: %6; font-size: %7pt; padding: 1px 4px; }\n")
           .arg(t.bg_input(), t.fg(), t.accent(), t.fg_inv(), t.border(), ui)
           .arg(COMBO_FONT_PT);
  // The drop-down list is a view of its own inside the combo box, so its colours are set by a
  // separate rule.
  s += QStringLiteral("QComboBox QAbstractItemView { background: %1; color: %2; selection-background-color: %3;"
                      " selection-color: %4; }\n")
           .arg(t.bg_input(), t.fg(), t.accent(), t.fg_inv());
  // Single-line entries: colours, a solid 1 px border and a 1 px focus ring. The search boxes and
  // the sticker name stay white in both modes; the kit name and barcode turn cream in dark mode.
  s += QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; padding: 1px 2px; }\n"
                      "QLineEdit:focus { border: 1px solid %4; }\n")
           .arg(t.bg_input(), t.fg(), t.border(), t.accent());
  // The property selector is more specific than plain QLineEdit and names no border, so the border
  // and the focus ring of the rules above still apply.
  s += QStringLiteral("QLineEdit[tv_look=\"%1\"] { background: %2; color: %3; }\n")
           .arg(ENTRY_LOOK_WHITE, FIXED_ENTRY_BG, FIXED_ENTRY_FG);
  // Dark mode pairs the cream background with the fixed dark text, because the light fg of that
  // mode would hardly show on it. In light mode the values equal those of the plain rule.
  s += QStringLiteral("QLineEdit[tv_look=\"%1\"] { background: %2; color: %3; }\n")
           .arg(ENTRY_LOOK_KIT_FORM, t.is_dark() ? DARK_KIT_ENTRY_BG : t.bg_input(),
                t.is_dark() ? FIXED_ENTRY_FG : t.fg());
  s += QStringLiteral("QScrollBar { background: %1; border: 0px; }\n").arg(t.bg_alt());
  s += QStringLiteral("QScrollBar:vertical { width: 14px; }\nQScrollBar:horizontal { height: 14px; }\n");
  s += QStringLiteral("QScrollBar::handle { background: %1; border: 0px; min-height: 20px; min-width: 20px; }\n")
           .arg(t.scrollbar());
  s += QStringLiteral("QScrollBar::handle:hover { background: %1; }\n").arg(t.fg_muted());
  // The arrow buttons shrink to nothing, leaving only trough and handle.
  s += QStringLiteral(
           "QScrollBar::add-line, QScrollBar::sub-line { background: %1; border: 0px; width: 0px; height: 0px; }\n"
           "QScrollBar::add-page, QScrollBar::sub-page { background: %1; }\n")
           .arg(t.bg_alt());
  // Shapes 4 and 5 are QFrame's HLine and VLine; each is held to one pixel across its direction.
  s += QStringLiteral("QFrame[frameShape=\"4\"] { background: %1; border: 0px; max-height: 1px; }\n"
                      "QFrame[frameShape=\"5\"] { background: %1; border: 0px; max-width: 1px; }\n")
           .arg(t.separator());
  return s;
}

// Folder and drag_target exist for both trees, while the other tags depend on kit_tree, so a
// lookup with the other tree's tag finds nothing. An empty background leaves the row's own;
// drag_target is the one tag that sets it.
std::map<QString, RowTagStyle> tree_row_tag_styles(const ThemeManager& t, bool kit_tree) {
  std::map<QString, RowTagStyle> m;
  m[QStringLiteral("folder")] = {t.tree_folder(), {}, true};
  m[QStringLiteral("drag_target")] = {t.drag_fg(), t.drag_bg(), true};
  if (kit_tree) {
    m[QStringLiteral("kit")] = {t.fg(), {}, false};
    m[QStringLiteral("kit_locked")] = {t.tree_locked(), {}, false};
  } else {
    m[QStringLiteral("folder_private")] = {t.purple(), {}, true};
    m[QStringLiteral("sticker")] = {t.fg(), {}, false};
    m[QStringLiteral("sticker_locked")] = {t.tree_locked(), {}, false};
    m[QStringLiteral("sticker_missing")] = {t.tree_miss(), {}, false};
  }
  return m;
}

}  // namespace tavorin
