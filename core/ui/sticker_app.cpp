/*
 * Runs the shell around the main window: it builds the toolbar and the tabs, filters events, polls
 * the database file and guards actions with the PIN. The constructor only builds and connects;
 * start() then opens the session, loads the lists and starts the polling. Toolbar clicks flip
 * preferences, whose changed signals bring the buttons up to date. The forms are reached through
 * forms_, which may be null, and other parts are told of events by signals. Auto-save and polling
 * share db_stamp_, the last known state of the file, so the program's own saves do not cause a
 * reload.
 */
#include "core/ui/sticker_app.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/app_paths.h"
#include "core/db.h"
#include "core/error_log.h"
#include "core/print_journal.h"
#include "core/print_history.h"
#include "core/settings.h"
#include "core/tab_order.h"
#include "core/theme_manager.h"
#include "core/theme_styles.h"
#include "core/ui/drawn_button_access.h"
#include "core/ui/fonts.h"
#include "core/ui/pin_pad.h"
#include "core/ui/product_logo.h"
#include "core/ui/security_settings_dialog.h"
#include "core/ui/widget_kit.h"
#include "core/ui/wrap_frame.h"

namespace tavorin {

namespace {
constexpr int TOOLBAR_HEIGHT_PX = 88;
constexpr int TOOLBAR_EDGE_PX = 10;
constexpr int TOOLBAR_BUTTON_GAP_PX = 6;
constexpr int TOOLBAR_BUTTON_PADX = 12;
constexpr int THEME_BUTTON_PADX = 10;
constexpr int TOOLBAR_BUTTON_PADY = 6;
constexpr int TOOLBAR_BUTTON_PT = 10;
constexpr int PRODUCT_NAME_PT = 51;
constexpr int VERSION_PT = 12;
constexpr int LOGO_GAP_PX = 6;
constexpr int NAME_GAP_PX = 6;
constexpr int VERSION_GAP_PX = 4;
const QString VERSION_COLOUR = QStringLiteral("#E3BC3B");
constexpr int NOTEBOOK_MARGIN_X = 10;
constexpr int NOTEBOOK_MARGIN_Y = 8;
constexpr int MAX_THEME_DEPTH = 14;


const QString TITLE = QStringLiteral("\U0001F985 Tavorin");
const QString CAPTION_STICKERS = QStringLiteral("  \U0001F5BC\uFE0F  Sticker Manager  ");
const QString CAPTION_KITS = QStringLiteral("  \U0001F4E6  Kit Manager  ");
const QString CAPTION_LABEL_BUILDER = QStringLiteral("  \U0001F3F7\uFE0F  Label Builder  ");
const QString CAPTION_STATS = QStringLiteral("  \U0001F4CA  Statistics  ");
const QString THEME_LIGHT_TEXT = QStringLiteral("\u2600\uFE0F  Light");
const QString THEME_DARK_TEXT = QStringLiteral("\U0001F319  Dark");
const QString AUTOSAVE_ON = QStringLiteral("\U0001F4BE  Auto-Save: ON");
const QString AUTOSAVE_OFF = QStringLiteral("\U0001F4BE  Auto-Save: OFF");
const QString LOCK_ON = QStringLiteral("\U0001F512  Lock & Auto-Print: ON");
const QString LOCK_OFF = QStringLiteral("\U0001F512  Lock & Auto-Print: OFF");

const QString LOCKOUT_TITLE = QStringLiteral("Too Many Attempts");

const QString SCANNER_HELP_TITLE = QStringLiteral("Scanner Help");
const QString SCANNER_HELP_TEXT = QStringLiteral(
    "How to use your scanner:\n\n"
    "1. Create kits in the Kit Manager tab\n"
    "2. Assign a barcode number to each kit\n"
    "3. Click somewhere neutral on the screen (not a text field)\n"
    "4. Scan the barcode \u2014 Tavorin will auto-print the kit!\n\n"
    "Tip: If a sticker or kit has Lock enabled, it will print\n"
    "silently with no confirmation popup.");

// A child widget normally does not paint its Window colour, so the palette entry has no visible
// effect until autoFillBackground is on.
void set_background(QWidget* w, const QString& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, QColor(colour));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void set_colours(QWidget* w, std::initializer_list<std::pair<QPalette::ColorRole, QString>> roles) {
  QPalette p = w->palette();
  for (const auto& [role, colour] : roles) p.setColor(role, QColor(colour));
  w->setPalette(p);
}

// Compares colours rather than their spelling, so "#fff" and "#FFFFFF" are equal.
bool same_colour(const QColor& a, const QString& b) { return a == QColor(b); }

// Compares the exact meta-object because QLabel, QTextEdit and the item views all derive from
// QFrame, and a qobject_cast would take them for empty frames. A subclass without Q_OBJECT reports
// its base's meta-object and so counts as plain.
bool is_plain_frame(const QWidget* w) {
  const QMetaObject* m = w->metaObject();
  return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject || dynamic_cast<const WrapFrame*>(w);
}
}  // namespace

// A null widget gives false, so callers can pass QApplication::focusWidget() as it is. Read-only
// fields and combo boxes without an editor count as text fields too.
bool is_text_field(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    if (qobject_cast<const QLineEdit*>(p) || qobject_cast<const QTextEdit*>(p) ||
        qobject_cast<const QPlainTextEdit*>(p) || qobject_cast<const QComboBox*>(p) ||
        qobject_cast<const QAbstractSpinBox*>(p)) {
      return true;
    }
    if (p != w) break;  // only the focus widget itself or the editor inside a combo or spin box
  }
  return false;
}

StickerApp::StickerApp(QMainWindow* root_window, Preferences& prefs, PinGate& gate, WindowForms* forms)
    : QObject(root_window), root_(root_window), prefs_(&prefs), pin_gate_(gate), forms_(forms) {
  root_->setWindowTitle(TITLE);
  root_->setWindowState(root_->windowState() | Qt::WindowMaximized);
  // The order of these calls matters. The timers must exist before read_settings connects handlers
  // that use them, the palette must be chosen before build_toolbar reads its colours, and
  // build_notebook adds to the central widget that build_toolbar creates. The application-wide
  // filter goes in last, when everything it looks at has been built.
  init_fields();
  read_settings();
  apply_saved_palette();
  build_toolbar();
  apply_widget_style(widget_style_, TM());
  build_notebook();
  bind_keys();
}

// Call once, after the constructor and once listeners are connected.
void StickerApp::start() {
  _start_app_session();
  QTimer::singleShot(UPDATE_CHECK_DELAY_MS, this, [this] { emit update_check_due(); });
  // Each manager tab ends its build with its own theme pass, so the first layout is the themed one; the
  // shell's whole walk over every widget is not needed for that and doubled the time to the window.
  last_tab_page_ = notebook_->currentWidget();
  // last_tab_page_ already holds the visible page, so a signal that names the same page again is
  // ignored by _on_tab_changed.
  connect(notebook_, &QTabWidget::currentChanged, this, [this] { _on_tab_changed(); });
  _enable_tab_drag(notebook_);
  // Another PC holding the file while the window comes up: the lists stay empty until the next refresh.
  if (forms_) {
    // The try block is inside the loop, so a busy file during the sticker load does not keep the
    // kits from being tried. Any other database error is thrown on and ends the start-up here.
    for (void (WindowForms::*load)() : {&WindowForms::load_stickers, &WindowForms::load_kits}) {
      try {
        (forms_->*load)();
      } catch (const DbError& e) {
        if (!e.is_busy()) throw;
        _tv_log(QStringLiteral("Start-up could not load a list: %1").arg(e.text()));
      }
    }
  }
  QTimer::singleShot(STARTUP_FOCUS_DELAY_MS, this, [this] { start_up_focus(); });
  // Taken before polling starts, so the first poll compares the file with its state at this point.
  db_stamp_ = _get_db_mtime();
  _start_auto_refresh();
  root_->setPalette(window_palette(TM()));
  root_->installEventFilter(this);
}

StickerApp::~StickerApp() {
  // qApp is null if the application object has already been destroyed.
  if (qApp) qApp->removeEventFilter(this);
}

void StickerApp::init_fields() {
  // Each form keeps its own loading state: it schedules nothing while it loads and is not ready then.
  autosave_timer_ = new AutosaveScheduler(
      {{}, [this] { return prefs_->autosave->get(); }, [this](AutosaveForm f) { return autosave_form_ready(f); },
       [this](AutosaveForm f) {
         if (!forms_) return;
         forms_->save(f);
         // Our own write must not look like another PC's change to auto-refresh.
         db_stamp_ = _get_db_mtime();
       }},
      this);
  auto_refresh_timer_ = new QTimer(this);
  // Single shot: _poll_db_refresh starts the timer again when it has finished, so a slow poll
  // delays the next one instead of letting them pile up.
  auto_refresh_timer_->setSingleShot(true);
  connect(auto_refresh_timer_, &QTimer::timeout, this, [this] { _poll_db_refresh(); });
}

// Only connects; no value is copied here. The handlers read the preference at the time they run,
// so a change from a menu or a dialog reaches the toolbar the same way as a click.
void StickerApp::read_settings() {
  connect(prefs_->autosave, &SwitchVar::changed, this, [this] { _update_autosave_btn(); });
  connect(prefs_->global_lock, &SwitchVar::changed, this, [this] { _update_global_lock_btn(); });
  connect(prefs_->auto_refresh, &SwitchVar::changed, this, [this] { _start_auto_refresh(); });
}

// Nothing has been drawn yet, so choosing the theme is enough. A later change goes through
// _on_color_theme_change, which also repaints.
void StickerApp::apply_saved_palette() { TM().set_color_theme(prefs_->color_theme->get()); }

void StickerApp::style_toolbar_button(QPushButton* b, const QString& text, const QString& bg, int padx) {
  b->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));  // no mnemonic
  // The first arg call fills both colours at once, then the two numbers fill %3 and %4: a vertical
  // padding of 6 and a padx of 12 give "padding: 6px 12px".
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: %3px %4px; }")
                       .arg(bg, TM().fg_inv())
                       .arg(TOOLBAR_BUTTON_PADY)
                       .arg(padx));
  // A colour given by a style sheet cannot be read back from the palette, so it is also kept in
  // the property that _theme_frame_recursive consults for buttons.
  b->setProperty("tv_bg", bg);
}

QPushButton* StickerApp::toolbar_button(QWidget* parent, const QString& text, const QString& bg, int padx) {
  auto* b = new QPushButton(parent);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  // A click leaves the focus in the field the user was working in.
  b->setFocusPolicy(Qt::NoFocus);
  b->setFont(ui_font(TOOLBAR_BUTTON_PT, true));
  style_toolbar_button(b, text, bg, padx);
  return b;
}

void StickerApp::build_toolbar() {
  toolbar_frame_ = new QFrame();
  toolbar_frame_->setObjectName(QStringLiteral("tv_toolbar"));
  toolbar_frame_->setFixedHeight(TOOLBAR_HEIGHT_PX);
  toolbar_frame_->setFont(ui_font(TOOLBAR_BUTTON_PT));
  set_background(toolbar_frame_, TM().bg_toolbar());

  auto* left = new QWidget(toolbar_frame_);
  auto* left_lay = new QHBoxLayout(left);
  left_lay->setContentsMargins(0, 0, 0, 0);
  left_lay->setSpacing(TOOLBAR_BUTTON_GAP_PX);
  autosave_btn_ = toolbar_button(left, AUTOSAVE_OFF, TM().slate(), TOOLBAR_BUTTON_PADX);
  connect(autosave_btn_, &QPushButton::clicked, this, [this] { _toggle_autosave(); });
  // The button is created with the OFF look; this call replaces it with the state of the
  // preference. The lock button below is handled the same way.
  _update_autosave_btn();
  global_lock_btn_ = toolbar_button(left, LOCK_OFF, TM().slate(), TOOLBAR_BUTTON_PADX);
  connect(global_lock_btn_, &QPushButton::clicked, this, [this] { _toggle_global_lock(); });
  _update_global_lock_btn();
  theme_btn_ = toolbar_button(left, THEME_LIGHT_TEXT, TM().slate_dark(), THEME_BUTTON_PADX);
  connect(theme_btn_, &QPushButton::clicked, this, [this] { _toggle_theme(); });
  for (QPushButton* b : {autosave_btn_, global_lock_btn_, theme_btn_}) left_lay->addWidget(b);

  auto* right = new QWidget(toolbar_frame_);
  auto* right_lay = new QHBoxLayout(right);
  right_lay->setContentsMargins(0, 0, 0, 0);
  right_lay->setSpacing(0);
  auto* logo = new QLabel(right);
  logo->setObjectName(QStringLiteral("tv_logo"));
  const QPixmap pix = product_logo(PRODUCT_LOGO_SHOWN_PX);
  // If the picture cannot be decoded, a glyph in the accent colour takes its place, so the bar
  // still has a logo.
  if (!pix.isNull()) {
    logo->setPixmap(pix);
  } else {
    logo->setText(QStringLiteral("\U0001F985"));
    logo->setFont(ui_font(LOGO_FALLBACK_PT));
    set_colours(logo, {{QPalette::WindowText, TM().accent()}});
  }
  right_lay->addWidget(logo, 0, Qt::AlignBottom);
  right_lay->addSpacing(LOGO_GAP_PX);
  auto* name = new QLabel(QStringLiteral("TAVORIN"), right);
  name->setObjectName(QStringLiteral("tv_product_name"));
  name->setFont(ui_font(PRODUCT_NAME_PT, true));
  set_colours(name, {{QPalette::WindowText, TM().fg_inv()}});
  right_lay->addWidget(name, 0, Qt::AlignBottom);
  right_lay->addSpacing(NAME_GAP_PX + VERSION_GAP_PX);
  auto* version = new QLabel(APP_VERSION, right);
  version->setObjectName(QStringLiteral("tv_version"));
  version->setTextFormat(Qt::PlainText);
  version->setFont(ui_font(VERSION_PT));
  set_colours(version, {{QPalette::WindowText, VERSION_COLOUR}});
  right_lay->addWidget(version, 0, Qt::AlignBottom);

  // The bar keeps its height whatever its content; both groups sit 10 px above its lower edge.
  toolbar_frame_->installEventFilter(this);
  // No layout holds the two groups; the Resize branch of eventFilter places them and finds them
  // through these properties. It uses both pointers without a null check, so they must be set
  // before the bar is first resized.
  toolbar_frame_->setProperty("tv_left", QVariant::fromValue<QObject*>(left));
  toolbar_frame_->setProperty("tv_right", QVariant::fromValue<QObject*>(right));

  auto* central = new QWidget(root_);
  auto* lay = new QVBoxLayout(central);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(toolbar_frame_);
  root_->setCentralWidget(central);
}

void StickerApp::build_notebook() {
  notebook_ = new QTabWidget();
  notebook_->setObjectName(QStringLiteral("tv_notebook"));
  notebook_->setDocumentMode(true);
  // Qt's own tab moving stays off because eventFilter handles the drag and reorders the tabs on
  // release.
  notebook_->tabBar()->setMovable(false);
  notebook_->tabBar()->setExpanding(false);
  notebook_->tabBar()->setDrawBase(false);
  make_tabs_report_selection(notebook_->tabBar());
  const auto page = [this](const QString& name) {
    auto* w = new QWidget();
    w->setObjectName(name);
    set_background(w, TM().bg());
    return w;
  };
  // The pages are remembered by pointer, since a tab's index changes whenever swap_tabs reorders
  // them. Code that needs a certain page should compare pointers, not indexes.
  stickers_page_ = page(QStringLiteral("tab_stickers"));
  kits_page_ = page(QStringLiteral("tab_kits"));
  label_builder_page_ = page(QStringLiteral("tab_label_builder"));
  stats_page_ = page(QStringLiteral("tab_stats"));
  notebook_->addTab(stickers_page_, CAPTION_STICKERS);
  notebook_->addTab(kits_page_, CAPTION_KITS);
  notebook_->addTab(label_builder_page_, CAPTION_LABEL_BUILDER);
  notebook_->addTab(stats_page_, CAPTION_STATS);
  auto* holder = new QWidget();
  auto* lay = new QVBoxLayout(holder);
  lay->setContentsMargins(NOTEBOOK_MARGIN_X, NOTEBOOK_MARGIN_Y, NOTEBOOK_MARGIN_X, NOTEBOOK_MARGIN_Y);
  lay->addWidget(notebook_);
  // The cast relies on build_toolbar having given the central widget a QVBoxLayout. Stretch 1
  // hands the notebook all the height the fixed toolbar leaves.
  static_cast<QVBoxLayout*>(root_->centralWidget()->layout())->addWidget(holder, 1);
}

void StickerApp::bind_keys() {
  // Key events go to the focus widget, and a field that accepts one does not pass it up to the
  // window. A filter on the application sees it before the field does.
  qApp->installEventFilter(this);
}

void StickerApp::start_up_focus() {
  emit collapse_all_trees();
  emit started();
}

// The order is the one now on screen, which may differ from the order in build_notebook after a
// drag.
std::vector<QWidget*> StickerApp::tab_pages() const {
  std::vector<QWidget*> pages;
  for (int i = 0; i < notebook_->count(); ++i) pages.push_back(notebook_->widget(i));
  return pages;
}

QWidget* StickerApp::page(Page which) const {
  // There is no default case, so the compiler can warn when a new Page value is not handled.
  switch (which) {
    case Page::Stickers: return stickers_page_;
    case Page::Kits: return kits_page_;
    case Page::LabelBuilder: return label_builder_page_;
    case Page::Statistics: return stats_page_;
  }
  return nullptr;
}

void StickerApp::show_page(Page which) { notebook_->setCurrentWidget(page(which)); }

// A page that is not in the notebook gives index -1, for which tabText returns an empty string.
QString StickerApp::tab_caption(QWidget* page) const { return notebook_->tabText(notebook_->indexOf(page)); }

// A database error is not caught here. If the stickers fail to load, the kits are not tried, and
// the caller must handle the exception; the poll does.
void StickerApp::refresh_all() {
  if (!forms_) return;
  forms_->load_stickers();
  forms_->load_kits();
}

std::optional<DbFileStamp> StickerApp::_get_db_mtime() const { return db_file_stamp(paths().DB_PATH); }

void StickerApp::_on_auto_refresh_toggle() { _start_auto_refresh(); }

void StickerApp::_start_auto_refresh() {
  // Stopping first means that switching auto-refresh on again waits a full interval, and that
  // switching it off cancels a poll already due.
  auto_refresh_timer_->stop();
  if (prefs_->auto_refresh->get()) auto_refresh_timer_->start(AUTO_REFRESH_MS);
}

void StickerApp::_poll_db_refresh() {
  // Returning here leaves the timer unarmed, which ends the chain of polls until the preference's
  // changed signal starts it again.
  if (!prefs_->auto_refresh->get()) return;
  try {
    // What a lock or a dropped share kept out of the file goes in at the next chance.
    record_waiting_prints(printer_port(), POLL_RECORD_WAIT_MS);
    const auto now = _get_db_mtime();
    // No stamp means the file could not be examined; the old stamp is then kept for the next
    // comparison.
    if (now && now != db_stamp_) {
      // The stamp was read before the reload, so a write that lands while the lists are loading
      // still shows as a difference at the next poll.
      db_stamp_ = now;
      // While a text field has the focus, the lists are not reloaded under the person typing.
      if (!is_text_field(QApplication::focusWidget())) refresh_all();
    }
  } catch (...) {
    // A failed poll is forgotten; the next one is still scheduled.
  }
  auto_refresh_timer_->start(AUTO_REFRESH_MS);
}

void StickerApp::refresh_printers() { emit printer_list_asked(); }

// The global switch can only add a lock; turning it off leaves an item's own lock in force.
bool StickerApp::is_effectively_locked(bool item_locked) const { return prefs_->global_lock->get() || item_locked; }

bool StickerApp::should_show_preview() const { return prefs_->global_show_preview->get(); }

void StickerApp::show_scanner_help() {
  QMessageBox box(QMessageBox::Information, SCANNER_HELP_TITLE, SCANNER_HELP_TEXT, QMessageBox::Ok, root_);
  exec_modal(box);
}

// True means a paste was asked for. The caller does not use the result, and the key goes on to its
// widget either way.
bool StickerApp::_on_ctrl_v(QKeyEvent& event) {
  // Alt is excluded because AltGr is reported as Ctrl+Alt on Windows, where AltGr+V may type a
  // character. Shift is not checked, so Ctrl+Shift+V counts as well.
  const bool ctrl_v = event.key() == Qt::Key_V && (event.modifiers() & Qt::ControlModifier) &&
                      !(event.modifiers() & (Qt::AltModifier | Qt::MetaModifier));
  if (!ctrl_v) return false;
  if (is_text_field(QApplication::focusWidget())) return false;
  if (notebook_->currentWidget() != stickers_page_) return false;
  emit image_paste_asked();
  return true;
}

void StickerApp::_on_tab_changed() {
  QWidget* page = notebook_->currentWidget();
  // swap_tabs calls this method directly and the tab may not have changed, so page_entered goes
  // out only for a different page.
  if (page == last_tab_page_) return;
  last_tab_page_ = page;
  // A form cleared on entry (connected to page_entered) closes the folders with its own clear.
  const SwitchVar* clears = page == stickers_page_ ? prefs_->sticker_clear_on_enter
                            : page == kits_page_   ? prefs_->kit_clear_on_enter
                                                 : nullptr;
  // Pages other than the two managers have no clear switch and leave the folders alone. On the
  // sticker page, with clearing off and collapsing on, the folders close here; with clearing on,
  // it is left to the form.
  if (clears && !clears->get() && prefs_->tree_collapse_on_clear->get()) emit collapse_all_trees();
  emit page_entered(page);
}

void StickerApp::_enable_tab_drag(QTabWidget* nb) {
  tab_bar_ = nb->tabBar();
  tab_bar_->installEventFilter(this);
}

void StickerApp::swap_tabs(int from, int to) {
  const std::vector<QWidget*> order = swapped_tab_order(tab_pages(), from, to);
  // Fetched before the notebook is emptied, while the index is still valid.
  QWidget* dragged = notebook_->widget(from);
  // clear() removes the tabs without deleting the pages, but the captions go with the tabs and
  // must be saved first. Only captions are restored, so a tab icon or tool tip added later would
  // have to be saved here too.
  std::map<QWidget*, QString> captions;
  for (QWidget* p : order) captions[p] = tab_caption(p);
  {
    // Emptying and refilling changes the current tab several times. Without the blocker, each
    // change could announce a page the user never entered.
    const QSignalBlocker block(notebook_);
    notebook_->clear();
    for (QWidget* p : order) notebook_->addTab(p, captions[p]);
    notebook_->setCurrentWidget(dragged);
  }
  // Makes up for the blocked signals with one call. It does nothing if the dragged page was
  // already the current one.
  _on_tab_changed();
}

void StickerApp::_on_close() {
  // exit_program calls this and then closes the window, whose Close event leads here again. The
  // flag is set before the session ends, so the second call has no effect.
  if (ended_) return;
  ended_ = true;
  _end_app_session();
}

void StickerApp::exit_program() {
  _on_close();
  root_->close();
}

void StickerApp::end_by_request() {
  exit_program();
  // Ends nested loops too (an open dialog or menu), and a dialog opened after this returns at once.
  QCoreApplication::quit();
}

// Watches without consuming: each branch returns false, so the event continues to its receiver.
// The tab bar has this filter both on itself and through the application, so its events pass here
// twice and a second pass must change nothing further.
bool StickerApp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == root_ && event->type() == QEvent::Close) {
    _on_close();
    return false;
  }
  if (watched == toolbar_frame_ && event->type() == QEvent::Resize) {
    auto* left = qobject_cast<QWidget*>(toolbar_frame_->property("tv_left").value<QObject*>());
    auto* right = qobject_cast<QWidget*>(toolbar_frame_->property("tv_right").value<QObject*>());
    const int h = toolbar_frame_->height();
    const QSize ls = left->sizeHint(), rs = right->sizeHint();
    // With a bar 88 px high and a group 40 px high, y is 88 - 10 - 40 = 38. On the right, a 300 px
    // group in a 1000 px bar starts at x = 1000 - 10 - 300 = 690.
    left->setGeometry(TOOLBAR_EDGE_PX, h - TOOLBAR_EDGE_PX - ls.height(), ls.width(), ls.height());
    right->setGeometry(toolbar_frame_->width() - TOOLBAR_EDGE_PX - rs.width(), h - TOOLBAR_EDGE_PX - rs.height(),
                       rs.width(), rs.height());
    return false;
  }
  if (watched == tab_bar_) {
    auto* bar = static_cast<QTabBar*>(tab_bar_);
    // Only the three mouse events below are QMouseEvents; any other event must not be read as one.
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    const auto* me = mouse ? static_cast<QMouseEvent*>(event) : nullptr;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton) {
          const int i = bar->tabAt(me->position().toPoint());
          // Each press forgets the drag before it. tabAt gives -1 beside the tabs, which leaves
          // source unset and makes the moves that follow count for nothing.
          tab_drag_ = {};
          if (i >= 0) tab_drag_.source = i;
        }
        break;
      case QEvent::MouseMove:
        if (tab_drag_.source && (me->buttons() & Qt::LeftButton)) {
          if (!tab_drag_.dragged) bar->setCursor(Qt::SizeAllCursor);
          tab_drag_.dragged = true;
        }
        break;
      case QEvent::MouseButtonRelease: {
        if (me->button() != Qt::LeftButton) break;
        bar->unsetCursor();
        // The drag is copied and reset before the swap, so the second pass of the same release
        // finds no source and does not swap the tabs back.
        const TabDrag drag = tab_drag_;
        tab_drag_ = {};
        if (!drag.dragged || !drag.source) break;
        const int target = bar->tabAt(me->position().toPoint());
        // Any movement with the button held counts as a drag, so a slightly shaky click reaches
        // this test. Released over its own tab, it changes nothing.
        if (target < 0 || target == *drag.source) break;
        swap_tabs(*drag.source, target);
        break;
      }
      default:
        break;
    }
    return false;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Each key press is seen once: by the widget it is first delivered to, inside this window.
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : root_;
    // A key the focus widget ignores is offered to its parents in turn; those deliveries fail the
    // w != first test. Keys typed in a dialog fail the window test.
    if (!w || w != first || w->window() != root_) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // Listeners get the event before the widget handles it. The pointer is valid only during the
    // signal and must not be kept.
    emit key_pressed(ke);
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) emit return_pressed();
    _on_ctrl_v(*ke);
  }
  return false;
}

// The button is not touched here; its new look comes from the changed connection made in
// read_settings.
void StickerApp::_toggle_autosave() { prefs_->autosave->flip(); }

void StickerApp::_on_autosave_toggle() { _update_autosave_btn(); }

void StickerApp::_update_autosave_btn() {
  // The changed signal is connected before the toolbar is built, so the button may not exist yet.
  if (!autosave_btn_) return;
  const bool on = prefs_->autosave->get();
  style_toolbar_button(autosave_btn_, on ? AUTOSAVE_ON : AUTOSAVE_OFF, on ? TM().safe() : TM().slate(),
                       TOOLBAR_BUTTON_PADX);
}

void StickerApp::_toggle_global_lock() { prefs_->global_lock->flip(); }

void StickerApp::on_global_lock_toggle() { _update_global_lock_btn(); }

void StickerApp::_update_global_lock_btn() {
  if (!global_lock_btn_) return;
  const bool on = prefs_->global_lock->get();
  style_toolbar_button(global_lock_btn_, on ? LOCK_ON : LOCK_OFF, on ? TM().warn() : TM().slate(),
                       TOOLBAR_BUTTON_PADX);
}

void StickerApp::_toggle_theme() {
  TM().toggle();
  _apply_theme();
  // The caption names the theme now in use, not the one a click would bring, so it is set after
  // the toggle.
  style_toolbar_button(theme_btn_, TM().is_dark() ? THEME_DARK_TEXT : THEME_LIGHT_TEXT, TM().slate_dark(),
                       THEME_BUTTON_PADX);
}

void StickerApp::_apply_theme() {
  // The style and the window palette come first; the walks below then set explicit colours on top
  // of them.
  apply_widget_style(widget_style_, TM());
  root_->setPalette(window_palette(TM()));
  if (toolbar_frame_) _theme_frame_toolbar(toolbar_frame_);
  _update_autosave_btn();
  _update_global_lock_btn();
  for (QWidget* tab : {stickers_page_, kits_page_}) {
    if (tab) _theme_frame_recursive(tab, 0);
  }
  // Last: an area's own sheets and row looks win over the shell's walk.
  emit theme_changed();
}

// Goes down three levels: the groups, the widgets in them, and the children of frames and labels
// there. Only the Window colour is replaced, so labels keep the text colour they were built with,
// and buttons keep their own sheets.
void StickerApp::_theme_frame_toolbar(QWidget* toolbar) {
  const auto paint = [](QWidget* w) {
    if (is_plain_frame(w) || qobject_cast<QLabel*>(w)) set_background(w, TM().bg_toolbar());
  };
  set_background(toolbar, TM().bg_toolbar());
  for (QWidget* child : toolbar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!is_plain_frame(child)) continue;
    paint(child);
    for (QWidget* inner : child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      paint(inner);
      if (!is_plain_frame(inner) && !qobject_cast<QLabel*>(inner)) continue;
      for (QWidget* deeper : inner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) paint(deeper);
    }
  }
  // A logo label keeps the toolbar colour but draws no background of its own beyond it.
}

void StickerApp::_theme_frame_recursive(QWidget* w, int depth) {
  // The page itself is depth 0, so depths 0 to 14 are coloured and anything nested deeper keeps
  // its old look.
  if (depth > MAX_THEME_DEPTH) return;
  const ThemeManager& t = TM();
  if (auto* rb = dynamic_cast<RoundButton*>(w)) {
    rb->_redraw(rb->_bg);
  } else if (auto* pb = dynamic_cast<PillButton*>(w)) {
    pb->_draw_state();
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    // A label filled with one of the six colours below carries a meaning, such as a warning, and
    // is left alone. A label that does not fill its background merely has the colour in its
    // palette, so it is not spared.
    const QColor current = label->palette().color(QPalette::Window);
    bool skip = false;
    for (const QString& c : {t.lock_bg(), t.warn(), t.safe(), t.danger(), t.accent(), t.bg_toolbar()}) {
      skip = skip || (label->autoFillBackground() && same_colour(current, c));
    }
    if (!skip) {
      set_colours(label, {{QPalette::Window, t.bg()}, {QPalette::WindowText, t.fg()}});
      label->setAutoFillBackground(true);
    }
  } else if (qobject_cast<QLineEdit*>(w)) {
    // Entries take their colours, border and focus ring from the style sheet.
  } else if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
    set_colours(w, {{QPalette::Base, t.bg_input()}, {QPalette::Text, t.fg()}});
  } else if (qobject_cast<QListView*>(w) && !qobject_cast<QTreeView*>(w)) {
    set_colours(w, {{QPalette::Base, t.bg_input()},
                    {QPalette::Text, t.fg()},
                    {QPalette::Highlight, t.accent()},
                    {QPalette::HighlightedText, t.fg_inv()}});
  } else if (qobject_cast<QGroupBox*>(w)) {
    set_colours(w, {{QPalette::Window, t.bg_panel()}, {QPalette::WindowText, t.fg()}});
    w->setAutoFillBackground(true);
  } else if (qobject_cast<QCheckBox*>(w)) {
    // This test must stay ahead of the QAbstractButton one, because a check box is also a
    // QAbstractButton and would otherwise be treated as a push button.
    set_colours(w, {{QPalette::Window, t.bg()}, {QPalette::WindowText, t.fg()}, {QPalette::Base, t.bg_input()}});
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    const QString bg = button->property("tv_bg").toString();
    const QColor current = bg.isEmpty() ? button->palette().color(QPalette::Button) : QColor(bg);
    for (const QString& c : {t.bg_alt(), t.slate(), t.slate_dark()}) {
      if (!same_colour(current, c)) continue;
      // The sheet without the pressed rule is saved on the first pass and reused later. A button
      // with sheet S gets S plus one rule each time, instead of one more rule per theme change.
      // Code that later gives the button a new sheet must update tv_base_sheet too, or the next
      // pass brings the old one back.
      const QString base = button->property("tv_base_sheet").isValid() ? button->property("tv_base_sheet").toString()
                                                                         : button->styleSheet();
      button->setProperty("tv_base_sheet", base);
      button->setStyleSheet(base + QStringLiteral(" QAbstractButton:pressed { background: %1; color: %2; }")
                                       .arg(c, t.fg_inv()));
      break;
    }
  } else if (is_plain_frame(w)) {
    set_background(w, t.bg());
  }
  for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Dialogs and popups can be children of a widget while being windows of their own; the walk
    // passes them by.
    if (!child->isWindow()) _theme_frame_recursive(child, depth + 1);
  }
}

void StickerApp::_on_color_theme_change(const QString& name) {
  // The user's own theme can be picked before it exists. Then the editor is asked for, and the
  // stored choice and the current colours stay as they are.
  if (name == USER_DEFINED_THEME && !TM().has_theme(USER_DEFINED_THEME)) {
    emit theme_editor_asked();
    return;
  }
  prefs_->color_theme->set(name);
  TM().set_color_theme(name);
  _apply_theme();
}

void StickerApp::_on_tag_sort_change() { emit tag_sort_changed(); }


bool StickerApp::autosave_form_ready(AutosaveForm form) const {
  return forms_ && forms_->ready(form);
}

// When run_modal_ is set, it supplies the result in place of exec(). Open new dialogs through this
// method so that the hook reaches them too.
int StickerApp::exec_modal(QDialog& dialog) { return run_modal_ ? run_modal_(dialog) : dialog.exec(); }

bool StickerApp::_require_pin(const QString& action) {
  const Preferences& p = *prefs_;
  // Copied at each request, so a switch changed in the settings dialog counts from the next action
  // on. The values are matched by position: mode, edits, print, settings.
  pin_gate_.switches = {p.security_mode->get(), p.security_protect_edits->get(), p.security_protect_print->get(),
                        p.security_protect_settings->get()};
  QString stored;
  // The callback keeps the value it loads in stored, so the pad below checks against the same
  // value the decision was based on.
  const GateStep step = pin_gate_.decide(action, [&stored] {
    stored = load_setting(QStringLiteral("security_pin")).value_or(QString());
    return stored;
  });
  if (step == GateStep::Allow) return true;
  if (step == GateStep::LockedOut) {
    QMessageBox box(QMessageBox::Warning, LOCKOUT_TITLE, PinGate::lockout_text(pin_gate_.wait_seconds()),
                    QMessageBox::Ok, root_);
    exec_modal(box);
    return false;
  }
  // Neither allowed nor locked out, so the PIN has to be entered. Closing or cancelling the pad
  // gives a result other than Accepted and refuses the action.
  PinPad pad(root_, pin_gate_, stored, action);
  pad.place_over(root_);
  return exec_modal(pad) == QDialog::Accepted;
}

void StickerApp::open_security_settings() {
  // The gate comes before the dialog is built, so a refused request does not show the current
  // settings.
  if (!_require_pin(ACTION_SECURITY_SETTINGS)) return;
  SecuritySettingsDialog dialog(*this, *prefs_);
  exec_modal(dialog);
}

}  // namespace tavorin
