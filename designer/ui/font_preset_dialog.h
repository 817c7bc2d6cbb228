#pragma once
// The "Font Preset Buttons" dialog: one choice box per quick-pick slot of the text and the barcode
// rows. Nothing leaves the dialog until Save, which hands both lists to its caller.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

class QComboBox;
class QVBoxLayout;

namespace tavorin {

class ThemeManager;

class FontPresetDialog : public QDialog {
  Q_OBJECT
 public:
  using OnSave = std::function<void(const QStringList& text_presets, const QStringList& bc_presets)>;
  static inline constexpr int OFFSET_PX = 60;
  static inline constexpr int SLOT_WIDTH_CHARS = 24;

  FontPresetDialog(QWidget* parent, ThemeManager& tm, const QStringList& text_presets,
                   const QStringList& bc_presets, const QStringList& families, OnSave on_save);

  // Top-left corner 60 px right of and below the top-left corner of `anchor` on the screen.
  void place_over(QWidget* anchor);

  std::vector<QComboBox*> text_slots, bc_slots;
  QStringList shown(const std::vector<QComboBox*>& boxes) const;
  void reset_text();
  void reset_barcode();
  void save();

 private:
  void add_section(QVBoxLayout* v, ThemeManager& tm, const QString& heading, const QStringList& names,
                   std::vector<QComboBox*>& boxes, std::function<void()> reset);
  QStringList families_;
  OnSave on_save_;
};

}  // namespace tavorin
