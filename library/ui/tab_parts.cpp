/*
 * Builds, styles and fills the widgets that a form tab is put together from. Most builders take a
 * `themed` callback and hand it a widget with a function that makes its sheet; the function reads
 * the theme each time it runs, so a later restyle needs no rebuilding. ThemedSheets is the store
 * for such pairs: adding one applies it at once, reapplying runs the kept functions again.
 * Functions that return a layout leave it unparented, so the caller has to install it, while the
 * widgets in it already belong to the given parent.
 */
#include "library/ui/tab_parts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme_manager.h"
#include "core/observable_vars.h"
#include "core/ui/canvas_vscrollbar.h"
#include "core/ui/fonts.h"
#include "core/ui/widget_kit.h"
#include "library/ui/chip_editor.h"

namespace tavorin {

void ThemedSheets::add(QWidget* w, std::function<QString()> sheet) {
  const QString text = sheet();
  w->setStyleSheet(text);
  // The shell's theme walk rebuilds some buttons' sheets from this base; keep it current.
  if (w->property("tv_base_sheet").isValid()) w->setProperty("tv_base_sheet", text);
  for (auto& [widget, fn] : sheets_)
    if (widget == w) {
      // Replacing the function keeps one entry per widget; with two, reapply() would run both and
      // the order of the list would decide the look.
      fn = std::move(sheet);
      return;
    }
  sheets_.emplace_back(w, std::move(sheet));
}

void ThemedSheets::reapply() {
  // A QPointer turns null when its widget is destroyed, and the loop below dereferences without a
  // check, so dead entries have to go first.
  std::erase_if(sheets_, [](const auto& e) { return !e.first; });
  for (auto& [widget, fn] : sheets_) {
    widget->setStyleSheet(fn());
    // An invalid QVariant removes a dynamic property. The base held text from the earlier theme
    // values, and add() will not write it again until something has set it anew.
    widget->setProperty("tv_base_sheet", QVariant());
  }
}

// The variable is set first and also when there is no editor. The second refresh works from the
// editor's own entry text, not from `text`.
void show_chip_text(TextVar* var, ChipEditor* editor, const QString& text) {
  var->set(text);
  if (!editor) return;
  editor->_refresh_chips();
  editor->_refresh_existing(editor->entry()->text());
}

// A form without a current record gives false, whatever the ids are.
bool form_record_among(const std::optional<std::int64_t>& current, const std::vector<std::int64_t>& ids) {
  return current && std::find(ids.begin(), ids.end(), *current) != ids.end();
}

void style_master_button(QPushButton* button, bool collapsed) {
  if (!button) return;
  button->setText(collapsed ? QStringLiteral("⊞ Brands / Tags / Notes") : QStringLiteral("⊟ Brands / Tags / Notes"));
  button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;padding:1px 6px;border:%2;}")
                            .arg(collapsed ? QStringLiteral("#5E2750") : QStringLiteral("#7A3568"),
                                 collapsed ? QStringLiteral("2px inset #3E1730") : QStringLiteral("none")));
}

// The setters take true for closed and false for open. Collapsing with brands "A, B" and tags "  "
// leaves the brands open in minimal form and closes the tags, since blanks alone count as empty.
void apply_master_to_chips(bool collapse, ChipEditor* brands, const SetStateFn& set_brands, const QString& brand_text,
                           ChipEditor* tags, const SetStateFn& set_tags, const QString& tag_text) {
  const auto apply = [collapse](ChipEditor* editor, const SetStateFn& set, const QString& text) {
    // Each section needs both its editor and its setter; one that lacks either is skipped and the
    // other is still handled.
    if (!editor || !set) return;
    if (!collapse) {
      editor->_set_minimal(false);
      set(false);
    } else if (!text.trimmed().isEmpty()) {
      editor->_set_minimal(true);
      set(false);
    } else {
      // Minimal mode is switched off even though the section closes, so a mode set by an earlier
      // collapse does not linger in an editor that has no chips to show.
      editor->_set_minimal(false);
      set(true);
    }
  };
  apply(brands, set_brands, brand_text);
  apply(tags, set_tags, tag_text);
}

QHBoxLayout* preview_size_buttons(QWidget* parent, const std::function<void(const QString&)>& pick,
                                  std::map<QString, QPushButton*>& buttons) {
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  const struct {
    const char* size;
    const char* text;
    const char* tip;
  } sizes[] = {{"small", "S", "Small preview"}, {"medium", "M", "Medium preview"}, {"large", "L", "Large preview"}};
  for (const auto& s : sizes) {
    auto* b = new QPushButton(QString::fromLatin1(s.text), parent);
    b->setFont(ui_font(9, true));
    // Measured from the button's font, so setFont() has to come first. With an average character
    // of 7 px the width is 7 * 2 + 14 = 28 px.
    b->setFixedWidth(QFontMetrics(b->font()).averageCharWidth() * 2 + 14);
    const QString size = QString::fromLatin1(s.size);
    // Both captures are copies: `size` ends with this loop pass and `pick` is the caller's
    // reference, yet the click comes much later. With `parent` as context, the connection ends
    // when the parent is destroyed.
    QObject::connect(b, &QPushButton::clicked, parent, [pick, size] { pick(size); });
    _attach_tooltip(b, QString::fromLatin1(s.tip));
    buttons[size] = b;
    row->addWidget(b);
  }
  row->addStretch(1);
  return row;
}

void style_preview_size_buttons(const ThemedFn& themed, const std::map<QString, QPushButton*>& buttons,
                                const QString& current) {
  for (const auto& [size, b] : buttons) {
    // The flag is frozen into the sheet function, so a theme change redraws the same button as
    // sunken. After a change of size this function must run again for the whole map; a `current`
    // that matches no key leaves all buttons flat.
    const bool on = size == current;
    themed(b, [on] {
      return QStringLiteral("QPushButton{background:%1;color:%2;border:%3;}")
          .arg(on ? TM().info() : TM().bg_alt(), on ? TM().fg_inv() : TM().fg(),
               on ? QStringLiteral("2px inset %1").arg(TM().info_dark()) : QStringLiteral("none"));
    });
  }
}

QHBoxLayout* form_button_row(QWidget* parent, const std::vector<FormButton>& buttons, int spacing) {
  auto* row = new QHBoxLayout;
  row->setSpacing(spacing);
  for (const FormButton& b : buttons)
    row->addWidget(_rnd_btn(parent, QString::fromUtf8(b.text), b.run, QString::fromLatin1(b.colour), TM().fg_inv(), 11,
                            true, b.padx, 7));
  row->addStretch(1);
  return row;
}

QWidget* form_pane(const ThemedFn& themed, QWidget* parent, const QString& prefix, const QString& title, QWidget* fields,
                   const std::vector<FormButton>& buttons, int spacing, QPointer<CanvasVScrollbar>& scrollbar) {
  constexpr int SCROLLBAR_WIDTH = 16;
  // The section headers' titles keep the text colour of the mode; the shell's walk does not reach past the
  // form's own sheets.
  for (QLabel* section_title : fields->findChildren<QLabel*>(QStringLiteral("tv_section_title")))
    themed(section_title, [] { return QStringLiteral("QLabel#tv_section_title{color:%1;}").arg(TM().fg()); });
  auto* pane = new QFrame(parent);
  // The sheets select by object name because QLabel is itself a QFrame: a plain QFrame rule on the
  // pane would also paint the labels inside it. A prefix of "kit" gives "kit_form_pane".
  const QString pane_name = prefix + QStringLiteral("_form_pane");
  pane->setObjectName(pane_name);
  themed(pane, [pane_name] { return QStringLiteral("QFrame#%1{background:%2;}").arg(pane_name, TM().bg()); });
  auto* pl = new QVBoxLayout(pane);
  pl->setContentsMargins(15, 15, 15, 15);
  auto* group = labelled_frame(themed, pane, title);
  pl->addWidget(group);
  auto* gl = new QVBoxLayout(group);
  gl->setContentsMargins(10, 10, 10, 10);

  auto* scroll_row = new QHBoxLayout;
  auto* scroll = new QScrollArea(group);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const QString fields_name = prefix + QStringLiteral("_fields");
  fields->setObjectName(fields_name);
  themed(fields, [fields_name] { return QStringLiteral("QWidget#%1{background:%2;}").arg(fields_name, TM().bg_panel()); });
  themed(scroll->viewport(), [] { return QStringLiteral("background:%1;").arg(TM().bg_panel()); });
  // The scroll area takes ownership of `fields` here, which is why it may arrive without a parent.
  scroll->setWidget(fields);
  scroll_row->addWidget(scroll, 1);
  auto* bar = new CanvasVScrollbar(group, SCROLLBAR_WIDTH);
  bind_vscrollbar(bar, scroll);
  scrollbar = bar;
  scroll_row->addWidget(bar);
  gl->addLayout(scroll_row, 1);

  // The buttons sit outside the scroll area, and the stretch of 1 went to the row above, so they
  // stay in view however long the fields are.
  gl->addLayout(form_button_row(group, buttons, spacing));
  auto* sep = new QFrame(group);
  sep->setFrameShape(QFrame::HLine);
  gl->addWidget(sep);
  return pane;
}

// With an average character of 7 px, n = 20 gives 7 * 20 + 12 = 152 px.
int chars_px(const QFont& f, int n) { return QFontMetrics(f).averageCharWidth() * n + 12; }

// Any other text, even a colour word such as "black", is looked up as a token. Called from inside
// a sheet function, a token follows the theme while a literal stays fixed.
QString colour(const QString& c) { return c.startsWith('#') || c == QLatin1String("white") ? c : TM().get(c); }

QWidget* label_with_help(const ThemedFn& themed, QWidget* parent, const QString& text, const QString& help, bool bold,
                         int size) {
  auto* w = new QWidget(parent);
  w->setProperty("tv_help_row", true);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 2, 6, 2);
  h->setSpacing(4);
  auto* l = new QLabel(text, w);
  // Without this, QLabel guesses the format and could render a caption containing tags as rich
  // text.
  l->setTextFormat(Qt::PlainText);
  l->setFont(ui_font(size, bold));
  themed(l, [] { return QStringLiteral("QLabel{color:%1;background:transparent;}").arg(TM().fg()); });
  h->addWidget(l);
  h->addWidget(_help_icon(w, help));
  h->addStretch(1);
  return w;
}

QGroupBox* labelled_frame(const ThemedFn& themed, QWidget* parent, const QString& title) {
  auto* g = new QGroupBox(title, parent);
  g->setFont(ui_font(11, true));
  themed(g, [] {
    return QStringLiteral("QGroupBox{background:%1;border:1px solid %2;margin-top:14px;padding:10px;}"
                          "QGroupBox::title{subcontrol-origin:margin;left:8px;color:%3;}")
        .arg(TM().bg_panel(), TM().border(), TM().fg());
  });
  // The group measured its frame when its own sheet arrived, from a rule cached before it had one; the
  // polish drops that rule, and a second measure takes the sheet's border and padding.
  g->ensurePolished();
  QEvent restyled(QEvent::StyleChange);
  // sendEvent() delivers before it returns, so the event can live on the stack and the group is
  // measured by the time the caller adds a layout.
  QCoreApplication::sendEvent(g, &restyled);
  return g;
}

QPushButton* flat_button(const ThemedFn& themed, QWidget* parent, const QString& text, const QString& bg,
                         const QString& fg, int size, bool bold) {
  auto* b = new QPushButton(text, parent);
  b->setFlat(true);
  b->setFont(ui_font(size, bold));
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedWidth(QFontMetrics(b->font()).averageCharWidth() * 2 + 18);
  // The names are captured, not the resolved colours, so tokens are looked up afresh at each
  // restyle.
  themed(b, [bg, fg] {
    return QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:2px;}").arg(colour(bg), colour(fg));
  });
  return b;
}

// Only the two border colours come from the theme, so the text has to be made again after a theme
// change.
QString search_entry_sheet() {
  return QStringLiteral("QLineEdit{background:white;color:#1A1A1A;border:1px solid %1;padding:2px;}"
                        "QLineEdit:focus{border:1px solid %2;}")
      .arg(TM().border(), TM().accent());
}

QHBoxLayout* tree_folder_bar(QWidget* parent, const QString& list, const std::function<void()>& new_folder,
                             const std::function<void()>& expand_all, const std::function<void()>& collapse_all) {
  auto* bar = new QHBoxLayout;
  bar->setSpacing(4);
  auto* add = _rnd_btn(parent, QStringLiteral("📁  New Folder"), new_folder, TM().slate(), TM().fg_inv(), 9, true, 10, 4);
  _attach_tooltip(add, QStringLiteral("Create a new folder in the %1 list").arg(list));
  auto* expand =
      _rnd_btn(parent, QStringLiteral("⊞ Expand All"), expand_all, TM().slate_dark(), TM().fg_inv(), 9, true, 10, 4);
  _attach_tooltip(expand, QStringLiteral("Expand all folders in the list"));
  auto* collapse =
      _rnd_btn(parent, QStringLiteral("⊟ Collapse All"), collapse_all, TM().slate_dark(), TM().fg_inv(), 9, true, 10, 4);
  _attach_tooltip(collapse, QStringLiteral("Collapse all folders in the list"));
  for (QWidget* w : {static_cast<QWidget*>(add), static_cast<QWidget*>(expand), static_cast<QWidget*>(collapse)})
    bar->addWidget(w);
  bar->addStretch(1);
  return bar;
}

// For total 900 the pane keeps min(240, 300) = 240, so a stored 800 becomes 660 and a stored -5
// becomes 0. For total 300 it keeps 100 and the limit is 200. The inner max() holds the upper
// bound at 0 or more, as std::clamp needs, and clamping in 64 bits comes before the narrowing to
// int.
int clamp_sash(std::int64_t stored, int total) {
  const int keep = std::min(LIST_PANE_KEEP_PX, total / 3);
  return int(std::clamp<std::int64_t>(stored, 0, std::max(0, total - keep)));
}

void set_notes_text(QPlainTextEdit* box, const QString& text) {
  if (!box) return;
  int run = 0, longest = 0;
  for (const QChar c : text) {
    // Line breaks count as blanks too, so "ab\ncde" has a longest run of 3. The count is in UTF-16
    // units, so a character outside the basic plane adds 2.
    run = c.isSpace() ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  // Set before the text, so that a long run is never laid out under word wrapping. It is chosen
  // anew on each call: a run of exactly 2000 still wraps at words, 2001 wraps anywhere, and an
  // empty text returns the box to word wrapping.
  box->setWordWrapMode(longest > UNBROKEN_RUN_MAX_CHARS ? QTextOption::WrapAnywhere
                                                        : QTextOption::WrapAtWordBoundaryOrAnywhere);
  box->setPlainText(text);
}

}  // namespace tavorin
