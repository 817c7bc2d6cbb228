/*
 * Shows each message in a modal box with one OK button; the three kinds differ only in their icon.
 */
#include "printing/ui/message_box_reporter.h"

#include <QMessageBox>

#include "core/ui/box_owner.h"

namespace tavorin {

namespace {
// exec() blocks until the box is closed, so the calling print road goes on only after that.
void show_box(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, box_owner(owner));
  box.setTextFormat(Qt::PlainText);  // paths and spooler texts come from outside
  box.exec();
}
}  // namespace

void MessageBoxReporter::warning(const QString& title, const QString& text) {
  show_box(owner_, QMessageBox::Warning, title, text);
}

void MessageBoxReporter::error(const QString& title, const QString& text) {
  show_box(owner_, QMessageBox::Critical, title, text);
}

void MessageBoxReporter::information(const QString& title, const QString& text) {
  show_box(owner_, QMessageBox::Information, title, text);
}

}  // namespace tavorin
