// Detached Ed25519 signatures: what the openssl program signs verifies here, and nothing else does.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/signature_verifier.h"
#include "support/https_test_server.h"

namespace tavorin {
namespace {

using test::make_signing_key;
using test::openssl_sign;

// A failed ASSERT here returns only from this helper, so the calling test runs on. WriteOnly
// empties an existing file first, which lets a test rewrite the same path, and the QFile closes on
// return, so the bytes are on disk before another reader opens them.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The bytes follow from the index alone, so two calls with the same length give equal data. The
// tampered copy below relies on this to differ from the signed file in one byte. For example,
// index 8 gives (63352 + 31) & 0xFF = 151.
QByteArray random_bytes(int n) {
  QByteArray b(n, Qt::Uninitialized);
  // At index 300000 the product is 2375700000, above the int limit of 2147483647, hence the 64-bit
  // factor.
  for (int i = 0; i < n; ++i) b[i] = char((qint64(i) * 7919 + (i >> 3) * 31) & 0xFF);  // no int overflow
  return b;
}

TEST(SignatureVerifier, AcceptsOnlyTheFileThePinnedKeySigned) {
  QTemporaryDir dir;
  const auto key = make_signing_key(dir.path(), "publisher");
  const auto other = make_signing_key(dir.path(), "stranger");
  // Stops here if a key is not 32 bytes, because the short-key case takes the first 31 and must
  // really be one short.
  ASSERT_EQ(key.raw_public.size(), 32);
  ASSERT_EQ(other.raw_public.size(), 32);
  // A folder name with an apostrophe, blanks and a dollar sign is only ever a path.
  const QString folder = dir.filePath("it's a $HOME folder");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = QDir(folder).filePath("Tavorin_Setup_x.exe");
  write(file, random_bytes(300001));
  const QByteArray good = openssl_sign(key, file, dir.path());
  const QByteArray stranger = openssl_sign(other, file, dir.path());
  // The cases with 63 and 65 bytes are built from this length.
  ASSERT_EQ(good.size(), 64);
  QByteArray flipped_sig = good;
  // XOR with 1 changes the byte whatever its value, so the result can't equal the good signature
  // by chance.
  flipped_sig[10] = char(flipped_sig[10] ^ 0x01);

  const QString tampered = dir.filePath("tampered.exe");
  QByteArray bytes = random_bytes(300001);
  bytes[150000] = char(bytes[150000] ^ 0x40);
  write(tampered, bytes);

  const Ed25519SignatureVerifier pinned(key.raw_public);
  struct Case {
    const char* what;
    // A reference, so the verifiers have to be declared before the table and outlive it.
    const SignatureVerifier& verifier;
    QString path;
    QByteArray signature;
    bool valid;
    QString status;
  };
  // The braces matter: with QByteArray() this line would declare a function instead of an object.
  const Ed25519SignatureVerifier no_key(QByteArray{});
  const Ed25519SignatureVerifier short_key(key.raw_public.left(31));
  const Case cases[] = {
      {"signed by the publisher", pinned, file, good, true, "Valid"},
      {"a byte of the file changed", pinned, tampered, good, false, "HashMismatch"},
      {"a bit of the signature changed", pinned, file, flipped_sig, false, "HashMismatch"},
      {"signed by another key", pinned, file, stranger, false, "HashMismatch"},
      {"a signature cut short", pinned, file, good.left(63), false, "HashMismatch"},
      {"a signature with a byte more", pinned, file, good + "x", false, "HashMismatch"},
      {"no signature", pinned, file, {}, false, "NotSigned"},
      {"no key pinned", no_key, file, good, false, "NotTrusted"},
      {"a key of the wrong length", short_key, file, good, false, "NotTrusted"},
  };
  for (const Case& c : cases) {
    const SignatureCheck r = c.verifier.verify(c.path, c.signature);
    EXPECT_EQ(r.valid, c.valid) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
  }
  const SignatureCheck missing = pinned.verify(dir.filePath("gone.exe"), good);
  EXPECT_FALSE(missing.valid);
  // Only the prefix is compared; the detail after it is left open.
  EXPECT_TRUE(missing.status.startsWith("UnknownError: ")) << missing.status.toStdString();
}

// RFC 8032, section 7.1, test 1: the empty message (which the openssl program will not sign). A vector
// nobody here made.
TEST(SignatureVerifier, PassesTheRfc8032Vector) {
  QTemporaryDir dir;
  const QString empty = dir.filePath("empty");
  write(empty, {});
  const QByteArray key = QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const QByteArray sig = QByteArray::fromHex(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
      "655141438e7a100b");
  EXPECT_TRUE(Ed25519SignatureVerifier(key).verify(empty, sig).valid);
  // The same key and signature must fail once the file holds one byte, so the success above
  // depends on the content.
  write(empty, "x");
  EXPECT_FALSE(Ed25519SignatureVerifier(key).verify(empty, sig).valid);
}

}  // namespace
}  // namespace tavorin
