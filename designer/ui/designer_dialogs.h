#pragma once
// The boxes and file choosers the designer tab shows; message boxes and file dialogs by default,
// replaced in tests.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace tavorin {

struct DesignerDialogs {
  using Box = std::function<void(const QString& title, const QString& text)>;
  Box info, warning, error;
  // A yes/no question with a warning icon; true for Yes.
  std::function<bool(const QString& title, const QString& text)> ask_yes_no;
  // Returns the chosen path, empty on Cancel. Filters are Qt name filters ("JPEG Image (*.jpg)").
  std::function<QString(const QString& title, const QString& suggested_name, const QString& default_suffix,
                        const QStringList& filters)>
      save_file;
  std::function<QString(const QString& title, const QStringList& filters)> open_file;
  static DesignerDialogs message_boxes(QWidget* parent);
};

}  // namespace tavorin
