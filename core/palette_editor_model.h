#pragma once
// The palette the custom palette editor works on, from its opening to Save & Apply: what it starts
// from, hex entry, Copy from another palette and the palette object it saves. No widgets here.
#include <QColor>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "core/theme_manager.h"

namespace tavorin {

struct ThemeTokenGroup {
  QString name;
  QStringList tokens;
};
// The 13 groups of the token table with their tokens, in the table's order: the rows of both tabs.
const std::vector<ThemeTokenGroup>& theme_token_groups();

enum class PaletteMode { Light, Dark };
inline const char* palette_member(PaletteMode m) { return m == PaletteMode::Light ? "LIGHT" : "DARK"; }

class WorkingPalette {
 public:
  // A registered, non-empty user palette; else the palette in force (built-in sets for a missing
  // member, or for a key that is not registered). Every token a mode still lacks, or holds no colour
  // for, takes the built-in value; names that are not tokens are carried along.
  static WorkingPalette at_open(const std::map<QString, Palette>& registry, const QString& current_theme);

  QString colour(PaletteMode mode, const QString& token) const;
  void set_colour(PaletteMode mode, const QString& token, const QColor& colour);
  // A trimmed "#" and six hex digits becomes the token's colour; anything else changes nothing.
  bool set_hex(PaletteMode mode, const QString& token, const QString& text);
  // Overlays the named palette's members onto the working ones; false when it is not registered.
  bool copy_from(const std::map<QString, Palette>& registry, const QString& name);
  // {"LIGHT": {...}, "DARK": {...}}, every token in table order, then the carried names.
  Palette to_palette() const;

 private:
  TokenSet& set_of(PaletteMode m) { return m == PaletteMode::Light ? light_ : dark_; }
  const TokenSet& set_of(PaletteMode m) const { return m == PaletteMode::Light ? light_ : dark_; }
  TokenSet light_, dark_;
};

// The drop-down of "Start from": every registered key but User_Defined, the menu's palettes first in
// menu order, then any others by name.
QStringList start_from_keys(const std::map<QString, Palette>& registry);
// Its first choice: the palette in force, or the first key when User_Defined is in force (or the palette
// in force is not listed), or empty when there is none.
QString initial_start_from(const QStringList& keys, const QString& current_theme);

}  // namespace tavorin
