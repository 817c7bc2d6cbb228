#pragma once
// Asking the update service whether a newer version exists: the request, the reply's fields with
// their defaults and senses, and the background check. No widgets here.
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/update_config.h"

namespace tavorin {

// The reply of the update service, every member optional.
struct UpdateInfo {
  bool updateAvailable = false;   // only the value true counts
  bool supported_is_false = false;  // `supported` is exactly false (what the start-up check reacts to)
  bool supported_falsy = false;     // `supported` is false, null, 0 or empty text (the banner and dialog)
  QString latestVersion;
  QString downloadUrl;
  QString releaseDate;
  QString releaseNotes;
  QString sha256;
  QString installerSha256;
  bool signatureRequired = false;  // any true-like value counts

  static UpdateInfo from_json(const nlohmann::json& reply);
  // `sha256`, else `installerSha256`.
  QString expected_sha256() const;
};

// Python's truth rule for a JSON value: false, null, 0, "" and empty arrays and objects are false.
bool json_truthy(const nlohmann::json& value);

// The address of the request: the service's base, the check's path, currentVersion in the query.
QUrl update_check_url(const QUrl& base, const QString& current_version);

// Performs the request; the reply's JSON object, or nothing after logging why (status, transport,
// a body that is not a JSON object, one larger than the cap).
std::optional<nlohmann::json> _fetch_update_info(const QString& current_version, const UpdateServiceConfig& config);

// Runs _fetch_update_info on a worker thread and calls on_result there with its result.
void _run_update_check_async(const QString& current_version,
                             std::function<void(std::optional<nlohmann::json>)> on_result,
                             UpdateServiceConfig config);

// The start-up check shows its banner only for a newer version or a version that is no longer supported.
bool start_up_check_notifies(const UpdateInfo& info);

// The lower-case hex SHA-256 of a file read in pieces of 65536 bytes; nothing when it cannot be read.
std::optional<QString> _compute_file_sha256(const QString& path);

}  // namespace tavorin
