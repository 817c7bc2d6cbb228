#pragma once
// The sticker form's ways to get an image: the browse button, pasting from the clipboard and the
// offer to copy a chosen file into the shared images folder. The form hands in what they need and
// applies the result (image path, name box, preview, autosave) itself.
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace tavorin {

// The browse dialog's filters, in order.
QStringList browse_image_filters();

// The dialogs these operations show; tests replace them.
struct IntakeDialogs {
  // A file chosen in a file chooser starting in `dir` with `filters`; empty when none was chosen.
  std::function<QString(QWidget*, const QString& dir, const QStringList& filters)> choose_file;
  std::function<bool(QWidget*, const QString& title, const QString& text)> ask_yes_no;
  std::function<void(QWidget*, const QString& title, const QString& text)> error;
  std::function<void(QWidget*, const QString& title, const QString& text)> warning;
  std::function<void(QWidget*, const QString& title, const QString& text)> information;
};
IntakeDialogs standard_intake_dialogs();

// What the form takes over: the image path to store and the text for an empty name box.
struct ImagePick {
  QString path;
  QString name;
};

// Shows the chooser (starting in last_browse_dir, which is updated), tests the file with the loader
// ("Unsupported File" on failure) and offers the copy to the shared folder.
std::optional<ImagePick> browse_image(QWidget* parent, QString& last_browse_dir, int import_dpi,
                                      const QString& shared_dir, const IntakeDialogs& dialogs = standard_intake_dialogs());

// Takes a bitmap or the first image file from `mime` (the system clipboard when null) and saves it
// as a new PNG in the shared folder.
std::optional<ImagePick> paste_image_from_clipboard(QWidget* parent, const QString& shared_dir,
                                                    const QMimeData* mime = nullptr,
                                                    const IntakeDialogs& dialogs = standard_intake_dialogs());

// The path to store for a chosen file: the file itself, or its copy in the shared folder.
QString _offer_copy_to_shared(QWidget* parent, const QString& path, const QString& shared_dir,
                              const IntakeDialogs& dialogs = standard_intake_dialogs());

}  // namespace tavorin
