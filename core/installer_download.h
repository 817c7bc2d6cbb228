#pragma once
// The worker's part of an update: the installer streamed into a temporary file, its SHA-256 compared
// with the reply's, and its detached signature (the download address with ".sig" added to its path)
// checked against the pinned publisher key. Every failure removes the file. No widgets here.
#include <QString>
#include <functional>

#include "core/update_config.h"
#include "platform/signature_verifier.h"

namespace tavorin {

inline const QString INSTALLER_PREFIX = QStringLiteral("Tavorin_Setup_");
inline const QString INSTALLER_SUFFIX = QStringLiteral(".exe");

inline const QString STATUS_CONNECTING = QStringLiteral("Connecting\u2026");
inline const QString STATUS_DOWNLOADING = QStringLiteral("Downloading installer\u2026");
inline const QString STATUS_VERIFYING = QStringLiteral("Verifying integrity\u2026");
inline const QString STATUS_VERIFYING_SIGNATURE = QStringLiteral("Verifying digital signature\u2026");
QString download_progress_text(int percent);  // "Downloading… {p}%"

struct InstallerRequest {
  QString url;
  QString expected_sha256;  // empty: the reply gave none
  bool sig_required = false;
};

enum class InstallerOutcome {
  Verified,            // the file is kept at path, ready to be handed to the desktop
  VerificationFailed,  // hash mismatch, or neither a hash nor a signature was asked for
  SignatureFailed,
  DownloadFailed,      // file, connection, time limit, HTTP error status, writing
  Stopped,             // the program is quitting
};

struct InstallerResult {
  InstallerOutcome outcome = InstallerOutcome::DownloadFailed;
  QString path;  // the kept file (Verified only)
};

// The signature's address: the download address with ".sig" appended to its path, query kept.
QUrl signature_url(const QUrl& download);

// Runs on a worker thread. status receives each status line as it changes.
InstallerResult download_and_verify_installer(const InstallerRequest& request, const UpdateServiceConfig& config,
                                              const SignatureVerifier& verifier,
                                              const std::function<void(const QString&)>& status);

}  // namespace tavorin
