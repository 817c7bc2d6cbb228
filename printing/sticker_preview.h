#pragma once
// The sticker form's preview: the full page composited at printer resolution, then scaled down, so
// that it shows exactly what prints.
#include <QColor>
#include <QImage>
#include <QMap>
#include <QSize>
#include <QString>

#include "printing/image_edits.h"

namespace tavorin {

inline constexpr int PREVIEW_PX_FALLBACK = 160;  // a preview size name missing from the table
// A preview waits this long for Ghostscript and LibreOffice; print runs keep the converter's long limits.
inline constexpr int PREVIEW_GHOSTSCRIPT_LIMIT_MS = 10000;
inline constexpr int PREVIEW_OFFICE_LIMIT_MS = 30000;
inline const QColor PREVIEW_OUTLINE_COLOR = QColor(0x88, 0x88, 0x88);

// The pixel size of the chosen preview size ("small", "medium", "large"); 160 for a name not in the table.
int preview_px(const QMap<QString, int>& preview_sizes, const QString& name);

// The printable size, or 850 x 1100 when either side is missing or 0; swapped for landscape.
QSize preview_page_size(const QSize& printable, bool landscape);

// max(1, truncate(W x s)) by max(1, truncate(H x s)), s = min(px / W, px / H).
QSize preview_thumb_size(const QSize& page, int px);

// The thumbnail of the image at `path` with `edits` on a page of `page`, with its grey outline.
// Throws ImageError when the image cannot be opened or composited, or its conversion outlasts the
// preview's short limits.
QImage render_sticker_preview(const QString& path, const ImageEdits& edits, const QSize& page, int px, int import_dpi);

}  // namespace tavorin
