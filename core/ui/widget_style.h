#pragma once
// The themed widget style: Qt's flat, fully colourable Fusion style configured from the set in
// force, for the whole application.
#include <QPalette>
#include <QString>

class QLineEdit;
class QStyle;

namespace tavorin {

class ThemeManager;

struct WidgetStyle {
  QStyle* base = nullptr;  // the Fusion style, owned by the application
  QString sheet;           // the style sheet last applied
};

// Switches the application to the Fusion style (once) and applies the style sheet of the set in force.
void apply_widget_style(WidgetStyle& style, const ThemeManager& tm);

// Gives an entry one of the fixed looks of the style sheet (ENTRY_LOOK_WHITE ...) and applies it at once.
void set_entry_look(QLineEdit* entry, const QString& look);

// The window palette of the set in force (background bg, text fg, inputs bg_input ...).
QPalette window_palette(const ThemeManager& tm);

}  // namespace tavorin
