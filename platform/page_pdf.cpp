/*
 * Paints one bitmap onto a margin-free PDF page built in memory and returns its bytes. Unusable
 * sizes or a painter that cannot start give an empty array.
 */
#include "platform/page_pdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace tavorin {

QByteArray one_page_pdf(const QImage& page, QSizeF media_pt, QPoint offset, int dpi_x, int dpi_y) {
  if (page.isNull() || media_pt.isEmpty() || dpi_x <= 0 || dpi_y <= 0) return {};
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("Tavorin"));
    writer.setResolution(dpi_x);
    const QPageSize size(media_pt, QPageSize::Point, QString(), QPageSize::ExactMatch);
    writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // The painter is declared after the writer, so it ends first, and both are gone before out is
    // returned with the finished document.
    QPainter painter(&writer);
    if (!painter.isActive()) return {};
    // Device units are dots across; a printer with another resolution down gets its rows stretched.
    const double down = double(dpi_x) / dpi_y;
    // At 600 dots across and 300 down, down is 2: a 100-row image covers 200 units, and the
    // vertical offset doubles with it.
    painter.drawImage(QRectF(offset.x(), offset.y() * down, page.width(), page.height() * down), page);
  }
  return out;
}

}  // namespace tavorin
