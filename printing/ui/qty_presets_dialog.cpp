/*
 * Edits the quantity presets as plain text, one value per line, in a modal dialog and stores them
 * under the qty_presets setting. Save parses the box, writes the joined list and only then keeps
 * it as the result and accepts. A DbError during the write keeps the dialog open with result_
 * untouched. The free function at the end chains the PIN check, the dialog and the apply callback,
 * so apply receives a list that has already been stored.
 */
#include "printing/ui/qty_presets_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/accessible_name.h"
#include "core/db.h"
#include "core/settings.h"
#include "core/ui/fonts.h"

namespace tavorin {

namespace {
constexpr int BOX_WIDTH_CHARS = 12;
constexpr int BOX_LINES = 10;
}  // namespace

QtyPresetsDialog::QtyPresetsDialog(QWidget* parent, const QtyPresets& current) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Quantity Presets"));
  setModal(true);
  auto* v = new QVBoxLayout(this);
  auto* prompt = new QLabel(QStringLiteral("Enter preset values (one per line):"), this);
  v->addWidget(prompt);
  box_ = new QPlainTextEdit(preset_dialog_text(current), this);
  name_by_label(prompt, box_);
  box_->setFont(ui_font(12));
  // The metrics come from the box's own font, so the font has to be set before this line for the
  // size to match it.
  const QFontMetrics fm(box_->font());
  box_->setFixedSize(fm.averageCharWidth() * BOX_WIDTH_CHARS + 24, fm.lineSpacing() * BOX_LINES + 12);
  v->addWidget(box_);
  auto* note = new QLabel(QStringLiteral("(Up to 12 presets. Duplicates are removed.)"), this);
  note->setStyleSheet(QStringLiteral("color:grey;"));
  note->setFont(ui_font(9));
  v->addWidget(note);
  auto* row = new QHBoxLayout;
  auto* save_btn = new QPushButton(QStringLiteral("✅  Save"), this);
  auto* cancel = new QPushButton(QStringLiteral("❌  Cancel"), this);
  row->addWidget(save_btn);
  row->addWidget(cancel);
  v->addLayout(row);
  connect(save_btn, &QPushButton::clicked, this, &QtyPresetsDialog::save);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Runs after the last widget is added; taken earlier, the size hint would miss the later rows.
  setFixedSize(sizeHint());
}

void QtyPresetsDialog::save() {
  const QtyPresets list = parse_preset_dialog_text(box_->toPlainText());
  try {
    save_setting(QStringLiteral("qty_presets"), join_qty_presets(list));
  } catch (const DbError& e) {
    // Another PC holding the file, or a share that went away: nothing changed, the dialog stays for a retry.
    QMessageBox box(QMessageBox::Warning, SAVE_ERROR_TITLE,
                    QStringLiteral("The presets could not be saved:\n%1\n\nNothing was changed.").arg(e.text()),
                    QMessageBox::Ok, this);
    // The message carries the database error's text, which must be shown literally and not read as
    // rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return;
  }
  result_ = list;
  accept();
}

void open_preset_settings(QWidget* parent, const std::function<bool(const QString&)>& require_pin,
                          const QtyPresets& current, const std::function<void(const QtyPresets&)>& apply) {
  // An empty require_pin means no gate; a gate that returns false ends here, before any dialog is
  // built.
  if (require_pin && !require_pin(QStringLiteral("change settings"))) return;
  QtyPresetsDialog dlg(parent, current);
  if (dlg.exec() == QDialog::Accepted && apply) apply(dlg.result_list());
}

}  // namespace tavorin
