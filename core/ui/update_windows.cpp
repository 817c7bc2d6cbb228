/*
 * Builds the three windows of the update check and fills two of them from an UpdateInfo reply. In
 * the banner and in the check dialog alike, supported_falsy outranks the rest of the reply, and an
 * empty downloadUrl means that no download is offered. A click on a download button calls the
 * callback given at construction; the download itself is run elsewhere. The progress window is
 * driven from outside through set_status() and finish(), and it reports a cancel by signal.
 * Colours are read from TM() while the widgets are built.
 */
#include "core/ui/update_windows.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/app_paths.h"
#include "core/theme_manager.h"
#include "core/ui/dialog_parts.h"
#include "core/ui/fonts.h"

namespace tavorin {

namespace {
constexpr int BANNER_MARGIN_PX = 24;
constexpr int BANNER_RIGHT_PX = 16;
constexpr int BANNER_TOP_PX = 56;
constexpr int DIALOG_W = 400, DIALOG_H = 340, DIALOG_NOTES_H = 480;
constexpr int PROGRESS_W = 380, PROGRESS_H = 160;
// Fits the progress window exactly: its width of 380 less the two side margins of 20 leaves 340.
constexpr int WRAP_PX = 340;
constexpr int LABEL_CHARS = 18;
constexpr int NOTES_LINES = 4;
const QString DOWNLOAD_TEXT = QStringLiteral("\u2B07  Download Update");

QLabel* label(QWidget* parent, const QString& text, int pt, bool bold, const QString& colour) {
  return plain_label(parent, text, ui_font(pt, bold), colour);
}

// The width is fixed because the height of a word-wrapped label depends on it; the layout can then
// reserve the right number of lines.
QLabel* wrapped(QWidget* parent, const QString& text, int pt, bool bold, const QString& colour) {
  QLabel* l = label(parent, text, pt, bold, colour);
  l->setWordWrap(true);
  l->setFixedWidth(WRAP_PX);
  return l;
}

QFrame* rule(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFixedHeight(1);
  f->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(TM().separator()));
  return f;
}

QPushButton* button(QWidget* parent, const QString& text, const QString& bg, const QString& fg, int pt, bool bold,
                    int padx, int pady) {
  return flat_button(parent, text, bg, fg, ui_font(pt, bold), padx, pady);
}

// Reads the widget's current size, so it must run after the size is set. For a main window frame
// at (100, 100) of 800 x 600 the centre is (499, 399), and a 400 x 340 dialog goes to (299, 229).
// Neither coordinate goes below 0, and without a main window the position is left alone.
void centre_on(QWidget* w, QWidget* main_window) {
  if (!main_window) return;
  const QRect area = main_window->frameGeometry();
  QPoint p = area.center() - QPoint(w->width() / 2, w->height() / 2);
  w->move(std::max(0, p.x()), std::max(0, p.y()));
}
}  // namespace

// Does not look at updateAvailable: whatever is not supported_falsy is announced as an available
// update, so the caller decides beforehand whether a banner is due.
UpdateBanner::UpdateBanner(QWidget* main_window, const UpdateInfo& info, std::function<void()> on_download)
    : QDialog(main_window, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  const bool required = info.supported_falsy;
  paint_dialog(this, QStringLiteral("tv_update_banner"),
               required ? QStringLiteral("Update Required") : QStringLiteral("Update Available"));
  auto* lay = new QVBoxLayout(this);
  // Holds the window at the size its contents ask for, which is what makes it not resizable.
  lay->setSizeConstraint(QLayout::SetFixedSize);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* body = new QWidget(this);
  auto* body_lay = new QVBoxLayout(body);
  body_lay->setContentsMargins(BANNER_MARGIN_PX, 16, BANNER_MARGIN_PX, 12);
  const QString latest = info.latestVersion.isEmpty() ? QStringLiteral("the latest version") : info.latestVersion;
  if (required) {
    header_ = label(body, QStringLiteral("\u26A0  Update Required"), 11, true, TM().danger());
    // Both values go into one arg() call, which replaces the markers in a single pass, so a "%2"
    // inside the server's version text stays as it is. Here the installed version comes first; in
    // the other branch the latest one does.
    text_ = label(body,
                  QStringLiteral("Version %1 is no longer supported.\nPlease update to %2\nto continue receiving support.")
                      .arg(APP_VERSION, latest),
                  9, false, TM().fg());
  } else {
    header_ = label(body, QStringLiteral("\U0001F985  Update Available"), 11, true, TM().safe());
    text_ = label(body, QStringLiteral("Tavorin %1 is available.\nYou have %2 installed.").arg(latest, APP_VERSION), 9,
                  false, TM().fg());
  }
  body_lay->addWidget(header_);
  body_lay->addSpacing(6);
  body_lay->addWidget(text_);
  lay->addWidget(body);
  lay->addWidget(rule(this));
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(BANNER_MARGIN_PX, 10, BANNER_MARGIN_PX, 12);
  if (!info.downloadUrl.isEmpty()) {
    download_ = button(this, DOWNLOAD_TEXT, TM().safe(), TM().fg_inv(), 9, true, 10, 5);
    // WA_DeleteOnClose deletes through the event loop, not inside close(), so the captured
    // callback still exists when it is called on the next line.
    connect(download_, &QPushButton::clicked, this, [this, on_download] {
      close();
      if (on_download) on_download();
    });
    buttons->addWidget(download_);
    buttons->addSpacing(BANNER_MARGIN_PX);
  }
  buttons->addStretch();
  dismiss_ = button(this, QStringLiteral("Dismiss"), TM().bg_alt(), TM().fg(), 9, false, 10, 5);
  connect(dismiss_, &QPushButton::clicked, this, &QDialog::close);
  buttons->addWidget(dismiss_);
  lay->addLayout(buttons);
  // The banner needs its final size before it is placed, as place_over() subtracts width().
  adjustSize();
  place_over(main_window);
}

// Measures from the client area, below the title bar, unlike centre_on(), which uses the outer
// frame. With the client area at (200, 100) and 1000 wide, a banner 300 wide goes to x = 200 +
// 1000 - 300 - 16 = 884 and y = 156.
void UpdateBanner::place_over(QWidget* main_window) {
  if (!main_window) return;
  const QPoint origin = main_window->mapToGlobal(QPoint(0, 0));
  const int x = origin.x() + main_window->width() - width() - BANNER_RIGHT_PX;
  const int y = origin.y() + BANNER_TOP_PX;
  move(std::max(0, x), std::max(0, y));
}

UpdateCheckDialog::UpdateCheckDialog(QWidget* main_window, std::function<void(const UpdateInfo&)> on_download)
    : QDialog(main_window), main_window_(main_window), on_download_(std::move(on_download)) {
  paint_dialog(this, QStringLiteral("tv_update_check"), QStringLiteral("Check for Updates"));
  setModal(true);
  setFixedSize(DIALOG_W, DIALOG_H);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(20, 16, 20, 12);
  lay->addWidget(label(this, QStringLiteral("\U0001F985  Check for Updates"), 13, true, TM().fg()));
  auto* installed = new QHBoxLayout();
  QLabel* caption = label(this, QStringLiteral("Installed version:"), 9, false, TM().fg_muted());
  caption->setFixedWidth(chars_wide(caption->font(), LABEL_CHARS));
  installed->addWidget(caption);
  installed->addWidget(label(this, APP_VERSION, 9, true, TM().fg()));
  installed->addStretch();
  lay->addLayout(installed);
  lay->addWidget(rule(this));
  // The replaceable part has a widget of its own, so show_result() can empty it without touching
  // the installed version above or the buttons below.
  content_ = new QWidget(this);
  content_lay_ = new QVBoxLayout(content_);
  content_lay_->setContentsMargins(0, 6, 0, 6);
  content_lay_->addWidget(label(content_, QStringLiteral("Checking for updates\u2026"), 9, false, TM().fg_muted()));
  content_lay_->addStretch();
  lay->addWidget(content_, 1);
  lay->addWidget(rule(this));
  auto* buttons = new QHBoxLayout();
  download_ = button(this, DOWNLOAD_TEXT, TM().safe(), TM().fg_inv(), 9, true, 10, 5);
  // The address is unknown until a reply comes, so the button exists from the start but stays
  // hidden; the banner, which has its reply already, leaves the button out instead.
  download_->hide();
  close_ = button(this, QStringLiteral("Close"), TM().bg_alt(), TM().fg(), 9, false, 12, 5);
  buttons->addWidget(download_);
  buttons->addStretch();
  buttons->addWidget(close_);
  lay->addLayout(buttons);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(download_, &QPushButton::clicked, this, [this] {
    // Uses the reply kept by show_result(); the dialog itself stays open.
    if (info_ && on_download_) on_download_(*info_);
  });
  centre_on(this, main_window_);
}

void UpdateCheckDialog::recentre() { centre_on(this, main_window_); }

QStringList UpdateCheckDialog::content_texts() const {
  QStringList out;
  // Children are found in the order they were created, which here is also the order they were
  // added to the layout.
  for (QLabel* l : content_->findChildren<QLabel*>()) out << l->text();
  return out;
}

void UpdateCheckDialog::show_result(const std::optional<UpdateInfo>& info) {
  // takeAt() hands over the layout item but not its widget, so both are deleted. A caption and
  // value row is a nested layout whose labels belong to content_, so deleting the row alone would
  // leave them on screen. Spacers and rows have no widget, and deleting null does nothing.
  while (QLayoutItem* item = content_lay_->takeAt(0)) {
    if (QLayout* inner = item->layout()) {
      while (QLayoutItem* i = inner->takeAt(0)) {
        delete i->widget();
        delete i;
      }
    }
    delete item->widget();
    delete item;
  }
  // The old notes box was deleted by the loop above, so the pointer must not outlive it.
  notes_ = nullptr;
  download_->hide();
  info_ = info;
  const auto add = [this](QWidget* w) { content_lay_->addWidget(w); };
  if (!info) {
    add(wrapped(content_,
                QStringLiteral("Could not reach the update server.\nCheck your internet connection and try again."), 9,
                false, TM().warn()));
    content_lay_->addStretch();
    return;
  }
  if (info->supported_falsy) {
    add(label(content_, QStringLiteral("\u26A0  This version is no longer supported."), 10, true, TM().danger()));
    add(label(content_, QStringLiteral("Please update to continue receiving support\nand to ensure compatibility."), 9,
              false, TM().fg()));
  } else if (info->updateAvailable) {
    add(label(content_, QStringLiteral("Update available: %1").arg(info->latestVersion), 10, true, TM().safe()));
  } else {
    add(label(content_, QStringLiteral("\u2713  Tavorin is up to date."), 10, true, TM().safe()));
    if (!info->releaseDate.isEmpty())
      add(label(content_, QStringLiteral("Released: %1").arg(info->releaseDate), 8, false, TM().fg_muted()));
    // An up-to-date reply ends here: no details, notes or download button, even if it carries an
    // address.
    content_lay_->addStretch();
    return;
  }
  // Adds one caption and value row, or nothing for an empty value. The fixed caption width makes
  // the values line up in a column.
  const auto detail = [this](const QString& caption, const QString& value) {
    if (value.isEmpty()) return;
    auto* row = new QHBoxLayout();
    QLabel* c = label(content_, caption, 8, false, TM().fg_muted());
    c->setFixedWidth(chars_wide(c->font(), LABEL_CHARS));
    row->addWidget(c);
    row->addWidget(label(content_, value, 8, true, TM().fg()), 1);
    content_lay_->addLayout(row);
  };
  detail(QStringLiteral("Latest version:"), info->latestVersion);
  detail(QStringLiteral("Released:"), info->releaseDate);
  if (!info->releaseNotes.isEmpty()) {
    add(label(content_, QStringLiteral("Release notes:"), 8, false, TM().fg_muted()));
    notes_ = new QPlainTextEdit(content_);
    notes_->setPlainText(info->releaseNotes);
    notes_->setReadOnly(true);
    notes_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    notes_->setFont(ui_font(8));
    notes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notes_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; }")
                              .arg(TM().bg_input(), TM().fg(), TM().separator()));
    // Four whole lines under the document's top margin, inside the frame: a bottom margin as well
    // would show the top of a fifth line.
    notes_->ensurePolished();
    // Measured only after polishing, when the style sheet's font and border are in force. With a
    // line of 14 px, a margin of 4 and a frame of 1, the height is 14 * 4 + 4 + 2 = 62.
    const int line = QFontMetrics(notes_->font()).lineSpacing();
    notes_->setFixedHeight(line * NOTES_LINES + int(notes_->document()->documentMargin()) + 2 * notes_->frameWidth());
    add(notes_);
    // Growing from 340 to 480 extends the window downwards only, so it is centred again, which
    // moves it up by 70 px unless the top of the screen stops it.
    setFixedSize(DIALOG_W, DIALOG_NOTES_H);
    recentre();
  }
  content_lay_->addStretch();
  if (!info->downloadUrl.isEmpty()) download_->show();
}

InstallerProgressWindow::InstallerProgressWindow(QWidget* main_window) : QDialog(main_window) {
  paint_dialog(this, QStringLiteral("tv_update_progress"), QStringLiteral("Downloading Update"));
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(PROGRESS_W, PROGRESS_H);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(20, 16, 20, 16);
  lay->addWidget(label(this, QStringLiteral("Downloading Tavorin Update"), 10, true, TM().fg()));
  status_ = wrapped(this, QStringLiteral("Connecting\u2026"), 9, false, TM().fg_muted());
  lay->addWidget(status_);
  auto* bar = new QProgressBar(this);
  bar->setRange(0, 0);  // busy: it moves all the time
  bar->setTextVisible(false);
  bar->setFixedWidth(WRAP_PX);
  lay->addWidget(bar);
  lay->addStretch();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  // Otherwise the dialog would make this its default button, and pressing Enter would cancel the
  // download.
  cancel_->setAutoDefault(false);
  lay->addWidget(cancel_, 0, Qt::AlignRight);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    // Listeners are told first, while the window is still open. One that calls finish() itself
    // does no harm, as closing twice and repeated deleteLater() calls are allowed.
    emit cancel_requested();
    finish();
  });
  centre_on(this, main_window);
}

void InstallerProgressWindow::set_status(const QString& text) { status_->setText(text); }

QString InstallerProgressWindow::status() const { return status_->text(); }

// The flag must be set before close(), or closeEvent() would refuse it. The object is deleted once
// control is back in the event loop, so the owner must drop its pointer by then.
void InstallerProgressWindow::finish() {
  finishing_ = true;
  close();
  deleteLater();
}

// A close event starts out accepted, so with the flag set there is nothing more to do.
void InstallerProgressWindow::closeEvent(QCloseEvent* event) {
  if (!finishing_) event->ignore();
}

// Escape arrives here and not in closeEvent(), so it needs the same guard.
void InstallerProgressWindow::reject() {
  if (finishing_) QDialog::reject();
}

}  // namespace tavorin
