#pragma once
// The W and H fields of the size bar: a spin box whose text is free, so whatever the user types
// reaches the apply step and its message (a locale-bound number box would refuse it unseen). The
// arrows step the number in the text within the unit's range and apply; Return applies; leaving the
// field tries to apply.
#include <QAbstractSpinBox>
#include <functional>

#include "core/observable_vars.h"
#include "designer/label_size.h"

namespace tavorin {

class SizeField : public QAbstractSpinBox {
  Q_OBJECT
 public:
  SizeField(QWidget* parent, TextVar* var, std::function<void()> apply, std::function<void()> try_apply);
  void set_params(const SpinParams& p);
  const SpinParams& params() const { return params_; }

  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString&) const override {}
  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  TextVar* var_;
  std::function<void()> apply_, try_apply_;
  SpinParams params_ = _uom_spinbox_params(SizeUnit::Inch);
};

}  // namespace tavorin
