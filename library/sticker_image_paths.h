#pragma once
// Repointing stickers at image files found in a new place.
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace tavorin {

// Writes each sticker's new image_path on one connection in one transaction; ids that no longer
// exist change nothing. Throws DbError when the write fails (nothing is written then).
void set_sticker_image_paths(const std::vector<std::pair<std::int64_t, QString>>& paths);

}  // namespace tavorin
