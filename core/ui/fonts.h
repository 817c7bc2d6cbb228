#pragma once
// The interface fonts: FONT_UI and FONT_MONO at a point size, and their mapping onto installed fonts.
#include <QFont>

namespace tavorin {

// Maps the Windows families the program names onto Debian fonts, with the colour emoji font behind
// both so emoji in captions and buttons show in colour. Call once before any widget is built.
void install_font_substitutions();

QFont ui_font(int point_size, bool bold = false);
QFont mono_font(int point_size);

}  // namespace tavorin
