#pragma once
// The main window shell: the toolbar, the notebook and its tab behaviour, Ctrl+V dispatch, auto-refresh
// and the re-theming of the live window. The workbench hands it the settings and the PIN gate, fills its
// pages and then starts it.
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/autosave.h"
#include "core/db_file_stamp.h"
#include "core/observable_vars.h"
#include "core/pin_check.h"
#include "core/pin_gate.h"
#include "core/preferences.h"
#include "core/ui/widget_style.h"
#include "core/ui/window_forms.h"

class QDialog;
class QKeyEvent;
class QMainWindow;
class QPushButton;
class QTabWidget;
class QWidget;
class QFrame;

namespace tavorin {

using KitItem = std::pair<std::int64_t, std::int64_t>;  // sticker id, quantity

class StickerApp : public QObject, public PinCheck {
  Q_OBJECT
 public:
  static constexpr int AUTO_REFRESH_MS = 30000;
  static constexpr int UPDATE_CHECK_DELAY_MS = 5000;
  static constexpr int STARTUP_FOCUS_DELAY_MS = 100;

  // Builds the window's own parts (toolbar, notebook, key filter, timers); the pages are empty until the
  // areas fill them. `forms` may be null (a window without its forms: nothing loads, nothing autosaves).
  StickerApp(QMainWindow* root, Preferences& prefs, PinGate& gate, WindowForms* forms = nullptr);
  ~StickerApp() override;
  // Once the pages are filled: the session row, the start-up loads (a list the store holds busy stays
  // empty until the next refresh), the start-up focus, auto-refresh and the window's palette.
  void start();

  // The window and its notebook; a tab is identified by its page, never by its position.
  enum class Page { Stickers, Kits, LabelBuilder, Statistics };
  QMainWindow* root() const { return root_; }
  QTabWidget* notebook() const { return notebook_; }
  QWidget* page(Page which) const;
  // Shows that page, as a click on its tab does.
  void show_page(Page which);

  // The settings every area reads and writes.
  Preferences& preferences() const { return *prefs_; }

  // Misses and the lock-out live in the gate, on a monotonic clock.
  PinGate& pin_gate() { return pin_gate_; }
  int _pin_fail_count() const { return pin_gate_.fail_count(); }
  std::optional<std::chrono::steady_clock::time_point> _pin_unlock_at() const { return pin_gate_.unlock_at(); }

  // The one autosave timer of both forms.
  AutosaveScheduler* autosave_scheduler() const { return autosave_timer_; }
  // The stamp of the database file as last seen here; auto-refresh reloads when the file's differs.
  const std::optional<DbFileStamp>& file_stamp() const { return db_stamp_; }
  // After a write of our own: the file's new stamp is ours, not another PC's change.
  void note_own_write() { db_stamp_ = _get_db_mtime(); }
  // Forgets the stamp: the next poll takes the file as changed.
  void forget_file_stamp() { db_stamp_.reset(); }
  // Waits the 30 s between two looks at the file while auto-refresh is on.
  const QTimer* auto_refresh_timer() const { return auto_refresh_timer_; }

  // The toolbar.
  QFrame* toolbar_frame() const { return toolbar_frame_; }
  QPushButton* autosave_button() const { return autosave_btn_; }
  QPushButton* lock_button() const { return global_lock_btn_; }
  QPushButton* theme_button() const { return theme_btn_; }

  // Operations of the main window.
  void refresh_all();
  std::optional<DbFileStamp> _get_db_mtime() const;
  void _on_auto_refresh_toggle();
  void _start_auto_refresh();
  void _poll_db_refresh();
  // Settings > Refresh Printer List: announces printer_list_asked; the sticker form fills its drop-down.
  void refresh_printers();
  bool is_effectively_locked(bool item_locked) const;
  bool should_show_preview() const;
  void show_scanner_help();
  // True when the key was Ctrl+V and was handled here.
  bool _on_ctrl_v(QKeyEvent& event);
  void _on_tab_changed();
  void _enable_tab_drag(QTabWidget* notebook);
  void _on_close();
  // File > Exit: the run row is closed and the window closes, which ends the event loop; a pending
  // autosave is dropped with its timer.
  void exit_program();
  // An end asked from outside the window (a logout, a service manager): as Exit, and every event loop
  // ends, so a dialog or menu that is open cannot hold the program up.
  void end_by_request();

  // Toolbar switches.
  void _toggle_autosave();
  void _on_autosave_toggle();
  void _update_autosave_btn();
  void _toggle_global_lock();
  void on_global_lock_toggle();
  void _update_global_lock_btn();

  void _on_tag_sort_change();

  // Autosave; the schedulers take and ignore any arguments a signal passes.
  void _schedule_autosave_sticker() { autosave_timer_->_schedule_autosave_sticker(); }
  void _schedule_autosave_kit() { autosave_timer_->_schedule_autosave_kit(); }
  void _autosave_sticker_now() { autosave_timer_->save_now(AutosaveForm::Sticker); }
  void _autosave_kit_now() { autosave_timer_->save_now(AutosaveForm::Kit); }
  // Whether a form may be autosaved; each form answers for its own.
  bool autosave_form_ready(AutosaveForm form) const;

  // The PIN gate: true when the action may go on. Shows the modal pad when the PIN is asked.
  bool _require_pin(const QString& action = QStringLiteral("perform this action")) override;
  void open_security_settings();
  // Runs a modal dialog and returns its result; tests give their own runner to drive the real dialog, and
  // an empty one runs the dialog's own loop.
  void set_modal_runner(std::function<int(QDialog&)> runner) { run_modal_ = std::move(runner); }
  int exec_modal(QDialog& dialog);

  // Re-theming.
  void _toggle_theme();
  void _apply_theme();
  void _theme_frame_toolbar(QWidget* toolbar);
  void _theme_frame_recursive(QWidget* widget, int depth = 0);
  void _on_color_theme_change(const QString& name);

  // The page of each tab position, in the order shown now.
  std::vector<QWidget*> tab_pages() const;
  QString tab_caption(QWidget* page) const;

 signals:
  // A page was entered (a tab change), after the window's own action on it (clear or collapse, focus).
  void page_entered(QWidget* page);
  // Every key press inside the window, seen once (by the widget it is first delivered to); Return and
  // Enter then also give return_pressed. The scanner listens to both.
  void key_pressed(QKeyEvent* event);
  void return_pressed();
  // Ctrl+V on the Sticker Manager outside text fields: the sticker form takes the clipboard's image.
  void image_paste_asked();
  // What the shell announces to every area; each connects what it must do.
  // After a write that adds or changes many records at once (an import): both lists reload.
  void library_changed();
  // Announced once the program works on another database file; what still names a record of the old
  // file (a design linked to a sticker id) lets go of it.
  void database_switched();
  // Announced just before that: each form lets go of the record it shows, which the new file may hold
  // under the same id.
  void database_switching();
  // After a palette or mode change has restyled the shell and walked the tabs: each area restyles its own.
  void theme_changed();
  // Every folder of both trees closes (start-up, entering a manager tab, the clears of both forms).
  void collapse_all_trees();
  // The tag sort order changed: every list of available values and every pill row is drawn again.
  void tag_sort_changed();
  // The window is up and its lists are loaded (after the start-up collapse of every tree).
  void started();
  // The printer list is to be read again (Refresh Printer List).
  void printer_list_asked();
  // 5 s after start: the quiet look for a newer version.
  void update_check_due();
  // "User-Defined" was chosen before such a palette exists: its editor opens.
  void theme_editor_asked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void init_fields();
  void read_settings();
  void apply_saved_palette();
  void build_toolbar();
  void build_notebook();
  void bind_keys();
  void start_up_focus();
  void swap_tabs(int from, int to);
  QPushButton* toolbar_button(QWidget* parent, const QString& text, const QString& bg, int padx);
  void style_toolbar_button(QPushButton* b, const QString& text, const QString& bg, int padx);

  QMainWindow* root_;
  Preferences* prefs_;
  PinGate& pin_gate_;
  WindowForms* forms_;
  QTabWidget* notebook_ = nullptr;
  QWidget* stickers_page_ = nullptr;
  QWidget* kits_page_ = nullptr;
  QWidget* label_builder_page_ = nullptr;
  QWidget* stats_page_ = nullptr;
  AutosaveScheduler* autosave_timer_ = nullptr;
  std::optional<DbFileStamp> db_stamp_;
  QTimer* auto_refresh_timer_ = nullptr;
  QFrame* toolbar_frame_ = nullptr;
  QPushButton* autosave_btn_ = nullptr;
  QPushButton* global_lock_btn_ = nullptr;
  QPushButton* theme_btn_ = nullptr;
  std::function<int(QDialog&)> run_modal_;
  WidgetStyle widget_style_;  // the application's style sheet in the colours of the palette in force
  QWidget* last_tab_page_ = nullptr;
  struct TabDrag {
    std::optional<int> source;
    bool dragged = false;
  } tab_drag_;
  QWidget* tab_bar_ = nullptr;
  bool ended_ = false;
};

// Whether the keyboard focus is in a text field (line and text edits, combo boxes, spin boxes).
bool is_text_field(const QWidget* w);

}  // namespace tavorin
