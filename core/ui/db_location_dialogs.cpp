/*
 * Lets the user point the program at another database file, either a new or local one or an
 * existing shared one. Both dialogs sit behind the PIN gate, test the typed path first and then
 * take the same road: switch_and_reload calls switch_database with hooks that drop waiting saves
 * and reload the main window. A path that fails its test leaves the database in force untouched.
 * Once the switch is made it stands, even if the lists cannot be loaded from the new file.
 */
#include "core/ui/db_location_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ui/accessible_name.h"
#include "core/app_paths.h"
#include "core/db.h"
#include "core/theme_manager.h"
#include "core/ui/colour_button.h"
#include "core/ui/dialog_parts.h"
#include "core/ui/fonts.h"
#include "core/ui/sticker_app.h"

namespace tavorin {

namespace {
const QString ACTION_DATABASE = QStringLiteral("change database settings");
const QString NOTE_COLOUR = QStringLiteral("#555");
const QString HINT_COLOUR = QStringLiteral("#888");
const QString UNC_EXAMPLE = QStringLiteral("UNC example:  \\\\SERVER\\Share\\Tavorin\\stickers.db");
const QString DB_FILTER = QStringLiteral("SQLite database (*.db);;All files (*)");
const QString BROWSE = QStringLiteral("Browse\u2026");
constexpr int SIDE_PX = 16;
constexpr int LOCATION_ENTRY_CHARS = 56, JOIN_ENTRY_CHARS = 52;

QLabel* text(QWidget* parent, const QString& t, int pt, bool bold, const QString& colour) {
  return plain_label(parent, t, ui_font(pt, bold), colour);
}

// Both widgets belong to the parent passed to path_row; the struct only carries the pointers to
// the dialog's fields.
struct PathRow {
  QLineEdit* entry;
  QPushButton* browse;
};
// The caption, the path entry with its Browse… button, and the UNC example under them.
PathRow path_row(QWidget* parent, QVBoxLayout* lay, const QString& caption, int chars, const QString& value) {
  QLabel* caption_label = text(parent, caption, 10, true, TM().fg());
  lay->addWidget(caption_label);
  auto* row = new QHBoxLayout();
  auto* e = new QLineEdit(value, parent);
  name_by_label(caption_label, e);
  e->setFont(ui_font(10));
  // The width is counted in characters of the entry's own font, so the font has to be set before
  // this line.
  e->setFixedWidth(chars_wide(e->font(), chars) + 8);
  auto* b = new QPushButton(BROWSE, parent);
  b->setFont(ui_font(9));
  // A push button in a QDialog is auto-default unless told otherwise, and Enter in the path entry
  // could then open the file picker.
  b->setAutoDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  row->addWidget(e);
  row->addWidget(b);
  row->addStretch();
  lay->addLayout(row);
  lay->addWidget(text(parent, UNC_EXAMPLE, 8, false, HINT_COLOUR));
  return {e, b};
}

void frame(QDialog* d, const QString& name, const QString& title) {
  paint_dialog(d, name, title);
  d->setModal(true);
}

void message(StickerApp& app, QMessageBox::Icon icon, const QString& title, const QString& body) {
  QMessageBox box(icon, title, body, QMessageBox::Ok, app.root());
  // Paths and error texts come from outside; as plain text, a "<" in them is shown and not read as
  // markup.
  box.setTextFormat(Qt::PlainText);
  app.exec_modal(box);
}

// The switch itself holds once the path is stored; a list that cannot be read from the new file (a
// lock that outlasts the busy time, a table an older program never made) is told, not thrown.
QString switch_and_reload(StickerApp& app, const QString& path, DbSwitchRoad road, bool& loaded) {
  DbSwitchHooks hooks = main_window_switch_hooks(app);
  QString load_error;
  // The original hook is copied out first because hooks.refresh_all is replaced next. Calling it
  // through hooks from inside the new lambda would call the lambda itself without end.
  const auto reload = hooks.refresh_all;
  // Captures locals by reference, so this hook must not be called after the function has returned.
  // Only the reload is guarded here; an exception thrown by another part of switch_database still
  // reaches the caller.
  hooks.refresh_all = [&] {
    try {
      reload();
    } catch (const std::exception& e) {
      load_error = QString::fromUtf8(e.what());
    }
  };
  const QString in_force = switch_database(path, road, hooks);
  loaded = load_error.isEmpty();
  if (!loaded) {
    // Both texts go into a single arg call, so a "%2" that happens to be in the path is not taken
    // for a place marker.
    message(app, QMessageBox::Warning, LOAD_ERROR_TITLE,
            QStringLiteral("Tavorin now uses this database, but could not load its lists:\n%1\n\n%2").arg(in_force, load_error));
  }
  // Returned on failure to load as well, since the path has been switched by then; the caller
  // learns of the failure through loaded.
  return in_force;
}
}  // namespace

// The pickers that show real file dialogs. Both return nothing when the user cancels, which the
// dialogs take as "leave the entry alone". A caller may pass other functions in their place.
DbFilePickers DbFilePickers::system() {
  DbFilePickers p;
  p.choose_new = [](QWidget* parent, const QString& current) -> std::optional<QString> {
    QFileDialog d(parent, QStringLiteral("Choose or create database file"));
    // Save mode lets the user name a file that does not exist yet, which an open dialog would
    // refuse.
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setNameFilter(DB_FILTER);
    // A name typed without an ending gets one: "stickers" becomes "stickers.db".
    d.setDefaultSuffix(QStringLiteral("db"));
    // Choosing an existing database replaces nothing, so there is nothing to confirm.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    const QFileInfo fi(current);
    // The folder of the current file may be gone or out of reach, such as a share that is offline;
    // the dialog then keeps its own starting folder.
    if (fi.absoluteDir().exists()) d.setDirectory(fi.absolutePath());
    d.selectFile(fi.fileName());
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().first();
  };
  p.choose_existing = [](QWidget* parent) -> std::optional<QString> {
    const QString f = QFileDialog::getOpenFileName(parent, QStringLiteral("Select existing Tavorin database"), QString(),
                                                   DB_FILTER);
    // Cancel comes back from Qt as an empty string and is turned into no value here.
    if (f.isEmpty()) return std::nullopt;
    return f;
  };
  return p;
}

// The hooks hold a reference to app, so they must not outlive it. release_forms is meant for the
// time before the new file is in force, refresh_all for the time after.
DbSwitchHooks main_window_switch_hooks(StickerApp& app) {
  DbSwitchHooks h;
  h.release_forms = [&app] {
    // A save still waiting would land on the new file's record with the same id.
    app.autosave_scheduler()->cancel();
    emit app.database_switching();
    // Slots run by the signal may schedule a save again while they let go of their records, so the
    // scheduler is emptied a second time.
    app.autosave_scheduler()->cancel();
  };
  h.refresh_all = [&app] {
    // Comes first: if it throws, neither the new baseline nor the signal follows, and
    // switch_and_reload turns the exception into a warning.
    app.refresh_all();
    // The new file's time is the baseline: auto-refresh must not reload what was just loaded.
    app.note_own_write();
    // Sent last, so listeners find the main window already showing the new file's data.
    emit app.database_switched();
  };
  return h;
}

// The entry starts with the path in force, so applying without an edit tests and selects the same
// file again. Apply, reset and browse each work on the entry's text; only apply goes further.
DatabaseLocationDialog::DatabaseLocationDialog(StickerApp& app, DbFilePickers pickers)
    : QDialog(app.root()), app_(app), pickers_(std::move(pickers)) {
  frame(this, QStringLiteral("tv_db_location"), QStringLiteral("Database Location \u2014 New / Local"));
  auto* lay = new QVBoxLayout(this);
  // The window keeps to the size its content asks for: it grows when the status line is filled,
  // and the user cannot resize it.
  lay->setSizeConstraint(QLayout::SetFixedSize);
  lay->setContentsMargins(SIDE_PX, 14, SIDE_PX, 14);
  lay->addWidget(text(this, QStringLiteral("\U0001F5C4\uFE0F  Set Database Location"), 11, true, TM().fg()));
  lay->addWidget(text(this,
                      QStringLiteral("Use this to point to a new empty database or to reset to the local default.\n"
                                     "For connecting to an EXISTING shared database, use 'Join Network Database' "
                                     "instead."),
                      9, false, NOTE_COLOUR));
  lay->addWidget(text(this, QStringLiteral("Settings saved to: %1").arg(paths().CONFIG_PATH), 8, false, TM().safe()));
  lay->addSpacing(8);
  const PathRow path = path_row(this, lay, QStringLiteral("Database file path:"), LOCATION_ENTRY_CHARS, paths().DB_PATH);
  entry_ = path.entry;
  browse_ = path.browse;
  status_ = text(this, QString(), 9, false, TM().safe());
  lay->addWidget(status_);
  auto* buttons = new QHBoxLayout();
  apply_ = colour_button(this, QStringLiteral("\u2705  Apply & Save"), TM().safe(), 11, true, 16);
  reset_ = colour_button(this, QStringLiteral("\U0001F504  Reset to Local Default"), TM().slate(), 10, false, 22);
  cancel_ = colour_button(this, QStringLiteral("\u274C  Cancel"), TM().danger(), 10, false, 10);
  for (QPushButton* b : {apply_, reset_, cancel_}) buttons->addWidget(b);
  buttons->addStretch();
  lay->addLayout(buttons);

  connect(browse_, &QPushButton::clicked, this, [this] { browse(); });
  connect(reset_, &QPushButton::clicked, this, [this] { reset_to_local_default(); });
  connect(apply_, &QPushButton::clicked, this, [this] { apply_and_save(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void DatabaseLocationDialog::browse() {
  if (!pickers_.choose_new) return;
  // The picker starts from the file in force, not from whatever has been typed into the entry.
  if (auto chosen = pickers_.choose_new(this, paths().DB_PATH)) entry_->setText(*chosen);
}

// Fills in the entry only. The database stays as it is until Apply & Save is pressed.
void DatabaseLocationDialog::reset_to_local_default() { entry_->setText(default_db_path()); }

// Checks for an empty path, then a trial opening, then the switch. The first two leave the dialog
// open with the typed text, so the user can correct it.
void DatabaseLocationDialog::apply_and_save() {
  const QString path = entry_->text().trimmed();
  if (path.isEmpty()) {
    message(app_, QMessageBox::Warning, QStringLiteral("Invalid Path"), QStringLiteral("Please enter a file path."));
    return;
  }
  // A returned text means failure and no value means success. This has to come before the switch,
  // which stores the path.
  if (const std::optional<QString> error = test_open_database(path)) {
    message(app_, QMessageBox::Critical, QStringLiteral("Cannot Open Database"),
            QStringLiteral("Could not open database at:\n%1\n\n%2").arg(path, *error));
    return;
  }
  bool loaded = false;
  // loaded is not looked at afterwards: a failed load has already been told by switch_and_reload,
  // and the path is saved either way.
  const QString in_force = switch_and_reload(app_, path, DbSwitchRoad::NewLocation, loaded);
  status_->setText(QStringLiteral("\u2705  Saved & connected: %1").arg(in_force));
  // The delay leaves the status line readable for a moment. With the dialog as context, the timer
  // does nothing if the user closes the dialog and it is destroyed sooner.
  QTimer::singleShot(SAVED_CLOSE_DELAY_MS, this, &QDialog::accept);
}

// Unlike the location dialog, this one starts with an empty entry and a disabled connect button. A
// successful check_database enables the button, and connect_to_database verifies once more before
// it switches.
JoinDatabaseDialog::JoinDatabaseDialog(StickerApp& app, DbFilePickers pickers)
    : QDialog(app.root()), app_(app), pickers_(std::move(pickers)) {
  frame(this, QStringLiteral("tv_join_db"), QStringLiteral("Join Network Database"));
  auto* lay = new QVBoxLayout(this);
  lay->setSizeConstraint(QLayout::SetFixedSize);
  lay->setContentsMargins(SIDE_PX, 14, SIDE_PX, 14);
  lay->addWidget(text(this, QStringLiteral("\U0001F310  Join an Existing Shared Database"), 11, true, TM().fg()));
  lay->addWidget(text(this,
                      QStringLiteral("\u26A0\uFE0F  This will NOT delete or overwrite any existing stickers or kits.\n"
                                     "    Your app will simply start reading from the shared database.\n"
                                     "    Both computers see and share the same data in real time."),
                      9, false, TM().warn()));
  lay->addSpacing(8);
  const PathRow path = path_row(this, lay, QStringLiteral("Path to shared database:"), JOIN_ENTRY_CHARS, QString());
  entry_ = path.entry;
  browse_ = path.browse;
  auto* box = new QGroupBox(QStringLiteral("  Database Preview  "), this);
  box->setFont(ui_font(9, true));
  // The title of a group box is drawn in the WindowText colour, so a changed copy of the palette
  // is set to make it follow the theme.
  QPalette caption = box->palette();
  caption.setColor(QPalette::WindowText, QColor(TM().fg()));
  box->setPalette(caption);
  auto* box_lay = new QVBoxLayout(box);
  preview_ = text(box, QString(), 10, false, HINT_COLOUR);
  preview_->setFont(ui_font(10));
  box_lay->addWidget(preview_);
  lay->addWidget(box);
  // Needs preview_, so it can only come after the label has been made.
  show_preview(QStringLiteral("Click 'Check Database' to verify before connecting."), HINT_COLOUR);
  check_ = colour_button(this, QStringLiteral("\U0001F50D  Check Database"), TM().info(), 10, true, 22);
  connect_ = colour_button(this, QStringLiteral("\U0001F50C  Connect to This Database"), TM().safe(), 11, true, 28);
  // setStyleSheet replaces the whole sheet, so the disabled look is appended to the existing one;
  // otherwise the button would lose the look it got from colour_button.
  connect_->setStyleSheet(connect_->styleSheet() + QStringLiteral(" QPushButton:disabled { background: %1; color: %2; }")
                                                     .arg(TM().bg_alt(), TM().fg_muted()));
  connect_->setEnabled(false);
  cancel_ = colour_button(this, QStringLiteral("\u274C  Cancel"), TM().danger(), 10, false, 12);
  for (QPushButton* b : {check_, connect_, cancel_}) lay->addWidget(b, 0, Qt::AlignHCenter);

  connect(browse_, &QPushButton::clicked, this, [this] { browse(); });
  connect(check_, &QPushButton::clicked, this, [this] { check_database(); });
  connect(connect_, &QPushButton::clicked, this, [this] { connect_to_database(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void JoinDatabaseDialog::show_preview(const QString& t, const QString& colour) {
  preview_->setText(t);
  preview_->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
}

// A newly chosen path does not disable a connect button enabled earlier; the second check in
// connect_to_database covers that case.
void JoinDatabaseDialog::browse() {
  if (!pickers_.choose_existing) return;
  if (auto chosen = pickers_.choose_existing(this)) entry_->setText(*chosen);
}

void JoinDatabaseDialog::check_database() {
  const QString path = entry_->text().trimmed();
  // Disabled before anything is tested, so both early returns below leave it off and an earlier
  // success cannot carry over to a different path.
  connect_->setEnabled(false);
  if (path.isEmpty()) {
    show_preview(QStringLiteral("\u274C  Please enter or browse to a database path."), TM().danger());
    return;
  }
  const VerifyResult r = _verify_tavorin_db(path);
  if (!r.ok) {
    show_preview(QStringLiteral("\u274C  Cannot use this database:\n    %1").arg(r.message), TM().danger());
    return;
  }
  // The first arg fills %1 with the stickers and the second fills %2 with the kits, so the order
  // of the calls matters.
  show_preview(QStringLiteral("\u2705  Valid Tavorin database found!\n"
                              "    \U0001F4C4 Stickers: %1\n"
                              "    \U0001F4E6 Kits:     %2\n\n"
                              "    Clicking 'Connect' will NOT change or delete any of this data.\n"
                              "    Both computers will share this database in real time.")
                   .arg(r.stickers)
                   .arg(r.kits),
               TM().safe());
  connect_->setEnabled(true);
}

void JoinDatabaseDialog::connect_to_database() {
  // The entry may have changed since the check.
  const QString path = entry_->text().trimmed();
  // The counts shown after connecting come from this result, not from the preview, so they match
  // the path actually joined.
  const VerifyResult r = _verify_tavorin_db(path);
  if (!r.ok) {
    // The dialog stays open, and a new successful check is needed before connecting can be tried
    // again.
    connect_->setEnabled(false);
    message(app_, QMessageBox::Critical, QStringLiteral("Connection Failed"),
            QStringLiteral("Could not verify database:\n%1").arg(r.message));
    return;
  }
  bool loaded = false;
  const QString in_force = switch_and_reload(app_, path, DbSwitchRoad::Join, loaded);
  // The load warning has already been shown, so the "Connected!" box is left out. The dialog still
  // closes as accepted because the switch itself holds.
  if (!loaded) return accept();
  message(app_, QMessageBox::Information, QStringLiteral("Connected!"),
          QStringLiteral("Now connected to shared database:\n%1\n\nFound %2 sticker(s) and %3 kit(s).\n"
                         "This setting is saved and will persist after restart.")
              .arg(in_force)
              .arg(r.stickers)
              .arg(r.kits));
  accept();
}

// The PIN is asked before the dialog is built, so a refusal shows no paths and changes nothing.
// The dialog lives on the stack and is gone once exec_modal returns.
void open_db_settings(StickerApp& app, DbFilePickers pickers) {
  if (!app._require_pin(ACTION_DATABASE)) return;
  DatabaseLocationDialog dialog(app, std::move(pickers));
  app.exec_modal(dialog);
}

// Uses the same PIN action as open_db_settings, so both roads to another database are gated under
// one name.
void open_join_db_dialog(StickerApp& app, DbFilePickers pickers) {
  if (!app._require_pin(ACTION_DATABASE)) return;
  JoinDatabaseDialog dialog(app, std::move(pickers));
  app.exec_modal(dialog);
}

}  // namespace tavorin
