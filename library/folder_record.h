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

// `_add_folder` step 3: a folder with the trimmed name, sort_order 0; returns its id. A name that is empty
// after trimming writes nothing.
std::optional<std::int64_t> insert_folder(const QString& name, std::optional<std::int64_t> parent_id, const QString& type_,
                                          bool local_only);
// The stored name, or none when the folder is gone.
std::optional<QString> folder_name(std::int64_t folder_id);
// `_rename_folder` step 3: stores the trimmed name; an empty one, or a folder that is gone, changes nothing.
// Returns whether a row changed.
bool rename_folder_row(std::int64_t folder_id, const QString& name);
// `_delete_folder`: in one transaction the folder's items of type_ and its child folders move to its parent
// (the top level when it has none or is gone), then the folder goes. Nothing inside it is ever deleted.
void delete_folder_row(std::int64_t folder_id, const QString& type_);

}  // namespace tavorin
