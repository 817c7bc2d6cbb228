#pragma once
// The menu bar and the helpers that add menu items with a colour emoji icon. The tree context menus
// use menu_item and submenu_item too. Each helper returns the action so the caller can set further options.
#include <QPixmap>
#include <QString>
#include <functional>

class QAction;
class QMenu;

namespace tavorin {

class StickerApp;
class SwitchVar;
class TextVar;

inline constexpr int MENU_ICON_PX = 16;

// The emoji drawn at three times the size from the colour emoji font and scaled down; cached for
// the run per emoji and size. An emoji no font covers gives a transparent icon.
QPixmap _get_menu_icon(const QString& emoji, int size = MENU_ICON_PX);
int menu_icon_cache_size();

QAction* menu_item(QMenu* menu, const QString& emoji, const QString& text, std::function<void()> command = {});
QAction* submenu_item(QMenu* menu, const QString& emoji, const QString& text, QMenu* submenu);
// A check item showing the switch live; a click flips the switch, then runs the command.
QAction* check_item(QMenu* menu, const QString& emoji, const QString& text, SwitchVar* variable,
                    std::function<void()> command = {});
// A radio item ticked while the variable holds value; a click sets it, then runs the command.
QAction* radio_item(QMenu* menu, const QString& emoji, const QString& text, TextVar* variable, const QString& value,
                    std::function<void()> command = {});

// The text of an item as the user reads it (without the two leading blanks and mnemonic escapes).
QString menu_item_text(const QAction* action);

// The menu items served by other areas: Database Tools, the settings dialogs, the updates and About.
class MenuCommands {
 public:
  virtual ~MenuCommands() = default;
  virtual void export_stickers() = 0;
  virtual void export_all_stickers() = 0;
  virtual void import_stickers() = 0;
  virtual void export_kits() = 0;
  virtual void export_all_kits() = 0;
  virtual void import_kits() = 0;
  virtual void bulk_import_images() = 0;
  virtual void pdf_image_capture() = 0;
  virtual void open_preset_settings() = 0;
  virtual void open_preview_size_settings() = 0;
  virtual void open_import_dpi_settings() = 0;
  virtual void open_db_settings() = 0;
  virtual void open_join_db_dialog() = 0;
  virtual void open_font_preset_settings() = 0;  // the designer's, with the main window as parent
  virtual void check_for_updates() = 0;
  virtual void show_about() = 0;
  // Edit User-Defined Theme..., and "User-Defined" before one exists.
  virtual void open_color_theme_editor() = 0;
};

// A shell built without its areas (tests, benches): every served item says plainly that the feature is
// not there yet.
class UnservedMenuCommands : public MenuCommands {
 public:
  explicit UnservedMenuCommands(StickerApp& app) : app_(app) {}
  void export_stickers() override;
  void export_all_stickers() override;
  void import_stickers() override;
  void export_kits() override;
  void export_all_kits() override;
  void import_kits() override;
  void bulk_import_images() override;
  void pdf_image_capture() override;
  void open_preset_settings() override;
  void open_preview_size_settings() override;
  void open_import_dpi_settings() override;
  void open_db_settings() override;
  void open_join_db_dialog() override;
  void open_font_preset_settings() override;
  void check_for_updates() override;
  void show_about() override;
  void open_color_theme_editor() override;
 private:
  void not_available(const QString& feature);
  StickerApp& app_;
};
inline const QString NOT_AVAILABLE_TITLE = QStringLiteral("Not Available Yet");

// Builds File, Database Tools, Settings and Help on the main window.
void build_menu(StickerApp& app, MenuCommands& commands);

}  // namespace tavorin
