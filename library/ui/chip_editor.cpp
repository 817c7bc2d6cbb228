/*
 * Edits a list of values kept as one text in a TextVar, shown as pills that can be clicked. That
 * text is the record of what is applied: each add, toggle or removal splits it, changes the list,
 * joins it back into the var and then rebuilds the pills from it. Nothing here listens to the var,
 * so code that sets it from outside must also call the refresh methods. A row of filter pills is
 * built here too, by a free function that shares the caption and clearing helpers.
 */
#include "library/ui/chip_editor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ui/accessible_name.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/widget_kit.h"
#include "core/ui/wrap_frame.h"
#include "library/shown_text.h"
#include "library/tag_list.h"

namespace tavorin {

namespace {

constexpr double HIGHLIGHT_FACTOR = 1.5;
constexpr int TYPING_WIDTH_CHARS = 33;
const QString CHIP_BG = QStringLiteral("#4A3878");
const QString APPLIED_BG = QStringLiteral("#A83060");
const QString OTHER_BG = QStringLiteral("#757575");

QString brightened(const QString& colour) {
  // Each channel is multiplied by 1.5, cut to a whole number and capped at 255: 75 becomes 112,
  // and 200 becomes 255 rather than 300.
  const QColor c(colour);
  const auto up = [](int v) { return std::min(255, int(v * HIGHLIGHT_FACTOR)); };
  return QColor(up(c.red()), up(c.green()), up(c.blue())).name();
}

// A value as its pill shows it: a long one ends in "…", so no pill widens the form or the list past its pane.
constexpr int PILL_TEXT_MAX_PX = 240;
// The width is measured in the font given, so size and weight must be the ones the pill is drawn
// with. The cut text is for show alone; click handlers and the chip_value property carry the whole
// value.
QString pill_caption(const QString& value, int font_size, bool bold) {
  return QFontMetrics(ui_font(font_size, bold)).elidedText(shown_text(value), Qt::ElideRight, PILL_TEXT_MAX_PX);
}

void clear_frame(QWidget* frame) {
  // A rebuild often starts in the click handler of a pill in this frame, so the pill is hidden now
  // and deleted once control is back in the event loop. Deleting it at once would destroy the
  // handler, and the value it holds, while it runs.
  for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    w->hide();
    w->deleteLater();
  }
}

}  // namespace

ChipEditor::ChipEditor(QWidget* parent, TextVar* var, AllValuesFn get_all, const QString& avail_label,
                       const QString& add_label)
    : QFrame(parent), var_(var), get_all_(std::move(get_all)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  chips_ = new WrapFrame(this);
  v->addWidget(chips_);
  avail_label_ = new QLabel(avail_label, this);
  avail_label_->setFont(ui_font(8));
  v->addWidget(avail_label_);
  avail_ = new WrapFrame(this);
  v->addWidget(avail_);
  typing_row_ = new QWidget(this);
  auto* h = new QHBoxLayout(typing_row_);
  h->setContentsMargins(0, 0, 0, 0);
  entry_ = new QLineEdit(typing_row_);
  entry_->setFont(ui_font(10));
  // Named by the button beside it, which adds what is typed.
  name_control(entry_, QString(add_label).remove(QStringLiteral("\u2795")));
  entry_->setMaximumWidth(QFontMetrics(entry_->font()).averageCharWidth() * TYPING_WIDTH_CHARS);
  h->addWidget(entry_, 1);
  auto* clear = new QPushButton(QStringLiteral("✕"), typing_row_);
  clear->setFlat(true);
  clear->setFont(ui_font(10, true));
  clear_ = clear;
  h->addWidget(clear);
  auto* add = _pill_btn(typing_row_, add_label, [this] { add_typed(); }, false, TM().slate(), TM().slate(),
                        TM().fg_inv(), TM().fg_inv(), 11, false, 12, 5);
  h->addWidget(add);
  h->addStretch(0);
  v->addWidget(typing_row_);
  // Runs after the widgets exist, since it styles the label, the entry and the clear button and
  // fills both pill rows.
  restyle();
  // textEdited is sent for the user's typing but not for clear() or setText(), so the code that
  // clears the entry resets its colours and the pills itself.
  connect(entry_, &QLineEdit::textEdited, this, &ChipEditor::on_typed);
  connect(entry_, &QLineEdit::returnPressed, this, &ChipEditor::add_typed);
  connect(clear, &QPushButton::clicked, this, [this] {
    entry_->clear();
    set_entry_colours(false);
    entry_->setFocus();
    _refresh_existing();
  });
}

void ChipEditor::restyle() {
  // Its own colour: the shell's theme walk does not reach past the form's own sheets.
  avail_label_->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(TM().fg()));
  clear_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:0 4px;}"
                                       "QPushButton:pressed{background:%3;color:%4;}")
                            .arg(TM().bg_alt(), TM().fg_muted(), TM().danger(), TM().fg_inv()));
  set_entry_colours(false);
  redraw_both();
}

void ChipEditor::set_entry_colours(bool match) {
  entry_->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;}")
                            .arg(match ? TM().accent2() : TM().bg_input(), match ? TM().fg_inv() : TM().fg(),
                                 TM().border()));
}

void ChipEditor::redraw_both() {
  _refresh_chips();
  _refresh_existing(entry_->text());
}

void ChipEditor::_refresh_chips() {
  clear_frame(chips_);
  for (const QString& value : split_tag_list(var_->get())) {
    auto* chip = _pill_btn(chips_, pill_caption(value, 11, true) + QStringLiteral("  ×"), [this, value] { remove_value(value); }, true,
                           CHIP_BG, CHIP_BG, TM().fg_inv(), TM().fg_inv(), 11, true, 14, 6);
    chip->setProperty("chip_value", value);
  }
  chips_->_layout();
}

void ChipEditor::_refresh_existing(const QString& typed) {
  clear_frame(avail_);
  const QStringList applied = split_tag_list(var_->get());
  // Asked afresh at each rebuild, so also at each keystroke. Without the callback the row stays
  // empty.
  for (const QString& value : get_all_ ? get_all_() : QStringList{}) {
    QString bg = OTHER_BG, fg = TM().fg_inv();
    bool active = false;
    // Tested before the typed text, so an applied value keeps its applied colour even when it
    // matches too.
    if (applied.contains(value)) {
      bg = APPLIED_BG;
      active = true;
    } else if (chip_matches_typed(value, typed)) {
      bg = brightened(TM().accent2());
      fg = QStringLiteral("#000000");
      active = true;
    }
    auto* pill = _pill_btn(avail_, pill_caption(value, 9, false), [this, value] { toggle_value(value); }, active, bg, bg, fg, fg, 9, false,
                           11, 4);
    pill->setProperty("chip_value", value);
  }
  avail_->_layout();
}

void ChipEditor::_set_minimal(bool minimize) {
  minimal_ = minimize;
  avail_label_->setVisible(!minimize);
  avail_->setVisible(!minimize);
  typing_row_->setVisible(!minimize);
}

void ChipEditor::_clear_entry() {
  entry_->clear();
  set_entry_colours(false);
}

void ChipEditor::add_typed() {
  const QString value = typed_chip_value(entry_->text());
  if (value.isEmpty()) return;
  QStringList applied = split_tag_list(var_->get());
  add_chip_value(applied, value);
  // The typed text is stored as typed; a comma inside it makes several values at the next read.
  var_->set(join_tag_list(applied));
  // The entry is cleared before redraw_both, which reads its text to pick the highlighted pills;
  // the other way round the old text would still light up matches.
  _clear_entry();
  entry_->setFocus();
  redraw_both();
}

void ChipEditor::toggle_value(const QString& value) {
  QStringList applied = split_tag_list(var_->get());
  toggle_chip_value(applied, value);
  var_->set(join_tag_list(applied));
  _clear_entry();
  entry_->setFocus();
  redraw_both();
}

// Unlike a toggle, a removal leaves the typed text and the focus alone, so redraw_both still
// highlights what matches it.
void ChipEditor::remove_value(const QString& value) {
  QStringList applied = split_tag_list(var_->get());
  remove_chip_value(applied, value);
  var_->set(join_tag_list(applied));
  redraw_both();
}

void ChipEditor::on_typed(const QString& text) {
  const QString needle = text.trimmed().toLower();
  bool match = false;
  if (!needle.isEmpty())
    for (const QString& v : get_all_ ? get_all_() : QStringList{})
      if (v.toLower().contains(needle)) {
        match = true;
        break;
      }
  set_entry_colours(match);
  _refresh_existing(text);
}

ChipEditor* _build_tag_widget(QWidget* parent, TextVar* tag_var, int row, int col, ChipEditor::AllValuesFn get_all_fn,
                              const QString& avail_label, const QString& add_label) {
  auto* editor = new ChipEditor(parent, tag_var, std::move(get_all_fn), avail_label, add_label);
  // Without a grid layout on parent the editor is still created and owned by parent, but takes no
  // place in a layout.
  if (auto* grid = qobject_cast<QGridLayout*>(parent->layout())) grid->addWidget(editor, row, col, 1, 2);
  return editor;
}

void _rebuild_tag_buttons(WrapFrame* frame, const QStringList& row_texts, const QSet<QString>& active,
                          const QString& tag_sort, const TagCatalog& catalog,
                          const std::function<void(const QString&)>& toggle_fn) {
  if (!frame) return;
  clear_frame(frame);
  const TagSortOrder order = tag_sort_order_from_key(tag_sort);
  const std::vector<TagPill> pills = filter_pills(row_texts, active, order, catalog);
  if (pills.empty()) {
    auto* none = new QLabel(QStringLiteral("No tags yet"), frame);
    none->setFont(ui_font(9));
    none->setStyleSheet(QStringLiteral("color:%1;").arg(TM().fg_muted()));
  }
  for (const TagPill& pill : pills) {
    const QString value = pill.value;
    // toggle_fn and value are copied into the handler because a click comes after this function
    // has returned. The two colours repeat APPLIED_BG and OTHER_BG, so a change of those belongs
    // here too.
    auto* b = _pill_btn(frame, pill_caption(value, 9, false), [toggle_fn, value] { toggle_fn(value); }, pill.active,
                        QStringLiteral("#A83060"), QStringLiteral("#757575"), TM().fg_inv(), TM().fg_inv(), 9, false,
                        11, 4);
    b->setProperty("chip_value", value);
  }
  frame->_layout();
}

}  // namespace tavorin
