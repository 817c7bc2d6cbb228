#pragma once
// SVG files become bitmaps through Qt's SVG renderer at the import resolution: lengths in inches,
// centimetres, millimetres, points and picas follow the resolution, pixel lengths stay as they are.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace tavorin {

inline constexpr qint64 SVG_MAX_PIXELS = 256ll * 1000 * 1000;

// The bitmap size of the drawing at dpi; an empty size when the document states none.
QSize svg_pixel_size(const QByteArray& svg, int dpi);

// Format_ARGB32 with a transparent background; null and the cause in *error on failure.
QImage rasterize_svg(const QByteArray& svg, int dpi, QString* error);

}  // namespace tavorin
