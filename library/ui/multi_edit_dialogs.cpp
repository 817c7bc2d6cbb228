#include "library/ui/multi_edit_dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/ui/accessible_name.h"
#include "core/theme_manager.h"
#include "core/ui/dialog_parts.h"
#include "core/ui/fonts.h"
#include "core/ui/wrap_frame.h"

namespace tavorin {

namespace {

// Plain text format keeps a title that happens to contain markup from being rendered as rich text.
QLabel* header(QWidget* parent, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(ui_font(10, true));
  l->setContentsMargins(10, 6, 10, 6);
  l->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;}").arg(TM().fg_inv(), TM().info()));
  return l;
}

QLabel* text_label(QWidget* parent, const QString& text, int size, const QString& colour) {
  return plain_label(parent, text, ui_font(size), colour);
}

// Push buttons inside a QDialog are auto-default unless told otherwise, so a focused Cancel would
// take over Return. Switching that off leaves Return to the button marked with setDefault.
QPushButton* button(QWidget* parent, const QString& text, const QString& bg, const QString& fg, bool bold) {
  auto* b = new QPushButton(text, parent);
  b->setFont(ui_font(10, bold));
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoDefault(false);
  b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:4px 12px;}").arg(bg, fg));
  return b;
}

// The object name ties the background rule to the dialog itself; a rule without it would cascade
// into the child widgets.
void prepare(QDialog* d, const QString& title) {
  d->setWindowTitle(title);
  d->setModal(true);
  d->setObjectName(QStringLiteral("multi_edit_dialog"));
  d->setStyleSheet(QStringLiteral("QDialog#multi_edit_dialog{background:%1;}").arg(TM().bg()));
}

// Not resizable: the dialog keeps the size its content asks for.
void fix_size(QDialog* d) { d->layout()->setSizeConstraint(QLayout::SetFixedSize); }

}  // namespace

// The plural is a bare "s" from two upwards, so 1 gives "1 item" and 3 gives "3 items"; the noun
// must form its plural that way.
QString count_of(std::size_t n, const QString& noun) {
  return QStringLiteral("%1 %2%3").arg(n).arg(noun, n > 1 ? QStringLiteral("s") : QString());
}

MultiCsvDialog::MultiCsvDialog(QWidget* parent, const QString& title, std::size_t n, const QStringList& existing)
    : QDialog(parent) {
  prepare(this, QStringLiteral("%1 — %2").arg(title, count_of(n, QStringLiteral("item"))));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 10);
  v->addWidget(header(this, QStringLiteral("%1 to %2").arg(title, count_of(n, QStringLiteral("item")))));
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 6, 12, 0);
  v->addLayout(body);
  body->addWidget(text_label(this, QStringLiteral("Enter values (comma-separated):"), 9, TM().fg()));
  auto* row = new QHBoxLayout;
  entry_ = new QLineEdit(this);
  entry_->setFont(ui_font(10));
  name_control(entry_, QStringLiteral("Enter values (comma-separated):"));
  entry_->setMinimumWidth(320);
  row->addWidget(entry_, 1);
  apply_ = button(this, QStringLiteral("Apply"), TM().safe(), TM().fg_inv(), true);
  row->addWidget(apply_);
  body->addLayout(row);
  if (!existing.isEmpty()) {
    body->addWidget(text_label(this, QStringLiteral("Existing (click to add):"), 8, QStringLiteral("#666")));
    auto* chips = new WrapFrame(this, 4, 3);
    chips->setMaximumWidth(420);
    for (const QString& value : existing) {
      auto* b = new QPushButton(value, chips);
      b->setFlat(true);
      b->setFont(ui_font(7));
      b->setCursor(Qt::PointingHandCursor);
      b->setProperty("csv_value", value);
      b->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;padding:1px 5px;}")
                           .arg(TM().info(), TM().bg_alt()));
      connect(b, &QPushButton::clicked, this, [this, value] { add_existing(value); });
    }
    chips->_layout();
    body->addWidget(chips);
  }
  auto* mode_row = new QHBoxLayout;
  mode_row->addWidget(text_label(this, QStringLiteral("Mode:"), 9, TM().fg()));
  modes_ = new QButtonGroup(this);
  const struct {
    const char* text;
    const char* colour;
    CsvMode mode;
  } choices[] = {{"➕ Append", "#388E3C", CsvMode::Add},
                 {"= Replace all", "#1565C0", CsvMode::Set},
                 {"✕ Clear all", "#c62828", CsvMode::Clear}};
  for (const auto& c : choices) {
    auto* r = new QRadioButton(QString::fromUtf8(c.text), this);
    r->setFont(ui_font(8, true));
    r->setStyleSheet(QStringLiteral("QRadioButton{color:%1;background:transparent;}").arg(QString::fromLatin1(c.colour)));
    modes_->addButton(r, int(c.mode));
    mode_row->addWidget(r);
  }
  modes_->button(int(CsvMode::Add))->setChecked(true);
  mode_row->addStretch(1);
  body->addLayout(mode_row);
  connect(modes_, &QButtonGroup::idClicked, this, [this](int id) {
    if (CsvMode(id) == CsvMode::Clear) entry_->clear();
  });
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  auto* cancel = button(this, QStringLiteral("Cancel"), TM().bg_alt(), TM().fg(), false);
  bottom->addWidget(cancel);
  body->addLayout(bottom);
  apply_->setDefault(true);  // Return anywhere in the dialog applies
  connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
  connect(entry_, &QLineEdit::returnPressed, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  fix_size(this);
  entry_->setFocus();
}

CsvMode MultiCsvDialog::mode() const { return CsvMode(modes_->checkedId()); }

// Goes through click() because setChecked() emits no idClicked, and the box would then keep its
// text when the mode is set to Clear.
void MultiCsvDialog::set_mode(CsvMode mode) {
  modes_->button(int(mode))->click();
}

// "red, , blue," gives "red" and "blue"; an empty box or one with only commas gives an empty list.
// Duplicates and letter case are left as typed.
QStringList MultiCsvDialog::values() const {
  QStringList out;
  for (const QString& part : entry_->text().split(QLatin1Char(','))) {
    const QString t = part.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

// Joining first and trimming the front afterwards covers the empty box without a special case:
// "red, " becomes "red" and then "red, blue", while "" becomes ", blue" and then "blue". A value
// already in the box is added again.
void MultiCsvDialog::add_existing(const QString& value) {
  static const QRegularExpression trailing(QStringLiteral("[,\\s]+$"));
  static const QRegularExpression leading(QStringLiteral("^[,\\s]+"));
  QString text = entry_->text();
  text.remove(trailing);
  text += QStringLiteral(", ") + value;
  text.remove(leading);
  entry_->setText(text);
}

ChangePrinterDialog::ChangePrinterDialog(QWidget* parent, std::size_t n, const QStringList& printers) : QDialog(parent) {
  prepare(this, QStringLiteral("Change Printer — %1").arg(count_of(n, QStringLiteral("sticker"))));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 10);
  v->addWidget(header(this, QStringLiteral("Change Printer for %1").arg(count_of(n, QStringLiteral("sticker")))));
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 6, 12, 0);
  v->addLayout(body);
  body->addWidget(text_label(this, QStringLiteral("Select printer:"), 9, TM().fg()));
  auto* row = new QHBoxLayout;
  chooser_ = new QComboBox(this);
  chooser_->setEditable(false);
  name_control(chooser_, QStringLiteral("Select printer:"));
  chooser_->addItems(printers);
  chooser_->setCurrentIndex(printers.isEmpty() ? -1 : 0);
  chooser_->setMinimumWidth(260);
  row->addWidget(chooser_, 1);
  apply_ = button(this, QStringLiteral("Apply"), TM().safe(), TM().fg_inv(), true);
  row->addWidget(apply_);
  body->addLayout(row);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  auto* cancel = button(this, QStringLiteral("Cancel"), TM().bg_alt(), TM().fg(), false);
  bottom->addWidget(cancel);
  body->addLayout(bottom);
  apply_->setDefault(true);  // Return in the dialog applies
  connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  fix_size(this);
}

// The box is not editable, so this is one of the names passed in, or empty when there were none.
QString ChangePrinterDialog::printer() const { return chooser_->currentText(); }

}  // namespace tavorin
