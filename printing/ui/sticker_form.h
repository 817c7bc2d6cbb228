#pragma once
// What the image editor and the missing-image finder read and change on the sticker form. The form
// belongs to the library and implements this, so these tools know no library type.
#include <QString>
#include <cstdint>
#include <optional>

#include "core/ui/sticker_preview.h"
#include "printing/image_edits.h"

namespace tavorin {

// The image path and its preview come with StickerPreview.
class StickerForm : public StickerPreview {
 public:
  virtual QString printer() const = 0;
  virtual bool landscape() const = 0;
  virtual ImageEdits edits() const = 0;
  virtual void set_edits(const ImageEdits& edits) = 0;
  virtual void schedule_autosave() = 0;
  virtual std::optional<std::int64_t> current_sticker_id() const = 0;
  // The form's image path and its image row (file name, missing mark, Find button).
  virtual void set_image_path(const QString& path) = 0;
  // The saved-sticker list read again, after a write of image paths to the store.
  virtual void reload_sticker_list() = 0;

 protected:
  ~StickerForm() = default;
};

}  // namespace tavorin
