/*
 * Fills a DesignerDialogs with functions that show Qt message boxes and file choosers. Each
 * captures the parent in a QPointer, so a call made after the parent is gone gets a null owner,
 * not a dangling one.
 */
#include "designer/ui/designer_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace tavorin {

DesignerDialogs DesignerDialogs::message_boxes(QWidget* parent) {
  QPointer<QWidget> owner(parent);
  auto box = [owner](QMessageBox::Icon icon) {
    return [owner, icon](const QString& title, const QString& text) {
      // Over the designer's own dialog when one is open (a print error over Print Test Label).
      QWidget* modal = QApplication::activeModalWidget();
      QMessageBox b(icon, title, text, QMessageBox::Ok, modal ? modal : owner.data());
      // Keeps angle brackets in a message, such as in a file name, from being read as markup.
      b.setTextFormat(Qt::PlainText);
      b.exec();
    };
  };
  DesignerDialogs d;
  d.info = box(QMessageBox::Information);
  d.warning = box(QMessageBox::Warning);
  d.error = box(QMessageBox::Critical);
  d.ask_yes_no = [owner](const QString& title, const QString& text) {
    QMessageBox b(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, owner.data());
    b.setTextFormat(Qt::PlainText);
    b.setDefaultButton(QMessageBox::Yes);
    // Escape counts as No, the box's only other button, although Enter picks Yes.
    return b.exec() == QMessageBox::Yes;
  };
  d.save_file = [owner](const QString& title, const QString& suggested, const QString& suffix,
                        const QStringList& filters) {
    QFileDialog dlg(owner, title);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(filters);
    dlg.setDefaultSuffix(suffix);
    dlg.selectFile(suggested);
    // Cancel gives an empty path, which the save command takes as nothing to do. The default
    // suffix is added to a name typed without one.
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
  };
  d.open_file = [owner](const QString& title, const QStringList& filters) {
    return QFileDialog::getOpenFileName(owner, title, QString(), filters.join(QStringLiteral(";;")));
  };
  return d;
}

}  // namespace tavorin
