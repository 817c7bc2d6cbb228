#pragma once
// Edit User-Defined Theme: every colour token of the light and the dark set as a swatch and a hex
// field, Start from / Copy, and Save & Apply, which writes the user palette, makes it the palette in
// force and re-themes the main window. Nothing is kept before Save & Apply.
#include <QColor>
#include <QDialog>
#include <functional>
#include <map>
#include <optional>

#include "core/palette_editor_model.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tavorin {

class Preferences;
class StickerApp;

class PaletteEditorDialog : public QDialog {
  Q_OBJECT
 public:
  // The colour picker: the chosen colour, or nothing when it was cancelled.
  using ColourPicker = std::function<std::optional<QColor>(QWidget* parent, const QColor& initial, const QString& title)>;
  static ColourPicker system_picker();
  static constexpr int WIDTH = 620, HEIGHT = 700;

  PaletteEditorDialog(StickerApp& app, Preferences& prefs, ColourPicker picker = system_picker());

  QComboBox* start_from() const { return start_from_; }
  QPushButton* copy_button() const { return copy_; }
  QPushButton* save_button() const { return save_; }
  QPushButton* cancel_button() const { return cancel_; }
  QTabWidget* tabs() const { return tabs_; }
  QPushButton* swatch(PaletteMode mode, const QString& token) const;
  QLineEdit* hex_field(PaletteMode mode, const QString& token) const;
  const WorkingPalette& working() const { return working_; }

  void pick_colour(PaletteMode mode, const QString& token);
  void hex_entered(PaletteMode mode, const QString& token);
  void copy_from_chosen();
  void save_and_apply();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Row {
    QPushButton* swatch;
    QLineEdit* hex;
  };
  QWidget* build_tab(PaletteMode mode);
  void paint_swatch(PaletteMode mode, const QString& token);
  void refresh_all_rows();

  StickerApp& app_;
  Preferences& prefs_;
  ColourPicker picker_;
  WorkingPalette working_;
  QComboBox* start_from_;
  QPushButton *copy_, *save_, *cancel_;
  QTabWidget* tabs_;
  std::map<std::pair<PaletteMode, QString>, Row> rows_;
};

void open_color_theme_editor(StickerApp& app, PaletteEditorDialog::ColourPicker picker = PaletteEditorDialog::system_picker());

}  // namespace tavorin
