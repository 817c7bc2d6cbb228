#pragma once
// The folder imported_images beside the database, where archive imports unpack their images. A member
// name from an archive is outside input: it is reduced to a plain file name, and every file is created
// new inside the folder's canonical path, never through a symbolic link and never over another file.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavorin {

inline const QString IMPORTED_IMAGES_FOLDER = QStringLiteral("imported_images");

// The folder imported_images in the folder that holds the database file.
QString imported_images_dir_for(const QString& db_path);

// The file name a member is unpacked under: its last component, split on both "/" and "\". No value
// for a name that must not become a file: empty, ".", "..", or holding a control character.
std::optional<QString> member_file_name(const QString& member);

// "{stem}_{suffix}{ext}": the stem and extension split as the last dot splits them, leading dots
// belonging to the stem (".hidden" has no extension).
QString insert_before_extension(const QString& file_name, const QString& suffix);

class ImageUnpackFolder {
 public:
  using Clock = std::function<long long()>;  // whole seconds since 1970
  // Creates the folder with its parents when missing and holds it open by its canonical path.
  // Throws ArchiveError when it cannot be made or opened.
  ImageUnpackFolder(const QString& dir, Clock now = {});
  ~ImageUnpackFolder();
  ImageUnpackFolder(const ImageUnpackFolder&) = delete;
  ImageUnpackFolder& operator=(const ImageUnpackFolder&) = delete;

  QString path() const { return path_; }

  struct NewFile {
    int fd = -1;  // open for writing; the caller closes it
    QString name;
    QString path;  // the canonical folder and the name
  };
  // A new, empty file for file_name; when that name is taken, "{stem}_{seconds}{ext}", then
  // "{stem}_{seconds}_{n}{ext}". Throws ArchiveError.
  NewFile create(const QString& file_name);
  // Removes a file this folder created (after a failed write, a rollback or a cancel).
  void remove(const QString& name);
  // Every file created and not removed since this object was made.
  const QStringList& written() const { return written_; }
  void remove_all_written();

 private:
  QString path_;
  int dir_fd_ = -1;
  Clock now_;
  QStringList written_;
};

}  // namespace tavorin
