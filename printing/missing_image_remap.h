#pragma once
// After one sticker's missing image was found elsewhere: the other stickers whose missing images lay
// under the same old folder and now exist at the same place under the new one.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace tavorin {

inline constexpr int REMAP_NAMES_SHOWN = 12;

struct StickerImagePath {
  std::int64_t id = 0;
  QString name;
  QString image_path;
};

struct ImageRemap {
  std::int64_t id = 0;
  QString name;
  QString new_path;
};

// The stickers of `others` (the current one already left out) to point at the new folder: a missing
// file inside the old path's folder (folders compared case-folded, a sibling whose name merely begins
// with the folder's name is outside) whose counterpart under the new path's folder exists, sub-folders
// carried over. Nothing when both paths lie in the same folder.
std::vector<ImageRemap> remap_other_missing(const QString& old_path, const QString& new_path,
                                            const std::vector<StickerImagePath>& others,
                                            const std::function<bool(const QString&)>& exists);

// The "Resolve Other Missing Images" question: the first 12 names, then how many more.
QString remap_question_text(const std::vector<ImageRemap>& remaps);

}  // namespace tavorin
