#pragma once
// Folder paths as archives carry them: the names of a folder and its ancestors from the top level down,
// joined by "/". Exports turn a folder id into its path; imports find or create the folders of a path
// by name inside their open transaction.
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "core/sqlite_db.h"

namespace tavorin {

struct FolderLink {
  QString name;
  std::optional<std::int64_t> parent_id;
};
using FolderMap = std::map<std::int64_t, FolderLink>;

// Every folder of type "sticker" or "kit" (private sticker folders included): id to name and parent.
FolderMap _folders_by_id(Connection& conn, const QString& type);
FolderMap _folders_by_id(const QString& type);

// The path of a folder: walks up through the parents, stopping at a parent that is not in the map or at
// a folder already seen. Empty for the top level and for a folder not in the map.
QString _folder_id_to_path(std::optional<std::int64_t> folder_id, const FolderMap& map);

// The folders of one type as an import sees them while its transaction is open: looked up by parent and
// exact name (of several, the lowest id), and told of every folder the import creates.
class FolderIndex {
 public:
  FolderIndex(Connection& conn, const QString& type);
  const QString& type() const { return type_; }
  std::optional<std::int64_t> find(std::optional<std::int64_t> parent, const QString& name) const;
  void add(std::int64_t id, std::optional<std::int64_t> parent, const QString& name);

 private:
  using Key = std::pair<std::optional<std::int64_t>, QString>;
  QString type_;
  std::map<Key, std::int64_t> by_parent_and_name_;
};

// How many folders a path names (empty parts, as _ensure_folder_path skips them, not counted).
int folder_path_depth(const QString& path);

// The id of the deepest folder of the path, creating each missing level (sort_order 0, the other columns
// at their defaults) on the connection, whose transaction is open. No value for an empty path. A path of
// more than FOLDER_MAX_DEPTH folders throws FolderTooDeep before anything is written.
std::optional<std::int64_t> _ensure_folder_path(const QString& path, Connection& conn, FolderIndex& folders);

}  // namespace tavorin
