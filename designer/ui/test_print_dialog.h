#pragma once
// The "Print Test Label" dialog: the rendered label's preview and size, a printer, a quantity, and
// Print Now, which prints the bitmap the dialog was opened with.
#include <QDialog>
#include <QStringList>

#include "designer/label_test_print.h"
#include "designer/ui/designer_dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavorin {

class ThemeManager;

class TestPrintDialog : public QDialog {
  Q_OBJECT
 public:
  static inline constexpr int CLOSE_AFTER_PRINT_MS = 800;

  TestPrintDialog(QWidget* parent, ThemeManager& tm, TestPrintLabel label, const LabelSettings& settings,
                  const QStringList& printers, const QString& initial_printer, DesignerDialogs boxes);

  // Top-left corner 200 px left of and 220 px above the centre of `over` on the screen.
  void place_over(QWidget* over);
  void print_now();

  QComboBox* printer_box = nullptr;
  QLineEdit* quantity_entry = nullptr;
  QLabel* status = nullptr;
  QPushButton* print_btn = nullptr;
  QPushButton* close_btn = nullptr;

 private:
  TestPrintLabel label_;
  DesignerDialogs boxes_;
};

}  // namespace tavorin
