/*
 * Carries an update from the question to the handover of the installer. A check runs on a worker
 * and posts its reply to the UI thread, where a banner or a dialog shows it. Both lead into the
 * same download routine, which fetches and verifies on another worker and ends in finish_download.
 * Worker code holds the Updater and its windows through QPointer and tests them only inside posted
 * steps, since either may be destroyed while a transfer runs. A verified file that nobody will
 * open is deleted.
 */
#include "core/ui/updater.h"

#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include "core/app_paths.h"
#include "core/error_log.h"
#include "core/ui/sticker_app.h"
#include "core/ui/update_windows.h"
#include "core/update_workers.h"

namespace tavorin {

namespace {
// Begins with a blank line because it is appended directly to a finished sentence.
const QString TRY_LATER = QStringLiteral("\n\nPlease try again later or contact Tavorin support.");
}  // namespace

// The app is also the QObject parent and so deletes this object.
Updater::Updater(StickerApp& app, UpdateServiceConfig config, std::shared_ptr<const SignatureVerifier> verifier,
                 std::shared_ptr<DesktopOpener> opener)
    : QObject(&app), app_(app), config_(std::move(config)), verifier_(std::move(verifier)), opener_(std::move(opener)) {}

void Updater::_auto_check_for_update() {
  QPointer<Updater> self(this);
  _run_update_check_async(
      APP_VERSION,
      [self](std::optional<nlohmann::json> reply) {
        // A failed check stays silent at start-up; the fetch has already logged the reason unless
        // it was cancelled.
        if (!reply) return;
        const UpdateInfo info = UpdateInfo::from_json(*reply);
        // Decided here on the worker; only the showing is posted.
        if (!start_up_check_notifies(info)) return;
        UpdateWorkers::post([self, info] {
          if (self) self->_show_update_notification(info);
        });
      },
      config_);
}

void Updater::_show_update_notification(const UpdateInfo& info) {
  if (banner_) banner_->close();
  // The lambda keeps its own copy of info, because the reference ends with this call while the
  // banner's button may be pressed much later.
  banner_ = new UpdateBanner(app_.root(), info, [this, info] {
    _open_installer_with_verification(info.downloadUrl, info.expected_sha256(), info.signatureRequired);
  });
  banner_->show();
}

void Updater::_manual_check_for_update() {
  UpdateCheckDialog dialog(app_.root(), [this](const UpdateInfo& info) {
    _open_installer_with_verification(info.downloadUrl, info.expected_sha256(), info.signatureRequired);
  });
  dialog_ = &dialog;
  // The dialog lives on this function's stack, so this pointer becomes null once exec_modal has
  // returned and the function ends. An answer that arrives later finds null and is dropped.
  QPointer<UpdateCheckDialog> target(&dialog);
  QPointer<Updater> self(this);
  _run_update_check_async(
      APP_VERSION,
      [target, self](std::optional<nlohmann::json> reply) {
        // Stays empty when the check failed; it is still posted, so the open dialog learns of the
        // failure too.
        std::optional<UpdateInfo> info;
        if (reply) info = UpdateInfo::from_json(*reply);
        UpdateWorkers::post([target, self, info] {
          // A dialog the user has closed already gets nothing.
          if (!target) return;
          target->show_result(info);
          if (self) emit self->check_answered();
        });
      },
      config_);
  // Comes after the worker is started, since this call holds the function until the dialog ends;
  // the posted answer is delivered meanwhile.
  app_.exec_modal(dialog);
}

void Updater::_open_installer_with_verification(const QString& url, const QString& expected_sha256, bool sig_required) {
  auto* window = new InstallerProgressWindow(app_.root());
  progress_ = window;
  // The user's Cancel: the transfer watches it beside the quit flag; whatever the worker finds after it
  // is dropped.
  const auto user_cancel = std::make_shared<std::atomic<bool>>(false);
  // The flag is shared because this handler, the worker and the posted step use it at different
  // times, and the last holder frees it. The outcome is reported here at once, without waiting for
  // the transfer to notice, so the later steps emit nothing after a cancel.
  connect(window, &InstallerProgressWindow::cancel_requested, this, [this, user_cancel] {
    user_cancel->store(true);
    _tv_log(QStringLiteral("Installer download cancelled by the user"));
    emit installer_done(int(InstallerOutcome::Stopped));
  });
  window->show();
  QPointer<Updater> self(this);
  QPointer<InstallerProgressWindow> target(window);
  const InstallerRequest request{url, expected_sha256, sig_required};
  // The job takes copies of config and verifier, so it never reads members of an Updater that may
  // be gone.
  UpdateWorkers::start([self, target, request, user_cancel, config = config_,
                        verifier = verifier_](const std::atomic<bool>& stop) mutable {
    config.tls.cancel = &stop;
    // The raw pointer stays valid for the whole transfer because the job itself holds the shared
    // flag.
    config.tls.user_cancel = user_cancel.get();
    const auto status = [target](const QString& text) {
      UpdateWorkers::post([target, text] {
        if (target) target->set_status(text);
      });
    };
    const InstallerResult result = download_and_verify_installer(request, config, *verifier, status);
    // Needs no report: either the cancel handler has already sent one or the program is quitting.
    if (result.outcome == InstallerOutcome::Stopped) return;
    // Catches a cancel that came too late to stop the transfer, for instance during verification.
    // The result is then a complete file that must be removed.
    if (user_cancel->load()) {
      if (result.outcome == InstallerOutcome::Verified) QFile::remove(result.path);
      return;
    }
    if (result.outcome == InstallerOutcome::Verified)
      _tv_log(QStringLiteral("Launching verified installer: %1").arg(result.path));
    // The flag is tested once more on the UI thread, where the cancel handler runs too. A click
    // handled before this step therefore wins, even if the worker saw no cancel.
    UpdateWorkers::post([self, target, result, user_cancel] {
      if (user_cancel->load()) {  // cancelled while this was on its way
        if (result.outcome == InstallerOutcome::Verified) QFile::remove(result.path);
        return;
      }
      if (target) target->finish();
      if (self) {
        self->finish_download(result);
      } else if (result.outcome == InstallerOutcome::Verified) {
        QFile::remove(result.path);  // nobody is left to hand it over
      }
    });
  });
}

// Runs on the UI thread with the worker's result. A successful handover emits installer_done at
// once; failures emit it only after their message box is closed, and Stopped emits nothing.
void Updater::finish_download(const InstallerResult& result) {
  switch (result.outcome) {
    case InstallerOutcome::Verified:
      // The opener returns an error text, or nothing on success. After success the file is left in
      // place for the desktop; after an error it is deleted and the outcome becomes
      // DownloadFailed, although verification had passed.
      if (const std::optional<QString> error = opener_->open(result.path)) {
        _tv_log(QStringLiteral("Installer download/verification error: %1").arg(*error));
        QFile::remove(result.path);
        show_error_later(InstallerOutcome::DownloadFailed, QStringLiteral("Download Failed"),
                         QStringLiteral("Could not download the update. Check your internet connection and try again."));
        return;
      }
      emit installer_done(int(result.outcome));
      return;
    case InstallerOutcome::VerificationFailed:
      show_error_later(result.outcome, QStringLiteral("Verification Failed"),
                       QStringLiteral("The downloaded installer failed verification and was not opened.") + TRY_LATER);
      return;
    case InstallerOutcome::SignatureFailed:
      show_error_later(
          result.outcome, QStringLiteral("Signature Verification Failed"),
          QStringLiteral("The downloaded installer's digital signature could not be verified and was not opened.") +
              TRY_LATER);
      return;
    case InstallerOutcome::DownloadFailed:
      show_error_later(result.outcome, QStringLiteral("Download Failed"),
                       QStringLiteral("Could not download the update. Check your internet connection and try again."));
      return;
    case InstallerOutcome::Stopped:
      return;
  }
}

void Updater::show_error_later(InstallerOutcome outcome, const QString& title, const QString& text) {
  // The progress window closes first; the message follows a moment later.
  QTimer::singleShot(MESSAGE_AFTER_CLOSE_MS, this, [this, outcome, title, text] {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, app_.root());
    // Keeps Qt from guessing that the text is rich text and interpreting markup in it.
    box.setTextFormat(Qt::PlainText);
    app_.exec_modal(box);
    emit installer_done(int(outcome));
  });
}

void Updater::show_about() {
  // Both values go into one arg call, so a percent sign in the version is not taken for a
  // placeholder.
  const QString text = QStringLiteral("\U0001F985 Tavorin\n\nVersion %1\n%2\n\nA smart label printing app.")
                           .arg(APP_VERSION, release_date_line());
  QMessageBox box(QMessageBox::Information, QStringLiteral("About Tavorin"), text, QMessageBox::Ok, app_.root());
  box.setTextFormat(Qt::PlainText);
  app_.exec_modal(box);
}

}  // namespace tavorin
