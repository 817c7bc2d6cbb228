/*
 * Turns rows of the settings table into switches, numbers and texts by way of one constant key
 * table. Each setting_ reader pairs the key's table entry with its stored text and hands both to a
 * pure rule, so code that already holds the text gets the same reading without a query. The loads
 * and saves that take no Connection open one per call and swallow a busy file only while
 * startup_lock_wait_active() holds. Saving checks neither key nor range; limits are applied when a
 * number is read.
 */
#include "core/settings.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/db.h"
#include "core/error_log.h"
#include "core/setting_ranges.h"

namespace tavorin {

namespace {
using F = SettingForm;
// Seeded text and default may differ: show_preview is seeded "1" but reads as off when its row is
// absent. Switches never consult the default, so a switch's default here has to agree with its
// form: "0" for OnAtOne, "1" for OnUnlessZero.
const std::vector<SettingKey> kKeys{
    {"global_lock", "0", "0", F::OnAtOne},
    {"show_preview", "1", "0", F::OnAtOne},
    {"preview_size", "small", "small", F::Choice},
    {"preview_px_small", "160", "160", F::Number},
    {"preview_px_medium", "400", "400", F::Number},
    {"preview_px_large", "685", "685", F::Number},
    {"popup_confirm_delete", "0", "0", F::OnAtOne},
    {"popup_print_result", "0", "0", F::OnAtOne},
    {"popup_scanner_alert", "0", "0", F::OnAtOne},
    {"show_save_confirm", "1", "1", F::OnUnlessZero},
    {"kit_silent_print", "1", "1", F::OnUnlessZero},
    {"qty_presets", "1,4,7,10,13,16", "1,4,7,10,13,16", F::Text},
    {"autosave", "0", "0", F::OnAtOne},
    {"tag_sort", "alpha", "alpha", F::Choice},
    {"sticker_sort", "name_az", "name_az", F::Choice},
    {"kit_sort", "name_az", "name_az", F::Choice},
    {"sticker_sash", "0", "0", F::Number},
    {"kit_sash", "0", "0", F::Number},
    {"sticker_brands_collapsed", "0", "0", F::OnAtOne},
    {"sticker_tags_collapsed", "0", "0", F::OnAtOne},
    {"sticker_notes_collapsed", "0", "0", F::OnAtOne},
    {"sticker_master_collapsed", "0", "0", F::OnAtOne},
    {"kit_brands_collapsed", "0", "0", F::OnAtOne},
    {"kit_tags_collapsed", "0", "0", F::OnAtOne},
    {"kit_notes_collapsed", "0", "0", F::OnAtOne},
    {"kit_master_collapsed", "0", "0", F::OnAtOne},
    {"security_mode", "0", "0", F::OnAtOne},
    {"security_pin", "", "", F::Text},
    {"security_protect_edits", "1", "1", F::OnUnlessZero},
    {"security_protect_print", "0", "0", F::OnAtOne},
    {"security_protect_settings", "0", "0", F::OnAtOne},
    {"kit_add_dialog_geom", "540x620", "", F::SeededOnly},
    {"kit_add_preview_h", "160", "", F::SeededOnly},
    {"kit_preview_size", "small", "small", F::Choice},
    {"import_allow_duplicates", "0", "0", F::OnAtOne},
    {"auto_refresh", "0", "0", F::OnAtOne},
    {"import_dpi", "300", "300", F::Number},
    {"sticker_clear_on_enter", "1", "1", F::OnUnlessZero},
    {"kit_clear_on_enter", "1", "1", F::OnUnlessZero},
    {"tree_collapse_on_clear", "1", "1", F::OnUnlessZero},
    {"color_theme", nullptr, "Tavorin_Elite_Maroon", F::Choice},
    {"show_bonus_btn", nullptr, "1", F::OnUnlessZero},
    {"add_kit_dialog_geo", nullptr, "540x640", F::Text},
    {"add_kit_sash_pos", nullptr, "", F::Number},
};

// Makes a misspelt key fail loudly instead of passing for an absent setting. load_setting and
// save_setting have no such check.
const SettingKey& required_key(const char* key) {
  const SettingKey* k = settings_key(key);
  if (!k) throw std::logic_error(std::string("unknown settings key: ") + key);
  return *k;
}
}  // namespace

const std::vector<SettingKey>& settings_keys() { return kKeys; }

// Compares the characters, case included, not the pointers. The result points into the constant
// table, so it stays valid while the program runs and must not be deleted.
const SettingKey* settings_key(const char* key) {
  for (const SettingKey& k : kKeys) {
    if (std::strcmp(k.key, key) == 0) return &k;
  }
  return nullptr;
}

std::optional<QString> load_setting(Connection& conn, const QString& key) {
  Statement st = conn.prepare("SELECT value FROM settings WHERE key = ?", {key});
  if (!st.step()) return std::nullopt;
  // A key stored with a NULL value reads as present but empty.
  return st.row().text("value");
}

// During start-up an empty result can also mean that the file was locked, so it does not prove the
// key is absent.
std::optional<QString> load_setting(const QString& key) {
  try {
    Connection conn = get_conn();
    return load_setting(conn, key);
  } catch (const DbError& e) {
    // Another PC holding the file while the window comes up: the key's default serves this run.
    if (!e.is_busy() || !startup_lock_wait_active()) throw;
    _tv_log(QStringLiteral("Start-up could not read the setting %1: %2").arg(key, e.text()));
    return std::nullopt;
  }
}

void save_setting(const QString& key, const QString& value) {
  try {
    Connection conn = get_conn();
    // OR REPLACE overwrites the old value only through a uniqueness rule on key; without one, each
    // save would add another row.
    conn.exec("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)", {key, value});
  } catch (const DbError& e) {
    // A start-up write that must wait for another PC is given up, so the window still opens.
    if (!e.is_busy() || !startup_lock_wait_active()) throw;
    _tv_log(QStringLiteral("Start-up could not save the setting %1: %2").arg(key, e.text()));
  }
}

// "1" and "0" read correctly under both switch forms, so the caller need not know which one a key
// has.
void save_setting(const QString& key, bool on) { save_setting(key, on ? QStringLiteral("1") : QStringLiteral("0")); }

void save_setting(const QString& key, std::int64_t value) { save_setting(key, QString::number(value)); }

// The forms differ only for texts other than "0" and "1": a missing value or "yes" is on under
// OnUnlessZero and off under OnAtOne. Nothing is trimmed, so " 0" counts as on under OnUnlessZero.
bool switch_value(const SettingKey& k, const std::optional<QString>& stored) {
  if (k.form == SettingForm::OnUnlessZero) return !stored || *stored != QLatin1String("0");
  return stored && *stored == QLatin1String("1");
}

// Number keys not named here, such as sticker_sash, get no range and pass through number_value
// unclamped.
std::optional<SettingRange> setting_range(const char* key) {
  for (const char* k : {"preview_px_small", "preview_px_medium", "preview_px_large"}) {
    if (std::strcmp(k, key) == 0) return SettingRange{PREVIEW_PX_MIN, PREVIEW_PX_MAX};
  }
  if (std::strcmp(key, "import_dpi") == 0) return SettingRange{IMPORT_DPI_MIN, IMPORT_DPI_MAX};
  return std::nullopt;
}

std::int64_t number_value(const SettingKey& k, const std::optional<QString>& stored) {
  bool ok = false;
  std::int64_t v = 0;
  // ok stays false when nothing is parsed, and toLongLong clears it for text like "12.5" or a
  // number too large for 64 bits.
  if (stored && !stored->trimmed().isEmpty()) v = stored->trimmed().toLongLong(&ok);
  // A missing, empty or non-numeric value stands for the default.
  if (!ok) v = QString::fromLatin1(k.default_value).toLongLong();
  // Clamping comes after the fallback, so defaults are held to the range too. For preview_px_small
  // "5000" gives 1200, "-5" gives 50 and "abc" gives the default 160.
  if (const std::optional<SettingRange> r = setting_range(k.key)) v = std::clamp(v, r->min, r->max);
  return v;
}

// A key with a non-empty default cannot be made empty: qty_presets saved as an empty text reads as
// its default list again. Text of spaces alone is kept, unlike in number_value.
QString text_value(const SettingKey& k, const std::optional<QString>& stored) {
  if (!stored || stored->isEmpty()) return QString::fromUtf8(k.default_value);
  return *stored;
}

bool setting_switch(const char* key) {
  return switch_value(required_key(key), load_setting(QString::fromLatin1(key)));
}

std::int64_t setting_number(const char* key) {
  return number_value(required_key(key), load_setting(QString::fromLatin1(key)));
}

QString setting_text(const char* key) { return text_value(required_key(key), load_setting(QString::fromLatin1(key))); }
// Reads through the caller's connection, so it sees that connection's uncommitted writes, and a
// lock is thrown even during start-up.
QString setting_text(Connection& conn, const char* key) {
  return text_value(required_key(key), load_setting(conn, QString::fromLatin1(key)));
}

}  // namespace tavorin
