/*
 * Composes the sticker on the page at full size and only then shrinks it, so edits take effect at
 * the page's scale rather than the thumbnail's. The page passed in sets the composing size, and
 * preview_thumb_size derives the final size from it and px.
 */
#include "printing/sticker_preview.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/document_converter.h"
#include "printing/compositor.h"
#include "printing/image_loader.h"
#include "printing/lanczos_resample.h"

namespace tavorin {

int preview_px(const QMap<QString, int>& preview_sizes, const QString& name) {
  return preview_sizes.value(name, PREVIEW_PX_FALLBACK);
}

QSize preview_page_size(const QSize& printable, bool landscape) {
  QSize s = (printable.width() > 0 && printable.height() > 0) ? printable : QSize(FALLBACK_PAGE_W, FALLBACK_PAGE_H);
  if (landscape) s.transpose();
  return s;
}

QSize preview_thumb_size(const QSize& page, int px) {
  const double s = std::min(double(px) / page.width(), double(px) / page.height());
  // A 400 x 200 page at px 100 gives s = 0.25 and so 100 x 50; the floor of 1 keeps a very narrow
  // page from losing a side.
  return QSize(std::max(1, int(std::trunc(page.width() * s))), std::max(1, int(std::trunc(page.height() * s))));
}

QImage render_sticker_preview(const QString& path, const ImageEdits& edits, const QSize& page, int px, int import_dpi) {
  const ConversionTimeLimit quick(PREVIEW_GHOSTSCRIPT_LIMIT_MS, PREVIEW_OFFICE_LIMIT_MS);
  const QImage img = load_image_for_page(path, import_dpi);
  const QImage full = apply_image_edits(img, page.width(), page.height(), edits);
  const QSize t = preview_thumb_size(page, px);
  QImage thumb = lanczos_resize(full, t.width(), t.height());
  QPainter p(&thumb);
  p.setPen(QPen(PREVIEW_OUTLINE_COLOR, 0));
  p.setBrush(Qt::NoBrush);
  // The outline is drawn on the far edge too, so minus 1 keeps it inside the bitmap.
  p.drawRect(0, 0, t.width() - 1, t.height() - 1);
  return thumb;
}

}  // namespace tavorin
