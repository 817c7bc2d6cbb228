#pragma once
// The image editor's canvas maths: where the page, the placed image and the caption lie on the
// 540 x 400 canvas, what a point hits, and how a press and a drag change the edits. No widgets.
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <optional>

#include "printing/image_edits.h"

namespace tavorin {

inline constexpr int EDITOR_CANVAS_W = 540;
inline constexpr int EDITOR_CANVAS_H = 400;
inline constexpr int EDITOR_PAD = 20;
inline constexpr int EDITOR_HANDLE_R = 5;
inline constexpr int EDITOR_HANDLE_HIT = EDITOR_HANDLE_R + 3;  // a corner is caught this near, each way
inline constexpr double EDITOR_MIN_DRAG_WIDTH = 10.0;          // canvas pixels a corner drag keeps
inline constexpr double EDITOR_PLACEHOLDER_SIZE = 10.0;        // the box shown for an image that did not load

// The page W x H (dots) shown on the canvas: scale s, shown size and top-left corner.
struct EditorCanvas {
  int W = 0, H = 0;
  double s = 1.0;
  int disp_w = 0, disp_h = 0;
  int x0 = 0, y0 = 0;

  static EditorCanvas for_page(QSize page);
  QPointF to_canvas(QPointF dots) const { return {x0 + dots.x() * s, y0 + dots.y() * s}; }
  QRectF to_canvas(const QRectF& dots) const {
    return {to_canvas(dots.topLeft()), QSizeF(dots.width() * s, dots.height() * s)};
  }
  // A canvas distance as a fraction of the page width or height.
  double frac_x(double d) const { return d / (W * s); }
  double frac_y(double d) const { return d / (H * s); }
};

// The placed image on the page in dots, without the compositor's rounding; `image` is the decoded
// image's size before turning.
QRectF editor_image_rect(QSize image, int W, int H, const ImageEdits& e);

// The caption's ink box on the page in dots, without rounding, and where its pen origin lies relative
// to that box (what a stored caption position holds). No value for an empty or blank caption.
struct EditorCaption {
  QRectF ink;
  QPointF origin_offset;  // pen origin minus the ink box's top-left corner
};
std::optional<EditorCaption> editor_caption_rect(int W, int H, const ImageEdits& e);

// What the canvas shows of the edits, in canvas pixels. `image` is empty when the image did not load:
// the canvas then shows a placeholder that nothing can grab.
struct EditorShapes {
  std::optional<QRectF> image;
  std::optional<QRectF> caption;
  QPointF caption_origin_offset;  // canvas pixels
  QRectF image_outline() const {
    return image.value_or(QRectF(0, 0, EDITOR_PLACEHOLDER_SIZE, EDITOR_PLACEHOLDER_SIZE));
  }
};
EditorShapes editor_shapes(const EditorCanvas& c, std::optional<QSize> image, const ImageEdits& e);

enum class EditorHit { None, TopLeft, TopRight, BottomLeft, BottomRight, Caption, Image };
bool is_corner(EditorHit h);

// Corners first (top-left, top-right, bottom-left, bottom-right), then the caption, then the image.
EditorHit editor_hit_test(const EditorShapes& shapes, QPointF p);

// A drag from its press to its release.
struct EditorDrag {
  EditorHit mode = EditorHit::None;
  QPointF press;
  double start_scale = 1.0;
  QRectF start_rect;  // the image on the canvas at the press
  QPointF start_pos;  // pos_x, pos_y at the press
  QPointF start_text_pos;
};

// A left press at p: gives the image (and a grabbed caption) a position from its current placement
// so that it no longer follows its alignment, and returns the drag that starts here.
EditorDrag editor_press(ImageEdits& e, const EditorCanvas& c, const EditorShapes& shapes, QPointF p);

// The pointer moved to p with the button held.
void editor_drag_to(ImageEdits& e, const EditorCanvas& c, const EditorDrag& d, QPointF p);

}  // namespace tavorin
