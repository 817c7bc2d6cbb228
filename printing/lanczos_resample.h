#pragma once
// Lanczos (a = 3) resampling, separable, with the filter widened by the shrink factor so that every
// source pixel counts when an image is made smaller. Works on premultiplied colour, so transparent
// pixels do not bleed their colour into their neighbours.
#include <QImage>
#include <QRect>

namespace tavorin {

inline constexpr double LANCZOS_A = 3.0;

// The image resized to w x h. The result is Format_ARGB32_Premultiplied, or Format_RGB32 for an image
// without alpha.
QImage lanczos_resize(const QImage& src, int w, int h);

// Only `region` (in the coordinates of the w x h result) of that resize, as an image of region's
// size: the same pixels, without computing or allocating the rest.
QImage lanczos_resize_region(const QImage& src, int w, int h, const QRect& region);

}  // namespace tavorin
