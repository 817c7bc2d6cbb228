#pragma once
// Where the image and the caption go on the page: the rounding rules of the compositor in one place.
#include <QPoint>
#include <QSize>
#include <cstdint>

#include "printing/image_edits.h"

namespace tavorin {

// Integer division rounded toward negative infinity (-51 / 2 gives -26).
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Truncation toward zero of v, held within the range of a page coordinate.
std::int64_t trunc_to_int(double v);

// The placed image size: max(1, truncate(iw x fit x scale)) by the same on ih, fit = min(W/iw, H/ih).
// At scale 1.0 the image meets the page edges exactly, not one dot short.
QSize placed_size(int iw, int ih, int W, int H, double scale);

// The placed image's top left corner (it may be negative or past the page).
struct Offset {
  std::int64_t x, y;
};
Offset image_offset(int W, int H, std::int64_t w, std::int64_t h, const ImageEdits& e);

inline constexpr int CAPTION_MARGIN_DOTS = 10;  // between a placed caption and the page edge

// The caption's origin for a caption box of tw x th.
QPoint caption_origin(int W, int H, int tw, int th, const ImageEdits& e);

}  // namespace tavorin
