/*
 * Holds the program's preferences in memory, loaded once from the settings store when the object
 * is built. Switches and texts are observable variables whose changed signal writes the new value
 * back, so setting one is enough to save it. Preview sizes and the import resolution are plain
 * values, saved by their setters.
 */
#include "core/preferences.h"

#include "core/preview_settings.h"
#include "core/settings.h"
#include "core/theme_manager.h"

namespace tavorin {

namespace {
// A stored name the theme manager does not know gives the default palette, so user palettes must
// be registered before Preferences is built. The stored setting itself is left as it is.
QString stored_palette_name() {
  QString name = load_setting(QStringLiteral("color_theme")).value_or(QString());
  return TM().has_theme(name) ? name : DEFAULT_THEME_NAME;
}
}  // namespace

// Members are built in the order the class declares them, not in the order of this list.
// saved_switch fills switch_keys_ while the list runs, so that map must be declared before the
// switches.
Preferences::Preferences(std::vector<int> qty_presets, QObject* parent)
    : QObject(parent),
      global_lock(saved_switch("global_lock")),
      global_show_preview(saved_switch("show_preview")),
      popup_confirm_delete(saved_switch("popup_confirm_delete")),
      popup_print_result(saved_switch("popup_print_result")),
      popup_scanner_alert(saved_switch("popup_scanner_alert")),
      show_save_confirm(saved_switch("show_save_confirm")),
      kit_silent_print(saved_switch("kit_silent_print")),
      import_allow_duplicates(saved_switch("import_allow_duplicates")),
      autosave(saved_switch("autosave")),
      auto_refresh(saved_switch("auto_refresh")),
      sticker_clear_on_enter(saved_switch("sticker_clear_on_enter")),
      kit_clear_on_enter(saved_switch("kit_clear_on_enter")),
      tree_collapse_on_clear(saved_switch("tree_collapse_on_clear")),
      show_bonus_btn(saved_switch("show_bonus_btn")),
      security_mode(saved_switch("security_mode")),
      security_protect_edits(saved_switch("security_protect_edits")),
      security_protect_print(saved_switch("security_protect_print")),
      security_protect_settings(saved_switch("security_protect_settings")),
      preview_size(saved_text("preview_size", setting_text("preview_size"))),
      kit_preview_size(saved_text("kit_preview_size", setting_text("kit_preview_size"))),
      tag_sort(saved_text("tag_sort", setting_text("tag_sort"))),
      sticker_sort(saved_text("sticker_sort", setting_text("sticker_sort"))),
      kit_sort(saved_text("kit_sort", setting_text("kit_sort"))),
      color_theme(saved_text("color_theme", stored_palette_name())),
      preview_sizes_{{QStringLiteral("small"), int(setting_number("preview_px_small"))},
                     {QStringLiteral("medium"), int(setting_number("preview_px_medium"))},
                     {QStringLiteral("large"), int(setting_number("preview_px_large"))}},
      import_dpi_(setting_number("import_dpi")),
      qty_presets_(std::move(qty_presets)) {}

SwitchVar* Preferences::saved_switch(const char* key) {
  // The value is given to the constructor, before the signal is connected, so loading a setting
  // does not write it back. The variable belongs to this object, which deletes it.
  auto* v = new SwitchVar(setting_switch(key), this);
  const QString name = QString::fromLatin1(key);
  switch_keys_[v] = name;
  connect(v, &SwitchVar::changed, this, [name](bool on) { save_setting(name, on); });
  return v;
}

TextVar* Preferences::saved_text(const char* key, const QString& value) {
  auto* v = new TextVar(value, this);
  const QString name = QString::fromLatin1(key);
  connect(v, &TextVar::changed, this, [name](const QString& text) { save_setting(name, text); });
  return v;
}

// Setting a switch to the value it already has emits nothing, so that case is saved directly: with
// the switch on, store(variable, true) still writes the setting. A variable that saved_switch did
// not make has no key and is not written then.
void Preferences::store(SwitchVar* variable, bool on) {
  if (variable->get() != on) {
    variable->set(on);  // writes itself
    return;
  }
  if (auto it = switch_keys_.find(variable); it != switch_keys_.end()) save_setting(it->second, on);
}

int Preferences::preview_px(const QString& size, int fallback) const {
  const auto it = preview_sizes_.find(size);
  return it != preview_sizes_.end() ? it->second : fallback;
}

void Preferences::set_preview_sizes(const std::map<QString, int>& sizes) {
  save_preview_sizes(sizes);
  // Merges instead of replacing: a map holding only "large" leaves small and medium as they were.
  for (const auto& [key, px] : sizes) preview_sizes_[key] = px;
}

void Preferences::set_import_dpi(std::int64_t dpi) {
  save_setting(QStringLiteral("import_dpi"), QString::number(dpi));
  import_dpi_ = dpi;
}

// Changes only the list in memory; no setting is written here. The signal follows the assignment,
// so listeners read the new list, and it is sent even when the list is the same.
void Preferences::set_qty_presets(std::vector<int> presets) {
  qty_presets_ = std::move(presets);
  emit qty_presets_changed();
}

}  // namespace tavorin
