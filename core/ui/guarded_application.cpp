#include "core/ui/guarded_application.h"

#include <QMessageBox>
#include <QPointer>
#include <exception>

#include "core/db.h"
#include "core/ui/box_owner.h"
#include "core/error_log.h"

namespace tavorin {

namespace {
// The box that is up, if any: it is shown without an event loop of its own, so nothing runs nested in it.
QPointer<QMessageBox>& open_box() {
  static QPointer<QMessageBox> box;
  return box;
}

void show_box(const QString& title, const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, box_owner());
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  open_box() = box;
  box->show();
}

bool& report_pending() {
  static bool pending = false;
  return pending;
}

// Built on first use, so set_reporter works even before the application object exists.
GuardedApplication::Reporter& reporter() {
  static GuardedApplication::Reporter r = show_box;
  return r;
}
}  // namespace

QString uncaught_error_text(const QString& what) { return QStringLiteral("Something went wrong:\n%1").arg(what); }

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

GuardedApplication::Reporter GuardedApplication::set_reporter(Reporter r) {
  Reporter previous = std::move(reporter());
  // An empty function brings the default box back.
  reporter() = r ? std::move(r) : Reporter(show_box);
  return previous;
}

void GuardedApplication::report_uncaught(const QString& what) {
  _tv_log(QStringLiteral("Unhandled error: %1").arg(what));
  // A fault that repeats on every event while its box is up must not stack boxes; the log keeps them all.
  if (report_pending() || open_box() || !qApp) return;
  report_pending() = true;
  // Shown once the failing event has returned: a box opened inside notify() would run events nested in a
  // handler that stopped half-way.
  QMetaObject::invokeMethod(
      qApp,
      [text = uncaught_error_text(what)] {
        report_pending() = false;
        try {
          reporter()(UNCAUGHT_TITLE, text);
        } catch (...) {
        }
      },
      Qt::QueuedConnection);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    // While the window is being built, an event that fails leaves a part of it half made: the failure goes
    // on to the start-up code, which ends start-up, instead of letting the building go on.
    if (startup_lock_wait_active()) throw;
    report_uncaught(QString::fromUtf8(e.what()));
  } catch (...) {
    if (startup_lock_wait_active()) throw;
    report_uncaught(QStringLiteral("An unknown error occurred."));
  }
  return false;
}

}  // namespace tavorin
