#pragma once
// The Preview Sizes and Image Import Resolution dialogs of the Settings menu. Their fields take any
// text, as typed; Save checks it and names what is wrong.
#include <QAbstractSpinBox>
#include <QDialog>
#include <array>
#include <cstdint>

class QPushButton;

namespace tavorin {

class Preferences;
class StickerApp;
class StickerPreview;

// A spin box whose text is free: its arrows step the whole number it holds within [lo, hi] and write
// it right-aligned in 4 characters; what the user types stays as typed until Save reads it.
class FreeSpinBox : public QAbstractSpinBox {
  Q_OBJECT
 public:
  FreeSpinBox(QWidget* parent, int lo, int hi, std::int64_t value);
  QString text_value() const;
  void set_value(int value);
  void set_text(const QString& text);
  void stepBy(int steps) override;

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  StepEnabled stepEnabled() const override;

 private:
  int lo_, hi_;
};

class PreviewSizesDialog : public QDialog {
  Q_OBJECT
 public:
  // Save draws the form's image again at the new sizes.
  PreviewSizesDialog(StickerApp& app, Preferences& prefs, StickerPreview& form);
  FreeSpinBox* field(int i) const { return fields_[size_t(i)]; }  // small, medium, large
  QPushButton* save_button() const { return save_; }
  QPushButton* cancel_button() const { return cancel_; }
  void save();

 private:
  StickerApp& app_;
  Preferences& prefs_;
  StickerPreview& form_;
  std::array<FreeSpinBox*, 3> fields_{};
  QPushButton *save_, *cancel_;
};

class ImportDpiDialog : public QDialog {
  Q_OBJECT
 public:
  ImportDpiDialog(StickerApp& app, Preferences& prefs);
  FreeSpinBox* field() const { return field_; }
  QPushButton* preset_button(int dpi) const;
  QPushButton* save_button() const { return save_; }
  QPushButton* cancel_button() const { return cancel_; }
  void save();

 private:
  StickerApp& app_;
  Preferences& prefs_;
  FreeSpinBox* field_;
  QPushButton *save_, *cancel_;
};

// The menu commands: the PIN gate ("change settings"), then the dialog.
void open_preview_size_settings(StickerApp& app, StickerPreview& form);
void open_import_dpi_settings(StickerApp& app);

}  // namespace tavorin
