#pragma once
// The compositor: an image and its edits become one page bitmap at the printer's own resolution.
// The printed page and every preview come from here.
#include <QImage>

#include "printing/image_edits.h"

namespace tavorin {

// Previews that cannot ask a printer for its page use this size.
inline constexpr int FALLBACK_PAGE_W = 850;
inline constexpr int FALLBACK_PAGE_H = 1100;

// An opaque page of exactly paper_w x paper_h (Format_RGB32) with the image sized, turned and
// placed by `edits` and the caption drawn. Only the part of the image that lands on the page is
// resampled. Throws ImageError for an empty image or a page that cannot be allocated.
QImage apply_image_edits(const QImage& base_img, int paper_w, int paper_h, const ImageEdits& edits = ImageEdits{});

}  // namespace tavorin
