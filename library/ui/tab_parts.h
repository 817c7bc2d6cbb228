#pragma once
// Small pieces both manager tabs build their forms from, themed through the tab's own restyling list.
#include <QFont>
#include <QString>
#include <functional>

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace tavorin {

// Registers a widget with the style sheet it takes now and after every palette or mode change.
using ThemedFn = std::function<void(QWidget*, std::function<QString()>)>;

// Pixels for a box n average characters wide (the toolkit's "width in characters").
int chars_px(const QFont& f, int n);
// A theme token name, or a literal "#RRGGBB" / "white", as colour text.
QString colour(const QString& c);
// A caption followed by its "?" help icon.
QWidget* label_with_help(const ThemedFn& themed, QWidget* parent, const QString& text, const QString& help,
                         bool bold = false, int size = 10);
// The tab's titled panel.
QGroupBox* labelled_frame(const ThemedFn& themed, QWidget* parent, const QString& title);
// A flat button two characters wide (the ✕ and icon buttons); bg and fg are tokens or literal colours.
QPushButton* flat_button(const ThemedFn& themed, QWidget* parent, const QString& text, const QString& bg,
                         const QString& fg, int size = 10, bool bold = true);
// White search boxes in both modes, as the tabs' searches are.
QString search_entry_sheet();
// The row over a tree: "📁  New Folder", "⊞ Expand All", "⊟ Collapse All". `list` names the list in the first
// button's tooltip ("sticker", "kit").
QHBoxLayout* tree_folder_bar(QWidget* parent, const QString& list, const std::function<void()>& new_folder,
                             const std::function<void()>& expand_all, const std::function<void()>& collapse_all);

template <typename Tab>
ThemedFn themer(Tab* tab) {
  return [tab](QWidget* w, std::function<QString()> sheet) { tab->themed(w, std::move(sheet)); };
}
template <typename Tab>
QWidget* label_with_help(Tab* tab, QWidget* parent, const QString& text, const QString& help, bool bold = false,
                         int size = 10) {
  return label_with_help(themer(tab), parent, text, help, bold, size);
}
template <typename Tab>
QGroupBox* labelled_frame(Tab* tab, QWidget* parent, const QString& title) {
  return labelled_frame(themer(tab), parent, title);
}

}  // namespace tavorin
