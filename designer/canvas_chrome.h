#pragma once
// The editing aids drawn over the label bitmap: barcode warning marks, the selection outline with its
// handles, rotation arc and angle, the group box, the snap guides and the selection rectangle. They
// are computed as a list of plain shapes, so what is drawn can be checked without a window, and then
// painted in order.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <optional>
#include <vector>

#include "designer/canvas_gesture.h"
#include "designer/design_session.h"
#include "designer/symbol_encoder.h"
#include "designer/view_transform.h"

namespace tavorin {

inline const QColor LABEL_FRAME_COLOR{0x77, 0x77, 0x77};
inline const QColor SELECTION_COLOR{0x10, 0x60, 0xC0};
inline const QColor ROTATION_COLOR{0xFF, 0x88, 0x00};
inline const QColor GROUP_COLOR{0x00, 0x88, 0xFF};
inline const QColor WARNING_COLOR{0xFF, 0x44, 0x00};
inline const QColor RUBBER_BAND_COLOR{0x00, 0x88, 0xFF};

struct ChromeItem {
  enum Kind { Polygon, Arc, Circle, Line, Rect, Text };
  Kind kind = Line;
  QPolygonF points;        // Polygon (closed), Line (two points)
  QRectF rect;             // Arc's square, Circle's bounds, Rect
  double start_deg = 0;    // Arc: counter-clockwise from three o'clock
  double span_deg = 0;     // Arc: negative runs clockwise
  QColor pen;
  std::optional<QColor> fill;
  double width = 1;
  QVector<qreal> dashes;   // empty: solid
  QString text;
  QFont font;
  QPointF anchor;          // Text: the point its alignment refers to
  int align = 0;           // Text: Qt alignment flags, relative to `anchor`
  QString tag;             // what the item is, for tests: "outline", "handle", "grip", "arc", "angle", ...
};
using ChromeList = std::vector<ChromeItem>;

struct ChromeInputs {
  const DesignSession& s;
  const ViewTransform& v;
  const GestureMachine* gesture = nullptr;  // the selection rectangle of a running rubber band
  bool show_guides = false;                 // the move's guides, after a coalesced move redraw
  int canvas_w = 10, canvas_h = 10;
  const SymbolEncoder* encoder = library_symbol_encoder().get();
};

ChromeList build_chrome(const ChromeInputs& in);
void paint_chrome(QPainter& p, const ChromeList& items);

}  // namespace tavorin
