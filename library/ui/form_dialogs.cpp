/*
 * Wraps Qt's modal boxes as plain function objects, all bound to one owner widget, so callers hold
 * a replaceable set of functions.
 */
#include "library/ui/form_dialogs.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace tavorin {

StickerFormDialogs StickerFormDialogs::message_boxes(QWidget* owner) {
  // The functions may outlive the owner; the pointer then reads null and the box opens without a
  // parent.
  QPointer<QWidget> o(owner);
  const auto box = [o](QMessageBox::Icon icon, const QString& title, const QString& text,
                       QMessageBox::StandardButtons buttons) {
    QMessageBox mb(icon, title, text, buttons, o);
    mb.setTextFormat(Qt::PlainText);
    return mb.exec();
  };
  StickerFormDialogs d;
  d.warning = [box](const QString& t, const QString& x) { box(QMessageBox::Warning, t, x, QMessageBox::Ok); };
  d.error = [box](const QString& t, const QString& x) { box(QMessageBox::Critical, t, x, QMessageBox::Ok); };
  d.information = [box](const QString& t, const QString& x) { box(QMessageBox::Information, t, x, QMessageBox::Ok); };
  d.ask_yes_no = [box](const QString& t, const QString& x) {
    return box(QMessageBox::Question, t, x, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  d.ask_text = [o](const QString& title, const QString& prompt, const QString& text) -> std::optional<QString> {
    bool ok = false;
    const QString answer = QInputDialog::getText(o, title, prompt, QLineEdit::Normal, text, &ok);
    // Cancel gives none, but OK on an emptied field gives an empty string, so callers that need
    // text must check for both.
    if (!ok) return std::nullopt;
    return answer;
  };
  return d;
}

}  // namespace tavorin
