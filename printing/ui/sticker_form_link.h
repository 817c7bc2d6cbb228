#pragma once
// What the image editor and the missing-image finder read and change on the sticker form. The form
// belongs to the library; app/ fills this from the form's owner, so these tools know no library type.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "printing/image_edits.h"

namespace tavorin {

struct StickerFormLink {
  std::function<std::optional<QString>()> image_path;
  std::function<QString()> printer;
  std::function<bool()> landscape;
  std::function<ImageEdits()> edits;
  std::function<void(const ImageEdits&)> set_edits;
  std::function<void(const QString& path)> show_preview;  // or "Previews disabled" when they are off
  std::function<void()> schedule_autosave;
  std::function<std::optional<std::int64_t>()> current_sticker_id;
  // The form's image path and its image row (file name, missing mark, Find button).
  std::function<void(const QString& path)> set_image_path;
  std::function<void()> load_stickers;
};

}  // namespace tavorin
