#pragma once
// The update checker's area object: the silent start-up check with its banner, the Check for Updates
// dialog, the verified download handed to the desktop, and the About box. The network work and the
// verification run on worker threads; every window change is posted back to the UI thread.
#include <QObject>
#include <QPointer>
#include <memory>

#include "core/installer_download.h"
#include "core/ui/update_windows.h"
#include "core/update_checker.h"
#include "platform/desktop_opener.h"
#include "platform/signature_verifier.h"

namespace tavorin {

class StickerApp;

inline constexpr int MESSAGE_AFTER_CLOSE_MS = 80;

class Updater : public QObject {
  Q_OBJECT
 public:
  Updater(StickerApp& app, UpdateServiceConfig config, std::shared_ptr<const SignatureVerifier> verifier,
          std::shared_ptr<DesktopOpener> opener);

  void _auto_check_for_update();
  void _manual_check_for_update();
  void _show_update_notification(const UpdateInfo& info);
  void _open_installer_with_verification(const QString& url, const QString& expected_sha256, bool sig_required);
  void show_about();

  UpdateBanner* banner() const { return banner_; }
  InstallerProgressWindow* progress() const { return progress_; }
  UpdateCheckDialog* check_dialog() const { return dialog_; }

 signals:
  void check_answered();                       // the dialog has shown its result
  void installer_done(int outcome);  // an InstallerOutcome, after it was shown (or the file handed over)

 private:
  void finish_download(const InstallerResult& result);
  void show_error_later(InstallerOutcome outcome, const QString& title, const QString& text);

  StickerApp& app_;
  UpdateServiceConfig config_;
  std::shared_ptr<const SignatureVerifier> verifier_;
  std::shared_ptr<DesktopOpener> opener_;
  QPointer<UpdateBanner> banner_;
  QPointer<UpdateCheckDialog> dialog_;
  QPointer<InstallerProgressWindow> progress_;
};

}  // namespace tavorin
