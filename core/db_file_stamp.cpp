#include "core/db_file_stamp.h"

#include <sys/stat.h>

#include <QFile>

namespace tavorin {

namespace {
// stat() for nanosecond times: QFileInfo rounds to milliseconds, and two writes within one
// millisecond must still differ.
bool stat_file(const QString& path, std::int64_t* mtime_ns, std::int64_t* size) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  *mtime_ns = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  *size = std::int64_t(st.st_size);
  return true;
}
}  // namespace

std::optional<DbFileStamp> db_file_stamp(const QString& db_path) {
  if (db_path.isEmpty()) return std::nullopt;
  DbFileStamp s;
  if (!stat_file(db_path, &s.db_mtime_ns, &s.db_size)) return std::nullopt;
  if (!stat_file(db_path + QStringLiteral("-wal"), &s.wal_mtime_ns, &s.wal_size)) {
    s.wal_mtime_ns = -1;
    s.wal_size = -1;
  }
  return s;
}

}  // namespace tavorin
