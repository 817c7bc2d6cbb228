/*
 * Lets the user repair a sticker whose image file is gone. MissingImageFinder fills a Setup from
 * the form and its context and opens the dialog, which searches on a detached thread while the
 * user may also browse. Worker and dialog meet only in a shared Channel, and the result comes back
 * to the dialog's thread as a queued call. A chosen path goes through the finder's take_path,
 * which must agree before the dialog closes; afterwards _try_resolve_other_missing offers to
 * repair other stickers too.
 */
#include "printing/ui/find_missing_image_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>
#include <thread>

#include "core/sqlite_db.h"
#include "core/theme_manager.h"
#include "core/ui/dialog_parts.h"
#include "core/ui/fonts.h"

namespace tavorin {

namespace {

const QString PIN_SAVE_STICKER = QStringLiteral("save sticker");
const QString DB_ERROR_TITLE = QStringLiteral("Database Error");

}  // namespace

QStringList locate_image_filters() {
  return {QStringLiteral("Supported files (*.jpg *.jpeg *.png *.bmp *.tif *.tiff *.gif *.webp *.pdf *.svg *.psd *.psb "
                         "*.ai *.eps *.tga *.ico *.dib *.avif *.heic *.docx *.doc)"),
          // Linux file names need not have a dot.
          QStringLiteral("All files (*)")};
}

// What the worker and the dialog share: the worker posts its one result only while the dialog lives.
struct FindMissingImageDialog::Channel {
  // Guards receiver, so the dialog cannot be destroyed between the worker's check of it and its
  // post. The search uses progress without this lock.
  std::mutex mutex;
  FindMissingImageDialog* receiver = nullptr;
  MissingImageSearchProgress progress;
};

FindMissingImageDialog::FindMissingImageDialog(QWidget* parent, Setup setup)
    : QDialog(parent), setup_(std::move(setup)), channel_(std::make_shared<Channel>()) {
  setWindowTitle(QStringLiteral("Find Missing Image"));
  setModal(true);
  auto* v = new QVBoxLayout(this);
  const QString fname = stored_path_file_name(setup_.missing_path);
  v->addWidget(plain_label(this, QStringLiteral("Cannot find:  ") + fname, ui_font(11, true), TM().tree_miss()));
  auto* last = plain_label(this, QStringLiteral("Last path:  ") + setup_.missing_path, ui_font(8), TM().fg_muted());
  last->setWordWrap(true);
  v->addWidget(last);
  v->addWidget(plain_label(this, QStringLiteral("Searching nearby folders…"), ui_font(9), QStringLiteral("#555")));
  list_ = new QListWidget(this);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  const QFontMetrics fm(list_->font());
  list_->setMinimumWidth(fm.averageCharWidth() * LIST_CHARS + 24);
  list_->setFixedHeight(fm.lineSpacing() * LIST_ROWS + 2 * list_->frameWidth() + 4);
  v->addWidget(list_);
  status_ = plain_label(this, QString(), ui_font(9), QStringLiteral("#555"));
  v->addWidget(status_);
  auto* row = new QHBoxLayout;
  use_ = new QPushButton(QStringLiteral("✅  Use Selected"), this);
  browse_ = new QPushButton(QStringLiteral("📂  Browse…"), this);
  cancel_ = new QPushButton(QStringLiteral("❌  Cancel"), this);
  // Buttons in a QDialog are auto-default, which would let Enter press one of them; with that off,
  // a button has to be pressed on purpose.
  for (QPushButton* b : {use_, browse_, cancel_}) b->setAutoDefault(false);
  row->addWidget(use_);
  row->addWidget(browse_);
  row->addStretch(1);
  row->addWidget(cancel_);
  v->addLayout(row);
  connect(use_, &QPushButton::clicked, this, &FindMissingImageDialog::use_selected);
  connect(browse_, &QPushButton::clicked, this, &FindMissingImageDialog::browse);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Resizable in width only.
  setFixedHeight(sizeHint().height());
  progress_timer_.setInterval(PROGRESS_MS);
  connect(&progress_timer_, &QTimer::timeout, this, &FindMissingImageDialog::show_progress);
  start_search();
}

FindMissingImageDialog::~FindMissingImageDialog() {
  // Waits at most for a post in progress, not for the search. Once receiver is null the worker
  // posts nothing, and Qt drops a call already queued when its target is destroyed.
  const std::lock_guard<std::mutex> lock(channel_->mutex);
  channel_->receiver = nullptr;
  // Asks the search to stop; the thread is not joined, and its own share of the channel keeps
  // progress valid until it ends.
  channel_->progress.cancel = true;
}

void FindMissingImageDialog::start_search() {
  // Set before the thread starts, so no lock is needed here.
  channel_->receiver = this;
  searching_ = true;
  progress_timer_.start();
  // A detached thread: the program may end while a slow share is still being read.
  std::thread([channel = channel_, name = stored_path_file_name(setup_.missing_path), input = setup_.search] {
    // Works on copies and the shared channel without touching the dialog, and before the lock is
    // taken, so closing the dialog is not held up by a slow folder.
    const QStringList found = _auto_search_image(name, missing_image_search_roots(input), &channel->progress);
    const std::lock_guard<std::mutex> lock(channel->mutex);
    if (FindMissingImageDialog* dialog = channel->receiver)
      QMetaObject::invokeMethod(dialog, [dialog, found] { dialog->show_results(found); }, Qt::QueuedConnection);
  }).detach();
}

void FindMissingImageDialog::show_progress() {
  const int n = channel_->progress.folders_read.load();
  // searching_ keeps a late tick from overwriting the final text, and n > 0 leaves the line empty
  // until a folder was read.
  if (searching_ && n > 0) status_->setText(QStringLiteral("%1 folder(s) searched…").arg(n));
}

void FindMissingImageDialog::show_results(const QStringList& found) {
  searching_ = false;
  progress_timer_.stop();
  list_->clear();
  list_->addItems(found);
  if (found.isEmpty()) {
    status_->setText(QStringLiteral("No matches found automatically — use Browse to locate manually."));
  } else {
    status_->setText(QStringLiteral("Found %1 candidate(s).").arg(found.size()));
    // Preselects the first match so that Use Selected works without a click in the list.
    list_->setCurrentRow(0);
  }
  emit search_finished();
}

void FindMissingImageDialog::use_selected() {
  const QList<QListWidgetItem*> chosen = list_->selectedItems();
  if (chosen.isEmpty()) {
    if (setup_.dialogs.warning)
      setup_.dialogs.warning(this, QStringLiteral("No Selection"), QStringLiteral("Please select a file from the list."));
    return;
  }
  take(chosen.front()->text());
}

void FindMissingImageDialog::browse() {
  // The file dialog opens in the missing file's old folder if that still exists, else in the last
  // browsed folder, else in the data folder.
  const QString folder = stored_path_folder(setup_.missing_path);
  QString start = setup_.data_dir;
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) start = folder;
  else if (setup_.search.last_browse_dir && QFileInfo(*setup_.search.last_browse_dir).isDir())
    start = *setup_.search.last_browse_dir;
  if (!setup_.dialogs.open_file) return;
  const QString path = setup_.dialogs.open_file(this, QStringLiteral("Locate the image file"), start, locate_image_filters());
  if (path.isEmpty()) return;
  // Reported before take, so the folder is remembered even if the path is then refused.
  if (setup_.browsed_folder) setup_.browsed_folder(QFileInfo(path).absolutePath());
  take(path);
}

void FindMissingImageDialog::take(const QString& path) {
  // A refusal leaves the dialog open for another choice; taken_ is set only on success, which is
  // what the finder checks afterwards.
  if (setup_.take && !setup_.take(path)) return;
  taken_ = path;
  accept();
}

// ---- the finder

bool MissingImageFinder::take_path(const QString& path, bool* pin_asked) {
  // A sticker with an id is written to the store first; one never saved changes only in the form
  // and asks for no PIN.
  const auto id = form_.current_sticker_id();
  if (id) {
    if (ctx_.pin && !ctx_.pin->_require_pin(PIN_SAVE_STICKER)) return false;
    *pin_asked = true;
    try {
      if (ctx_.write_image_paths) ctx_.write_image_paths({{*id, path}});
    } catch (const DbError& e) {
      if (ctx_.dialogs.error)
        ctx_.dialogs.error(ctx_.parent, DB_ERROR_TITLE,
                           QStringLiteral("The image path could not be saved:\n%1").arg(QString::fromUtf8(e.what())));
      return false;
    }
  }
  // A failed save has returned before this point, so it leaves the form on its old path.
  form_.set_image_path(path);
  form_.show_preview(path);
  // The tree marks missing images: it shows the repaired row at once.
  if (id) form_.reload_sticker_list();
  return true;
}

void MissingImageFinder::_find_missing_image() {
  // A copy of the old path: take_path replaces the form's path while the dialog runs, and the
  // search for other stickers afterwards still needs the old one.
  const auto missing = form_.image_path();
  if (!missing || missing->isEmpty()) return;
  FindMissingImageDialog::Setup setup;
  setup.missing_path = *missing;
  setup.search.missing_path = *missing;
  setup.search.last_browse_dir = ctx_.last_browse_dir ? ctx_.last_browse_dir() : std::nullopt;
  setup.search.data_dir = ctx_.data_dir ? ctx_.data_dir() : QString();
  setup.search.home_dir = QDir::homePath();
  setup.data_dir = setup.search.data_dir;
  setup.dialogs = ctx_.dialogs;
  bool pin_asked = false;
  // pin_asked is held by reference; the dialog that calls this ends before the variable does.
  setup.take = [this, &pin_asked](const QString& path) { return take_path(path, &pin_asked); };
  setup.browsed_folder = ctx_.set_last_browse_dir;
  FindMissingImageDialog dialog(ctx_.parent, std::move(setup));
  if (ctx_.exec_modal) ctx_.exec_modal(dialog);
  else dialog.exec();
  if (dialog.taken()) _try_resolve_other_missing(*missing, *dialog.taken(), pin_asked);
}

void MissingImageFinder::_try_resolve_other_missing(const QString& old_path, const QString& new_path, bool pin_asked) {
  if (!ctx_.read_image_paths) return;
  std::vector<StickerImagePath> others;
  try {
    others = ctx_.read_image_paths();
  } catch (const DbError& e) {
    if (ctx_.dialogs.error) ctx_.dialogs.error(ctx_.parent, DB_ERROR_TITLE, QString::fromUtf8(e.what()));
    return;
  }
  const auto current = form_.current_sticker_id();
  // The current sticker was dealt with by take_path, so only the rest are candidates.
  if (current) std::erase_if(others, [&](const StickerImagePath& s) { return s.id == *current; });
  const auto remaps = remap_other_missing(old_path, new_path, others, [](const QString& p) { return QFileInfo::exists(p); });
  if (remaps.empty()) return;
  // Without a question handler nothing is written, since the user could not agree.
  if (!ctx_.dialogs.ask_yes_no ||
      !ctx_.dialogs.ask_yes_no(ctx_.parent, QStringLiteral("Resolve Other Missing Images"), remap_question_text(remaps)))
    return;
  // Needed when take_path did not ask, as with a sticker never saved; a PIN already given for this
  // repair is not asked for again.
  if (!pin_asked && ctx_.pin && !ctx_.pin->_require_pin(PIN_SAVE_STICKER)) return;
  std::vector<std::pair<std::int64_t, QString>> writes;
  // Collected first so that the store gets one call for all the rows.
  for (const ImageRemap& r : remaps) writes.emplace_back(r.id, r.new_path);
  try {
    if (ctx_.write_image_paths) ctx_.write_image_paths(writes);
  } catch (const DbError& e) {
    if (ctx_.dialogs.error)
      ctx_.dialogs.error(ctx_.parent, DB_ERROR_TITLE,
                         QStringLiteral("The image paths could not be saved:\n%1").arg(QString::fromUtf8(e.what())));
    return;
  }
  form_.reload_sticker_list();
  if (ctx_.dialogs.information)
    ctx_.dialogs.information(ctx_.parent, QStringLiteral("Done"), QStringLiteral("Updated %1 sticker(s).").arg(writes.size()));
}

}  // namespace tavorin
