/*
 * Builds a modal dialog of three groups of fields and wires its four buttons to handlers. Data
 * leaves it by two routes: set_pin and clear_pin write the PIN straight to the stored settings,
 * while the check boxes are filled from the preferences at construction and written back by
 * save_and_close. Cancel therefore drops changed boxes but does not undo a PIN set or cleared
 * before it. A PIN is stored as the result of _hash_pin, and an empty stored value counts as no
 * PIN. The small builders at the top give the groups a common look and read no settings.
 */
#include "core/ui/security_settings_dialog.h"

#include "core/preferences.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/pin_gate.h"
#include "core/preferences.h"
#include "core/settings.h"
#include "core/theme_manager.h"
#include "core/ui/colour_button.h"
#include "core/ui/fonts.h"
#include "core/ui/sticker_app.h"

namespace tavorin {

namespace {
const QString TITLE = QStringLiteral("Security & PIN Settings");
const QString PIN_SET = QStringLiteral("Current PIN: \u25CF\u25CF\u25CF\u25CF  (set)");
const QString PIN_NOT_SET = QStringLiteral("Current PIN: Not set");
const QString NOTE_COLOUR = QStringLiteral("#555");
const QString CLEARED_COLOUR = QStringLiteral("#888");
constexpr int CAPTION_PT = 10, NOTE_PT = 9, PIN_FIELD_PT = 12, STATUS_PT = 9;
constexpr int SET_PT = 10, CLEAR_PT = 10, SAVE_PT = 11, CANCEL_PT = 10;
constexpr int SAVE_CHARS = 16, CANCEL_CHARS = 10, PIN_FIELD_CHARS = 8;
constexpr int PAD_X = 12, PAD_Y = 8, SIDE_MARGIN = 16;
// Kept as a number because the style sheet property in pin_field takes the character's code in
// decimal: 0x25CF goes in as 9679.
constexpr int MASK_CHAR = 0x25CF;
constexpr int PIN_DIGITS = 4;
const QString SECURITY_PIN = QStringLiteral("security_pin");

// Compares with '0' and '9' rather than asking QChar::isDigit, which would also accept digits of
// other scripts. "0042" passes; "123" and "12a4" do not.
bool is_four_digits(const QString& s) {
  if (s.size() != PIN_DIGITS) return false;
  for (QChar c : s) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

QGroupBox* section(QWidget* parent, const QString& caption) {
  auto* g = new QGroupBox(caption, parent);
  g->setFont(ui_font(CAPTION_PT, true));
  return g;
}

QVBoxLayout* section_layout(QGroupBox* g) {
  auto* l = new QVBoxLayout(g);
  l->setContentsMargins(PAD_X, PAD_Y, PAD_X, PAD_Y);
  return l;
}

QCheckBox* check(QWidget* parent, const QString& text, bool on) {
  // A single & in a check box text marks the next character as a shortcut and is not drawn, so it
  // is doubled: "Saving & deleting" goes in as "Saving && deleting".
  auto* c = new QCheckBox(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
  c->setFont(ui_font(NOTE_PT + 1));
  c->setChecked(on);
  return c;
}

QLabel* line(QWidget* parent, const QString& text, int pt, const QString& colour = {}) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(ui_font(pt));
  // Without a colour the label gets no sheet of its own and follows the palette.
  if (!colour.isEmpty()) l->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
  return l;
}

QLineEdit* pin_field(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setFont(ui_font(PIN_FIELD_PT, true));
  e->setAlignment(Qt::AlignCenter);
  e->setEchoMode(QLineEdit::Password);
  e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(MASK_CHAR));
  // Eight digit widths plus 8 px: with digits 10 px wide in this font the field is 88 px. The font
  // must be set before this line, as the width is measured from it.
  e->setFixedWidth(QFontMetrics(e->font()).horizontalAdvance(QLatin1Char('0')) * PIN_FIELD_CHARS + 8);
  return e;
}
}  // namespace

SecuritySettingsDialog::SecuritySettingsDialog(StickerApp& app, Preferences& prefs)
    : QDialog(app.root()), app_(app), prefs_(prefs) {
  setWindowTitle(TITLE);
  setModal(true);
  setObjectName(QStringLiteral("tv_security_settings"));
  // The rule is tied to the object name, so the background applies to this dialog alone and does
  // not cascade into the widgets inside it.
  setStyleSheet(QStringLiteral("QDialog#tv_security_settings { background: %1; }").arg(TM().bg()));
  auto* lay = new QVBoxLayout(this);
  lay->setSizeConstraint(QLayout::SetFixedSize);  // not resizable
  lay->setContentsMargins(SIDE_MARGIN, SIDE_MARGIN, SIDE_MARGIN, SIDE_MARGIN);

  QGroupBox* mode_box = section(this, QStringLiteral("  Security Mode  "));
  QVBoxLayout* mode_lay = section_layout(mode_box);
  // The four boxes take their state from the preferences once, here and in the third group. After
  // that they are independent copies until save_and_close.
  mode_ = check(mode_box, QStringLiteral("Enable PIN security mode"), prefs.security_mode->get());
  mode_lay->addWidget(mode_);
  mode_lay->addWidget(
      line(mode_box, QStringLiteral("When enabled, a 4-digit PIN is required before protected actions."), NOTE_PT,
           NOTE_COLOUR));
  lay->addWidget(mode_box);

  QGroupBox* pin_box = section(this, QStringLiteral("  4-Digit PIN  "));
  QVBoxLayout* pin_lay = section_layout(pin_box);
  // Left empty here; show_current_pin fills it at the end of the constructor.
  current_ = line(pin_box, QString(), NOTE_PT + 1);
  pin_lay->addWidget(current_);
  auto* form = new QFormLayout();
  new_pin_ = pin_field(pin_box);
  confirm_pin_ = pin_field(pin_box);
  form->addRow(line(pin_box, QStringLiteral("New PIN:"), NOTE_PT + 1), new_pin_);
  form->addRow(line(pin_box, QStringLiteral("Confirm PIN:"), NOTE_PT + 1), confirm_pin_);
  pin_lay->addLayout(form);
  status_ = line(pin_box, QString(), STATUS_PT);
  pin_lay->addWidget(status_);
  auto* pin_buttons = new QHBoxLayout();
  set_btn_ = colour_button(pin_box, QStringLiteral("\U0001F4BE  Set PIN"), TM().safe(), SET_PT, true);
  clear_btn_ = colour_button(pin_box, QStringLiteral("\U0001F5D1\uFE0F  Clear PIN"), TM().slate(), CLEAR_PT, false);
  pin_buttons->addWidget(set_btn_);
  pin_buttons->addWidget(clear_btn_);
  pin_buttons->addStretch();
  pin_lay->addLayout(pin_buttons);
  lay->addWidget(pin_box);

  QGroupBox* what_box = section(this, QStringLiteral("  What Requires a PIN  "));
  QVBoxLayout* what_lay = section_layout(what_box);
  edits_ = check(what_box, QStringLiteral("Saving & deleting stickers / kits"), prefs.security_protect_edits->get());
  print_ = check(what_box, QStringLiteral("Printing"), prefs.security_protect_print->get());
  settings_ = check(what_box, QStringLiteral("Changing app settings"), prefs.security_protect_settings->get());
  for (QCheckBox* c : {edits_, print_, settings_}) what_lay->addWidget(c);
  lay->addWidget(what_box);

  auto* buttons = new QHBoxLayout();
  save_btn_ = colour_button(this, QStringLiteral("\u2705  Save & Close"), TM().safe(), SAVE_PT, true, SAVE_CHARS);
  cancel_btn_ = colour_button(this, QStringLiteral("\u274C  Cancel"), TM().danger(), CANCEL_PT, false, CANCEL_CHARS);
  buttons->addStretch();
  buttons->addWidget(save_btn_);
  buttons->addWidget(cancel_btn_);
  buttons->addStretch();
  lay->addLayout(buttons);

  // The lambdas drop the checked flag that clicked carries. The handlers are public and need no
  // button press, so code can call them directly with the same effect.
  connect(set_btn_, &QPushButton::clicked, this, [this] { set_pin(); });
  connect(clear_btn_, &QPushButton::clicked, this, [this] { clear_pin(); });
  connect(save_btn_, &QPushButton::clicked, this, [this] { save_and_close(); });
  connect(cancel_btn_, &QPushButton::clicked, this, [this] { reject(); });
  show_current_pin();
}

void SecuritySettingsDialog::show_current_pin() {
  // A setting that was never stored and one stored empty, as clear_pin leaves it, both read as not
  // set. Only whether a value exists is shown, not the value.
  current_->setText(load_setting(SECURITY_PIN).value_or(QString()).isEmpty() ? PIN_NOT_SET : PIN_SET);
}

void SecuritySettingsDialog::show_status(const QString& text, const QString& colour) {
  status_->setText(text);
  status_->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
}

void SecuritySettingsDialog::set_pin() {
  // Spaces around the digits are dropped before the checks, so " 1234 " is taken as 1234 in either
  // field.
  const QString pin = new_pin_->text().trimmed();
  const QString again = confirm_pin_->text().trimmed();
  // The checks run from empty to malformed to mismatched, and the first failure decides the
  // message. Each returns before save_setting, leaving the stored PIN and the typed text as they
  // were. For example, 1234 with 1235 passes the first two checks and stops at the third.
  if (pin.isEmpty()) return show_status(QStringLiteral("Enter a new PIN to change it."), TM().danger());
  if (!is_four_digits(pin)) return show_status(QStringLiteral("PIN must be exactly 4 digits (0\u20139)."), TM().danger());
  if (pin != again) return show_status(QStringLiteral("PINs do not match."), TM().danger());
  save_setting(SECURITY_PIN, _hash_pin(pin));
  current_->setText(PIN_SET);
  show_status(QStringLiteral("\u2705  PIN saved."), TM().safe());
  // Cleared only after a successful save, so the digits do not stay in the fields while the dialog
  // remains open.
  new_pin_->clear();
  confirm_pin_->clear();
}

void SecuritySettingsDialog::clear_pin() {
  // An empty value stands for no PIN, the same test show_current_pin makes when the dialog is next
  // opened.
  save_setting(SECURITY_PIN, QString());
  current_->setText(PIN_NOT_SET);
  show_status(QStringLiteral("PIN cleared. Security mode will not prompt for a PIN."), CLEARED_COLOUR);
}

void SecuritySettingsDialog::save_and_close() {
  // Each preference is paired with its box, so a new switch needs one more row here besides its
  // box in the constructor. The PIN fields are not read: digits typed without pressing Set PIN are
  // dropped when the dialog closes.
  const std::pair<SwitchVar*, QCheckBox*> pairs[] = {{prefs_.security_mode, mode_},
                                                     {prefs_.security_protect_edits, edits_},
                                                     {prefs_.security_protect_print, print_},
                                                     {prefs_.security_protect_settings, settings_}};
  for (const auto& [variable, box] : pairs) prefs_.store(variable, box->isChecked());
  accept();
}

}  // namespace tavorin
