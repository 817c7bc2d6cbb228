#pragma once
// Folder rows of both trees: sticker and kit folders share the one table and its id sequence.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/sqlite_db.h"

namespace tavorin {

struct FolderRecord {
  std::int64_t id = 0;
  QString name;
  std::optional<std::int64_t> parent_id;
  QString type;  // "sticker" or "kit"
  std::int64_t sort_order = 0;
  bool local_only = false;  // NULL reads as 0
  static FolderRecord from_row(const Row& r);
};

inline const QString FOLDER_TYPE_STICKER = QStringLiteral("sticker");
inline const QString FOLDER_TYPE_KIT = QStringLiteral("kit");

// The folders of one tree, siblings ordered by sort_order, then name ignoring letter case.
std::vector<FolderRecord> _get_folders(const QString& type_);

}  // namespace tavorin
