#include "core/ui/fonts.h"

#include "core/theme_manager.h"

namespace tavorin {

void install_font_substitutions() {
  const QString emoji = QStringLiteral("Noto Color Emoji");
  QFont::insertSubstitutions(ThemeManager::FONT_UI, {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"), emoji});
  QFont::insertSubstitutions(ThemeManager::FONT_MONO,
                             {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), emoji});
}

QFont ui_font(int point_size, bool bold) {
  QFont f(ThemeManager::FONT_UI, point_size);
  f.setBold(bold);
  return f;
}

QFont mono_font(int point_size) {
  QFont f(ThemeManager::FONT_MONO, point_size);
  // Should neither the family nor its substitutes exist, the hint asks Qt for a fixed-pitch font.
  f.setStyleHint(QFont::Monospace);
  return f;
}

}  // namespace tavorin
