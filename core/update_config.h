#pragma once
// Where the update check and the installer download go, whom they trust, and their limits. The
// program uses the build's own values; tests point a copy at a local server.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include "platform/https_client.h"

namespace tavorin {

inline constexpr int UPDATE_CHECK_TIME_LIMIT_MS = 10000;
inline constexpr int INSTALLER_IDLE_LIMIT_MS = 120000;
inline constexpr int INSTALLER_TOTAL_LIMIT_MS = 30 * 60 * 1000;  // 2 GB at about 10 Mbit/s
inline constexpr qint64 UPDATE_REPLY_MAX_BYTES = 1 << 20;         // the version reply is a few hundred bytes
inline constexpr qint64 INSTALLER_MAX_BYTES = qint64(2) << 30;    // a full disk helps nobody
inline constexpr qint64 SIGNATURE_MAX_BYTES = 4096;
inline const QString UPDATE_CHECK_PATH = QStringLiteral("/api/app-version");

struct UpdateServiceConfig {
  QUrl base;                  // the service's https base address
  HttpsConfig tls;            // trust store (empty: the system's) and the cancel flag
  QByteArray public_key;      // raw Ed25519 key installers are signed with
  int check_time_limit_ms = UPDATE_CHECK_TIME_LIMIT_MS;
  int installer_idle_limit_ms = INSTALLER_IDLE_LIMIT_MS;
  int installer_total_limit_ms = INSTALLER_TOTAL_LIMIT_MS;
  qint64 reply_max_bytes = UPDATE_REPLY_MAX_BYTES;
  qint64 installer_max_bytes = INSTALLER_MAX_BYTES;
};

// The build's update service, its pinned public key and the system's trust store.
UpdateServiceConfig build_update_config();

// The About box's release-date line, fixed when the program is built.
QString release_date_line();

}  // namespace tavorin
