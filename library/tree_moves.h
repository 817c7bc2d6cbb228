#pragma once
// Moving rows of either tree: the destination a drop target gives, the ancestor test that keeps a folder
// out of its own subtree, the drop itself and the menus' move of many items. Every write is one
// BEGIN IMMEDIATE transaction; the reads it depends on run inside it, so two PCs moving folders at the
// same time cannot build a cycle between them.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/sqlite_db.h"
#include "library/library_list.h"

namespace tavorin {

// `_is_folder_ancestor`: true when ancestor_id is folder_id itself or one of its ancestors. The walk keeps
// the folders it has seen, so a cycle of parents in the file ends it (false) instead of looping.
bool _is_folder_ancestor(Connection& conn, std::int64_t folder_id, std::int64_t ancestor_id);

// The destination folder of a drop onto target_key: none for the private root, empty space, a gone
// item or an item without a folder; the folder itself for a folder row; an item's own folder for an item.
std::optional<std::int64_t> move_destination(Connection& conn, const QString& target_key);

// `_move_tree_items`: each dragged sticker or kit takes the destination folder; a dragged folder becomes
// a top-level folder (target the private root or empty) or a child of the target folder unless that
// folder is the dragged one or lies inside it; onto an item a folder stays. The private root is ignored.
// local_only never changes. Rows another PC deleted change nothing. A folder that would end up deeper
// than FOLDER_MAX_DEPTH (with what lies below it) throws FolderTooDeep and nothing moves.
void _move_tree_items(const QStringList& dragged_iids, const QString& target_iid);

// `_set_items_folder`: every id of the kind's table takes folder_id (none: no folder), in one transaction.
void _set_items_folder(const std::vector<std::int64_t>& ids, std::optional<std::int64_t> folder_id, ListKind kind);

}  // namespace tavorin
