/*
 * Streams an installer into a temporary file, compares its hash when one was given, then has its
 * detached signature checked. The temporary file deletes itself unless the last step succeeds, so
 * an early return or an exception leaves nothing behind. The file is flushed and closed before the
 * checks, because they read it again by its path. Failures are logged here, while the caller gets
 * only an outcome.
 */
#include "core/installer_download.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "core/error_log.h"
#include "core/update_checker.h"

namespace tavorin {

namespace {
void log_error(const QString& error) { _tv_log(QStringLiteral("Installer download/verification error: %1").arg(error)); }

InstallerResult failed(QTemporaryFile* file, InstallerOutcome outcome) {
  if (file) file->remove();
  return {outcome, {}};
}

// The detached signature's bytes: empty when the server has none (404); an error text otherwise.
QByteArray fetch_signature(const QUrl& url, const UpdateServiceConfig& config, QString& error) {
  // A 404 leaves the error empty, so the verifier still runs, on empty bytes, and its status is
  // what gets logged. The other failures set the error, and the caller then skips the verifier.
  const HttpsReply r = HttpsClient(config.tls).get(signature_url(url), config.installer_idle_limit_ms, SIGNATURE_MAX_BYTES);
  if (!r.finished) {
    error = QStringLiteral("UnknownError: signature: %1").arg(r.error);
  } else if (r.status == 200) {
    return r.body;
  } else if (r.status != 404) {
    error = QStringLiteral("UnknownError: signature HTTP %1").arg(r.status);
  }
  return {};
}
}  // namespace

QString download_progress_text(int percent) { return QStringLiteral("Downloading\u2026 %1%").arg(percent); }

QUrl signature_url(const QUrl& download) {
  QUrl u = download;
  // The path is read and set in encoded form so that its escapes survive: /a%20b.exe?x=1 becomes
  // /a%20b.exe.sig?x=1. Fully decoded, a %2F would turn into a path separator and name another
  // file.
  u.setPath(download.path(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::StrictMode);
  return u;
}

InstallerResult download_and_verify_installer(const InstallerRequest& request, const UpdateServiceConfig& config,
                                              const SignatureVerifier& verifier,
                                              const std::function<void(const QString&)>& status) {
  const QUrl url(request.url, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    log_error(QStringLiteral("the download address is not an https address: %1").arg(address_for_log(url)));
    return {InstallerOutcome::DownloadFailed, {}};
  }
  QTemporaryFile file(QDir(QDir::tempPath()).filePath(INSTALLER_PREFIX + QStringLiteral("XXXXXX") + INSTALLER_SUFFIX));
  if (!file.open()) {
    log_error(QStringLiteral("could not create a temporary file in %1: %2").arg(QDir::tempPath(), file.errorString()));
    return {InstallerOutcome::DownloadFailed, {}};
  }
  // The unique name replaces the XXXXXX only when the file is opened, so the path cannot be read
  // earlier.
  const QString path = QFileInfo(file.fileName()).absoluteFilePath();
  status(STATUS_DOWNLOADING);

  // Starts below zero so that 0% is shown as well.
  int shown_percent = -1;
  const HttpsReply reply = HttpsClient(config.tls).stream(
      url, config.installer_idle_limit_ms,
      [&](QByteArrayView piece, qint64 received, qint64 length, QString& error) {
        // The length check refuses an oversized installer as soon as its length is known; the
        // received count covers a reply that gives no length or sends more than it announced.
        if (received > config.installer_max_bytes || length > config.installer_max_bytes) {
          error = QStringLiteral("the installer is larger than %1 bytes").arg(config.installer_max_bytes);
          return false;
        }
        if (file.write(piece.data(), piece.size()) != piece.size()) {
          error = QStringLiteral("could not write %1: %2").arg(path, file.errorString());
          return false;
        }
        if (length > 0) {
          // Rounds down, so 1999 of 2000 bytes still shows 99%. A status line goes out only when
          // the whole number changes, not for each piece. Without a length there is no percentage.
          const int p = int(100 * received / length);
          if (p != shown_percent) status(download_progress_text(shown_percent = p));
        }
        return true;
      },
      config.installer_total_limit_ms);
  // Tested before finished, so that quitting the program is reported as Stopped and not logged as
  // a download error.
  if (reply.cancelled) return failed(&file, InstallerOutcome::Stopped);
  if (!reply.finished) {
    log_error(reply.error);
    return failed(&file, InstallerOutcome::DownloadFailed);
  }
  // QFile buffers its writes, so a full disk may show only here, after each write has reported
  // success.
  if (!file.flush()) {
    log_error(QStringLiteral("could not write %1: %2").arg(path, file.errorString()));
    return failed(&file, InstallerOutcome::DownloadFailed);
  }
  file.close();

  status(STATUS_VERIFYING);
  const QString expected = request.expected_sha256;
  // Without a hash the signature alone decides, provided the request asks for one; with neither,
  // the installer is refused.
  if (!expected.isEmpty()) {
    const std::optional<QString> actual = _compute_file_sha256(path);
    if (!actual) {
      log_error(QStringLiteral("could not read %1").arg(path));
      return failed(&file, InstallerOutcome::DownloadFailed);
    }
    // Hex digits may come in either case: AB12 matches ab12.
    if (actual->compare(expected, Qt::CaseInsensitive) != 0) {
      _tv_log(QStringLiteral("Installer checksum mismatch: expected=%1  actual=%2  url=%3")
                  .arg(expected, *actual, address_for_log(url)));
      return failed(&file, InstallerOutcome::VerificationFailed);
    }
    _tv_log(QStringLiteral("Installer SHA-256 verified OK: %1").arg(*actual));
  } else if (!request.sig_required) {
    // Nothing to compare the file with: it is never opened.
    return failed(&file, InstallerOutcome::VerificationFailed);
  }

  // The hash came with the same reply as the address, so only the publisher's signature proves
  // where the file came from: it is checked whether or not the reply asks for it.
  status(STATUS_VERIFYING_SIGNATURE);
  QString fetch_error;
  const QByteArray signature = fetch_signature(url, config, fetch_error);
  // A stop during the signature request may leave a fetch error behind, which would otherwise end
  // as SignatureFailed.
  if (config.tls.cancelled()) return failed(&file, InstallerOutcome::Stopped);
  const SignatureCheck check = fetch_error.isEmpty() ? verifier.verify(path, signature)
                                                     : SignatureCheck{false, fetch_error};
  _tv_log(QStringLiteral("Ed25519 signature status for '%1': %2").arg(QFileInfo(path).fileName(), check.status));
  if (!check.valid) {
    _tv_log(QStringLiteral("Installer Ed25519 signature verification failed: status='%1'  path=%2")
                .arg(check.status, path));
    return failed(&file, InstallerOutcome::SignatureFailed);
  }
  _tv_log(QStringLiteral("Installer Ed25519 signature OK: status='%1'").arg(check.status));
  // From here on the file outlives this function, and removing it is up to the caller.
  file.setAutoRemove(false);
  return {InstallerOutcome::Verified, path};
}

}  // namespace tavorin
