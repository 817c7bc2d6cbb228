/*
 * Turns build-time macros into the service address, the Base64-decoded public key and the
 * release-date line; limits keep their defaults.
 */
#include "core/update_config.h"

namespace tavorin {

UpdateServiceConfig build_update_config() {
  UpdateServiceConfig c;
  c.base = QUrl(QStringLiteral(TAVORIN_UPDATE_SERVICE_URL));
  c.public_key = QByteArray::fromBase64(QByteArrayLiteral(TAVORIN_UPDATE_PUBLIC_KEY));
  return c;
}

QString release_date_line() { return QStringLiteral(TAVORIN_RELEASE_DATE_LINE); }

}  // namespace tavorin
