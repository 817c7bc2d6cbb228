#pragma once
// "Add Sticker to Kit": find one sticker by name, design barcode text or brand and tag chips, see its
// image, and hand it to the kit form with a typed or preset quantity.
#include <QDialog>
#include <QSet>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "library/design_barcode_index.h"
#include "library/ui/kit_manager_tab.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;

namespace tavorin {

class CanvasButton;
class WrapFrame;

class AddStickerToKitDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int MIN_W = 420;
  static constexpr int MIN_H = 480;
  static constexpr int UPPER_MIN_PX = 260;
  static constexpr int LOWER_MIN_PX = 80;
  static constexpr int LOWER_START_PX = 160;
  static constexpr int SASH_FROM_BOTTOM_PX = 180;
  static constexpr int SASH_RESTORE_MS = 150;
  static constexpr int PREVIEW_SELECT_MS = 10;
  static constexpr int PREVIEW_REFRESH_MS = 20;
  inline static const char* DEFAULT_GEOMETRY = "540x640";

  using Confirm = std::function<void(const KitStickerChoice& sticker, const QString& quantity)>;
  struct Setup {
    std::vector<KitStickerChoice> stickers;
    DesignBarcodeIndex barcode_index;
    std::vector<int> presets;   // the global list
    bool show_bonus = false;
    StickerFormDialogs dialogs;
    Confirm confirm;
  };
  AddStickerToKitDialog(QWidget* parent, Setup setup);

  // The list after the search text and the chips.
  void refresh_list();
  // Confirms with the typed quantity, or with a preset's computed one.
  void confirm_with(const QString& quantity_text);
  void press_preset(int value);
  void toggle_bonus();
  void set_bonus_amount(int amount);
  void toggle_brand(const QString& brand);
  void toggle_tag(const QString& tag);
  void update_preview();
  void restore_sash();
  // Saves the geometry and the sash position, then closes.
  void finish(bool accepted);

  QLineEdit* search_box() const { return search_; }
  QLineEdit* quantity_box() const { return qty_; }
  QListWidget* sticker_list() const { return list_; }
  QLabel* preview() const { return preview_; }
  QSplitter* split() const { return split_; }
  std::vector<CanvasButton*> preset_buttons() const { return preset_btns_; }
  const std::vector<KitStickerChoice>& visible() const { return visible_; }
  QString geometry_text() const;
  // Escape and the window manager's close do what Cancel does.
  void reject() override;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QWidget* build_upper(QWidget* parent);
  QWidget* build_chip_section(QWidget* parent, const QString& caption, const QStringList& values, QSet<QString>& active,
                              WrapFrame*& frame, QPushButton*& clear_btn, bool brands);
  void redraw_chips(WrapFrame* frame, QPushButton* clear_btn, const QStringList& values, const QSet<QString>& active,
                    bool brands);
  void build_presets();
  const KitStickerChoice* selected() const;

  Setup setup_;
  QStringList all_brands_, all_tags_;
  QSet<QString> active_brands_, active_tags_;
  std::vector<KitStickerChoice> visible_;
  std::vector<int> presets_;
  int bonus_amount_ = 1;
  bool bonus_on_ = false;
  bool finished_ = false;
  QLineEdit* search_ = nullptr;
  QLineEdit* qty_ = nullptr;
  QListWidget* list_ = nullptr;
  QLabel* preview_ = nullptr;
  QSplitter* split_ = nullptr;
  WrapFrame* brand_chips_ = nullptr;
  WrapFrame* tag_chips_ = nullptr;
  QPushButton* brand_clear_ = nullptr;
  QPushButton* tag_clear_ = nullptr;
  WrapFrame* preset_row_ = nullptr;
  std::vector<CanvasButton*> preset_btns_;
  QTimer preview_timer_;
};

// The geometry text "WxH+X+Y" (or "WxH") as a rectangle; an unreadable text gives an empty one.
QRect parse_geometry_text(const QString& text);

}  // namespace tavorin
