/*
 * Renders the editor's canvas in two qualities. draw composes the page at full printer size and
 * shrinks it, while draw_quick paints a reduced copy of the image straight at canvas scale and
 * reuses it between calls. Both hand their page to on_canvas, which adds the page border, outlines
 * and handles. The canvas geometry is worked out in the constructor, and without a usable image
 * both paths leave the page white.
 */
#include "printing/image_editor_picture.h"

#include <QPainter>
#include <algorithm>

#include "printing/bicubic_rotate.h"
#include "printing/caption.h"
#include "printing/compositor.h"
#include "printing/image_error.h"
#include "printing/lanczos_resample.h"

namespace tavorin {

namespace {

QPen dashed(const QColor& colour) {
  QPen pen(colour, EDITOR_OUTLINE_WIDTH);
  // Qt counts dashes in pen widths.
  pen.setDashPattern({double(EDITOR_DASH) / EDITOR_OUTLINE_WIDTH, double(EDITOR_GAP) / EDITOR_OUTLINE_WIDTH});
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

// The page has its shown size in canvas pixels, not its size in dots.
QImage white_page(const EditorCanvas& c) {
  QImage page(c.disp_w, c.disp_h, QImage::Format_RGB32);
  page.fill(Qt::white);
  return page;
}

}  // namespace

EditorPicture::EditorPicture(QSize page, QImage image)
    : canvas_(EditorCanvas::for_page(page)), image_(std::move(image)) {}

std::optional<QSize> EditorPicture::image_size() const {
  if (image_.isNull() || image_.width() <= 0 || image_.height() <= 0) return std::nullopt;
  return image_.size();
}

// This is the costly path, since its memory and time grow with the page in dots. A failure to
// compose or shrink is not passed on; the caller gets a white page of the same size.
QImage EditorPicture::page_exact(const ImageEdits& e) const {
  if (!image_size()) return white_page(canvas_);
  try {
    const QImage full = apply_image_edits(image_, canvas_.W, canvas_.H, e);
    QImage shown = lanczos_resize(full, canvas_.disp_w, canvas_.disp_h);
    if (!shown.isNull()) return shown;
  } catch (const ImageError&) {
  } catch (const std::bad_alloc&) {
  }
  return white_page(canvas_);
}

const QImage& EditorPicture::turned_copy(int rotation) {
  if (small_.isNull()) {
    // An image whose longer side is twice the maximum gets k = 0.5; a smaller image is not
    // enlarged. The minimum of 1 below keeps a very narrow image from losing a whole dimension.
    const double k = std::min(1.0, double(EDITOR_QUICK_SOURCE_MAX) / std::max(image_.width(), image_.height()));
    small_ = k < 1.0 ? lanczos_resize(image_, std::max(1, int(image_.width() * k)), std::max(1, int(image_.height() * k)))
                     : image_;
  }
  // One turned copy is kept, so moving or scaling at a fixed angle costs no new turn. The returned
  // reference shows different content after a call with another angle.
  if (turned_rotation_ != rotation) {
    turned_ = rotation != 0 ? rotate_clockwise(small_, rotation) : small_;
    turned_rotation_ = rotation;
  }
  return turned_;
}

QImage EditorPicture::page_quick(const ImageEdits& edits) {
  QImage page = white_page(canvas_);
  const ImageEdits e = clamped_edits(edits);
  QPainter p(&page);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  // From here on the painter works in page dots, so the image rectangle and the caption layout can
  // be used unscaled.
  p.scale(canvas_.s, canvas_.s);
  if (const auto size = image_size()) {
    const QImage& turned = turned_copy(e.rotation);
    // The rectangle comes from the original image's size, so the reduced copy affects sharpness
    // but not placement.
    if (!turned.isNull()) p.drawImage(editor_image_rect(*size, canvas_.W, canvas_.H, e), turned);
  }
  const CaptionLayout caption = caption_layout(canvas_.W, canvas_.H, e);
  // Without an image page_exact shows no caption either, so the two qualities agree.
  if (!caption.empty() && image_size()) {
    p.translate(caption.origin);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromString(e.text_color));
    p.drawPath(caption.path);
  }
  return page;
}

QImage EditorPicture::on_canvas(const QImage& page, const ImageEdits& e) const {
  QImage out(EDITOR_CANVAS_W, EDITOR_CANVAS_H, QImage::Format_RGB32);
  out.fill(EDITOR_CANVAS_FILL);
  QPainter p(&out);
  p.drawImage(canvas_.x0, canvas_.y0, page);
  p.setPen(QPen(EDITOR_PAGE_OUTLINE, 1));
  p.setBrush(Qt::NoBrush);
  // The half pixel puts the line just outside the page: with a corner at 131 and a width of 278 it
  // runs at 130.5 and 409.5, while the page fills pixels 131 to 408.
  p.drawRect(QRectF(canvas_.x0 - 0.5, canvas_.y0 - 0.5, canvas_.disp_w + 1, canvas_.disp_h + 1));

  p.setRenderHint(QPainter::Antialiasing);
  const EditorShapes s = shapes(e);
  // When the image did not load, this is the placeholder box at the canvas corner, and it gets
  // handles like a real one.
  const QRectF r = s.image_outline();
  p.setPen(dashed(EDITOR_IMAGE_OUTLINE));
  p.drawRect(r);
  p.setPen(QPen(EDITOR_IMAGE_OUTLINE, EDITOR_OUTLINE_WIDTH));
  p.setBrush(Qt::white);
  const QSizeF handle(2 * EDITOR_HANDLE_R, 2 * EDITOR_HANDLE_R);
  // Handles are drawn 10 pixels wide but catch the pointer up to 8 pixels from the corner each
  // way.
  for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
    p.drawRect(QRectF(corner - QPointF(EDITOR_HANDLE_R, EDITOR_HANDLE_R), handle));
  if (s.caption) {
    p.setPen(dashed(EDITOR_CAPTION_OUTLINE));
    p.setBrush(Qt::NoBrush);
    p.drawRect(*s.caption);
    p.setPen(QPen(EDITOR_CAPTION_OUTLINE, EDITOR_OUTLINE_WIDTH));
    p.setBrush(Qt::white);
    // The dot only marks the caption; the hit test accepts its whole box.
    p.drawEllipse(s.caption->center(), EDITOR_HANDLE_R, EDITOR_HANDLE_R);
  }
  return out;
}

QImage EditorPicture::draw(const ImageEdits& e) { return on_canvas(page_exact(e), e); }

QImage EditorPicture::draw_quick(const ImageEdits& e) { return on_canvas(page_quick(e), e); }

}  // namespace tavorin
