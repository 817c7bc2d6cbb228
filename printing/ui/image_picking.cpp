/*
 * Turns a browsed file or a clipboard image into an ImagePick, a path plus a name, for a sticker.
 * A browsed file is test-loaded and may then be copied to the shared folder, while a clipboard
 * image has no file yet and is saved as one. Messages and questions go through the IntakeDialogs
 * handed in, so callers can replace the standard boxes. An empty optional means no pick: the user
 * cancelled, or has already been told why.
 */
#include "printing/ui/image_picking.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "core/ui/box_owner.h"
#include "printing/image_error.h"
#include "printing/image_intake.h"
#include "printing/image_loader.h"

namespace tavorin {

namespace {

void show_box(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, box_owner(parent));
  box.setTextFormat(Qt::PlainText);  // file names and error texts come from outside
  box.exec();
}

}  // namespace

// The entries are joined with ";;" for the file dialog, and the first one is preselected. "All
// files" lets any file through, so browse_image cannot rely on the extension.
QStringList browse_image_filters() {
  return {QStringLiteral("All supported files (*.jpg *.jpeg *.png *.bmp *.tif *.tiff *.gif *.webp *.psd *.psb *.ai "
                         "*.eps *.pdf *.svg *.tga *.ico *.dib *.avif *.heic *.docx *.doc)"),
          QStringLiteral("JPEG (*.jpg *.jpeg)"),
          QStringLiteral("PNG (*.png)"),
          QStringLiteral("Photoshop (*.psd *.psb)"),
          QStringLiteral("Illustrator (*.ai)"),
          QStringLiteral("EPS / PDF (*.eps *.pdf)"),
          QStringLiteral("TIFF (*.tif *.tiff)"),
          QStringLiteral("BMP (*.bmp)"),
          QStringLiteral("WebP (*.webp)"),
          QStringLiteral("GIF (*.gif)"),
          QStringLiteral("SVG (*.svg)"),
          QStringLiteral("Word Document (*.docx *.doc)"),
          QStringLiteral("All files (*)")};
}

IntakeDialogs standard_intake_dialogs() {
  IntakeDialogs d;
  d.choose_file = [](QWidget* parent, const QString& dir, const QStringList& filters) {
    // Returns an empty string on cancel, which browse_image takes as no choice.
    return QFileDialog::getOpenFileName(parent, QString(), dir, filters.join(QStringLiteral(";;")));
  };
  d.ask_yes_no = [](QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, box_owner(parent));
    box.setTextFormat(Qt::PlainText);
    // Anything but Yes counts as no, including closing the box.
    return box.exec() == QMessageBox::Yes;
  };
  d.error = [](QWidget* p, const QString& t, const QString& x) { show_box(QMessageBox::Critical, p, t, x); };
  d.warning = [](QWidget* p, const QString& t, const QString& x) { show_box(QMessageBox::Warning, p, t, x); };
  d.information = [](QWidget* p, const QString& t, const QString& x) { show_box(QMessageBox::Information, p, t, x); };
  return d;
}

std::optional<ImagePick> browse_image(QWidget* parent, QString& last_browse_dir, int import_dpi,
                                      const QString& shared_dir, const IntakeDialogs& dialogs) {
  const QString chosen = dialogs.choose_file(parent, last_browse_dir, browse_image_filters());
  if (chosen.isEmpty()) return std::nullopt;
  // Remembered before the file is tested, so the next browse starts in this folder even if the
  // file is rejected.
  last_browse_dir = QFileInfo(chosen).absolutePath();
  try {
    // The loaded image is thrown away; the call only finds out whether the file can be read,
    // before it is offered for copying.
    _load_image_any(chosen, import_dpi);
  } catch (const ImageError& e) {
    dialogs.error(parent, QStringLiteral("Unsupported File"), e.text());
    return std::nullopt;
  }
  const QString path = _offer_copy_to_shared(parent, chosen, shared_dir, dialogs);
  // The name comes from the file the user chose, whatever the copy is called. Only the last
  // extension goes: "cat.v2.png" gives "cat.v2".
  return ImagePick{path, QFileInfo(chosen).completeBaseName()};
}

std::optional<ImagePick> paste_image_from_clipboard(QWidget* parent, const QString& shared_dir, const QMimeData* mime,
                                                    const IntakeDialogs& dialogs) {
  // A caller may hand in its own mime data; null means the system clipboard is read.
  if (!mime) {
    const QClipboard* cb = QGuiApplication::clipboard();
    mime = cb ? cb->mimeData() : nullptr;
    if (!mime) {
      dialogs.warning(parent, QStringLiteral("Clipboard Error"),
                      QStringLiteral("Could not read clipboard:\n%1").arg(QStringLiteral("The clipboard is not available.")));
      return std::nullopt;
    }
  }
  const ClipboardImage c = choose_clipboard_image(mime);
  if (c.kind == ClipboardImage::Kind::Nothing) {
    dialogs.information(parent, QStringLiteral("No Image in Clipboard"),
                        QStringLiteral("No image was found in the clipboard.\n\nCopy an image from a browser or "
                                       "application first, then paste."));
    return std::nullopt;
  }
  // A pick carries a path, so the pasted image must become a file. It goes straight to shared_dir
  // without the copy question. A non-empty error text marks failure.
  const SavedImage saved = save_pasted_image(c.image, shared_dir, QDateTime::currentDateTime());
  if (!saved.error.isEmpty()) {
    dialogs.error(parent, QStringLiteral("Paste Error"), QStringLiteral("Could not save the pasted image:\n%1").arg(saved.error));
    return std::nullopt;
  }
  return ImagePick{saved.path, saved.name};
}

// The result can be used in every case: the original path comes back when there is nothing to
// copy, when the user declines and when copying fails.
QString _offer_copy_to_shared(QWidget* parent, const QString& path, const QString& shared_dir,
                              const IntakeDialogs& dialogs) {
  // An empty shared_dir means there is no folder to copy to, so no question is asked.
  if (path.isEmpty() || shared_dir.isEmpty()) return path;
  // Without this test, a file picked from the shared folder would be offered for copying into it
  // again.
  if (is_inside_folder(path, shared_dir)) return path;
  // All three values go into one arg() call, which replaces the markers in a single pass. With
  // chained calls, a file named "cat%2.png" would have its own "%2" replaced by the folder.
  const QString text =
      QStringLiteral("Copy this image to the shared images folder so all networked\ncomputers can access it?\n\n"
                     "  From: %1\n  To:   %2%3\n\nChoose No to keep the original path (other PCs may not find it).")
          .arg(path, QDir::toNativeSeparators(shared_dir), QDir::separator());
  if (!dialogs.ask_yes_no(parent, QStringLiteral("Copy to Shared Folder?"), text)) return path;
  const SavedImage copy = copy_to_shared(path, shared_dir, QDateTime::currentSecsSinceEpoch());
  if (!copy.error.isEmpty()) {
    // Only a warning, because the pick still succeeds with the original file.
    dialogs.warning(parent, QStringLiteral("Copy Failed"),
                    QStringLiteral("Could not copy image to shared folder:\n%1\n\nUsing original path instead.")
                        .arg(copy.error));
    return path;
  }
  return copy.path;
}

}  // namespace tavorin
