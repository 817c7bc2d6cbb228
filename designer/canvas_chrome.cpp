/*
 * Turns the session, the view and the running gesture into a flat list of shapes in canvas pixels,
 * then paints that list. build_chrome goes through the elements in their stored order and appends
 * warnings and selection marks, then the aids that belong to the whole canvas; the order of the
 * list is the painting order, so later shapes cover earlier ones. paint_chrome knows nothing of
 * elements: all it needs is in the items, and their tags play no part in the painting.
 */
#include "designer/canvas_chrome.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "designer/barcode_symbols.h"
#include "designer/editor_constants.h"
#include "designer/element_geometry.h"
#include "designer/element_values.h"
#include "designer/units.h"

namespace tavorin {

namespace {

// Keeps the outline clear of the element's own edge, in screen pixels at any zoom.
constexpr int OUTLINE_PAD_PX = 2;
constexpr int OUTLINE_WIDTH = 2;
constexpr int ARC_WIDTH = 2;
constexpr int MIN_ARC_R = 8, MAX_ARC_R = 18;
constexpr int ANGLE_LABEL_GAP = 11;
constexpr int WARN_MARK_INSET = 3;
constexpr int WARN_MARK_PT = 9;
constexpr int WARN_TEXT_PT = 7;
constexpr int WARN_LINE_PX = 13;
constexpr int MIN_LABEL_PT = 7;
constexpr int MAX_LABEL_PT = 400;  // a deep zoom of a tiny label must not ask for a giant font
const QString CHROME_FONT = QStringLiteral("Arial");

QFont chrome_font(int pt, bool bold = false) {
  QFont f(CHROME_FONT);
  // Qt needs a point size above 0, hence the lower bound.
  f.setPointSize(std::clamp(pt, 1, MAX_LABEL_PT));
  f.setBold(bold);
  return f;
}

ChromeItem circle(QPointF c, double r, const QColor& fill, const char* tag) {
  ChromeItem it;
  it.kind = ChromeItem::Circle;
  it.rect = QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
  it.pen = Qt::white;
  it.fill = fill;
  it.tag = tag;
  return it;
}

ChromeItem line(QPointF a, QPointF b, const QColor& pen, QVector<qreal> dashes, const char* tag) {
  ChromeItem it;
  it.kind = ChromeItem::Line;
  it.points = {a, b};
  it.pen = pen;
  it.dashes = std::move(dashes);
  it.tag = tag;
  return it;
}

ChromeItem text(const QString& t, const QFont& f, QPointF anchor, int align, const QColor& c, const char* tag) {
  ChromeItem it;
  it.kind = ChromeItem::Text;
  it.text = t;
  it.font = f;
  it.anchor = anchor;
  it.align = align;
  it.pen = c;
  it.tag = tag;
  return it;
}

// The box's corners turned clockwise by r degrees about its middle.
QPolygonF turned_box(const PxBox& b, double r) {
  // With y running downwards this matrix turns clockwise for positive r. At 90 degrees a corner 10
  // left of and 5 above the middle lands 5 right of and 10 above it.
  const double rad = r * M_PI / 180.0, c = std::cos(rad), s = std::sin(rad);
  const double cx = b.cx(), cy = b.cy();
  QPolygonF poly;
  // The corners go round the box in order; any other order would make the closed polygon cross
  // itself.
  for (QPointF p : {QPointF(b.x1, b.y1), QPointF(b.x2, b.y1), QPointF(b.x2, b.y2), QPointF(b.x1, b.y2)})
    poly << QPointF(cx + (p.x() - cx) * c - (p.y() - cy) * s, cy + (p.x() - cx) * s + (p.y() - cy) * c);
  return poly;
}

// Outline first, handles and grip last, so the handles lie on top of the outline. Only the outline
// is turned: handles and grip are placed from the unturned box b.
void _draw_elem_chrome(ChromeList& out, const PxBox& b, const ojson& e, double scale) {
  const double r = geometry_num(e, "rotation", 0);
  ChromeItem outline;
  outline.kind = ChromeItem::Polygon;
  outline.points = turned_box(b.widened(OUTLINE_PAD_PX), r);
  outline.pen = SELECTION_COLOR;
  outline.width = OUTLINE_WIDTH;
  outline.tag = "outline";
  out.push_back(outline);
  if (r != 0) {
    // A third of the box's shorter side, held between 8 and 18 pixels: a box of 60 by 30 gives a
    // radius of 10.
    const int a = std::max(MIN_ARC_R, std::min({MAX_ARC_R, int(floor_div(b.x2 - b.x1, 3)), int(floor_div(b.y2 - b.y1, 3))}));
    ChromeItem arc;
    arc.kind = ChromeItem::Arc;
    arc.rect = QRectF(b.x1 + 2, b.y1 + 2, 2 * a, 2 * a);
    // From twelve o'clock, clockwise by the element's angle, so a rotation of 90 ends at three
    // o'clock. The clamp limits it to one full turn.
    arc.start_deg = 90;
    arc.span_deg = -std::clamp(r, -360.0, 360.0);
    arc.pen = ROTATION_COLOR;
    arc.width = ARC_WIDTH;
    arc.tag = "arc";
    out.push_back(arc);
    // The cap is applied before the conversion to an integer, so an extreme zoom cannot produce a
    // value out of range. At scale 2 the label is 16 points.
    const int pt = std::max<std::int64_t>(MIN_LABEL_PT, whole(std::min(8 * scale, double(MAX_LABEL_PT))));
    out.push_back(text(QStringLiteral("↻%1°").arg(whole(r)), chrome_font(pt), QPointF(b.cx(), b.y2 + ANGLE_LABEL_GAP),
                       Qt::AlignHCenter | Qt::AlignTop, ROTATION_COLOR, "angle"));
  }
  for (const Handle& h : handle_positions(b)) out.push_back(circle(h.at, HANDLE_R, SELECTION_COLOR, "handle"));
  const QPoint g = rotation_grip(b);
  out.push_back(line(QPointF(b.cx(), b.y1), g, SELECTION_COLOR, {}, "grip_line"));
  out.push_back(circle(g, ROT_HANDLE_R, SELECTION_COLOR, "grip"));
}

QStringList symbol_warnings(const ojson& e, const std::string& type, std::int64_t dpi, const SymbolEncoder* enc) {
  // Can throw when the element's content is not a text; _draw_elem_overlay catches that.
  const QString content = elem_text(e, "content", "");
  if (type == "upca") return _upca_warnings(content, geometry_num(e, "bar_width", 280), int(dpi));
  return _bc_warnings(content, geometry_num(e, "bar_width", 200), int(dpi), enc);
}

// Warns about unrotated barcodes only. The mark appears on every such element with a warning,
// selected or not; the sentences are added just for selected ones, so a full label stays readable.
void _draw_elem_overlay(ChromeList& out, const PxBox& b, const ojson& e, bool selected, const ChromeInputs& in) {
  const std::string type = elem_type(e);
  if ((type != "barcode128" && type != "upca") || geometry_num(e, "rotation", 0) != 0) return;
  QStringList warnings;
  try {
    warnings = symbol_warnings(e, type, in.s._label_dpi, in.encoder);
  } catch (const std::exception&) {
    return;  // a content that is not a text has nothing to warn about here
  }
  if (warnings.isEmpty()) return;
  out.push_back(text(QStringLiteral("⚠"), chrome_font(WARN_MARK_PT, true), QPointF(b.x2 - WARN_MARK_INSET, b.y1 + WARN_MARK_INSET),
                     Qt::AlignRight | Qt::AlignTop, WARNING_COLOR, "warn_mark"));
  if (!selected) return;
  // Below the room the human-readable line takes at this scale.
  const std::int64_t hd = std::max<std::int64_t>(6, whole(geometry_num(e, "hr_font_size", type == "upca" ? 20 : 28)));
  const std::int64_t hs = std::max<std::int64_t>(6, whole(std::min(double(hd) * in.v._scale, MAX_WHOLE_MAGNITUDE)));
  const std::int64_t th = whole(double(hs) * 4 / 3);
  const std::int64_t gap = std::max<std::int64_t>(2, whole(double(th) * 0.1));
  double top = double(b.y2 + gap + th + 4);
  for (const QString& w : warnings) {
    out.push_back(text(w, chrome_font(WARN_TEXT_PT), QPointF(b.cx(), top), Qt::AlignHCenter | Qt::AlignTop, WARNING_COLOR,
                       "warn_text"));
    top += WARN_LINE_PX;
  }
}

void add_group_box(ChromeList& out, const CanvasGeometry& g) {
  // There may be no box, in which case the group gets neither frame nor handles.
  const std::optional<PxBox> box = g.group_box_px();
  if (!box) return;
  ChromeItem r;
  r.kind = ChromeItem::Rect;
  r.rect = QRectF(QPointF(box->x1, box->y1), QPointF(box->x2, box->y2));
  r.pen = GROUP_COLOR;
  r.dashes = {6, 3};
  r.tag = "group_box";
  out.push_back(r);
  for (const Handle& h : handle_positions(*box)) out.push_back(circle(h.at, HANDLE_R, GROUP_COLOR, "group_handle"));
}

void _draw_snap_guides(ChromeList& out, const ChromeInputs& in) {
  // Needs a gesture; build_chrome checks for one before calling. The guides are stored in dots and
  // converted here, so they follow the current zoom and pan.
  const auto& [vg, hg] = in.gesture->_drag_snap_guides;
  const double w = std::max(10, in.canvas_w), h = std::max(10, in.canvas_h);
  const QColor c(GUIDE_COLOR);
  for (double gx : vg) {
    const double x = in.v._d2p(gx, 0).x();
    out.push_back(line(QPointF(x, 0), QPointF(x, h), c, {6, 4}, "v_guide"));
  }
  for (double gy : hg) {
    const double y = in.v._d2p(0, gy).y();
    out.push_back(line(QPointF(0, y), QPointF(w, y), c, {6, 4}, "h_guide"));
  }
}

void add_rubber_band(ChromeList& out, const RubberBandGesture& rb) {
  // Unset until the first motion after the press, so a plain click on empty canvas shows no
  // rectangle.
  if (!rb.rect_to) return;
  ChromeItem r;
  r.kind = ChromeItem::Rect;
  // Normalized because the pointer may be left of or above the starting point.
  r.rect = QRectF(QPointF(rb.start_px, rb.start_py), QPointF(*rb.rect_to)).normalized();
  r.pen = RUBBER_BAND_COLOR;
  // Dashes tell the user which rule the release will apply: dashed takes what the rectangle
  // touches, solid what it fully contains.
  if (rb.crossing) r.dashes = {5, 3};
  r.tag = "rubber_band";
  out.push_back(r);
}

}  // namespace

ChromeList build_chrome(const ChromeInputs& in) {
  ChromeList out;
  const CanvasGeometry g{in.s, in.v};
  for (const ojson& e : in.s.elements) {
    const bool selected = in.s.is_selected(e);
    const PxBox b = g._bbox_px(e);
    // Before the element's own selection marks, so that its handles stay visible over a warning.
    _draw_elem_overlay(out, b, e, selected, in);
    if (selected) _draw_elem_chrome(out, b, e, in.v._scale);
  }
  // With one element selected, its own handles do the work. The group box comes after all elements
  // so that none of their marks cover its handles.
  if (in.s._sel_ids.size() > 1) add_group_box(out, g);
  if (in.gesture && in.show_guides) _draw_snap_guides(out, in);
  if (in.gesture)
    if (const RubberBandGesture* rb = in.gesture->_rubber_band()) add_rubber_band(out, *rb);
  return out;
}

void paint_chrome(QPainter& p, const ChromeList& items) {
  p.save();
  for (const ChromeItem& it : items) {
    QPen pen(it.pen, it.width);
    // A cosmetic pen keeps its width in screen pixels even if the painter is scaled.
    pen.setCosmetic(true);
    if (!it.dashes.isEmpty()) pen.setDashPattern(it.dashes);
    p.setPen(pen);
    p.setBrush(it.fill ? QBrush(*it.fill) : QBrush(Qt::NoBrush));
    // Curves and turned outlines need smoothing; straight lines and rectangles are left sharp.
    const bool smooth = it.kind == ChromeItem::Arc || it.kind == ChromeItem::Circle || it.kind == ChromeItem::Polygon;
    p.setRenderHint(QPainter::Antialiasing, smooth);
    switch (it.kind) {
      case ChromeItem::Polygon: p.drawPolygon(it.points); break;
      // Qt counts arc angles in sixteenths of a degree, so 90 becomes 1440.
      case ChromeItem::Arc: p.drawArc(it.rect, int(it.start_deg * 16), int(it.span_deg * 16)); break;
      case ChromeItem::Circle: p.drawEllipse(it.rect); break;
      // value() yields a default point if one is absent, where indexing would fail.
      case ChromeItem::Line: p.drawLine(it.points.value(0), it.points.value(1)); break;
      case ChromeItem::Rect: p.drawRect(it.rect); break;
      case ChromeItem::Text: {
        p.setFont(it.font);
        // Measured for the device being painted on, because a size in points covers a different
        // number of pixels on each.
        const QRectF r = QFontMetricsF(it.font, p.device()).boundingRect(it.text);
        double x = it.anchor.x(), y = it.anchor.y();
        // The anchor is the text's right edge, middle or left edge; its y is always the top. For a
        // text 40 wide anchored at x = 100, the left edge is 60, 80 or 100.
        if (it.align & Qt::AlignRight) x -= r.width();
        else if (it.align & Qt::AlignHCenter) x -= r.width() / 2;
        // One spare pixel and no clipping, so a rounded-down width cannot cut off or wrap the last
        // character.
        p.drawText(QRectF(x, y, r.width() + 1, r.height() + 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, it.text);
        break;
      }
    }
  }
  p.restore();
}

}  // namespace tavorin
