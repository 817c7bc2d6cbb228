#pragma once
// The "Saved" popup after a design file was written: the path, a "Don't show this again" box and OK.
#include <QDialog>

class QCheckBox;
class QLabel;

namespace tavorin {

class SwitchVar;
class ThemeManager;

inline const QString SHOW_SAVE_CONFIRM_KEY = QStringLiteral("show_save_confirm");

class SaveConfirmDialog : public QDialog {
  Q_OBJECT

 public:
  // show_again: the program's switch of this popup, which the box turns off; without one the box
  // writes the stored key itself.
  SaveConfirmDialog(QWidget* parent, const ThemeManager& tm, const QString& path, SwitchVar* show_again = nullptr);

  QCheckBox* dont_show = nullptr;
  QLabel* path_label = nullptr;
  SwitchVar* show_again = nullptr;

  // OK, Return and Escape: a ticked box turns the popup off for good, then the dialog closes.
  void ok();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  // Closing through the window frame saves nothing.
  void closeEvent(QCloseEvent* e) override;
};

}  // namespace tavorin
