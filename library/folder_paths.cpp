/*
 * Translates between folder ids and slash-joined name paths, in both directions. For the way out,
 * one query loads the folders of a type into a map, and paths are then built from it in memory.
 * For the way in, a path is walked from the top level down against a FolderIndex; missing levels
 * are inserted and recorded there, so one index can serve many paths.
 */
#include "library/folder_paths.h"

#include <QSet>
#include <QStringList>

#include "core/db.h"
#include "library/folder_record.h"

namespace tavorin {

FolderMap _folders_by_id(Connection& conn, const QString& type) {
  FolderMap map;
  Statement st = conn.prepare("SELECT id, name, parent_id FROM folders WHERE type = ?", {type});
  while (st.step()) {
    const Row r = st.row();
    map[r.int64("id")] = FolderLink{r.text("name"), r.opt_int64("parent_id")};
  }
  return map;
}

FolderMap _folders_by_id(const QString& type) {
  Connection conn = get_conn();
  return _folders_by_id(conn, type);
}

QString _folder_id_to_path(std::optional<std::int64_t> folder_id, const FolderMap& map) {
  QStringList names;
  QSet<std::int64_t> seen;
  for (std::optional<std::int64_t> at = folder_id; at && !seen.contains(*at);) {
    const auto it = map.find(*at);
    if (it == map.end()) break;
    seen.insert(*at);
    // The walk runs from the folder upwards, so each ancestor goes in front: 7 "Cats" under 3
    // "Animals" gives "Animals/Cats".
    names.prepend(it->second.name);
    at = it->second.parent_id;
  }
  return names.join(QLatin1Char('/'));
}

FolderIndex::FolderIndex(Connection& conn, const QString& type) : type_(type) {
  // emplace keeps the first entry of a key, so the lowest id wins only because rows arrive in id
  // order.
  Statement st = conn.prepare("SELECT id, name, parent_id FROM folders WHERE type = ? ORDER BY id", {type});
  while (st.step()) {
    const Row r = st.row();
    by_parent_and_name_.emplace(Key{r.opt_int64("parent_id"), r.text("name")}, r.int64("id"));  // lowest id wins
  }
}

std::optional<std::int64_t> FolderIndex::find(std::optional<std::int64_t> parent, const QString& name) const {
  const auto it = by_parent_and_name_.find(Key{parent, name});
  if (it == by_parent_and_name_.end()) return std::nullopt;
  return it->second;
}

void FolderIndex::add(std::int64_t id, std::optional<std::int64_t> parent, const QString& name) {
  by_parent_and_name_.emplace(Key{parent, name}, id);
}

int folder_path_depth(const QString& path) {
  int depth = 0;
  // "a// b" splits into "a", "" and " b", which counts as 2.
  for (const QString& part : path.split(QLatin1Char('/'))) {
    if (!part.trimmed().isEmpty()) ++depth;
  }
  return depth;
}

std::optional<std::int64_t> _ensure_folder_path(const QString& path, Connection& conn, FolderIndex& folders) {
  std::optional<std::int64_t> parent;
  if (folder_path_depth(path) > FOLDER_MAX_DEPTH) throw FolderTooDeep();
  for (const QString& part : path.split(QLatin1Char('/'))) {
    const QString name = part.trimmed();
    if (name.isEmpty()) continue;
    if (const auto found = folders.find(parent, name)) {
      parent = found;
      continue;
    }
    conn.exec("INSERT INTO folders (name, parent_id, type, sort_order) VALUES (?, ?, ?, 0)",
              {name, parent, folders.type()});
    const std::int64_t id = conn.last_insert_rowid();
    // Without this, "a/c" after a newly created "a/b" would insert a second "a".
    folders.add(id, parent, name);
    parent = id;
  }
  return parent;
}

}  // namespace tavorin
