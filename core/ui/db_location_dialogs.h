#pragma once
// The two dialogs of the Settings menu that move the program to another database file: Database
// Location (a new or the local default file, schema created) and Join Network Database (an existing
// file, checked read-only first, columns added only).
#include <QDialog>
#include <functional>
#include <optional>

#include "core/db_switch.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavorin {

class StickerApp;

// The system's file pickers; tests put their own answers here. Nothing: the picker was cancelled.
struct DbFilePickers {
  std::function<std::optional<QString>(QWidget* parent, const QString& current_path)> choose_new;
  std::function<std::optional<QString>(QWidget* parent)> choose_existing;
  static DbFilePickers system();
};

// What switching does to the main window: a waiting autosave is dropped and both forms are emptied
// before anything else, both lists reload afterwards, and the switch is announced.
DbSwitchHooks main_window_switch_hooks(StickerApp& app);

inline constexpr int SAVED_CLOSE_DELAY_MS = 2500;
inline const QString LOAD_ERROR_TITLE = QStringLiteral("Load Error");

class DatabaseLocationDialog : public QDialog {
  Q_OBJECT
 public:
  DatabaseLocationDialog(StickerApp& app, DbFilePickers pickers);
  QLineEdit* entry() const { return entry_; }
  QLabel* status_line() const { return status_; }
  QPushButton* browse_button() const { return browse_; }
  QPushButton* apply_button() const { return apply_; }
  QPushButton* reset_button() const { return reset_; }
  QPushButton* cancel_button() const { return cancel_; }

  void browse();
  void reset_to_local_default();
  void apply_and_save();

 private:
  StickerApp& app_;
  DbFilePickers pickers_;
  QLineEdit* entry_;
  QLabel* status_;
  QPushButton *browse_, *apply_, *reset_, *cancel_;
};

class JoinDatabaseDialog : public QDialog {
  Q_OBJECT
 public:
  JoinDatabaseDialog(StickerApp& app, DbFilePickers pickers);
  QLineEdit* entry() const { return entry_; }
  QLabel* preview() const { return preview_; }
  QPushButton* browse_button() const { return browse_; }
  QPushButton* check_button() const { return check_; }
  QPushButton* connect_button() const { return connect_; }
  QPushButton* cancel_button() const { return cancel_; }

  void browse();
  void check_database();
  void connect_to_database();

 private:
  void show_preview(const QString& text, const QString& colour);
  StickerApp& app_;
  DbFilePickers pickers_;
  QLineEdit* entry_;
  QLabel* preview_;
  QPushButton *browse_, *check_, *connect_, *cancel_;
};

// The menu commands: the PIN gate ("change database settings"), then the dialog.
void open_db_settings(StickerApp& app, DbFilePickers pickers = DbFilePickers::system());
void open_join_db_dialog(StickerApp& app, DbFilePickers pickers = DbFilePickers::system());

}  // namespace tavorin
