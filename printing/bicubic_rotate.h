#pragma once
// Turning an image by a whole number of degrees clockwise with bicubic resampling. The canvas grows
// so that no part of the turned image is lost; the new corners are transparent. Quarter turns move
// pixels exactly.
#include <QImage>

namespace tavorin {

// Result: Format_ARGB32_Premultiplied (quarter turns keep the source's format).
QImage rotate_clockwise(const QImage& src, int degrees);

// Only the part `window` of that turned canvas (in its coordinates), computed from the source directly.
QImage rotate_clockwise_window(const QImage& src, int degrees, const QRect& window);

// The size of the canvas a turn by `degrees` clockwise gives an image of w x h.
QSize rotated_size(int w, int h, int degrees);

// A turn that is not a quarter turn, made one row at a time where it is read, so the whole turned
// canvas of a large photo never has to be held. The pixels are those of rotate_clockwise_window.
class TurnedRows {
 public:
  TurnedRows(const QImage& src, int degrees);
  QSize size() const { return {w_, h_}; }
  // Pixels [x0, x1) of row y of the turned canvas, premultiplied, into out[0 .. x1 - x0).
  void row(int y, int x0, int x1, uint32_t* out) const;

 private:
  QImage in_;  // RGB32 (opaque bytes) or premultiplied
  double a_, b_, c_, d_, e_, f_;
  int w_, h_;
};

}  // namespace tavorin
