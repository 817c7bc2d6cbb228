/*
 * Stores pasted or chosen images in the shared folder and picks an image from the clipboard. Both
 * saving functions claim a new name exclusively, fill the file, flush it and only then close it; a
 * failed write or flush goes through discard_new_file. They report through SavedImage, where a
 * filled error means failure. Choosing from the clipboard only decodes and writes no file.
 */
#include "printing/image_intake.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "core/app_paths.h"
#include "printing/image_loader.h"

namespace tavorin {

namespace {

// Bounds the search in create_exclusive: the plain name, then _1 up to _9999.
constexpr int kMaxNameTries = 10000;
// Copies run in pieces of 1 MiB, so a large file is not held in memory whole.
constexpr qint64 kCopyChunk = 1 << 20;

// The name split the way a file's extension is usually taken: the last dot, not a leading one.
void split_name(const QString& file_name, QString* stem, QString* ext) {
  const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
  // "photo.tar.gz" splits into "photo.tar" and ".gz". A name without a dot (-1) or with only a
  // leading one (0), like ".hidden", is all stem.
  if (dot <= 0) {
    *stem = file_name;
    ext->clear();
  } else {
    *stem = file_name.left(dot);
    *ext = file_name.mid(dot);
  }
}

bool copy_contents(QFile& src, QFile& dst, QString* error) {
  while (!src.atEnd()) {
    const QByteArray chunk = src.read(kCopyChunk);
    // An empty read can mean the end or an error; only atEnd() tells them apart.
    if (chunk.isEmpty() && !src.atEnd()) {
      *error = src.errorString();
      return false;
    }
    // A short write counts as failure too, as on a full disk.
    if (dst.write(chunk) != chunk.size()) {
      *error = dst.errorString();
      return false;
    }
  }
  return true;
}

}  // namespace

QString shared_images_dir_for(const QString& db_path) {
  return QDir(QFileInfo(db_path).absolutePath()).filePath(SHARED_IMAGES_FOLDER);
}

QString shared_images_dir() { return shared_images_dir_for(paths().DB_PATH); }

bool is_inside_folder(const QString& file, const QString& folder) {
  if (file.isEmpty() || folder.isEmpty()) return false;
  // Linux names are case-sensitive; the canonical form resolves links, "." and "..".
  const QFileInfo fi(file), di(folder);
  // canonicalFilePath() is empty for a path that does not exist, so such a path is only made
  // absolute and cleaned, without resolving links.
  const QString f = fi.exists() ? fi.canonicalFilePath() : QDir::cleanPath(fi.absoluteFilePath());
  const QString d = di.exists() ? di.canonicalFilePath() : QDir::cleanPath(di.absoluteFilePath());
  if (f.isEmpty() || d.isEmpty()) return false;
  // With the separator, "/a/images2/x.png" does not pass for a file in "/a/images". The root
  // folder already ends in one.
  const QString prefix = d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/');
  return f.startsWith(prefix) && f.size() > prefix.size();
}

std::unique_ptr<QFile> create_exclusive(const QString& dir, const QString& stem, const QString& ext, QString* error) {
  for (int i = 0; i < kMaxNameTries; ++i) {
    const QString name = i == 0 ? stem + ext : QStringLiteral("%1_%2%3").arg(stem).arg(i).arg(ext);
    auto f = std::make_unique<QFile>(QDir(dir).filePath(name));
    // NewOnly makes the test for a free name and the creation one step, so two programs cannot
    // both get the same name.
    if (f->open(QIODevice::WriteOnly | QIODevice::NewOnly)) return f;
    // Opening failed although the name is free, so the cause is something else, such as a missing
    // folder or denied access, and further names would not help.
    if (!f->exists()) {
      *error = f->errorString();
      return nullptr;
    }
  }
  *error = QStringLiteral("No free file name was found.");
  return nullptr;
}

// On false the file is already closed and removed, so the caller only has to return.
bool flush_new_file(QFile& file, QString* error) {
  if (file.flush()) return true;
  *error = QStringLiteral("The file could not be written: %1").arg(file.errorString());
  discard_new_file(file);
  return false;
}

void discard_new_file(QFile& file) {
  const QString name = file.fileName();
  file.close();
  QFile::remove(name);
}

QString paste_stamp(const QDateTime& local_time) { return local_time.toString(QStringLiteral("yyyyMMdd_HHmmss")); }

SavedImage save_pasted_image(const QImage& image, const QString& shared_dir, const QDateTime& local_time) {
  SavedImage r;
  if (!QDir().mkpath(shared_dir)) {
    r.error = QStringLiteral("The folder %1 could not be created.").arg(shared_dir);
    return r;
  }
  QImage img = image;
  // The four listed layouts go to the PNG writer as they are; others, such as indexed or
  // premultiplied ones, become ARGB32, which keeps their transparency.
  if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32 &&
      img.format() != QImage::Format_RGB888 && img.format() != QImage::Format_RGBA8888)
    img = img.convertToFormat(QImage::Format_ARGB32);
  auto file = create_exclusive(shared_dir, QStringLiteral("pasted_") + paste_stamp(local_time), QStringLiteral(".png"),
                               &r.error);
  if (!file) return r;
  // A null image also ends here, since save() returns false for it, and the new empty file is
  // removed.
  if (!img.save(file.get(), "PNG")) {
    r.error = QStringLiteral("The image could not be written: %1").arg(file->errorString());
    discard_new_file(*file);
    return r;
  }
  if (!flush_new_file(*file, &r.error)) return r;
  file->close();
  r.path = file->fileName();
  r.name = QFileInfo(r.path).completeBaseName();
  return r;
}

SavedImage copy_to_shared(const QString& path, const QString& shared_dir, qint64 unix_seconds) {
  SavedImage r;
  QFile src(path);
  if (!src.open(QIODevice::ReadOnly)) {
    r.error = src.errorString();
    return r;
  }
  if (!QDir().mkpath(shared_dir)) {
    r.error = QStringLiteral("The folder %1 could not be created.").arg(shared_dir);
    return r;
  }
  const QString name = QFileInfo(path).fileName();
  const QFileInfo same(QDir(shared_dir).filePath(name));
  // Canonical paths are compared, so a source reached through a link is recognised as the file
  // already in the folder. Nothing is copied, and name stays empty.
  if (same.exists() && same.canonicalFilePath() == QFileInfo(path).canonicalFilePath()) {
    r.path = same.filePath();
    return r;
  }
  QString stem, ext;
  split_name(name, &stem, &ext);
  std::unique_ptr<QFile> dst;
  if (!same.exists()) {
    dst = std::make_unique<QFile>(same.filePath());
    // Another program may take the name after the exists() test; the open then fails and the
    // stamped name below is used.
    if (!dst->open(QIODevice::WriteOnly | QIODevice::NewOnly)) dst.reset();
  }
  // "photo.jpg" at 1700000000 becomes "photo_1700000000.jpg", and "photo_1700000000_1.jpg" if that
  // is taken as well.
  if (!dst) dst = create_exclusive(shared_dir, QStringLiteral("%1_%2").arg(stem).arg(unix_seconds), ext, &r.error);
  if (!dst) return r;
  if (!copy_contents(src, *dst, &r.error)) {
    discard_new_file(*dst);
    return r;
  }
  // Written out first, or closing would stamp the copy with the current time.
  if (!flush_new_file(*dst, &r.error)) return r;
  dst->setPermissions(src.permissions());
  // setFileTime() needs an open file, so both times are set before the close.
  dst->setFileTime(src.fileTime(QFileDevice::FileModificationTime), QFileDevice::FileModificationTime);
  dst->setFileTime(src.fileTime(QFileDevice::FileAccessTime), QFileDevice::FileAccessTime);
  dst->close();
  r.path = dst->fileName();
  r.name = QFileInfo(r.path).completeBaseName();
  return r;
}

ClipboardImage choose_clipboard_image(const QMimeData* mime) {
  ClipboardImage c;
  if (!mime) return c;
  if (mime->hasImage()) {
    // A clipboard can announce an image and still deliver none; the listed files are then tried.
    const QImage img = qvariant_cast<QImage>(mime->imageData());
    if (!img.isNull()) {
      c.kind = ClipboardImage::Kind::Bitmap;
      c.image = img.copy();
      return c;
    }
  }
  if (mime->hasUrls()) {
    for (const QUrl& url : mime->urls()) {
      if (!url.isLocalFile()) continue;
      QString error;
      const QImage img = load_raster_file(url.toLocalFile(), &error);
      // A file that does not decode is passed over, and its error text is dropped.
      if (img.isNull()) continue;
      c.kind = ClipboardImage::Kind::File;
      c.image = img;
      c.source_file = url.toLocalFile();
      return c;
    }
  }
  return c;
}

}  // namespace tavorin
