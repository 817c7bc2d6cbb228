#include "library/folder_record.h"

#include <QHash>
#include <QSet>

#include "core/db.h"

namespace tavorin {

FolderRecord FolderRecord::from_row(const Row& r) {
  FolderRecord f;
  f.id = r.int64("id");
  f.name = r.text("name");
  f.parent_id = r.opt_int64("parent_id");
  f.type = r.text("type");
  f.sort_order = r.int64("sort_order");
  f.local_only = r.int64("local_only") != 0;
  return f;
}

FolderTooDeep::FolderTooDeep()
    : std::runtime_error(
          QStringLiteral("Folders can be nested at most %1 levels deep.").arg(FOLDER_MAX_DEPTH).toStdString()) {}

int folder_depth(Connection& conn, std::optional<std::int64_t> folder_id) {
  QSet<std::int64_t> seen;
  int depth = 0;
  for (std::optional<std::int64_t> at = folder_id; at && !seen.contains(*at) && depth <= FOLDER_MAX_DEPTH;) {
    seen.insert(*at);
    Statement st = conn.prepare("SELECT parent_id FROM folders WHERE id = ?", {*at});
    if (!st.step()) break;
    ++depth;
    at = st.row().opt_int64("parent_id");
  }
  return depth;
}

int folder_height(Connection& conn, std::int64_t folder_id) {
  QHash<std::int64_t, std::vector<std::int64_t>> children;
  Statement st = conn.prepare("SELECT id, parent_id FROM folders WHERE parent_id IS NOT NULL");
  while (st.step()) {
    const Row r = st.row();
    children[*r.opt_int64("parent_id")].push_back(r.int64("id"));
  }
  // Level by level, so a chain of any length costs no stack.
  QSet<std::int64_t> seen{folder_id};
  std::vector<std::int64_t> level{folder_id};
  int height = 0;
  while (!level.empty()) {
    ++height;
    std::vector<std::int64_t> next;
    for (std::int64_t id : level) {
      for (std::int64_t c : children.value(id)) {
        if (seen.contains(c)) continue;
        seen.insert(c);
        next.push_back(c);
      }
    }
    level = std::move(next);
  }
  return height;
}

std::vector<FolderRecord> _get_folders(const QString& type_) {
  Connection conn = get_conn();
  return _get_folders(conn, type_);
}

std::vector<FolderRecord> _get_folders(Connection& conn, const QString& type_) {
  // A database joined from an older version may have no folders table (joining adds columns, no tables):
  // it simply has no folders.
  if (!conn.query_int("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'folders'")) return {};
  // id last only makes equal names come out the same way on every PC.
  Statement st = conn.prepare(
      "SELECT id, name, parent_id, type, sort_order, local_only FROM folders WHERE type = ? "
      "ORDER BY sort_order, name COLLATE NOCASE, id",
      {type_});
  std::vector<FolderRecord> out;
  while (st.step()) out.push_back(FolderRecord::from_row(st.row()));
  return out;
}

std::optional<std::int64_t> insert_folder(const QString& name, std::optional<std::int64_t> parent_id, const QString& type_,
                                          bool local_only) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  Connection conn = get_conn();
  std::int64_t id = 0;
  in_transaction(conn, [&] {
    if (parent_id && folder_depth(conn, parent_id) >= FOLDER_MAX_DEPTH) throw FolderTooDeep();
    conn.exec("INSERT INTO folders (name, parent_id, type, sort_order, local_only) VALUES (?, ?, ?, 0, ?)",
              {trimmed, parent_id, type_, local_only});
    id = conn.last_insert_rowid();
  });
  return id;
}

std::optional<QString> folder_name(std::int64_t folder_id) {
  Connection conn = get_conn();
  return conn.query_text("SELECT name FROM folders WHERE id = ?", {folder_id});
}

bool rename_folder_row(std::int64_t folder_id, const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return false;
  Connection conn = get_conn();
  conn.exec("UPDATE folders SET name = ? WHERE id = ?", {trimmed, folder_id});
  return conn.changes() > 0;
}

void delete_folder_row(std::int64_t folder_id, const QString& type_) {
  Connection conn = get_conn();
  in_transaction(conn, [&] {
    std::optional<std::int64_t> parent = conn.query_int("SELECT parent_id FROM folders WHERE id = ?", {folder_id});
    if (parent == folder_id) parent.reset();  // a folder stored as its own parent stood at the top
    // Table names come from this fixed pair, never from text.
    const char* items = type_ == FOLDER_TYPE_KIT ? "UPDATE kits SET folder_id = ? WHERE folder_id = ?"
                                                 : "UPDATE stickers SET folder_id = ? WHERE folder_id = ?";
    conn.exec(items, {parent, folder_id});
    // In a stored cycle the parent may itself be a child of this folder: it goes to the top, not into itself.
    conn.exec("UPDATE folders SET parent_id = CASE WHEN id = ?1 THEN NULL ELSE ?1 END WHERE parent_id = ?2",
              {parent, folder_id});
    conn.exec("DELETE FROM folders WHERE id = ?", {folder_id});
  });
}

}  // namespace tavorin
