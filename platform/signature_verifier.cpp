/*
 * Checks a file against a detached Ed25519 signature with OpenSSL and answers with a flag and a
 * status word. Key and signature lengths are tested before the file is touched; then the file is
 * mapped and verified in a single call.
 */
#include "platform/signature_verifier.h"

#include <openssl/evp.h>

#include <QFile>

namespace tavorin {

namespace {
// These deleters let unique_ptr release the OpenSSL objects on every early return in verify.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
}  // namespace

Ed25519SignatureVerifier::Ed25519SignatureVerifier(QByteArray raw_public_key) : key_(std::move(raw_public_key)) {}

SignatureCheck Ed25519SignatureVerifier::verify(const QString& path, const QByteArray& signature) const {
  // The order decides the status word: an unusable key is reported even when the signature is
  // missing too.
  if (key_.size() != PUBLIC_KEY_BYTES) return {false, QStringLiteral("NotTrusted")};
  if (signature.isEmpty()) return {false, QStringLiteral("NotSigned")};
  if (signature.size() != SIGNATURE_BYTES) return {false, QStringLiteral("HashMismatch")};
  std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key_.constData()), size_t(key_.size())));
  if (!key) return {false, QStringLiteral("NotTrusted")};

  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {false, QStringLiteral("UnknownError: ") + f.errorString()};
  // Pure Ed25519 needs the whole message at once; a mapping lets the kernel page it in.
  const qint64 size = f.size();
  const uchar* data = nullptr;
  // A file of zero bytes cannot be mapped, so data points at this byte while the length passed on
  // stays 0.
  static const uchar empty = 0;
  if (size > 0) {
    data = f.map(0, size);
    if (!data) return {false, QStringLiteral("UnknownError: ") + f.errorString()};
  } else {
    data = &empty;
  }
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
  // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a digest
  // named here.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return {false, QStringLiteral("UnknownError: OpenSSL could not start the check")};
  }
  const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                  size_t(signature.size()), data, size_t(size));
  if (size > 0) f.unmap(const_cast<uchar*>(data));
  // Only 1 means a match. Zero and negative results both end as HashMismatch.
  return ok == 1 ? SignatureCheck{true, SIGNATURE_VALID} : SignatureCheck{false, QStringLiteral("HashMismatch")};
}

}  // namespace tavorin
