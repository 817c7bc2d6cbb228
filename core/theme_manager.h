#pragma once
// The colour tokens and fonts every part of the interface reads, the registry of named palettes and
// the light or dark mode. Widget styling built from these lives in core/ui/widget_style.h.
#include <QColor>
#include <QString>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace tavorin {

// group, token, built-in light value, built-in dark value; in the palette editor's order.
#define TV_THEME_TOKENS(X)                                \
  X("Backgrounds", bg, "#F8F1F1", "#2A1520")              \
  X("Backgrounds", bg_panel, "#FEF9F9", "#3A1E28")        \
  X("Backgrounds", bg_toolbar, "#5C2030", "#1E0C16")      \
  X("Backgrounds", bg_input, "#FEF9F9", "#3A1E28")        \
  X("Backgrounds", bg_tree, "#FEF9F9", "#301828")         \
  X("Backgrounds", bg_alt, "#EFE4E4", "#5A4848")          \
  X("Text", fg, "#2E1818", "#F0DDE0")                     \
  X("Text", fg_muted, "#8A6060", "#AA8888")               \
  X("Text", fg_inv, "#FFFFFF", "#FFFFFF")                 \
  X("Accent", accent, "#A83248", "#D46878")               \
  X("Accent", accent2, "#C47A38", "#D09868")              \
  X("Accent", accent_dark, "#882035", "#B04858")          \
  X("Safe / OK", safe, "#3A8060", "#5AAA80")              \
  X("Safe / OK", safe_dark, "#2A6048", "#3A8060")         \
  X("Info", info, "#5A6AAA", "#8098D0")                   \
  X("Info", info_dark, "#3A4A88", "#6078B0")              \
  X("Warning", warn, "#B06030", "#D08058")                \
  X("Warning", warn_dark, "#8A4820", "#B06038")           \
  X("Danger", danger, "#A83030", "#D46868")               \
  X("Danger", danger_dark, "#882020", "#B04848")          \
  X("Purple / Slate", purple, "#7A4A9A", "#AA78C0")       \
  X("Purple / Slate", purple_dark, "#5A2A78", "#8858A0")  \
  X("Purple / Slate", slate, "#8A6565", "#A07878")        \
  X("Purple / Slate", slate_dark, "#6A4545", "#805858")   \
  X("Borders", border, "#DEC8C8", "#502838")              \
  X("Borders", separator, "#EAD8D8", "#401E2C")           \
  X("Borders", scrollbar, "#CEB8B8", "#502838")           \
  X("Tree", tree_sel, "#D0E4F8", "#C8DCEF")               \
  X("Tree", tree_sel_fg, "#1A1A1A", "#111111")            \
  X("Tree", tree_folder, "#5A6AAA", "#8098D0")            \
  X("Tree", tree_locked, "#B06030", "#D08058")            \
  X("Tree", tree_miss, "#A83030", "#D46868")              \
  X("Drag", drag_bg, "#FFE0E5", "#5A2535")                \
  X("Drag", drag_fg, "#E03060", "#FF6B80")                \
  X("Tags", tag_bg, "#EFE4E4", "#401E2C")                 \
  X("Tags", tag_fg, "#2E1818", "#F0DDE0")                 \
  X("Tags", tag_sel_bg, "#A83248", "#D46878")             \
  X("Tags", tag_sel_fg, "#FFFFFF", "#FFFFFF")             \
  X("Misc", lock_bg, "#FAE8E8", "#4A2020")                \
  X("Misc", check_bg, "#F8F1F1", "#3A1E28")               \
  X("Misc", preview_bg, "#E0CCCC", "#301828")             \
  X("Misc", tooltip_bg, "#5C2030", "#1E0C16")             \
  X("Misc", tooltip_fg, "#F8F1F1", "#F0DDE0")             \
  X("Misc", nb_active, "#FEF9F9", "#3A1E28")              \
  X("Misc", nb_inactive, "#E0CCCC", "#301828")            \
  X("Misc", nb_tab_bg, "#F8F1F1", "#2A1520")

struct ThemeToken {
  const char* group;
  const char* name;
  const char* light;
  const char* dark;
};
const std::vector<ThemeToken>& theme_tokens();

// Token name to colour text ("#RRGGBB").
using TokenSet = std::map<QString, QString>;
// A palette object: {"LIGHT": {token: colour}, "DARK": {...}}, both members optional.
using Palette = nlohmann::ordered_json;

struct NamedPalette {
  const char* key;
  const char* icon;
  const char* caption;
};
// The palettes of the Color Theme menu, in menu order; User_Defined last.
const std::vector<NamedPalette>& named_palettes();

inline const QString DEFAULT_THEME_NAME = QStringLiteral("Tavorin_Elite_Maroon");
inline const QString USER_DEFINED_THEME = QStringLiteral("User_Defined");
inline const QString COLOR_TOKENS_FILE = QStringLiteral("color_tokens.json");
inline const QString USER_THEME_FILE = QStringLiteral("user_custom_theme.json");

// "#" and six hex digits; anything else from a palette file keeps the built-in value.
bool is_hex_colour(const QString& text);

// The palette file's text with a surrounding fenced block removed (see the palette file format).
QString strip_fences(const QString& text);

// The built-in set overlaid with a palette member's valid colours; unknown names are carried along.
TokenSet merge_tokens(const TokenSet& base, const nlohmann::ordered_json* member);

class ThemeManager {
 public:
  static inline const QString FONT_UI = QStringLiteral("Segoe UI");
  static inline const QString FONT_MONO = QStringLiteral("Consolas");

  ThemeManager();

  static const TokenSet& LIGHT();
  static const TokenSet& DARK();

  // The colour text of a token in the set in force; a name the set lacks is a programming error.
  QString get(const QString& token) const;
  QColor color(const QString& token) const { return QColor(get(token)); }
  const TokenSet& tokens() const { return _tokens; }

#define TV_TOKEN_GETTER(group, name, light, dark) \
  QString name() const { return get(QStringLiteral(#name)); }
  TV_THEME_TOKENS(TV_TOKEN_GETTER)
#undef TV_TOKEN_GETTER

  QString mode() const { return _mode; }
  bool is_dark() const { return _mode == QLatin1String("dark"); }
  QString current_theme_name() const { return _current_theme_name; }

  // Makes a registered palette the one in force; an unregistered key changes nothing.
  void set_color_theme(const QString& name);
  void toggle();

  const std::map<QString, Palette>& all_themes() const { return _all_themes; }
  bool has_theme(const QString& name) const { return _all_themes.count(name) > 0; }
  void set_registry(std::map<QString, Palette> registry) { _all_themes = std::move(registry); }
  void register_theme(const QString& name, Palette palette) { _all_themes[name] = std::move(palette); }

 private:
  std::map<QString, Palette> _all_themes;
  QString _mode = QStringLiteral("light");
  QString _current_theme_name = DEFAULT_THEME_NAME;
  TokenSet _theme_light;
  TokenSet _theme_dark;
  TokenSet _tokens;
};

// The one theme manager of the program; reset_TM gives tests a fresh one.
ThemeManager& TM();
void reset_TM();

// Fills the registry from color_tokens.json (executable folder, then data folder; the first that
// reads and parses wins) and user_custom_theme.json in the data folder.
void _load_color_themes();
void _load_color_themes(const QString& exe_dir, const QString& data_dir);

// Writes the user palette with an indent of 2 and registers it as User_Defined. Returns the
// system's error text when the file cannot be written (the registry is then left as it was).
std::optional<QString> _save_user_custom_theme(const Palette& data);
std::optional<QString> _save_user_custom_theme(const Palette& data, const QString& data_dir);

}  // namespace tavorin
