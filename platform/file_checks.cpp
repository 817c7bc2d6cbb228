/*
 * Both checks call stat, which follows symbolic links, and judge the mode and size it reports; the
 * file is never opened, so a FIFO cannot block them.
 */
#include "platform/file_checks.h"

#include <sys/stat.h>

#include <QFile>

namespace tavorin {

QString document_file_problem(const QString& path, qint64 max_bytes) {
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
    return QStringLiteral("The file does not exist.");
  if (!S_ISREG(st.st_mode)) return NOT_REGULAR_FILE_TEXT;
  // A file of exactly max_bytes passes.
  if (qint64(st.st_size) > max_bytes)
    return QStringLiteral("The file is larger than %1 MB.").arg(max_bytes / (1024 * 1024));
  return {};
}

bool is_special_file(const QString& path) {
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  return !S_ISREG(st.st_mode);
}

}  // namespace tavorin
