#include "printing/compositor.h"

#include <algorithm>
#include <cstdint>

#include "printing/bicubic_rotate.h"
#include "printing/caption.h"
#include "printing/image_error.h"
#include "printing/lanczos_resample.h"
#include "printing/placement.h"

namespace tavorin {

namespace {

constexpr uint32_t kWhite = 0xffffffffu;

// Premultiplied colour over white: c + (255 - alpha) in each channel.
inline uint32_t over_white(uint32_t p) {
  // Half-transparent black, 0x80000000, has a lift of 127 and becomes 0xff7f7f7f. The cap at 255
  // below stops a channel larger than its alpha from carrying into its neighbour: 144 at alpha 128
  // would reach 271.
  const uint32_t lift = 255u - (p >> 24);
  const uint32_t r = ((p >> 16) & 0xffu) + lift, g = ((p >> 8) & 0xffu) + lift, b = (p & 0xffu) + lift;
  return 0xff000000u | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
}

// The resampler takes these three as they are; a turn premultiplies for itself.
QImage working_copy(const QImage& img) {
  switch (img.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
      return img;
    default:
      return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  }
}

// The part must lie wholly on the page, since nothing here clips; the caller ensures this by
// cutting the visible rectangle first.
void paste(QImage& page, const QImage& part, int px, int py) {
  const bool opaque = part.format() == QImage::Format_RGB32;
  for (int y = 0; y < part.height(); ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(part.constScanLine(y));
    auto* out = reinterpret_cast<uint32_t*>(page.scanLine(py + y)) + px;
    if (opaque)
      std::copy(in, in + part.width(), out);
    else
      for (int x = 0; x < part.width(); ++x) out[x] = over_white(in[x]);
  }
}

}  // namespace

QImage apply_image_edits(const QImage& base_img, int W, int H, const ImageEdits& edits) {
  if (base_img.isNull() || base_img.width() <= 0 || base_img.height() <= 0)
    throw ImageError(QStringLiteral("The image is empty."));
  if (W <= 0 || H <= 0) throw ImageError(QStringLiteral("The page size %1 x %2 is not usable.").arg(W).arg(H));
  const ImageEdits e = clamped_edits(edits);

  const QImage img = working_copy(base_img);
  // A turned image is only ever turned where the resize will read it.
  const QSize turned = e.rotation != 0 ? rotated_size(img.width(), img.height(), e.rotation) : img.size();
  const QSize placed = placed_size(turned.width(), turned.height(), W, H, e.scale);
  const Offset off = image_offset(W, H, placed.width(), placed.height(), e);

  QImage page(W, H, QImage::Format_RGB32);
  if (page.isNull()) throw ImageError(QStringLiteral("Not enough memory for a page of %1 x %2.").arg(W).arg(H));
  page.fill(kWhite);

  // The part of the placed image that lies on the page, in the placed image's coordinates.
  const std::int64_t x0 = std::max<std::int64_t>(0, off.x), y0 = std::max<std::int64_t>(0, off.y);
  const std::int64_t x1 = std::min<std::int64_t>(W, off.x + placed.width());
  const std::int64_t y1 = std::min<std::int64_t>(H, off.y + placed.height());
  if (x0 < x1 && y0 < y1) {
    const QRect visible(int(x0 - off.x), int(y0 - off.y), int(x1 - x0), int(y1 - y0));
    QImage part;
    if (e.rotation == 0) {
      part = lanczos_resize_region(img, placed.width(), placed.height(), visible);
    } else if (e.rotation % 90 != 0) {
      // Each row of the turned image is turned as the resize reads it: no turned canvas of the whole
      // photo is allocated and faulted in for every page.
      part = lanczos_resize_turned(TurnedRows(img, e.rotation), placed.width(), placed.height(), visible);
    } else {
      const QRect window = lanczos_source_window(turned, placed.width(), placed.height(), visible);
      const QImage piece = rotate_clockwise_window(img, e.rotation, window);
      if (piece.isNull()) throw ImageError(QStringLiteral("Not enough memory to turn the image."));
      part = lanczos_resize_window(piece, window.topLeft(), turned, placed.width(), placed.height(), visible);
    }
    if (part.isNull()) throw ImageError(QStringLiteral("Not enough memory to resize the image."));
    paste(page, part, int(x0), int(y0));
  }
  draw_caption(page, e);
  return page;
}

}  // namespace tavorin
