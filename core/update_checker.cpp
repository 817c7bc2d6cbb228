/*
 * Builds the version request, checks the reply in stages and turns its JSON into an UpdateInfo
 * with typed fields. _run_update_check_async wraps the blocking fetch in a worker job and calls
 * back on that worker, so the callback must post any window work itself. Replies that fail a stage
 * become an empty optional, while odd members inside a valid object fall back to defaults. The
 * file hash stands apart from the request and shares no state with it.
 */
#include "core/update_checker.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrlQuery>

#include "core/error_log.h"
#include "core/update_workers.h"

namespace tavorin {

namespace {
constexpr qint64 HASH_PIECE_BYTES = 65536;

// A missing member and one of another type both give empty text: a latestVersion of 5 reads as
// empty, not as "5".
QString text_member(const nlohmann::json& reply, const char* key) {
  auto it = reply.find(key);
  if (it == reply.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}
}  // namespace

bool json_truthy(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return false;
    case nlohmann::json::value_t::boolean:
      return v.get<bool>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      // Unsigned values beyond the signed range wrap to negative numbers but never to 0, so the
      // test still holds.
      return v.get<std::int64_t>() != 0;
    case nlohmann::json::value_t::number_float:
      return v.get<double>() != 0.0;
    case nlohmann::json::value_t::string:
      return !v.get_ref<const std::string&>().empty();
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
      return !v.empty();
    default:
      return false;
  }
}

UpdateInfo UpdateInfo::from_json(const nlohmann::json& reply) {
  UpdateInfo info;
  if (!reply.is_object()) return info;
  // Strict on purpose of the type: 1 or "true" leaves this false.
  if (auto it = reply.find("updateAvailable"); it != reply.end()) info.updateAvailable = it->is_boolean() && it->get<bool>();
  if (auto it = reply.find("supported"); it != reply.end()) {
    // The two senses differ for values such as null: supported_is_false stays false, so start-up
    // is not alerted by it, while supported_falsy becomes true. When the member is absent both
    // stay false, meaning supported.
    info.supported_is_false = it->is_boolean() && !it->get<bool>();
    info.supported_falsy = !json_truthy(*it);
  }
  info.latestVersion = text_member(reply, "latestVersion");
  info.downloadUrl = text_member(reply, "downloadUrl");
  info.releaseDate = text_member(reply, "releaseDate");
  info.releaseNotes = text_member(reply, "releaseNotes");
  info.sha256 = text_member(reply, "sha256");
  info.installerSha256 = text_member(reply, "installerSha256");
  // Looser than updateAvailable: the text "false" is not empty and therefore requires a signature,
  // while "" and 0 do not.
  if (auto it = reply.find("signatureRequired"); it != reply.end()) info.signatureRequired = json_truthy(*it);
  return info;
}

// Empty when the reply carried neither hash.
QString UpdateInfo::expected_sha256() const { return sha256.isEmpty() ? installerSha256 : sha256; }

// Trailing slashes are cut first so that the joined path has no double slash: a base path of
// "/app//" becomes "/app/api/app-version". A query already in the base is replaced.
QUrl update_check_url(const QUrl& base, const QString& current_version) {
  QUrl url = base;
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  url.setPath(path + UPDATE_CHECK_PATH);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("currentVersion"), current_version);
  url.setQuery(query);
  return url;
}

std::optional<nlohmann::json> _fetch_update_info(const QString& current_version, const UpdateServiceConfig& config) {
  const HttpsClient client(config.tls);
  const HttpsReply reply =
      client.get(update_check_url(config.base, current_version), config.check_time_limit_ms, config.reply_max_bytes);
  // Tested before finished so that a deliberate stop is not logged as a failure.
  if (reply.cancelled) return std::nullopt;
  if (!reply.finished) {
    _tv_log(QStringLiteral("update check failed: %1").arg(reply.error));
    return std::nullopt;
  }
  if (reply.status != 200) {
    _tv_log(QStringLiteral("update check HTTP %1").arg(reply.status));
    return std::nullopt;
  }
  // The last argument turns exceptions off; malformed text yields a discarded value, tested below,
  // instead of a throw on the worker.
  nlohmann::json body = nlohmann::json::parse(reply.body.constData(), reply.body.constData() + reply.body.size(),
                                              nullptr, false);
  // The parser takes a NUL byte for the end of its input, so whatever follows one would go unread;
  // JSON text never holds a raw NUL.
  if (body.is_discarded() || reply.body.contains('\0')) {
    _tv_log(QStringLiteral("update check failed: the reply is not JSON"));
    return std::nullopt;
  }
  if (!body.is_object()) {
    _tv_log(QStringLiteral("update check failed: the reply is not a JSON object"));
    return std::nullopt;
  }
  return body;
}

void _run_update_check_async(const QString& current_version,
                             std::function<void(std::optional<nlohmann::json>)> on_result,
                             UpdateServiceConfig config) {
  // The job owns its copy of config and is mutable, so setting the cancel pointer leaves the
  // caller's config alone. The copied version text outlives the caller's reference.
  UpdateWorkers::start([current_version, on_result = std::move(on_result), config](const std::atomic<bool>& stop) mutable {
    config.tls.cancel = &stop;
    std::optional<nlohmann::json> reply = _fetch_update_info(current_version, config);
    if (stop) return;  // the program is quitting: nobody is left to tell
    on_result(std::move(reply));
  });
}

bool start_up_check_notifies(const UpdateInfo& info) { return info.updateAvailable || info.supported_is_false; }

// An empty file gives the hash of no data, not an empty optional.
std::optional<QString> _compute_file_sha256(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  QByteArray piece(HASH_PIECE_BYTES, Qt::Uninitialized);
  for (;;) {
    const qint64 n = f.read(piece.data(), HASH_PIECE_BYTES);
    // A read error part-way discards the work, so the hash of a partly read file is never
    // returned.
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    // Only the n bytes just read are hashed. The buffer starts uninitialised and a short last
    // piece leaves older bytes behind it: with full reads, 150000 bytes arrive as 65536, 65536 and
    // 18928.
    hash.addData(QByteArrayView(piece.constData(), n));
  }
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace tavorin
