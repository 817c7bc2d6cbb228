/*
 * Gives unpacked archive images a file of their own in one folder. member_file_name first reduces
 * a member name to its last component; ImageUnpackFolder::create then opens a new file for it,
 * trying altered names while the wanted one is taken. Creation and removal both go through the
 * directory descriptor opened in the constructor, and written_ records what was created so that a
 * cancelled import can take back exactly that.
 */
#include "library/imported_images.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "library/archive_zip.h"

namespace tavorin {

namespace {
// Far beyond any real clash; it only keeps a folder full of look-alikes from looping forever.
constexpr int MAX_NAME_TRIES = 10000;
// The process umask may still take bits away from this.
constexpr mode_t IMAGE_FILE_MODE = 0644;

bool has_control_character(const QString& s) {
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) return true;
  }
  return false;
}

QString system_error(int err) { return QString::fromLocal8Bit(std::strerror(err)); }
}  // namespace

QString imported_images_dir_for(const QString& db_path) {
  return QFileInfo(db_path).absoluteDir().filePath(IMPORTED_IMAGES_FOLDER);
}

std::optional<QString> member_file_name(const QString& member) {
  // lastIndexOf gives -1 for a separator that is absent, so a plain name is kept from position 0.
  // "a/b\c.png" is cut at the backslash and leaves "c.png".
  const int cut = std::max(member.lastIndexOf(QLatin1Char('/')), member.lastIndexOf(QLatin1Char('\\')));
  const QString name = member.mid(cut + 1);
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || has_control_character(name))
    return std::nullopt;
  return name;
}

QString insert_before_extension(const QString& file_name, const QString& suffix) {
  int dot = file_name.lastIndexOf(QLatin1Char('.'));
  int lead = 0;
  while (lead < file_name.size() && file_name[lead] == QLatin1Char('.')) ++lead;
  // A last dot inside the leading run does not start an extension. With suffix 7, ".hidden"
  // becomes ".hidden_7", while "photo.tar.gz" becomes "photo.tar_7.gz".
  if (dot < lead) dot = -1;
  const QString stem = dot < 0 ? file_name : file_name.left(dot);
  const QString ext = dot < 0 ? QString() : file_name.mid(dot);
  return stem + QLatin1Char('_') + suffix + ext;
}

ImageUnpackFolder::ImageUnpackFolder(const QString& dir, Clock now) : now_(std::move(now)) {
  if (!now_) now_ = [] { return QDateTime::currentSecsSinceEpoch(); };
  if (!QDir().mkpath(dir)) throw ArchiveError(QStringLiteral("Could not create the folder %1.").arg(dir));
  // Resolves symbolic links in the folder's own path; the result is empty when the path cannot be
  // resolved.
  path_ = QFileInfo(dir).canonicalFilePath();
  if (path_.isEmpty()) throw ArchiveError(QStringLiteral("Could not open the folder %1.").arg(dir));
  // Holding the directory itself keeps later calls in this folder even if its path is renamed
  // meanwhile.
  dir_fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0)
    throw ArchiveError(QStringLiteral("Could not open the folder %1: %2").arg(path_, system_error(errno)));
}

ImageUnpackFolder::~ImageUnpackFolder() {
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

ImageUnpackFolder::NewFile ImageUnpackFolder::create(const QString& file_name) {
  // Read once, so all tries for a file share the same seconds. At 1700, "cat.png" is followed by
  // "cat_1700.png", "cat_1700_1.png" and "cat_1700_2.png".
  const QString seconds = QString::number(now_());
  for (int n = 0; n < MAX_NAME_TRIES; ++n) {
    const QString name = n == 0 ? file_name
                         : n == 1
                             ? insert_before_extension(file_name, seconds)
                             : insert_before_extension(file_name, seconds + QLatin1Char('_') + QString::number(n - 1));
    // O_EXCL with O_CREAT refuses any existing name, a symbolic link (even a dangling one) included.
    const int fd = ::openat(dir_fd_, QFile::encodeName(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, IMAGE_FILE_MODE);
    if (fd >= 0) {
      written_ << name;
      return {fd, name, path_ + QLatin1Char('/') + name};
    }
    // Only a taken name is worth another try; a full disk or a missing permission would fail for
    // the next name as well.
    if (errno != EEXIST)
      throw ArchiveError(QStringLiteral("Could not create %1 in %2: %3").arg(name, path_, system_error(errno)));
  }
  throw ArchiveError(QStringLiteral("Could not find a free name for %1 in %2.").arg(file_name, path_));
}

void ImageUnpackFolder::remove(const QString& name) {
  // Names this object did not create are ignored, so a file that was there before cannot be
  // deleted through it.
  if (!written_.removeOne(name)) return;
  ::unlinkat(dir_fd_, QFile::encodeName(name).constData(), 0);
}

void ImageUnpackFolder::remove_all_written() {
  // The loop runs over a copy because remove() takes entries out of written_.
  const QStringList names = written_;
  for (const QString& n : names) remove(n);
}

}  // namespace tavorin
