#pragma once
// Whether a downloaded file carries a valid detached signature by the publisher's key. The status
// words follow the ones the Windows signature check reports, so the log reads the same: "Valid",
// "NotSigned" (no signature), "HashMismatch" (the signature does not fit this file), "NotTrusted" (no
// usable publisher key) and "UnknownError: ..." (the file could not be read).
#include <QByteArray>
#include <QString>
#include <memory>

namespace tavorin {

struct SignatureCheck {
  bool valid = false;
  QString status;
};

inline const QString SIGNATURE_VALID = QStringLiteral("Valid");

class SignatureVerifier {
 public:
  virtual ~SignatureVerifier() = default;
  // `signature` is the detached signature's bytes as fetched. Safe to call from any thread.
  virtual SignatureCheck verify(const QString& path, const QByteArray& signature) const = 0;
};

// Ed25519 (RFC 8032) over the whole file, checked with OpenSSL; the file is mapped, not read into memory.
class Ed25519SignatureVerifier : public SignatureVerifier {
 public:
  static constexpr int PUBLIC_KEY_BYTES = 32;
  static constexpr int SIGNATURE_BYTES = 64;
  // The raw 32-byte public key; any other length trusts nothing.
  explicit Ed25519SignatureVerifier(QByteArray raw_public_key);
  SignatureCheck verify(const QString& path, const QByteArray& signature) const override;

 private:
  QByteArray key_;
};

}  // namespace tavorin
