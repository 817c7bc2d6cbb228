#pragma once
// Folder rows of both trees: sticker and kit folders share the one table and its id sequence.
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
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

// How deep folders may nest, the top level being 1. Far beyond any real library, and low enough that no
// walk over a chain of parents takes long; every road that makes or moves folders keeps to it.
inline constexpr int FOLDER_MAX_DEPTH = 100;

// A new or moved folder would lie deeper than FOLDER_MAX_DEPTH; nothing was written.
class FolderTooDeep : public std::runtime_error {
 public:
  FolderTooDeep();
  QString text() const { return QString::fromUtf8(what()); }
};

// The level of a folder, the top level being 1, counted up through its parents on the connection; 0 for
// none or a gone folder. The walk stops at a folder already seen (a cycle in the file) and once it passes
// FOLDER_MAX_DEPTH, so it returns at most FOLDER_MAX_DEPTH + 1.
int folder_depth(Connection& conn, std::optional<std::int64_t> folder_id);
// How many levels a folder and the folders below it span (1 for a folder without subfolders), read in
// one query; a cycle below it is counted once.
int folder_height(Connection& conn, std::int64_t folder_id);

// The folders of one tree, siblings ordered by sort_order, then name ignoring letter case.
std::vector<FolderRecord> _get_folders(const QString& type_);
std::vector<FolderRecord> _get_folders(Connection& conn, const QString& type_);

// `_add_folder` step 3: a folder with the trimmed name, sort_order 0; returns its id. A name that is empty
// after trimming writes nothing; a parent already FOLDER_MAX_DEPTH deep throws FolderTooDeep.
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
