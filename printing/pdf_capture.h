#pragma once
// PDF and image capture: one page of a document rendered by Ghostscript, the zoom and the mapping of
// a dragged rectangle into the page's pixels, and the PNG file the cut-out is saved as beside the
// database. No widgets.
#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tavorin {

inline constexpr int CAPTURE_RENDER_DPI_DEFAULT = 150;
inline constexpr int CAPTURE_DPI_MIN = 72, CAPTURE_DPI_MAX = 600, CAPTURE_DPI_STEP = 50;
inline constexpr int CAPTURE_PAGE_MAX = 9999;
inline constexpr qint64 CAPTURE_COUNT_SCAN_BYTES = 131072;
inline constexpr double CAPTURE_ZOOM_MIN = 0.05, CAPTURE_ZOOM_MAX = 10.0;
inline constexpr double CAPTURE_ZOOM_IN = 1.25, CAPTURE_ZOOM_OUT = 0.8;
inline constexpr int CAPTURE_MIN_DRAG_PX = 5;    // on the screen
inline constexpr int CAPTURE_MIN_IMAGE_PX = 2;   // in the page's pixels
inline const QSize CAPTURE_CANVAS_FALLBACK(860, 560);
inline const QSize CAPTURE_THUMB_BOX(400, 220);

inline const QString GHOSTSCRIPT_NEEDED_TEXT = QStringLiteral(
    "Ghostscript is required to render PDF files but was not found.\n\n"
    "Download it free from: https://www.ghostscript.com/releases/gsdnld.html");

// Whether a file is rendered page by page (".pdf", ".eps", ".ai") rather than opened as a picture.
bool capture_document_mode(const QString& path);

// Page `page` of a PDF, EPS or Illustrator file at dpi as RGBA; throws ImageError with the reason.
QImage _gs_render_page(const QString& path, int page = 1, int dpi = CAPTURE_RENDER_DPI_DEFAULT);

// The page count of a document, at least 1: the PDF library's count, else the largest "/Count n" in
// the file's first 128 KiB.
int _pdf_page_count(const QString& path);
int page_count_from_bytes(const QByteArray& head);

// The scale that shows the whole image on the canvas, never above 1.0 (860 x 560 when the canvas
// reports no size).
double capture_fit_scale(QSize canvas, QSize image);
double capture_zoom(double scale, double factor);
QSize capture_display_size(QSize image, double scale);
int capture_percent(double scale);

// A released drag: the box in image pixels (right and bottom exclusive), or why there is none.
struct CaptureSelection {
  enum class Kind { Box, TooSmallOnScreen, TooSmallInImage } kind = Kind::TooSmallOnScreen;
  QRect box;
  QString problem() const;  // the status line's text for the two refusals
};
CaptureSelection capture_selection(QPointF start, QPointF end, double scale, QSize image);

// "{stem} (captured)": the name offered for a cut-out of `source`.
QString capture_default_name(const QString& source);

// The sticker name with \ / : * ? " < > | made underscores.
QString capture_file_stem(const QString& name);

// Writes the cut-out as an RGBA PNG into `dir` (made when missing) as "{stem}.png", or
// "{stem}_{unix_seconds}.png" when that name is taken, never over an existing file. The new file's path,
// or an empty one and the reason in *error.
QString save_capture_png(const QImage& cut, const QString& dir, const QString& name, qint64 unix_seconds, QString* error);

}  // namespace tavorin
