#pragma once
// Turning an image by a whole number of degrees clockwise with bicubic resampling. The canvas grows
// so that no part of the turned image is lost; the new corners are transparent. Quarter turns move
// pixels exactly.
#include <QImage>

namespace tavorin {

// Result: Format_ARGB32_Premultiplied (quarter turns keep the source's format).
QImage rotate_clockwise(const QImage& src, int degrees);

// The size of the canvas a turn by `degrees` clockwise gives an image of w x h.
QSize rotated_size(int w, int h, int degrees);

}  // namespace tavorin
