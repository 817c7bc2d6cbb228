#pragma once
// The settings store: text keys and text values in the shared database's settings table.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/sqlite_db.h"

namespace tavorin {

enum class SettingForm {
  OnAtOne,       // a switch that is on only at "1"
  OnUnlessZero,  // a switch that is on unless "0"
  Number,        // whole number as decimal text
  Choice,        // one of a fixed set of texts
  Text,          // free text or a list
  SeededOnly,    // seeded, never read
};

struct SettingKey {
  const char* key;
  const char* seeded;         // nullptr: never seeded
  const char* default_value;  // what an absent (or, for non-switches, empty) value stands for
  SettingForm form;
};

// Every key in seeding order; the 40 seeded keys first, then the four that exist only once written.
const std::vector<SettingKey>& settings_keys();
const SettingKey* settings_key(const char* key);

// The stored text, or nothing when the key is absent.
std::optional<QString> load_setting(const QString& key);
// On a connection of the caller's; every failure is thrown.
std::optional<QString> load_setting(Connection& conn, const QString& key);
void save_setting(const QString& key, const QString& value);
void save_setting(const QString& key, bool on);
void save_setting(const QString& key, std::int64_t value);
inline void save_setting(const QString& key, int value) { save_setting(key, std::int64_t(value)); }
inline void save_setting(const QString& key, const char* value) { save_setting(key, QString::fromUtf8(value)); }

// Readings by the key table: a switch by its sense, a number or text with the key's default.
bool setting_switch(const char* key);
std::int64_t setting_number(const char* key);
QString setting_text(const char* key);
QString setting_text(Connection& conn, const char* key);

// The pure rules behind those readings, for a value already loaded.
bool switch_value(const SettingKey& k, const std::optional<QString>& stored);
std::int64_t number_value(const SettingKey& k, const std::optional<QString>& stored);
QString text_value(const SettingKey& k, const std::optional<QString>& stored);

}  // namespace tavorin
