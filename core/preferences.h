#pragma once
// The user's settings as the running program holds them: the switches, sizes, sort orders, quantity
// presets and security switches of the menus, the toolbar, the tabs and the designer. One object, one
// owner: a change through any reader is seen by every other through the value's changed signal, and
// the value writes itself to the settings store under its key.
#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/observable_vars.h"

namespace tavorin {

class Preferences : public QObject {
  Q_OBJECT
  // Filled while the switches below are made, so it comes first.
  std::map<const SwitchVar*, QString> switch_keys_;

 public:
  // Reads every value from the settings store; qty_presets is the global list as read by its own rule.
  explicit Preferences(std::vector<int> qty_presets, QObject* parent = nullptr);

  SwitchVar* const global_lock;
  SwitchVar* const global_show_preview;  // "show_preview"
  SwitchVar* const popup_confirm_delete;
  SwitchVar* const popup_print_result;
  SwitchVar* const popup_scanner_alert;
  SwitchVar* const show_save_confirm;
  SwitchVar* const kit_silent_print;
  SwitchVar* const import_allow_duplicates;
  SwitchVar* const autosave;
  SwitchVar* const auto_refresh;
  SwitchVar* const sticker_clear_on_enter;
  SwitchVar* const kit_clear_on_enter;
  SwitchVar* const tree_collapse_on_clear;
  SwitchVar* const show_bonus_btn;
  SwitchVar* const security_mode;
  SwitchVar* const security_protect_edits;
  SwitchVar* const security_protect_print;
  SwitchVar* const security_protect_settings;

  TextVar* const preview_size;      // "small", "medium" or "large" on the sticker form
  TextVar* const kit_preview_size;  // the same on the kit form
  TextVar* const tag_sort;
  TextVar* const sticker_sort;
  TextVar* const kit_sort;
  TextVar* const color_theme;  // a palette the theme manager knows, else the default one

  // Writes the switch's value even when it holds it already, so a dialog's Save stores what it shows
  // whatever another PC wrote meanwhile.
  void store(SwitchVar* variable, bool on);

  // The preview edge in pixels by size name ("small", "medium", "large").
  const std::map<QString, int>& preview_sizes() const { return preview_sizes_; }
  int preview_px(const QString& size, int fallback) const;
  // Stored first, in one transaction; a store that refuses keeps the sizes in force and throws.
  void set_preview_sizes(const std::map<QString, int>& sizes);

  std::int64_t import_dpi() const { return import_dpi_; }
  // Stored first; a store that refuses keeps the resolution in force and throws.
  void set_import_dpi(std::int64_t dpi);

  // The global quantity presets of both forms' preset rows. Their dialog stores them with its own
  // message on a refusal; this holds them for the run and tells the rows.
  const std::vector<int>& qty_presets() const { return qty_presets_; }
  void set_qty_presets(std::vector<int> presets);

  // The folder the last image browse ended in, for this run only.
  std::optional<QString> last_browse_dir;

 signals:
  void qty_presets_changed();

 private:
  SwitchVar* saved_switch(const char* key);
  TextVar* saved_text(const char* key, const QString& value);

  std::map<QString, int> preview_sizes_;
  std::int64_t import_dpi_ = 300;
  std::vector<int> qty_presets_;
};

}  // namespace tavorin
