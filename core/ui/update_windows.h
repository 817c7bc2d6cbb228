#pragma once
// The update check's windows: the start-up banner, the Check for Updates dialog and the download's
// progress window. They only show what the Updater hands them; every text from the server is shown
// as plain text.
#include <QDialog>
#include <functional>

#include "core/update_checker.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tavorin {

// "Update Required" or "Update Available": stays above the other windows, not resizable.
class UpdateBanner : public QDialog {
  Q_OBJECT
 public:
  UpdateBanner(QWidget* main_window, const UpdateInfo& info, std::function<void()> on_download);
  // 16 px in from the main window's right edge and 56 px below its top, never at a negative position.
  void place_over(QWidget* main_window);

  QLabel* header() const { return header_; }
  QLabel* text() const { return text_; }
  QPushButton* download_button() const { return download_; }  // null without a download address
  QPushButton* dismiss_button() const { return dismiss_; }

 private:
  QLabel *header_, *text_;
  QPushButton* download_ = nullptr;
  QPushButton* dismiss_;
};

// "Check for Updates": shows "Checking for updates…" until show_result() fills the content area.
class UpdateCheckDialog : public QDialog {
  Q_OBJECT
 public:
  UpdateCheckDialog(QWidget* main_window, std::function<void(const UpdateInfo&)> on_download);
  // Empties the content area and shows what the reply says (no reply: the "Could not reach" text).
  void show_result(const std::optional<UpdateInfo>& info);

  QWidget* content() const { return content_; }
  QPushButton* download_button() const { return download_; }
  QPushButton* close_button() const { return close_; }
  QPlainTextEdit* notes_box() const { return notes_; }  // null unless the reply had release notes
  // The texts of the content area's labels, top to bottom.
  QStringList content_texts() const;

 private:
  void recentre();
  QWidget* main_window_;
  QWidget* content_;
  QVBoxLayout* content_lay_;
  QPushButton *download_, *close_;
  QPlainTextEdit* notes_ = nullptr;
  std::function<void(const UpdateInfo&)> on_download_;
  std::optional<UpdateInfo> info_;
};

// "Downloading Update": modal while the worker runs; its close box does nothing. Its Cancel closes it
// and tells the owner to stop the download, so a server that stalls never holds the program.
class InstallerProgressWindow : public QDialog {
  Q_OBJECT
 public:
  explicit InstallerProgressWindow(QWidget* main_window);
  void set_status(const QString& text);
  QString status() const;
  void finish();  // the only way it closes
  QPushButton* cancel_button() const { return cancel_; }

 signals:
  void cancel_requested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  QLabel* status_;
  QPushButton* cancel_;
  bool finishing_ = false;
};

}  // namespace tavorin
