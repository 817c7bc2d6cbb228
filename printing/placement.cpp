/*
 * Works out whole-dot positions and sizes on a page of W x H dots. Sizes and explicit positions,
 * given as fractions of the page, are computed as doubles and all pass through trunc_to_int.
 * Alignment words instead go through side() and integer arithmetic. The functions share no state;
 * a caller passes the size from placed_size on to image_offset.
 */
#include "printing/placement.h"

#include <algorithm>
#include <cmath>

namespace tavorin {

namespace {

constexpr double kCoordLimit = 1e9;
constexpr double kSnap = 1e-9;  // relative distance within which a product counts as the whole number

// A product that lies within rounding error below a whole number is that whole number, so that
// 812 / 3000 x 3000 gives 812 and not 811.
double snapped(double v) {
  const double r = std::round(v);
  return std::abs(v - r) <= kSnap * std::max(1.0, std::abs(v)) ? r : v;
}

enum class Side { Start, Center, End };

Side side(const QString& word, const char* start) {
  if (word == QLatin1String(start)) return Side::Start;
  if (word == QLatin1String("center")) return Side::Center;
  // Every other word lands here, the empty one included, so unknown alignments mean right or
  // bottom.
  return Side::End;
}

}  // namespace

// The clamp comes before the cast because converting a double outside the 64-bit range is
// undefined.
std::int64_t trunc_to_int(double v) { return std::int64_t(std::trunc(std::clamp(v, -kCoordLimit, kCoordLimit))); }

QSize placed_size(int iw, int ih, int W, int H, double scale) {
  // The smaller ratio keeps the whole image on the page: 3000 x 2000 on 812 x 1218 gives 812 /
  // 3000, so 812 x 541 at scale 1.0.
  const double fit = std::min(double(W) / iw, double(H) / ih);
  const auto w = std::max<std::int64_t>(1, trunc_to_int(snapped(iw * fit * scale)));
  const auto h = std::max<std::int64_t>(1, trunc_to_int(snapped(ih * fit * scale)));
  return QSize(int(std::min<std::int64_t>(w, INT32_MAX)), int(std::min<std::int64_t>(h, INT32_MAX)));
}

Offset image_offset(int W, int H, std::int64_t w, std::int64_t h, const ImageEdits& e) {
  // Both fractions must be set; one alone is ignored and the alignment decides both axes.
  if (e.pos_x && e.pos_y) return {trunc_to_int(*e.pos_x * W), trunc_to_int(*e.pos_y * H)};
  Offset o{};
  switch (side(e.align_h, "left")) {
    case Side::Start: o.x = 0; break;
    // An image wider than the page gives a negative offset: W 100 and w 151 give -26, where plain
    // division would give -25.
    case Side::Center: o.x = floor_div(W - w, 2); break;
    case Side::End: o.x = W - w; break;
  }
  switch (side(e.align_v, "top")) {
    case Side::Start: o.y = 0; break;
    case Side::Center: o.y = floor_div(H - h, 2); break;
    case Side::End: o.y = H - h; break;
  }
  return o;
}

QPoint caption_origin(int W, int H, int tw, int th, const ImageEdits& e) {
  if (e.text_pos_x && e.text_pos_y)
    return QPoint(int(trunc_to_int(*e.text_pos_x * W)), int(trunc_to_int(*e.text_pos_y * H)));
  int x = 0, y = 0;
  switch (side(e.text_align_h, "left")) {
    case Side::Start: x = CAPTION_MARGIN_DOTS; break;
    case Side::Center: x = int(floor_div(W - tw, 2)); break;
    case Side::End: x = W - tw - CAPTION_MARGIN_DOTS; break;
  }
  switch (side(e.text_align_v, "top")) {
    case Side::Start: y = CAPTION_MARGIN_DOTS; break;
    case Side::Center: y = int(floor_div(H - th, 2)); break;
    case Side::End: y = H - th - CAPTION_MARGIN_DOTS; break;
  }
  return QPoint(x, y);
}

}  // namespace tavorin
