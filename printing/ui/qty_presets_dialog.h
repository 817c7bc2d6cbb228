#pragma once
// The Settings menu's "Configure Quantity Presets..." dialog: edits the global preset list.
#include <QDialog>
#include <functional>

#include "printing/qty_presets.h"

class QPlainTextEdit;

namespace tavorin {

inline const QString SAVE_ERROR_TITLE = QStringLiteral("Save Error");

class QtyPresetsDialog : public QDialog {
  Q_OBJECT
 public:
  QtyPresetsDialog(QWidget* parent, const QtyPresets& current);
  QPlainTextEdit* box() const { return box_; }
  // The list Save produced; empty until Save was pressed.
  const QtyPresets& result_list() const { return result_; }
  // Stores the list and closes; a store that fails says so and leaves the dialog open.
  void save();

 private:
  QPlainTextEdit* box_;
  QtyPresets result_;
};

// `open_preset_settings`: asks the PIN gate with "change settings", shows the dialog and on Save stores
// the list in `qty_presets`, hands it to apply (the window's global list) and re-renders both rows.
void open_preset_settings(QWidget* parent, const std::function<bool(const QString&)>& require_pin,
                          const QtyPresets& current, const std::function<void(const QtyPresets&)>& apply);

}  // namespace tavorin
