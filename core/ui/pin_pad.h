#pragma once
// The modal pad that asks for the 4-digit PIN: four one-digit boxes, an error line, Unlock and Cancel.
// It accepts on a correct PIN and rejects on Cancel, on its close box, or 800 ms after a lock-out.
#include <QDialog>
#include <QTimer>
#include <array>

#include "core/pin_gate.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavorin {

class PinPad : public QDialog {
  Q_OBJECT
 public:
  static constexpr int AUTO_CLOSE_MS = 800;
  static constexpr int BOXES = 4;

  // The gate counts misses and lock-outs; `stored` is the security_pin value the gate read.
  PinPad(QWidget* parent, PinGate& gate, QString stored, const QString& action);

  // Puts the pad's top-left corner at the middle of `main` less 175 by 90 pixels.
  void place_over(const QWidget* main);

  QLineEdit* box(int i) const { return boxes_[size_t(i)]; }
  QLabel* error_line() const { return error_; }
  QLabel* action_line() const { return action_; }
  QPushButton* unlock_button() const { return unlock_; }
  QPushButton* cancel_button() const { return cancel_; }
  bool closing_after_lockout() const { return auto_close_.isActive(); }

  // Joins the boxes and checks them (the Unlock button).
  void check();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void on_box_changed(int i);
  void clear_boxes();

  PinGate& gate_;
  QString stored_;
  std::array<QLineEdit*, BOXES> boxes_{};
  QLabel* error_ = nullptr;
  QLabel* action_ = nullptr;
  QPushButton* unlock_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer auto_close_;
  bool adjusting_ = false;
};

}  // namespace tavorin
