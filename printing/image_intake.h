#pragma once
// How a sticker form gets its image file: the shared images folder beside the database, copies into
// it, pasted images saved there, and what a clipboard offers. Files are created exclusively, so two
// pastes or copies in the same second never overwrite each other.
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <memory>

namespace tavorin {

inline const QString SHARED_IMAGES_FOLDER = QStringLiteral("images");

// The folder "images" in the folder that holds the database file.
QString shared_images_dir_for(const QString& db_path);
QString shared_images_dir();  // for DB_PATH

// Whether `file` lies inside `folder`: its canonical path continues the folder's with a separator.
// A sibling whose name merely begins with the folder's name is outside.
bool is_inside_folder(const QString& file, const QString& folder);

// Creates and opens a new file stem + ext in dir, or stem_1 + ext, stem_2 + ext ... when taken
// (ext with its dot, or empty). Null and the cause in *error when none can be made.
std::unique_ptr<QFile> create_exclusive(const QString& dir, const QString& stem, const QString& ext, QString* error);

// Writes out what a new file still holds in memory; a file whose last bytes did not reach the disk (a full
// disk, a share that dropped) is removed, with the cause in *error. A file that was written out stays open.
bool flush_new_file(QFile& file, QString* error);

// Closes and deletes a new file that failed. QFile::remove() alone keeps the file when closing it fails
// again (the same full disk), so the name is removed after the close.
void discard_new_file(QFile& file);

// "20240131_142503": the local date and time of a paste.
QString paste_stamp(const QDateTime& local_time);

struct SavedImage {
  QString path;   // the new file
  QString name;   // its name without extension, for an empty name box
  QString error;  // why it failed; empty when it worked
};

// Saves a pasted bitmap as PNG "pasted_{stamp}.png" in the shared folder (created when needed).
SavedImage save_pasted_image(const QImage& image, const QString& shared_dir, const QDateTime& local_time);

// Copies `path` into the shared folder under its own name, or "{stem}_{unix_seconds}{ext}" when that
// name is taken by another file, keeping its timestamps. Returns the copy's path (the file itself
// when the name already holds this very file).
SavedImage copy_to_shared(const QString& path, const QString& shared_dir, qint64 unix_seconds);

// What a paste takes from the clipboard: a bitmap, else the first listed local file that the raster
// readers open completely, else nothing.
struct ClipboardImage {
  enum class Kind { Bitmap, File, Nothing } kind = Kind::Nothing;
  QImage image;
  QString source_file;
};
ClipboardImage choose_clipboard_image(const QMimeData* mime);

}  // namespace tavorin
