#pragma once
// The sticker form's preview as the core's dialogs reach it: after the preview sizes change, the form's
// image is drawn again at the new size. The form lives in a subsystem and implements this.
#include <QString>
#include <optional>

namespace tavorin {

class StickerPreview {
 public:
  virtual std::optional<QString> image_path() const = 0;
  virtual void show_preview(const QString& path) = 0;  // or "Previews disabled" when they are off

 protected:
  ~StickerPreview() = default;
};

}  // namespace tavorin
