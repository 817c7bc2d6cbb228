#pragma once
// What auto-refresh compares: the database file's and its -wal file's modification time and size.
// In WAL mode another PC's commit lands in the -wal file and the main file may not change until a
// checkpoint, so both files count.
#include <QString>
#include <cstdint>
#include <optional>

namespace tavorin {

struct DbFileStamp {
  std::int64_t db_mtime_ns = 0;
  std::int64_t db_size = 0;
  std::int64_t wal_mtime_ns = -1;  // -1: no -wal file
  std::int64_t wal_size = -1;
  bool operator==(const DbFileStamp&) const = default;
};

// The stamp of a database file; nothing when the file itself cannot be read.
std::optional<DbFileStamp> db_file_stamp(const QString& db_path);

}  // namespace tavorin
