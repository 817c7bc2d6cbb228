/*
 * Two modal dialogs edit numeric preferences, the preview sizes and the import DPI, through a spin
 * box that accepts any text while typing. Range and format are tested in each dialog's save, which
 * reads the raw text, warns and stays open on a bad value, and otherwise writes the preference
 * through stored. The dialog accepts only after that write succeeded. The two open functions at
 * the end ask for the PIN before a dialog is built.
 */
#include "core/ui/preview_settings_dialogs.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "core/ui/accessible_name.h"
#include "core/preview_settings.h"
#include "core/settings.h"
#include "core/theme_manager.h"
#include "core/ui/colour_button.h"
#include "core/ui/dialog_parts.h"
#include "core/ui/fonts.h"
#include "core/ui/sticker_app.h"
#include "core/ui/sticker_preview.h"

namespace tavorin {

namespace {
// Passed to _require_pin by both open functions, so the two dialogs ask under the same action.
const QString ACTION_SETTINGS = QStringLiteral("change settings");
constexpr int TEXT_PT = 10, ROW_PT = 11, PRESET_PT = 9;
constexpr int LABEL_CHARS = 12, SPIN_CHARS = 6, PRESET_CHARS = 4;
constexpr int SAVE_PT = 11, CANCEL_PT = 10, SAVE_CHARS = 12, CANCEL_CHARS = 10;

QLabel* text_label(QWidget* parent, const QString& text, int pt, const QString& colour) {
  return plain_label(parent, text, ui_font(pt), colour);
}

// The fixed width makes the captions equally wide, so the fields beside them start in one column.
QLabel* row_label(QWidget* parent, const QString& text, int pt, int chars, const QString& colour) {
  QLabel* l = text_label(parent, text, pt, colour);
  l->setFixedWidth(chars_wide(l->font(), chars));
  return l;
}

void dialog_frame(QDialog* d, const QString& name, const QString& title) {
  paint_dialog(d, name, title);
  d->setModal(true);
}

// "✅  Save" and "❌  Cancel", centred under the fields.
std::pair<QPushButton*, QPushButton*> save_cancel(QDialog* d, QVBoxLayout* lay) {
  auto* row = new QHBoxLayout();
  QPushButton* save = colour_button(d, QStringLiteral("\u2705  Save"), TM().safe(), SAVE_PT, true, SAVE_CHARS);
  QPushButton* cancel = colour_button(d, QStringLiteral("\u274C  Cancel"), TM().danger(), CANCEL_PT, false, CANCEL_CHARS);
  row->addStretch();
  row->addWidget(save);
  row->addWidget(cancel);
  row->addStretch();
  lay->addSpacing(8);
  lay->addLayout(row);
  // Cancel works the same in both dialogs and is connected here; Save is handed back for the
  // caller to connect to its own save method.
  QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  return {save, cancel};
}

// A database that refuses the write ends the action with a message; nothing is half stored in memory.
bool stored(StickerApp& app, const QString& title, const std::function<void()>& write) {
  // Runs the write at once, so callers can pass a lambda that captures locals by reference. On
  // false they return without accept, which leaves the dialog open with the typed values.
  try {
    write();
    return true;
  } catch (const std::exception& e) {
    QMessageBox box(QMessageBox::Critical, title,
                    QStringLiteral("Could not write to the database:\n\n%1").arg(QString::fromUtf8(e.what())),
                    QMessageBox::Ok, app.root());
    // The exception text is shown literally, even if it contains characters that look like markup.
    box.setTextFormat(Qt::PlainText);
    app.exec_modal(box);
    return false;
  }
}

void warn_invalid(StickerApp& app, const QString& text) {
  QMessageBox box(QMessageBox::Warning, INVALID_VALUE_TITLE, text, QMessageBox::Ok, app.root());
  box.setTextFormat(Qt::PlainText);
  app.exec_modal(box);
}
}  // namespace

// The limits bound the arrow steps only. The starting value goes in unclamped, so a stored number
// outside the range is shown as it is and can be corrected by the user.
FreeSpinBox::FreeSpinBox(QWidget* parent, int lo, int hi, std::int64_t value) : QAbstractSpinBox(parent), lo_(lo), hi_(hi) {
  setFont(ui_font(ROW_PT));
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setKeyboardTracking(false);
  lineEdit()->setText(QString::number(value));
  setFixedWidth(chars_wide(font(), SPIN_CHARS) + 28);
}

QString FreeSpinBox::text_value() const { return lineEdit()->text(); }

void FreeSpinBox::set_value(int value) { set_text(spin_text(value)); }

void FreeSpinBox::set_text(const QString& text) { lineEdit()->setText(text); }

// Steps from the typed number, or from the lower limit when the text is no whole number: with
// limits 50 and 900, "abc" and one step up gives 51, and "2000" gives 900 in either direction.
void FreeSpinBox::stepBy(int steps) {
  const auto v = read_typed_whole_number(text_value());
  const std::int64_t from = v ? *v : lo_;
  // The sum is clamped in 64 bits before the cast, so a typed number too large for an int ends at
  // the upper limit and does not wrap.
  set_value(int(std::clamp<std::int64_t>(from + steps, lo_, hi_)));
}

// Every text passes, so the base class neither blocks a keystroke nor replaces what was typed.
// Whoever reads text_value must therefore check it, as the save methods do.
QValidator::State FreeSpinBox::validate(QString&, int&) const { return QValidator::Acceptable; }

void FreeSpinBox::fixup(QString&) const {}

// Both arrows stay live even at a limit, because the text may lie outside the range and a step is
// what brings it back in; a step beyond a limit just stays there.
QAbstractSpinBox::StepEnabled FreeSpinBox::stepEnabled() const { return StepUpEnabled | StepDownEnabled; }

PreviewSizesDialog::PreviewSizesDialog(StickerApp& app, Preferences& prefs, StickerPreview& form)
    : QDialog(app.root()), app_(app), prefs_(prefs), form_(form) {
  dialog_frame(this, QStringLiteral("tv_preview_sizes"), QStringLiteral("Preview Sizes"));
  auto* lay = new QVBoxLayout(this);
  // Ties the window to the size its contents ask for, so it cannot be resized by hand.
  lay->setSizeConstraint(QLayout::SetFixedSize);
  lay->setContentsMargins(20, 16, 20, 16);
  lay->addWidget(text_label(this,
                            QStringLiteral("Set the pixel size for each preview button.\nMust be between %1 and %2.")
                                .arg(PREVIEW_PX_MIN)
                                .arg(PREVIEW_PX_MAX),
                            TEXT_PT, TM().fg()));
  lay->addSpacing(6);
  // fields_[i] belongs to entry i of preview_size_fields(). save reads three fields back in this
  // same order, so the list has to fill all three.
  for (size_t i = 0; i < preview_size_fields().size(); ++i) {
    const PreviewSizeField& f = preview_size_fields()[i];
    auto* row = new QHBoxLayout();
    QLabel* caption = row_label(this, QString::fromLatin1(f.label), ROW_PT, LABEL_CHARS, TM().fg());
    row->addWidget(caption);
    fields_[i] = new FreeSpinBox(this, int(PREVIEW_PX_MIN), int(PREVIEW_PX_MAX),
                                 prefs.preview_px(QString::fromLatin1(f.key), int(PREVIEW_PX_MIN)));
    // Ties the field to its caption for accessibility, since the two are separate widgets in the
    // row.
    name_by_label(caption, fields_[i]);
    row->addWidget(fields_[i]);
    row->addWidget(text_label(this, QStringLiteral("px"), ROW_PT, TM().fg()));
    row->addStretch();
    lay->addLayout(row);
  }
  std::tie(save_, cancel_) = save_cancel(this, lay);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
}

// All three texts are checked together before anything is written, so one bad size keeps the other
// two from being stored as well.
void PreviewSizesDialog::save() {
  std::array<QString, 3> texts;
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = fields_[i]->text_value();
  const PreviewSizesCheck check = check_preview_sizes(texts);
  if (!check.ok()) return warn_invalid(app_, check.message());
  if (!stored(app_, windowTitle(), [&] { prefs_.set_preview_sizes(check.sizes); })) return;
  const std::optional<QString> image = form_.image_path();
  // Runs after the store, so the preview is drawn again when the new sizes are already set. The
  // file test skips an image that has been moved or deleted since it was shown, and a path that is
  // a folder.
  if (image && !image->isEmpty() && QFileInfo(*image).isFile()) form_.show_preview(*image);
  accept();
}

ImportDpiDialog::ImportDpiDialog(StickerApp& app, Preferences& prefs) : QDialog(app.root()), app_(app), prefs_(prefs) {
  dialog_frame(this, QStringLiteral("tv_import_dpi"), QStringLiteral("Image Import Resolution"));
  auto* lay = new QVBoxLayout(this);
  lay->setSizeConstraint(QLayout::SetFixedSize);
  lay->setContentsMargins(20, 16, 20, 16);
  lay->addWidget(text_label(this,
                            QStringLiteral("Set the DPI used when rasterizing vector files\n"
                                           "(AI, EPS, PDF, SVG). This also sets the default for\n"
                                           "PDF / Image Capture. Higher values are sharper but\n"
                                           "use more memory. 300 DPI is recommended for print."),
                            TEXT_PT, TM().fg()));
  lay->addSpacing(6);
  auto* row = new QHBoxLayout();
  QLabel* caption = row_label(this, QStringLiteral("Import DPI:"), ROW_PT, LABEL_CHARS, TM().fg());
  row->addWidget(caption);
  field_ = new FreeSpinBox(this, int(IMPORT_DPI_MIN), int(IMPORT_DPI_MAX), prefs.import_dpi());
  name_by_label(caption, field_);
  row->addWidget(field_);
  row->addWidget(text_label(this, QStringLiteral("DPI"), ROW_PT, TM().fg()));
  row->addStretch();
  lay->addLayout(row);
  auto* presets = new QHBoxLayout();
  presets->addWidget(text_label(this, QStringLiteral("Presets:"), PRESET_PT, TM().fg_muted()));
  for (int dpi : IMPORT_DPI_PRESETS) {
    auto* b = new QPushButton(QString::number(dpi), this);
    // The number in the name is how preset_button finds the button later; a preset of 300 is
    // called tv_dpi_preset_300.
    b->setObjectName(QStringLiteral("tv_dpi_preset_%1").arg(dpi));
    b->setFont(ui_font(PRESET_PT));
    b->setCursor(Qt::PointingHandCursor);
    // Keeps Enter in the DPI field from pressing a preset and overwriting what was typed.
    b->setAutoDefault(false);
    b->setFixedWidth(chars_wide(b->font(), PRESET_CHARS) + 16);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 2px groove %3; padding: 2px; }")
                         .arg(TM().bg_alt(), TM().fg(), TM().border()));
    // A preset only fills in the field. It goes through the same check as typed text and is stored
    // when Save is clicked.
    connect(b, &QPushButton::clicked, this, [this, dpi] { field_->set_text(QString::number(dpi)); });
    presets->addWidget(b);
  }
  presets->addStretch();
  lay->addLayout(presets);
  std::tie(save_, cancel_) = save_cancel(this, lay);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
}

// Null for a number that is not among the presets.
QPushButton* ImportDpiDialog::preset_button(int dpi) const {
  return findChild<QPushButton*>(QStringLiteral("tv_dpi_preset_%1").arg(dpi));
}

void ImportDpiDialog::save() {
  // An empty result means the text is not acceptable as a DPI; the warning is shown and the dialog
  // stays open with the text unchanged.
  const std::optional<int> dpi = check_import_dpi(field_->text_value());
  if (!dpi) return warn_invalid(app_, import_dpi_problem_text());
  if (!stored(app_, windowTitle(), [&] { prefs_.set_import_dpi(*dpi); })) return;
  accept();
}

// A refused PIN ends the call before any dialog exists. The form is only referenced by the dialog
// and has to live until it closes, since save redraws the preview through it.
void open_preview_size_settings(StickerApp& app, StickerPreview& form) {
  if (!app._require_pin(ACTION_SETTINGS)) return;
  PreviewSizesDialog dialog(app, app.preferences(), form);
  app.exec_modal(dialog);
}

void open_import_dpi_settings(StickerApp& app) {
  if (!app._require_pin(ACTION_SETTINGS)) return;
  // Built on each call, so the field starts from the DPI currently in the preferences.
  ImportDpiDialog dialog(app, app.preferences());
  app.exec_modal(dialog);
}

}  // namespace tavorin
