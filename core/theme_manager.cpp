/*
 * Supplies the colour text behind each theme token and decides which palette and mode it comes
 * from. Palettes are read from JSON files into a registry; choosing one lays its colours over the
 * built-in light and dark sets, and the set for the current mode is copied into the tokens that
 * getters read. Loading or saving a palette changes only the registry, so set_color_theme must
 * follow before new colours show. Both registry functions work on the single manager behind TM().
 */
#include "core/theme_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <memory>
#include <stdexcept>

#include "core/stored_json.h"
#include "core/app_paths.h"

namespace tavorin {

namespace {
const QString FENCE = QStringLiteral("```");

TokenSet builtin_set(bool dark) {
  TokenSet s;
  for (const ThemeToken& t : theme_tokens()) {
    s[QString::fromLatin1(t.name)] = QString::fromLatin1(dark ? t.dark : t.light);
  }
  return s;
}

// Nothing is returned alike for a file that is absent, cannot be opened, is not JSON or nests too
// deep, so callers can go on to their next source.
std::optional<nlohmann::ordered_json> read_json_file(const QString& path) {
  QFile f(path);
  if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QString text = strip_fences(QString::fromUtf8(f.readAll()));
  const std::string utf8 = text.toStdString();
  nlohmann::ordered_json j = parse_stored_json<nlohmann::ordered_json>(utf8);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// Hands out the owning pointer itself, not the manager, so that reset_TM can replace the object. A
// reference kept from TM() dangles after that.
std::unique_ptr<ThemeManager>& tm_instance() {
  static std::unique_ptr<ThemeManager> tm = std::make_unique<ThemeManager>();
  return tm;
}
}  // namespace

// The macro list also generates the getters of ThemeManager, so one new row there adds both the
// table entry and the getter. The row for bg becomes {"Backgrounds", "bg", "#F8F1F1", "#2A1520"}.
const std::vector<ThemeToken>& theme_tokens() {
#define TV_TOKEN_ROW(group, name, light, dark) {group, #name, light, dark},
  static const std::vector<ThemeToken> table{TV_THEME_TOKENS(TV_TOKEN_ROW)};
#undef TV_TOKEN_ROW
  return table;
}

// Each key must equal a registry key; set_color_theme ignores a key that was not loaded.
const std::vector<NamedPalette>& named_palettes() {
  static const std::vector<NamedPalette> table{
      {"Tavorin_Elite_Maroon", "\U0001F985", "Tavorin Elite Maroon"},
      {"Clear_Sky_Blue", "\U0001F324\uFE0F", "Clear Sky Blue"},
      {"Soaring_Verdelle", "\U0001F332", "Soaring Verdelle"},
      {"Golden_Talon", "\u2728", "Golden Talon"},
      {"Blush_Apex", "\U0001F338", "Blush Apex"},
      {"User_Defined", "\U0001F3A8", "User-Defined"},
  };
  return table;
}

bool is_hex_colour(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  return re.match(text).hasMatch();
}

// Text that does not start with a fence is only trimmed. Otherwise each fence line goes, with any
// language word on it: "```json", "{}", "```" leaves "{}".
QString strip_fences(const QString& text) {
  const QString trimmed = text.trimmed();
  if (!trimmed.startsWith(FENCE)) return trimmed;
  QStringList kept;
  for (const QString& line : trimmed.split(QLatin1Char('\n'))) {
    if (!line.trimmed().startsWith(FENCE)) kept << line;
  }
  return kept.join(QLatin1Char('\n'));
}

TokenSet merge_tokens(const TokenSet& base, const nlohmann::ordered_json* member) {
  TokenSet out = base;
  if (!member || !member->is_object()) return out;
  for (const auto& [name, value] : member->items()) {
    const QString key = QString::fromStdString(name);
    const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
    const bool known = base.count(key) > 0;
    // A known token only takes a real colour; names we do not use are carried along untouched.
    if (known && !is_hex_colour(text)) continue;
    // An unknown name needs a string but not a colour: "note": "x" is kept, "note": 5 is dropped.
    // A known accent given as "red" keeps its base value.
    if (!known && !value.is_string()) continue;
    out[key] = text;
  }
  return out;
}

ThemeManager::ThemeManager() : _theme_light(LIGHT()), _theme_dark(DARK()), _tokens(LIGHT()) {}

const TokenSet& ThemeManager::LIGHT() {
  static const TokenSet s = builtin_set(false);
  return s;
}

const TokenSet& ThemeManager::DARK() {
  static const TokenSet s = builtin_set(true);
  return s;
}

QString ThemeManager::get(const QString& token) const {
  auto it = _tokens.find(token);
  if (it == _tokens.end()) throw std::out_of_range("unknown theme token: " + token.toStdString());
  return it->second;
}

void ThemeManager::set_color_theme(const QString& name) {
  auto it = _all_themes.find(name);
  if (it == _all_themes.end()) return;
  _current_theme_name = name;
  const Palette& p = it->second;
  const auto member = [&p](const char* key) -> const nlohmann::ordered_json* {
    if (!p.is_object() || !p.contains(key)) return nullptr;
    return &p.at(key);
  };
  // Both sets start again from the built-in values, so nothing of the previous palette lingers,
  // and toggle can switch later without the registry. A missing member, or a palette that is no
  // object, gives the plain built-in set.
  _theme_light = merge_tokens(LIGHT(), member("LIGHT"));
  _theme_dark = merge_tokens(DARK(), member("DARK"));
  _tokens = is_dark() ? _theme_dark : _theme_light;
}

void ThemeManager::toggle() {
  _mode = is_dark() ? QStringLiteral("light") : QStringLiteral("dark");
  // is_dark() now answers for the mode just set. _tokens is a copy, so it must be assigned again
  // whenever the mode or either set changes.
  _tokens = is_dark() ? _theme_dark : _theme_light;
}

ThemeManager& TM() { return *tm_instance(); }

void reset_TM() { tm_instance() = std::make_unique<ThemeManager>(); }

void _load_color_themes() {
  _load_color_themes(QCoreApplication::applicationDirPath(), paths().APP_DIR);
}

void _load_color_themes(const QString& exe_dir, const QString& data_dir) {
  std::map<QString, Palette> table;
  for (const QString& dir : {exe_dir, data_dir}) {
    if (dir.isEmpty()) continue;
    auto doc = read_json_file(QDir(dir).filePath(COLOR_TOKENS_FILE));
    // An array or a bare value does not count and the next folder is tried; an empty object does
    // count and ends the search.
    if (!doc || !doc->is_object()) continue;
    for (const auto& [key, palette] : doc->items()) table[QString::fromStdString(key)] = palette;
    break;
  }
  if (!data_dir.isEmpty()) {
    auto user = read_json_file(QDir(data_dir).filePath(USER_THEME_FILE));
    // Placed after the shared file, so the user's own palette replaces a User_Defined entry found
    // there.
    if (user && user->is_object()) table[USER_DEFINED_THEME] = *user;
  }
  TM().set_registry(std::move(table));
}

std::optional<QString> _save_user_custom_theme(const Palette& data) {
  return _save_user_custom_theme(data, paths().APP_DIR);
}

std::optional<QString> _save_user_custom_theme(const Palette& data, const QString& data_dir) {
  QSaveFile f(QDir(data_dir).filePath(USER_THEME_FILE));
  if (!f.open(QIODevice::WriteOnly)) return f.errorString();
  // dump(2) keeps non-ASCII characters as they are (UTF-8), as the file format asks.
  const std::string text = data.dump(2);
  // QSaveFile puts the new content in place only at commit. After a short write commit is not
  // reached, and the earlier file stays as it was.
  if (f.write(text.data(), qint64(text.size())) != qint64(text.size()) || !f.commit()) return f.errorString();
  TM().register_theme(USER_DEFINED_THEME, data);
  return std::nullopt;
}

}  // namespace tavorin
