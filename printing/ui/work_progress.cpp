/*
 * Drives a Qt progress dialog from a working loop that reports its fraction done through step()
 * and stops when that returns false.
 */
#include "printing/ui/work_progress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>

namespace tavorin {

WorkProgress::WorkProgress(QWidget* parent, const QString& title, const QString& label)
    : dialog_(new QProgressDialog(label, QStringLiteral("Cancel"), 0, STEPS, parent)) {
  dialog_->setWindowTitle(title);
  dialog_->setMinimumWidth(MIN_WIDTH_PX);  // wide enough for the title
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->setMinimumDuration(SHOW_AFTER_MS);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setValue(0);
  since_paint_.start();
}

WorkProgress::~WorkProgress() { delete dialog_; }

bool WorkProgress::step(double fraction) {
  // The dialog's parent may delete it first; the QPointer is then null and the work counts as
  // cancelled.
  if (!dialog_) return false;
  if (since_paint_.elapsed() >= PAINT_EVERY_MS) {
    since_paint_.restart();
    // Stays below the maximum while work runs: 1.0 gives 1000, clamped to 999.
    dialog_->setValue(std::clamp(int(fraction * STEPS), 0, STEPS - 1));
    QCoreApplication::processEvents();
  }
  return !dialog_->wasCanceled();
}

bool WorkProgress::cancelled() const { return !dialog_ || dialog_->wasCanceled(); }

}  // namespace tavorin
