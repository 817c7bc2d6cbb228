#pragma once
// Security & PIN Settings: security mode, setting and clearing the PIN (both at once), and which kinds
// of action need the PIN. The switches change only on Save & Close.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavorin {

class Preferences;
class StickerApp;

class SecuritySettingsDialog : public QDialog {
  Q_OBJECT
 public:
  SecuritySettingsDialog(StickerApp& app, Preferences& prefs);

  QCheckBox* mode_check() const { return mode_; }
  QCheckBox* edits_check() const { return edits_; }
  QCheckBox* print_check() const { return print_; }
  QCheckBox* settings_check() const { return settings_; }
  QLineEdit* new_pin() const { return new_pin_; }
  QLineEdit* confirm_pin() const { return confirm_pin_; }
  QLabel* current_pin_line() const { return current_; }
  QLabel* status_line() const { return status_; }
  QPushButton* set_pin_button() const { return set_btn_; }
  QPushButton* clear_pin_button() const { return clear_btn_; }
  QPushButton* save_button() const { return save_btn_; }
  QPushButton* cancel_button() const { return cancel_btn_; }

  void set_pin();
  void clear_pin();
  void save_and_close();

 private:
  void show_status(const QString& text, const QString& colour);
  void show_current_pin();

  StickerApp& app_;
  Preferences& prefs_;
  QCheckBox *mode_, *edits_, *print_, *settings_;
  QLineEdit *new_pin_, *confirm_pin_;
  QLabel *current_, *status_;
  QPushButton *set_btn_, *clear_btn_, *save_btn_, *cancel_btn_;
};

}  // namespace tavorin
