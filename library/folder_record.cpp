#include "library/folder_record.h"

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

std::vector<FolderRecord> _get_folders(const QString& type_) {
  Connection conn = get_conn();
  // id last only makes equal names come out the same way on every PC.
  Statement st = conn.prepare(
      "SELECT id, name, parent_id, type, sort_order, local_only FROM folders WHERE type = ? "
      "ORDER BY sort_order, name COLLATE NOCASE, id",
      {type_});
  std::vector<FolderRecord> out;
  while (st.step()) out.push_back(FolderRecord::from_row(st.row()));
  return out;
}

}  // namespace tavorin
