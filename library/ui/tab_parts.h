#pragma once
// Small pieces both manager tabs build their forms from, themed through the tab's own restyling list.
#include <QFont>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/ui/widget_kit.h"

class QGroupBox;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tavorin {

// Registers a widget with the style sheet it takes now and after every palette or mode change.
using ThemedFn = std::function<void(QWidget*, std::function<QString()>)>;

// A tab's themed widgets, each with the function that makes its sheet from the theme's tokens.
class ThemedSheets {
 public:
  // Sets the sheet now and remembers how to make it again (a widget given twice keeps its latest function).
  void add(QWidget* w, std::function<QString()> sheet);
  // After a change of mode or palette: every sheet anew, over whatever the shell's walk left.
  void reapply();

 private:
  std::vector<std::pair<QPointer<QWidget>, std::function<QString()>>> sheets_;
};

class ChipEditor;
class TextVar;

// Marks a form as being loaded for the guard's lifetime, so no change it makes schedules an autosave.
struct LoadingGuard {
  bool& flag;
  explicit LoadingGuard(bool& f) : flag(f) { flag = true; }
  ~LoadingGuard() { flag = false; }
  LoadingGuard(const LoadingGuard&) = delete;
  LoadingGuard& operator=(const LoadingGuard&) = delete;
};

// A form's tags or brands set by the program: the text variable and its chip editor's two rows.
void show_chip_text(TextVar* var, ChipEditor* editor, const QString& text);
// Whether the form's record is among the ids an operation changed.
bool form_record_among(const std::optional<std::int64_t>& current, const std::vector<std::int64_t>& ids);

// The Brands / Tags / Notes master switch of both forms: its button's two looks, and the chip sections it
// opens and closes. Collapsed: a section with values shows only its chips, an empty one closes; open: both
// editors in full and both sections open. The notes section is each form's own.
void style_master_button(QPushButton* button, bool collapsed);
void apply_master_to_chips(bool collapse, ChipEditor* brands, const SetStateFn& set_brands, const QString& brand_text,
                           ChipEditor* tags, const SetStateFn& set_tags, const QString& tag_text);

// The preview size buttons "S", "M", "L" (sizes small, medium, large) with their tooltips; pick runs with the
// size name. The button of the current size is drawn sunken in the info colour.
QHBoxLayout* preview_size_buttons(QWidget* parent, const std::function<void(const QString&)>& pick,
                                  std::map<QString, QPushButton*>& buttons);
void style_preview_size_buttons(const ThemedFn& themed, const std::map<QString, QPushButton*>& buttons,
                                const QString& current);

// The row of rounded buttons at the bottom of a form: text, colour, horizontal padding and what it runs.
struct FormButton {
  const char* text;
  const char* colour;
  int padx;
  std::function<void()> run;
};
QHBoxLayout* form_button_row(QWidget* parent, const std::vector<FormButton>& buttons, int spacing);

class CanvasVScrollbar;
// A form's left pane: the titled panel, the fields (made without a parent, already filled) in a scrolling area
// with the themed scrollbar at its right, and the button row over a separator at the bottom.
QWidget* form_pane(const ThemedFn& themed, QWidget* parent, const QString& prefix, const QString& title, QWidget* fields,
                   const std::vector<FormButton>& buttons, int spacing, QPointer<CanvasVScrollbar>& scrollbar);

// A stored sash position inside its paned window: never past the point where the list pane on the right
// would have less than LIST_PANE_KEEP_PX (or a third of the window, when that is narrower).
inline constexpr int LIST_PANE_KEEP_PX = 240;
int clamp_sash(std::int64_t stored, int total);

// A form's notes box filled from a stored row. Notes wrap at word boundaries; a text with a run of more than
// UNBROKEN_RUN_MAX_CHARS characters without a blank (pasted data, a damaged row) wraps anywhere instead: Qt
// lays that out at once, where word wrapping a megabyte of one word takes minutes.
inline constexpr int UNBROKEN_RUN_MAX_CHARS = 2000;
void set_notes_text(QPlainTextEdit* box, const QString& text);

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
