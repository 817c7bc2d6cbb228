/*
 * Keeps one light and one dark colour set while a palette is edited, then turns them back into a
 * palette object. at_open has to come first: it fills both sets from the built-in colours, the
 * edits only add or replace entries, and to_palette relies on finding each token there. Registry
 * palettes are read through member, so one of the wrong shape counts as having no colours instead
 * of throwing.
 */
#include "core/palette_editor_model.h"

namespace tavorin {

namespace {
const TokenSet& builtin(PaletteMode m) { return m == PaletteMode::Light ? ThemeManager::LIGHT() : ThemeManager::DARK(); }

const nlohmann::ordered_json* member(const Palette& p, PaletteMode m) {
  if (!p.is_object()) return nullptr;
  auto it = p.find(palette_member(m));
  return it != p.end() && it->is_object() ? &*it : nullptr;
}
}  // namespace

const std::vector<ThemeTokenGroup>& theme_token_groups() {
  static const std::vector<ThemeTokenGroup> groups = [] {
    std::vector<ThemeTokenGroup> out;
    for (const ThemeToken& t : theme_tokens()) {
      const QString group = QString::fromLatin1(t.group);
      // Only the last group is compared, so the token table must keep a group's tokens next to
      // each other; a split group would appear twice.
      if (out.empty() || out.back().name != group) out.push_back({group, {}});
      out.back().tokens << QString::fromLatin1(t.name);
    }
    return out;
  }();
  return groups;
}

WorkingPalette WorkingPalette::at_open(const std::map<QString, Palette>& registry, const QString& current_theme) {
  WorkingPalette w;
  const Palette* source = nullptr;
  auto user = registry.find(USER_DEFINED_THEME);
  if (user != registry.end() && user->second.is_object() && !user->second.empty()) {
    source = &user->second;
  } else if (auto cur = registry.find(current_theme); cur != registry.end()) {
    source = &cur->second;
  }
  for (PaletteMode m : {PaletteMode::Light, PaletteMode::Dark}) {
    // merge_tokens keeps a built-in value wherever the palette has no colour for a token.
    w.set_of(m) = merge_tokens(builtin(m), source ? member(*source, m) : nullptr);
  }
  return w;
}

QString WorkingPalette::colour(PaletteMode mode, const QString& token) const {
  const TokenSet& s = set_of(mode);
  auto it = s.find(token);
  return it != s.end() ? it->second : QString();
}

void WorkingPalette::set_colour(PaletteMode mode, const QString& token, const QColor& colour) {
  // HexRgb drops any alpha, so half-transparent red is stored as "#FF0000". set_hex, in contrast,
  // keeps the letter case as typed.
  set_of(mode)[token] = colour.name(QColor::HexRgb).toUpper();
}

bool WorkingPalette::set_hex(PaletteMode mode, const QString& token, const QString& text) {
  const QString t = text.trimmed();
  if (!is_hex_colour(t)) return false;
  set_of(mode)[token] = t;
  return true;
}

bool WorkingPalette::copy_from(const std::map<QString, Palette>& registry, const QString& name) {
  auto it = registry.find(name);
  if (it == registry.end()) return false;
  // The base is the working set, not the built-in one as in at_open, so tokens the named palette
  // lacks keep their present colours.
  for (PaletteMode m : {PaletteMode::Light, PaletteMode::Dark}) set_of(m) = merge_tokens(set_of(m), member(it->second, m));
  return true;
}

Palette WorkingPalette::to_palette() const {
  Palette p = Palette::object();
  for (PaletteMode m : {PaletteMode::Light, PaletteMode::Dark}) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    const TokenSet& s = set_of(m);
    // at() throws for a token the set lacks, which is why a default-constructed object cannot be
    // saved.
    for (const ThemeToken& t : theme_tokens()) out[t.name] = s.at(QString::fromLatin1(t.name)).toStdString();
    for (const auto& [name, value] : s) {
      if (!builtin(m).count(name)) out[name.toStdString()] = value.toStdString();
    }
    p[palette_member(m)] = std::move(out);
  }
  return p;
}

QStringList start_from_keys(const std::map<QString, Palette>& registry) {
  QStringList keys;
  for (const NamedPalette& p : named_palettes()) {
    const QString k = QString::fromLatin1(p.key);
    if (k != USER_DEFINED_THEME && registry.count(k)) keys << k;
  }
  for (const auto& [k, palette] : registry) {
    // The contains test keeps the menu palettes added above from being listed twice.
    if (k != USER_DEFINED_THEME && !keys.contains(k)) keys << k;
  }
  return keys;
}

QString initial_start_from(const QStringList& keys, const QString& current_theme) {
  if (keys.contains(current_theme)) return current_theme;
  // value(0) gives an empty string for an empty list, where an index would be out of range.
  return keys.value(0);
}

}  // namespace tavorin
