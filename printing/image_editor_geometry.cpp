/*
 * Maps a page, its image and its caption onto the editor canvas and turns pointer movement back
 * into edits. editor_shapes computes rectangles in page dots and scales them to canvas pixels;
 * editor_press tests those shapes and records the starting state; editor_drag_to works from that
 * record. Stored positions are fractions of the page, so they do not depend on the canvas scale.
 * The shapes passed to a press must come from the same canvas and the current edits.
 */
#include "printing/image_editor_geometry.h"

#include <algorithm>
#include <cmath>

#include "printing/bicubic_rotate.h"
#include "printing/caption.h"
#include "printing/placement.h"

namespace tavorin {

namespace {

// Truncation of a product that may lie a rounding error below a whole number: 1100 x (360 / 1100)
// shows 360 pixels, not 359.
int trunc_product(double v) {
  // The tolerance grows with the value but not below 1e-9, so only rounding noise is snapped to a
  // whole number.
  const double r = std::round(v);
  return int(std::trunc(std::abs(v - r) <= 1e-9 * std::max(1.0, std::abs(v)) ? r : v));
}

enum class Side { Start, Center, End };
// The start word is "left" or "top", which lets one function serve both axes. A word that is
// neither the start nor "center" counts as the end.
Side side(const QString& word, const char* start) {
  if (word == QLatin1String(start)) return Side::Start;
  if (word == QLatin1String("center")) return Side::Center;
  return Side::End;
}

double aligned(Side s, double page, double size, double margin) {
  switch (s) {
    case Side::Start: return margin;
    // The margin plays no part in centring. A size larger than the page gives a negative position:
    // 1000 on 850 starts at -75.
    case Side::Center: return (page - size) / 2.0;
    case Side::End: break;
  }
  return page - size - margin;
}

bool within(double a, double b) { return std::abs(a - b) <= EDITOR_HANDLE_HIT; }

}  // namespace

EditorCanvas EditorCanvas::for_page(QSize page) {
  EditorCanvas c;
  c.W = std::max(1, page.width());
  c.H = std::max(1, page.height());
  // The smaller ratio lets the whole page fit inside the padding. A page of 850 x 1100 has ratios
  // 500/850 and 360/1100, so s is about 0.327, the shown size 278 x 360 and the corner (131, 20).
  c.s = std::min(double(EDITOR_CANVAS_W - 2 * EDITOR_PAD) / c.W, double(EDITOR_CANVAS_H - 2 * EDITOR_PAD) / c.H);
  c.disp_w = std::max(1, trunc_product(c.W * c.s));
  c.disp_h = std::max(1, trunc_product(c.H * c.s));
  c.x0 = int(floor_div(EDITOR_CANVAS_W - c.disp_w, 2));
  c.y0 = int(floor_div(EDITOR_CANVAS_H - c.disp_h, 2));
  return c;
}

QRectF editor_image_rect(QSize image, int W, int H, const ImageEdits& edits) {
  const ImageEdits e = clamped_edits(edits);
  const QSize turned = e.rotation != 0 ? rotated_size(image.width(), image.height(), e.rotation) : image;
  const double iw = std::max(1, turned.width()), ih = std::max(1, turned.height());
  // At scale 1 the image just fits the page: 400 x 200 on 850 x 1100 has a fit of 2.125 and
  // becomes 850 x 425. The minimum of 1 above keeps an empty size from dividing by zero.
  const double fit = std::min(W / iw, H / ih);
  const double w = iw * fit * e.scale, h = ih * fit * e.scale;
  // A position counts only when both halves are set; with one missing, both axes follow the
  // alignment.
  if (e.pos_x && e.pos_y) return {*e.pos_x * W, *e.pos_y * H, w, h};
  return {aligned(side(e.align_h, "left"), W, w, 0), aligned(side(e.align_v, "top"), H, h, 0), w, h};
}

std::optional<EditorCaption> editor_caption_rect(int W, int H, const ImageEdits& e) {
  const QString text = e.text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  const QRect box = caption_box(caption_path(caption_font(e.text_font, caption_pixel_size(H, e.text_size)), text));
  const double tw = box.width(), th = box.height();
  EditorCaption c;
  c.origin_offset = -QPointF(box.topLeft());
  if (e.text_pos_x && e.text_pos_y) {
    // A stored position is the pen origin, so the ink starts where the outline's own box does, not
    // at the position itself.
    c.ink = QRectF(*e.text_pos_x * W + box.left(), *e.text_pos_y * H + box.top(), tw, th);
  } else {
    c.ink = QRectF(aligned(side(e.text_align_h, "left"), W, tw, CAPTION_MARGIN_DOTS),
                   aligned(side(e.text_align_v, "top"), H, th, CAPTION_MARGIN_DOTS), tw, th);
  }
  return c;
}

EditorShapes editor_shapes(const EditorCanvas& c, std::optional<QSize> image, const ImageEdits& e) {
  EditorShapes s;
  if (image && !image->isEmpty()) s.image = c.to_canvas(editor_image_rect(*image, c.W, c.H, e));
  if (const auto cap = editor_caption_rect(c.W, c.H, e)) {
    s.caption = c.to_canvas(cap->ink);
    // This is a distance, not a point, so it is scaled without adding the page corner.
    s.caption_origin_offset = cap->origin_offset * c.s;
  }
  return s;
}

bool is_corner(EditorHit h) {
  return h == EditorHit::TopLeft || h == EditorHit::TopRight || h == EditorHit::BottomLeft ||
         h == EditorHit::BottomRight;
}

EditorHit editor_hit_test(const EditorShapes& shapes, QPointF p) {
  // Corners are tried before the caption so that a caption lying over one does not block resizing.
  // On a very small image several corners may be in reach, and the first in the list wins.
  if (shapes.image) {
    const QRectF& r = *shapes.image;
    const std::pair<QPointF, EditorHit> corners[] = {{r.topLeft(), EditorHit::TopLeft},
                                                     {r.topRight(), EditorHit::TopRight},
                                                     {r.bottomLeft(), EditorHit::BottomLeft},
                                                     {r.bottomRight(), EditorHit::BottomRight}};
    for (const auto& [corner, hit] : corners)
      if (within(p.x(), corner.x()) && within(p.y(), corner.y())) return hit;
  }
  // Edges count as inside (QRectF::contains leaves out nothing on the right or bottom edge either).
  const auto inside = [&p](const QRectF& r) {
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
  };
  if (shapes.caption && inside(*shapes.caption)) return EditorHit::Caption;
  if (shapes.image && inside(*shapes.image)) return EditorHit::Image;
  return EditorHit::None;
}

// A press anywhere fixes a loaded image's position, even one that hits nothing, while the
// caption's is fixed only when the caption is grabbed.
EditorDrag editor_press(ImageEdits& e, const EditorCanvas& c, const EditorShapes& shapes, QPointF p) {
  EditorDrag d;
  d.mode = editor_hit_test(shapes, p);
  d.press = p;
  d.start_scale = e.scale;
  d.start_rect = shapes.image_outline();
  // A position is only ever taken from a real image: the placeholder of one that failed to load
  // would move the sticker's image to the page corner.
  if (shapes.image && !(e.pos_x && e.pos_y)) {
    e.pos_x = c.frac_x(shapes.image->left() - c.x0);
    e.pos_y = c.frac_y(shapes.image->top() - c.y0);
  }
  // The pen origin, not the ink box, is what a stored caption position holds: the caption stays put.
  if (d.mode == EditorHit::Caption && shapes.caption && !(e.text_pos_x && e.text_pos_y)) {
    e.text_pos_x = c.frac_x(shapes.caption->left() + shapes.caption_origin_offset.x() - c.x0);
    e.text_pos_y = c.frac_y(shapes.caption->top() + shapes.caption_origin_offset.y() - c.y0);
  }
  // Read after the positions are filled in; taken earlier, an aligned image would start from 0 and
  // jump to the page corner on the first move.
  d.start_pos = QPointF(e.pos_x.value_or(0), e.pos_y.value_or(0));
  d.start_text_pos = QPointF(e.text_pos_x.value_or(0), e.text_pos_y.value_or(0));
  return d;
}

void editor_drag_to(ImageEdits& e, const EditorCanvas& c, const EditorDrag& d, QPointF p) {
  // Movement is measured from the press, not from the last call, so rounding does not build up and
  // returning to the press point restores the start position.
  const double dx = p.x() - d.press.x(), dy = p.y() - d.press.y();
  switch (d.mode) {
    case EditorHit::None: return;
    case EditorHit::Image:
      e.pos_x = d.start_pos.x() + c.frac_x(dx);
      e.pos_y = d.start_pos.y() + c.frac_y(dy);
      e.align_h = QStringLiteral("left");
      e.align_v = QStringLiteral("top");
      return;
    case EditorHit::Caption:
      e.text_pos_x = d.start_text_pos.x() + c.frac_x(dx);
      e.text_pos_y = d.start_text_pos.y() + c.frac_y(dy);
      return;
    default: break;
  }
  const QRectF& r = d.start_rect;
  if (r.width() <= 0 || d.start_scale <= 0) return;
  const bool right = d.mode == EditorHit::TopRight || d.mode == EditorHit::BottomRight;
  const bool top = d.mode == EditorHit::TopLeft || d.mode == EditorHit::TopRight;
  // Only horizontal movement resizes; the height follows in proportion. A right handle widens with
  // dx and a left one narrows. A width of 200 at scale 1 dragged 50 to the right by a right handle
  // gives 250 and, before clamping, scale 1.25.
  const double new_w = std::max(EDITOR_MIN_DRAG_WIDTH, right ? r.width() + dx : r.width() - dx);
  e.scale = std::clamp(d.start_scale * new_w / r.width(), EDIT_SCALE_MIN, EDIT_SCALE_MAX);
  // The corner opposite the handle keeps its place.
  const double k = e.scale / d.start_scale;
  const double w = r.width() * k, h = r.height() * k;
  const double left = right ? r.left() : r.right() - w;
  const double top_y = top ? r.bottom() - h : r.top();
  e.pos_x = c.frac_x(left - c.x0);
  e.pos_y = c.frac_y(top_y - c.y0);
}

}  // namespace tavorin
