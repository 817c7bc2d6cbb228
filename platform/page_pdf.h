#pragma once
// A one-page PDF of exactly the media size with a bitmap placed at one image pixel per printer dot:
// the job format for queues whose driver takes no raster.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSizeF>

namespace tavorin {

// media_pt: the media in points (1/72 in); offset: where the printable area begins, in dots from the
// top left; dpi: the printer's resolution across and down.
QByteArray one_page_pdf(const QImage& page, QSizeF media_pt, QPoint offset, int dpi_x, int dpi_y);

}  // namespace tavorin
