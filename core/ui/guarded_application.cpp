/*
 * Catches what event handlers throw by overriding Qt's event delivery, and passes the text to
 * report_uncaught, which logs it before handing it to a replaceable reporter held in one static.
 */
#include "core/ui/guarded_application.h"

#include <QMessageBox>
#include <exception>

#include "core/error_log.h"

namespace tavorin {

namespace {
void show_box(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.exec();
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
  static bool showing = false;
  if (showing) return;
  showing = true;
  // A throw from the reporter would escape notify's catch block and leave showing stuck at true.
  try {
    reporter()(UNCAUGHT_TITLE, uncaught_error_text(what));
  } catch (...) {
  }
  showing = false;
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    report_uncaught(QString::fromUtf8(e.what()));
  } catch (...) {
    report_uncaught(QStringLiteral("An unknown error occurred."));
  }
  // Reached only after an exception: the event counts as unhandled.
  return false;
}

}  // namespace tavorin
