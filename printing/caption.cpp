/*
 * Turns a caption's text into a glyph outline, measures its ink and paints it on a page.
 * caption_layout runs the chain: trimmed text, font at a size derived from the page height,
 * outline, ink box, then the pen origin. draw_caption fills that outline, so measuring and drawing
 * share the same geometry. Font file contents are kept in a process-wide cache behind a mutex.
 */
#include "printing/caption.h"

#include <QColor>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <cmath>

#include "platform/font_locator.h"
#include "printing/placement.h"

namespace tavorin {

namespace {

// The lock is held through the read, so threads asking for the same file read it once. A file that
// cannot be read is cached as an empty array, which sends caption_font to its fallback.
QByteArray font_data(const QString& path) {
  static QMutex mutex;
  static QHash<QString, QByteArray> cache;
  QMutexLocker lock(&mutex);
  auto it = cache.constFind(path);
  if (it != cache.constEnd()) return *it;
  QFile f(path);
  QByteArray data;
  if (f.open(QIODevice::ReadOnly)) data = f.readAll();
  cache.insert(path, data);
  return data;
}

}  // namespace

QString font_map_file(const QString& font_name) {
  for (const FontMapEntry& e : FONT_MAP)
    if (font_name == QLatin1String(e.name)) return QString::fromLatin1(e.file);
  return QString::fromLatin1(FONT_MAP_DEFAULT_FILE);
}

QRawFont caption_font(const QString& font_name, int pixel_size) {
  const QString path = font_locator().locate(font_map_file(font_name));
  if (!path.isEmpty()) {
    const QByteArray data = font_data(path);
    if (!data.isEmpty()) {
      QRawFont f(data, pixel_size);
      // A file that was found but cannot be parsed as a font also falls through to the system
      // font.
      if (f.isValid()) return f;
    }
  }
  QFont fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  fallback.setPixelSize(pixel_size);
  return QRawFont::fromFont(fallback);
}

int caption_pixel_size(int page_h, int text_size) {
  // A page 1100 high with text size 5 gives 55 pixels; one 100 high would give 5 and is raised to
  // 8.
  return std::max(CAPTION_MIN_PX, int(std::trunc(double(page_h) * text_size / 100.0)));
}

QPainterPath caption_path(const QRawFont& font, const QString& text) {
  QPainterPath path;
  if (!font.isValid()) return path;
  const QList<quint32> glyphs = font.glyphIndexesForString(text);
  const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
  const qreal baseline = font.ascent();
  qreal pen = 0;
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    // Glyph outlines have their baseline at y = 0, so moving them down by the ascent puts the
    // ascender line there instead.
    path.addPath(font.pathForGlyph(glyphs[i]).translated(pen, baseline));
    if (i < advances.size()) pen += advances[i].x();
  }
  return path;
}

QRect caption_box(const QPainterPath& path) {
  if (path.isEmpty()) return {};
  const QRectF r = path.boundingRect();
  const int left = int(std::floor(r.left())), top = int(std::floor(r.top()));
  // Both edges are rounded before subtracting, so partly covered pixels count: ink from -0.3 to
  // 10.2 becomes left -1 and width 12, where rounding up its length of 10.5 would give 11.
  return QRect(left, top, int(std::ceil(r.right())) - left, int(std::ceil(r.bottom())) - top);
}

CaptionLayout caption_layout(int W, int H, const ImageEdits& e) {
  CaptionLayout l;
  const QString text = e.text.trimmed();
  if (text.isEmpty()) return l;
  const QRawFont font = caption_font(e.text_font, caption_pixel_size(H, e.text_size));
  l.path = caption_path(font, text);
  const QRect box = caption_box(l.path);
  l.origin = caption_origin(W, H, box.width(), box.height(), e);
  // An aligned caption's ink box is what sits at the margin; drawn from the ascender line instead,
  // a bottom caption would lose the lower part of its letters past the page edge. A stored position
  // stays the ascender-line origin the editor placed.
  if (!(e.text_pos_x && e.text_pos_y)) l.origin -= box.topLeft();
  // For an aligned caption with ink starting at y = 12 and a computed top of 1000, the origin
  // becomes 988 and the ink box starts at 1000 again.
  l.ink = box.translated(l.origin);
  return l;
}

void draw_caption(QImage& page, const ImageEdits& e) {
  const CaptionLayout l = caption_layout(page.width(), page.height(), e);
  if (l.empty()) return;
  QPainter p(&page);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromString(e.text_color));
  p.translate(l.origin);
  p.drawPath(l.path);
}

}  // namespace tavorin
