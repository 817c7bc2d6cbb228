/*
 * Turns SVG bytes into a bitmap. The start tag of the root element is read with a plain XML reader
 * to work out the pixel size at the requested resolution, and Qt's renderer then draws into an
 * image of that size. When the tag yields no usable size, the renderer's own default size takes
 * over. Failures give a null image and put the cause in the caller's string, which must not be
 * null.
 */
#include "printing/svg_rasterizer.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <cmath>

namespace tavorin {

namespace {

// A length attribute in pixels at dpi; negative when it is missing, relative or unreadable.
double length_px(const QString& text, int dpi) {
  // No sign is accepted, so "-5" fails to match; "50%" matches, but its unit is turned down at the
  // end.
  static const QRegularExpression re(QStringLiteral("^\\s*([0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\\s*([a-zA-Z%]*)\\s*$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return -1;
  const double v = m.captured(1).toDouble();
  const QString unit = m.captured(2).toLower();
  if (unit.isEmpty() || unit == QLatin1String("px")) return v;
  // At 300 dpi, 1in, 2.54cm, 25.4mm, 72pt and 6pc all come to 300 pixels.
  if (unit == QLatin1String("in")) return v * dpi;
  if (unit == QLatin1String("cm")) return v * dpi / 2.54;
  if (unit == QLatin1String("mm")) return v * dpi / 25.4;
  if (unit == QLatin1String("pt")) return v * dpi / 72.0;
  if (unit == QLatin1String("pc")) return v * dpi / 6.0;
  return -1;
}

}  // namespace

QSize svg_pixel_size(const QByteArray& svg, int dpi) {
  QXmlStreamReader xml(svg);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto attrs = xml.attributes();
    double w = length_px(attrs.value(QLatin1String("width")).toString(), dpi);
    double h = length_px(attrs.value(QLatin1String("height")).toString(), dpi);
    const QStringList box =
        attrs.value(QLatin1String("viewBox")).toString().split(QRegularExpression(QStringLiteral("[\\s,]+")),
                                                                Qt::SkipEmptyParts);
    if (box.size() == 4) {
      const double bw = box[2].toDouble(), bh = box[3].toDouble();
      // A lone side is completed from the viewBox proportions: width 200 with "0 0 50 100" gives
      // height 200 * 100 / 50 = 400. With neither side, the viewBox units count as pixels and dpi
      // has no effect.
      if (w < 0 && h >= 0 && bh > 0) w = h * bw / bh;
      if (h < 0 && w >= 0 && bw > 0) h = w * bh / bw;
      if (w < 0 && h < 0) w = bw, h = bh;
    }
    if (w <= 0 || h <= 0 || !std::isfinite(w) || !std::isfinite(h)) return {};
    // Rounding up keeps a partly covered last pixel; the cap keeps the conversion to int in range.
    return QSize(int(std::min(std::ceil(w), 1e9)), int(std::min(std::ceil(h), 1e9)));
  }
  return {};
}

QImage rasterize_svg(const QByteArray& svg, int dpi, QString* error) {
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) {
    *error = QStringLiteral("The SVG document could not be read.");
    return {};
  }
  QSize size = svg_pixel_size(svg, dpi);
  if (size.isEmpty()) size = renderer.defaultSize();
  if (size.isEmpty()) {
    *error = QStringLiteral("The SVG document has no size.");
    return {};
  }
  // Widened to 64 bits first, since the product of two int sides can overflow an int.
  if (qint64(size.width()) * size.height() > SVG_MAX_PIXELS) {
    *error = QStringLiteral("The SVG drawing is too large (%1 x %2 pixels).").arg(size.width()).arg(size.height());
    return {};
  }
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) {
    *error = QStringLiteral("Not enough memory for the SVG drawing.");
    return {};
  }
  // A new QImage holds uninitialised pixels, and the drawing need not cover them all.
  img.fill(Qt::transparent);
  QPainter p(&img);
  renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
  p.end();
  return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace tavorin
