#pragma once
// AppConfig: tavorin.cfg, a JSON object whose one key the program reads is db_path.
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>

namespace tavorin {

using ordered_json = nlohmann::ordered_json;

// The object in tavorin.cfg; a missing, unreadable or non-JSON file (or JSON that is not an object)
// counts as an empty object.
ordered_json _load_app_config();

// Writes the whole object (indent 2, non-ASCII as it is) through a save file, so a failed write keeps
// the previous file. On failure reports "Config Save Error" and returns false.
bool _save_app_config(const ordered_json& data);

// db_path trimmed, when it is non-empty text; otherwise the default database.
QString get_db_path();

// Makes new_path the database in use and remembers it; an empty path returns to the default.
void set_db_path(const QString& new_path);

// How a "Config Save Error" reaches the user; the window layer installs a message box.
using ConfigErrorReporter = std::function<void(const QString& title, const QString& text)>;
void set_config_error_reporter(ConfigErrorReporter reporter);

}  // namespace tavorin
