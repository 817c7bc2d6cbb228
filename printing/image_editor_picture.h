#pragma once
// The picture on the image editor's canvas: the page composited at the printer's resolution and
// scaled down (so it shows what prints), the image's dashed outline with its corner handles and the
// caption's outline. The decoded image is kept for the editor's life, and a small copy of it serves
// the quick picture drawn while the pointer drags: a mouse move never decodes the file again (a PDF
// would run Ghostscript) nor composites the full page.
#include <QColor>
#include <QImage>
#include <QSize>
#include <optional>

#include "printing/image_edits.h"
#include "printing/image_editor_geometry.h"

namespace tavorin {

inline const QColor EDITOR_CANVAS_FILL = QColor(0x66, 0x66, 0x66);
inline const QColor EDITOR_PAGE_OUTLINE = QColor(0x33, 0x33, 0x33);
inline const QColor EDITOR_IMAGE_OUTLINE = QColor(0x00, 0x80, 0xFF);
inline const QColor EDITOR_CAPTION_OUTLINE = QColor(0xFF, 0x66, 0x00);
inline constexpr int EDITOR_OUTLINE_WIDTH = 2;
inline constexpr int EDITOR_DASH = 5, EDITOR_GAP = 3;  // pixels
// The longest side of the small copy the quick picture is drawn from (about twice the shown page).
inline constexpr int EDITOR_QUICK_SOURCE_MAX = 1024;

class EditorPicture {
 public:
  // `image` is the decoded sticker image, null when it could not be loaded.
  EditorPicture(QSize page, QImage image);

  const EditorCanvas& canvas() const { return canvas_; }
  // The decoded image's size; no value when it did not load.
  std::optional<QSize> image_size() const;
  EditorShapes shapes(const ImageEdits& e) const { return editor_shapes(canvas_, image_size(), e); }

  // The whole canvas with the page exactly as it prints.
  QImage draw(const ImageEdits& e);
  // The whole canvas with the page drawn at the canvas's own size from the small copy.
  QImage draw_quick(const ImageEdits& e);

  // The page alone, shown size (disp_w x disp_h).
  QImage page_exact(const ImageEdits& e) const;
  QImage page_quick(const ImageEdits& e);

 private:
  QImage on_canvas(const QImage& page, const ImageEdits& e) const;
  const QImage& turned_copy(int rotation);

  EditorCanvas canvas_;
  QImage image_;
  QImage small_;                      // image_ shrunk to EDITOR_QUICK_SOURCE_MAX, made on first need
  std::optional<int> turned_rotation_;
  QImage turned_;                     // small_ turned by turned_rotation_
};

}  // namespace tavorin
