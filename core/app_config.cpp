/*
 * Keeps the choice of database in a JSON file and in the running program's paths. Reads go back to
 * the file each time, and a change loads the whole object, edits one key and writes everything
 * back, so other keys survive. Save failures go to a replaceable reporter, which writes to the log
 * until another is installed.
 */
#include "core/app_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/stored_json.h"
#include "core/app_paths.h"
#include "core/error_log.h"

namespace tavorin {

namespace {
void log_config_error(const QString& title, const QString& text) { _tv_log(title + QStringLiteral(": ") + text); }

ConfigErrorReporter& config_reporter() {
  static ConfigErrorReporter r = log_config_error;
  return r;
}
}  // namespace

// An empty reporter brings back the logging one, so config_reporter() can be called without a
// check.
void set_config_error_reporter(ConfigErrorReporter reporter) {
  config_reporter() = reporter ? std::move(reporter) : ConfigErrorReporter(log_config_error);
}

ordered_json _load_app_config() {
  QFile f(paths().CONFIG_PATH);
  if (!f.open(QIODevice::ReadOnly)) return ordered_json::object();
  const QByteArray bytes = f.readAll();
  ordered_json j = parse_stored_json<ordered_json>(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  if (j.is_discarded() || !j.is_object()) return ordered_json::object();
  return j;
}

bool _save_app_config(const ordered_json& data) {
  const QString path = paths().CONFIG_PATH;
  QString error;
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    error = f.errorString();
  } else {
    // The replace handler swaps invalid UTF-8 for U+FFFD, where the default handler would throw.
    const std::string text = data.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    f.write(text.data(), qint64(text.size()));
    // QSaveFile remembers a failed write and makes commit() return false, so this one check covers
    // write() too.
    if (!f.commit()) error = f.errorString();
  }
  if (error.isEmpty()) return true;
  config_reporter()(QStringLiteral("Config Save Error"),
                    QStringLiteral("Could not save Tavorin settings to:\n%1\n\n%2\n\n"
                                   "The database path change will work this session but won't persist after restart.")
                        .arg(path, error));
  return false;
}

QString get_db_path() {
  const ordered_json cfg = _load_app_config();
  auto it = cfg.find("db_path");
  if (it != cfg.end() && it->is_string()) {
    const QString p = QString::fromStdString(it->get<std::string>()).trimmed();
    if (!p.isEmpty()) return p;
  }
  return default_db_path();
}

void set_db_path(const QString& new_path) {
  ordered_json cfg = _load_app_config();
  if (!new_path.isEmpty()) {
    // A relative path would change meaning with the working folder; store it absolute.
    cfg["db_path"] = QFileInfo(new_path).absoluteFilePath().toStdString();
  } else {
    cfg.erase("db_path");
  }
  _save_app_config(cfg);
  // Runs whether or not the save succeeded, so the new path holds for this session, as the error
  // text says.
  paths().DB_PATH = new_path.isEmpty() ? default_db_path() : QFileInfo(new_path).absoluteFilePath();
}

}  // namespace tavorin
