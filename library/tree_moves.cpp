/*
 * Applies drops and menu moves by updating folder_id on items and parent_id on folders. A drop
 * resolves its target once, then treats each dragged key by its kind; a folder going into another
 * folder must first pass the ancestor and depth tests.
 */
#include "library/tree_moves.h"

#include <QSet>

#include "core/db.h"
#include "library/folder_record.h"
#include "library/item_edits.h"
#include "library/tree_item_id.h"

namespace tavorin {

bool _is_folder_ancestor(Connection& conn, std::int64_t folder_id, std::int64_t ancestor_id) {
  QSet<std::int64_t> seen;
  std::optional<std::int64_t> current = folder_id;
  while (current) {
    if (*current == ancestor_id) return true;
    if (seen.contains(*current)) return false;
    seen.insert(*current);
    // Climbs one level. With folder 7 inside 5 inside 2, asking about ancestor 2 visits 7, 5 and 2
    // and gives true; a top-level folder has no parent, which ends the loop with false.
    current = conn.query_int("SELECT parent_id FROM folders WHERE id = ?", {*current});
  }
  return false;
}

std::optional<std::int64_t> move_destination(Connection& conn, const QString& target_key) {
  const TreeItemId target = TreeItemId::parse(target_key);
  switch (target.kind) {
    case TreeItemId::Kind::Folder: return target.id;
    case TreeItemId::Kind::Sticker: return conn.query_int("SELECT folder_id FROM stickers WHERE id = ?", {target.id});
    case TreeItemId::Kind::Kit: return conn.query_int("SELECT folder_id FROM kits WHERE id = ?", {target.id});
    case TreeItemId::Kind::PrivateRoot:
    case TreeItemId::Kind::None: break;
  }
  return std::nullopt;
}

void _move_tree_items(const QStringList& dragged_iids, const QString& target_iid) {
  Connection conn = get_conn();
  in_transaction(conn, [&] {
    const std::optional<std::int64_t> destination = move_destination(conn, target_iid);
    const TreeItemId target = TreeItemId::parse(target_iid);
    for (const QString& key : dragged_iids) {
      const TreeItemId row = TreeItemId::parse(key);
      switch (row.kind) {
        case TreeItemId::Kind::Sticker:
          conn.exec("UPDATE stickers SET folder_id = ? WHERE id = ?", {destination, row.id});
          break;
        case TreeItemId::Kind::Kit:
          conn.exec("UPDATE kits SET folder_id = ? WHERE id = ?", {destination, row.id});
          break;
        case TreeItemId::Kind::Folder:
          if (target.kind == TreeItemId::Kind::Folder) {
            // Refused for this folder only: the other dragged rows still move.
            if (_is_folder_ancestor(conn, target.id, row.id)) break;
            // Too deep refuses the whole drop, with its reason, so the user knows why nothing moved.
            if (folder_depth(conn, target.id) + folder_height(conn, row.id) > FOLDER_MAX_DEPTH) throw FolderTooDeep();
            // The tests for the next dragged folder read through this same connection, so they
            // already see this new parent. Two folders dragged together are therefore checked
            // against the tree as changed so far.
            conn.exec("UPDATE folders SET parent_id = ? WHERE id = ?", {target.id, row.id});
          } else if (target.kind == TreeItemId::Kind::PrivateRoot || target.kind == TreeItemId::Kind::None) {
            // The root is a NULL parent_id, so neither the ancestor nor the depth test is needed
            // here.
            conn.exec("UPDATE folders SET parent_id = NULL WHERE id = ?", {row.id});
          }
          break;
        case TreeItemId::Kind::PrivateRoot:
        case TreeItemId::Kind::None: break;
      }
    }
  });
}

void _set_items_folder(const std::vector<std::int64_t>& ids, std::optional<std::int64_t> folder_id, ListKind kind) {
  // Returns before a connection is opened, and an empty id list never reaches the IN clause.
  if (ids.empty()) return;
  // The text stops after IN because exec_for_ids completes it with the ids; only the table name is
  // built into the string.
  const QByteArray sql = "UPDATE " + items_table(folder_type(kind)).toUtf8() + " SET folder_id = ? WHERE id IN ";
  Connection conn = get_conn();
  in_transaction(conn, [&] { exec_for_ids(conn, sql, {folder_id}, ids); });
}

}  // namespace tavorin
