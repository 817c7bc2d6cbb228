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

// Builds File, Database Tools, Settings and Help on the main window.
void build_menu(StickerApp& app);

// Runs an operation served by another area, or says plainly that the feature is not there yet.
void run_or_not_available(StickerApp& app, const std::function<void()>& operation, const QString& feature);
inline const QString NOT_AVAILABLE_TITLE = QStringLiteral("Not Available Yet");

}  // namespace tavorin
