#pragma once
// Lanczos (a = 3) resampling, separable, with the filter widened by the shrink factor so that every
// source pixel counts when an image is made smaller. Works on premultiplied colour, so transparent
// pixels do not bleed their colour into their neighbours.
#include <QImage>
#include <QRect>

#include "printing/bicubic_rotate.h"

namespace tavorin {

inline constexpr double LANCZOS_A = 3.0;

// The image resized to w x h. The result is Format_ARGB32_Premultiplied, or Format_RGB32 for an image
// without alpha.
QImage lanczos_resize(const QImage& src, int w, int h);

// Only `region` (in the coordinates of the w x h result) of that resize, as an image of region's
// size: the same pixels, without computing or allocating the rest.
QImage lanczos_resize_region(const QImage& src, int w, int h, const QRect& region);

// The source pixels (of an image of size `full`) that `region` of a resize to w x h reads.
QRect lanczos_source_window(const QSize& full, int w, int h, const QRect& region);

// The same region computed from only those source pixels: `window` holds the pixels of the rectangle
// (origin, window size) of an image of size `full`, and must cover lanczos_source_window. Lets a
// turned image be turned only where it will be seen.
QImage lanczos_resize_window(const QImage& window, const QPoint& origin, const QSize& full, int w, int h,
                             const QRect& region);

// The same region of the turned image, resized from its rows as they are turned: the pixels of
// lanczos_resize_window over rotate_clockwise_window, without the turned canvas in between.
QImage lanczos_resize_turned(const TurnedRows& turned, int w, int h, const QRect& region);

}  // namespace tavorin
