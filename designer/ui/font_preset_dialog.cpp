/*
 * Builds a dialog with a combo box for every quick-pick slot, in a text group and a barcode group,
 * and opens it for the tab. The constructor fills text_slots and bc_slots through add_section;
 * from then on the boxes themselves hold the pending choices, which the resets and save() read
 * back with shown(). Save passes both lists to the callback and closes, while Cancel closes
 * without calling it. The tab's callback stores the lists, hands them to the preference writers
 * and refreshes the properties pane.
 */
#include "designer/ui/font_preset_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "designer/font_preset_choices.h"
#include "designer/label_prefs.h"
#include "designer/ui/dialog_parts.h"
#include "designer/ui/label_builder_tab.h"

namespace tavorin {

namespace {
using namespace dialog_parts;

constexpr int HEADING_PT = 10;
constexpr int NOTE_PT = 8;
constexpr int SECTION_PT = 9;
constexpr int RESET_PT = 7;
constexpr int SLOT_PT = 9;
constexpr int MARGIN_PX = 14;
const QString NOTE_TEXT = QStringLiteral(
    "Assign fonts to quick-pick slots.\nRight-click any preset button in the properties panel\nto assign the current "
    "element's font directly.");

}  // namespace

FontPresetDialog::FontPresetDialog(QWidget* parent, ThemeManager& tm, const QStringList& text_presets,
                                   const QStringList& bc_presets, const QStringList& families, OnSave on_save)
    : QDialog(parent), families_(families), on_save_(std::move(on_save)) {
  setObjectName(QStringLiteral("font_preset_dialog"));
  setWindowTitle(QStringLiteral("Font Preset Buttons"));
  set_bg(this, tm.bg_panel());
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(MARGIN_PX, MARGIN_PX, MARGIN_PX, MARGIN_PX);
  v->addWidget(caption(this, QStringLiteral("Font Quick-Pick Presets"), tm.accent(), HEADING_PT, true));
  auto* note = caption(this, NOTE_TEXT, tm.fg(), NOTE_PT);
  note->setAlignment(Qt::AlignCenter);
  v->addWidget(note);
  v->addWidget(hline(this));
  add_section(v, tm, QStringLiteral("Text Elements"), text_presets, text_slots, [this] { reset_text(); });
  v->addWidget(hline(this));
  add_section(v, tm, QStringLiteral("Barcode HR Text"), bc_presets, bc_slots, [this] { reset_barcode(); });
  v->addWidget(hline(this));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* save_btn = button(this, QStringLiteral("Save"), {tm.accent(), QStringLiteral("#FFFFFF"), NOTE_PT, true},
                          [this] { save(); });
  row->addWidget(save_btn);
  row->addWidget(button(this, QStringLiteral("Cancel"), {tm.bg_alt(), tm.fg(), NOTE_PT}, [this] { reject(); }));
  v->addLayout(row);
  fix_size(this);
}

void FontPresetDialog::add_section(QVBoxLayout* v, ThemeManager& tm, const QString& heading, const QStringList& names,
                                   std::vector<QComboBox*>& boxes, std::function<void()> reset) {
  // The group is told by the address of the vector, as both are still empty here; a caller has to
  // pass the member itself, since a copy would be named as barcode.
  const bool text = &boxes == &text_slots;
  auto* head = new QHBoxLayout;
  head->addWidget(caption(this, heading, tm.fg(), SECTION_PT, true));
  head->addStretch(1);
  auto* reset_btn = button(this, QStringLiteral("Reset to Defaults"), {tm.bg_alt(), tm.fg(), RESET_PT}, std::move(reset));
  reset_btn->setObjectName(text ? QStringLiteral("text_reset") : QStringLiteral("bc_reset"));
  // Keeps Enter from pressing a reset: an auto-default button can become the dialog's default, and
  // these come before Save.
  reset_btn->setAutoDefault(false);
  head->addWidget(reset_btn);
  v->addLayout(head);
  for (qsizetype i = 0; i < names.size(); ++i) {
    auto* row = new QHBoxLayout;
    row->addWidget(caption(this, QStringLiteral("Slot %1:").arg(i + 1), tm.fg(), SLOT_PT));
    auto* cb = new QComboBox(this);
    cb->setObjectName(QStringLiteral("%1_slot_%2").arg(text ? QStringLiteral("text") : QStringLiteral("bc")).arg(i + 1));
    cb->setEditable(false);
    cb->setFont(ui_font(SLOT_PT));
    // The width follows SLOT_WIDTH_CHARS, so one very long family name can't widen the dialog.
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb->setMinimumContentsLength(SLOT_WIDTH_CHARS);
    cb->addItems(families_);
    show_item(cb, names[i]);
    row->addStretch(1);
    row->addWidget(cb);
    v->addLayout(row);
    // Pushed in slot order, so boxes[0] is "Slot 1:"; shown() and the resets rely on that match.
    boxes.push_back(cb);
  }
}

void FontPresetDialog::place_over(QWidget* anchor) {
  // An anchor whose corner is at (100, 50) on the screen puts the dialog at (160, 110); a null
  // anchor leaves it where it is.
  if (anchor) move(anchor->mapToGlobal(QPoint(0, 0)) + QPoint(OFFSET_PX, OFFSET_PX));
}

QStringList FontPresetDialog::shown(const std::vector<QComboBox*>& boxes) const {
  QStringList out;
  for (const QComboBox* cb : boxes) out << cb->currentText();
  return out;
}

void FontPresetDialog::reset_text() {
  // The list that comes back needs a name for each box, as the loop indexes it by box number.
  const QStringList names = reset_preset_slots(shown(text_slots), DEFAULT_FONT_PRESETS());
  for (std::size_t i = 0; i < text_slots.size(); ++i) show_item(text_slots[i], names[qsizetype(i)]);
}

void FontPresetDialog::reset_barcode() {
  const QStringList names = reset_preset_slots(shown(bc_slots), DEFAULT_BC_FONT_PRESETS());
  for (std::size_t i = 0; i < bc_slots.size(); ++i) show_item(bc_slots[i], names[qsizetype(i)]);
}

void FontPresetDialog::save() {
  // Runs before accept(), while the boxes are still there to read; with an empty callback the
  // dialog just closes.
  if (on_save_) on_save_(shown(text_slots), shown(bc_slots));
  accept();
}

// The gear buttons, the preset rows' menus and the main window's Settings menu all open it here.
void LabelBuilderTab::open_font_preset_settings(QWidget* parent) {
  QWidget* over = parent ? parent : frame_;
  QPointer<LabelBuilderTab> self(this);
  auto* dlg = new FontPresetDialog(over, theme_, font_presets_, barcode_font_presets_, preset_font_families(),
                                   [self](const QStringList& text, const QStringList& bc) {
                                     // show() returns at once, so the tab may be gone by the time
                                     // Save is pressed; the choices are then dropped.
                                     if (!self) return;
                                     // The members change before the hook runs, so a refresh that
                                     // reads them finds the new lists.
                                     self->font_presets_ = text;
                                     self->barcode_font_presets_ = bc;
                                     _save_font_presets(text);
                                     _save_bc_font_presets(bc);
                                     if (self->refresh_props_hook_) self->refresh_props_hook_();
                                   });
  // No pointer to the dialog is kept, so closing it, by Save or Cancel, is what frees it.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowModality(Qt::ApplicationModal);  // a grab, not a nested wait: the call returns at once
  dlg->adjustSize();
  dlg->place_over(over);
  dlg->show();
}

}  // namespace tavorin
