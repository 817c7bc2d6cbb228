/*
 * Runs one UPDATE per pair in the order given, so the last path wins for a repeated id; an empty
 * list opens no connection.
 */
#include "library/sticker_image_paths.h"

#include "core/db.h"
#include "core/sqlite_db.h"

namespace tavorin {

void set_sticker_image_paths(const std::vector<std::pair<std::int64_t, QString>>& paths) {
  if (paths.empty()) return;
  Connection conn = get_conn();
  in_transaction(conn, [&] {
    for (const auto& [id, path] : paths) conn.exec("UPDATE stickers SET image_path = ? WHERE id = ?", {path, id});
  });
}

}  // namespace tavorin
