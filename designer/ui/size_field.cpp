/*
 * Keeps the text line of a spin box and a shared text variable in step, and leaves the judging of
 * the text to two callbacks. Typing writes the variable, and a change of the variable rewrites the
 * line. An arrow step goes through the variable too and then applies at once.
 */
#include "designer/ui/size_field.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "designer/units.h"

namespace tavorin {

SizeField::SizeField(QWidget* parent, TextVar* var, std::function<void()> apply, std::function<void()> try_apply)
    : QAbstractSpinBox(parent), var_(var), apply_(std::move(apply)), try_apply_(std::move(try_apply)) {
  setKeyboardTracking(true);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  lineEdit()->setText(var_->get());
  connect(var_, &TextVar::changed, this, [this](const QString& v) {
    // Typed text comes back through this signal, and setting an equal text again would throw the
    // cursor to the end.
    if (lineEdit()->text() != v) lineEdit()->setText(v);
  });
  connect(lineEdit(), &QLineEdit::textEdited, var_, [this](const QString& v) { var_->set(v); });
}

void SizeField::set_params(const SpinParams& p) { params_ = p; }

QValidator::State SizeField::validate(QString&, int&) const { return QValidator::Acceptable; }

// Like the arrows of a number field: a text that is no number starts from the low end.
void SizeField::stepBy(int steps) {
  const std::optional<double> now = parse_decimal(var_->get());
  // With low 0.5 and step 0.25, "2" stepped by -3 gives 1.25, and "abc" stepped by 1 gives 0.75.
  const double next = std::clamp(now.value_or(params_.low) + steps * params_.step, params_.low, params_.high);
  var_->set(QString::asprintf(params_.format, next));
  apply_();
}

void SizeField::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    apply_();
    e->accept();
    return;
  }
  QAbstractSpinBox::keyPressEvent(e);
}

void SizeField::focusOutEvent(QFocusEvent* e) {
  QAbstractSpinBox::focusOutEvent(e);
  try_apply_();
}

// Scrolling over the bar must not resize the label.
void SizeField::wheelEvent(QWheelEvent* e) { e->ignore(); }

}  // namespace tavorin
