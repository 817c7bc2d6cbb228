/*
 * Turns one page of a document into an image, maps a rectangle dragged over its scaled display
 * back to image pixels, and writes the cut-out as a new PNG. The functions keep no state between
 * calls: the zoom scale, page number and image are passed in. The scale that sized the display
 * must also be given to capture_selection, or the box lands on other pixels. Rendering fails by
 * throwing ImageError, while saving reports through an empty path and *error.
 */
#include "printing/pdf_capture.h"

#include <poppler-qt6.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/document_converter.h"
#include "platform/file_checks.h"
#include "printing/image_error.h"
#include "printing/image_intake.h"
#include "printing/image_loader.h"

namespace tavorin {

namespace {

// Clamps while still 64 bits wide, so a count such as 3000000000 becomes 9999 instead of wrapping
// in the narrowing to int.
int clamp_page_count(qint64 n) { return int(std::clamp<qint64>(n, 1, CAPTURE_PAGE_MAX)); }

}  // namespace

bool capture_document_mode(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QLatin1String("pdf") || suffix == QLatin1String("eps") || suffix == QLatin1String("ai");
}

QImage _gs_render_page(const QString& path, int page, int dpi) {
  const ConversionResult r = document_converter().render_page(QFileInfo(path).absoluteFilePath(),
                                                              std::clamp(dpi, RASTER_DPI_MIN, RASTER_DPI_MAX),
                                                              std::clamp(page, 1, CAPTURE_PAGE_MAX));
  // Tested before the general failure, so that a missing Ghostscript is reported with the longer
  // text that says where to get it.
  if (r.error == GHOSTSCRIPT_MISSING_TEXT) throw ImageError(GHOSTSCRIPT_NEEDED_TEXT);
  if (!r.ok()) throw ImageError(r.error.isEmpty() ? QStringLiteral("Ghostscript produced no page.") : r.error);
  return r.image.convertToFormat(QImage::Format_ARGB32);
}

// In a PDF page tree the root's /Count includes those of its branches, so the largest is taken:
// "/Count 3" and "/Count 12" give 12. With no match, or only zeros, the result is 1.
int page_count_from_bytes(const QByteArray& head) {
  static const QRegularExpression re(QStringLiteral("/Count\\s+(\\d+)"));
  qint64 best = 0;
  // Latin-1 keeps one character per byte, so binary parts of the file cannot shift the matches.
  auto it = re.globalMatch(QString::fromLatin1(head));
  while (it.hasNext()) {
    bool ok = false;
    // Twelve digits always fit in 64 bits, so a longer run is cut short rather than failing to
    // convert.
    const qint64 n = it.next().captured(1).left(12).toLongLong(&ok);
    if (ok) best = std::max(best, n);
  }
  return best > 0 ? clamp_page_count(best) : 1;
}

int _pdf_page_count(const QString& path) {
  // A FIFO would hold the PDF library's load for ever; the render that follows names the problem.
  if (!document_file_problem(path).isEmpty()) return 1;
  // The PDF library reads compressed page trees and trees beyond the first 128 KiB; the byte scan
  // covers what it cannot open (PostScript Illustrator files, damaged PDFs).
  if (const std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path); doc && !doc->isLocked()) {
    const int n = doc->numPages();
    // A count of zero falls through to the byte scan, as a locked document does.
    if (n > 0) return clamp_page_count(n);
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 1;
  return page_count_from_bytes(f.read(CAPTURE_COUNT_SCAN_BYTES));
}

// The tighter side decides: a 1275 x 1650 page on an 860 x 560 canvas gives min(0.674, 0.339, 1.0)
// = 0.339. An empty image returns 1.0 before its sides are used as divisors.
double capture_fit_scale(QSize canvas, QSize image) {
  if (canvas.width() <= 1 || canvas.height() <= 1) canvas = CAPTURE_CANVAS_FALLBACK;
  if (image.isEmpty()) return 1.0;
  return std::min({double(canvas.width()) / image.width(), double(canvas.height()) / image.height(), 1.0});
}

double capture_zoom(double scale, double factor) { return std::clamp(scale * factor, CAPTURE_ZOOM_MIN, CAPTURE_ZOOM_MAX); }

QSize capture_display_size(QSize image, double scale) {
  // Truncation could reach zero, so a 10-pixel side at scale 0.05 is kept at 1.
  return QSize(std::max(1, int(image.width() * scale)), std::max(1, int(image.height() * scale)));
}

int capture_percent(double scale) { return int(scale * 100); }

QString CaptureSelection::problem() const {
  switch (kind) {
    case Kind::TooSmallOnScreen: return QStringLiteral("Selection too small — click and drag a larger area.");
    case Kind::TooSmallInImage: return QStringLiteral("Selection too small — try again.");
    case Kind::Box: break;
  }
  return QString();
}

// The drag may run in any direction. At scale 0.5 on a 1000 x 1000 image, (300, 40) to (100, 90)
// becomes x 600 to 200, swapped, and y 80 to 180: a box at (200, 80) of 400 x 100.
CaptureSelection capture_selection(QPointF start, QPointF end, double scale, QSize image) {
  CaptureSelection s;
  if (std::abs(end.x() - start.x()) < CAPTURE_MIN_DRAG_PX || std::abs(end.y() - start.y()) < CAPTURE_MIN_DRAG_PX) {
    s.kind = CaptureSelection::Kind::TooSmallOnScreen;
    return s;
  }
  const auto to_image = [scale](double v, int limit) {
    // The limit itself is allowed because right and bottom are exclusive; a drag past the edge
    // stops there. Clamping precedes the cast, keeping the value within int.
    return int(std::clamp(std::trunc(v / scale), 0.0, double(limit)));
  };
  int left = to_image(start.x(), image.width()), right = to_image(end.x(), image.width());
  int top = to_image(start.y(), image.height()), bottom = to_image(end.y(), image.height());
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // A long enough drag can still fail here: at scale 10, six screen pixels cover at most one image
  // pixel, and a drag wholly beyond one edge collapses to nothing.
  if (right - left < CAPTURE_MIN_IMAGE_PX || bottom - top < CAPTURE_MIN_IMAGE_PX) {
    s.kind = CaptureSelection::Kind::TooSmallInImage;
    return s;
  }
  s.kind = CaptureSelection::Kind::Box;
  s.box = QRect(left, top, right - left, bottom - top);
  return s;
}

QString capture_default_name(const QString& source) {
  // Only the last suffix is dropped: "kit.v2.pdf" gives "kit.v2 (captured)".
  return QFileInfo(source).completeBaseName() + QStringLiteral(" (captured)");
}

QString capture_file_stem(const QString& name) {
  QString stem = name;
  for (const QChar c : QStringLiteral("\\/:*?\"<>|")) stem.replace(c, QLatin1Char('_'));
  return stem;
}

QString save_capture_png(const QImage& cut, const QString& dir, const QString& name, qint64 unix_seconds, QString* error) {
  if (!QDir().mkpath(dir)) {
    *error = QStringLiteral("The folder %1 could not be created.").arg(dir);
    return QString();
  }
  const QString stem = capture_file_stem(name);
  const QString ext = QStringLiteral(".png");
  auto file = std::make_unique<QFile>(QDir(dir).filePath(stem + ext));
  // NewOnly makes the existence check and the creation one step, so a file that appears in between
  // is not overwritten.
  if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    // No file at that path means the open failed for another reason than a taken name, so a second
    // name is not tried.
    if (!file->exists()) {
      *error = file->errorString();
      return QString();
    }
    // Taken: the time goes into the name; a second capture in the same second still gets its own file.
    file = create_exclusive(dir, QStringLiteral("%1_%2").arg(stem).arg(unix_seconds), ext, error);
    if (!file) return QString();
  }
  if (!cut.convertToFormat(QImage::Format_ARGB32).save(file.get(), "PNG")) {
    *error = file->errorString().isEmpty() ? QStringLiteral("The PNG could not be written.") : file->errorString();
    // The error text is read first, while the file object still holds the write's failure.
    discard_new_file(*file);
    return QString();
  }
  if (!flush_new_file(*file, error)) return QString();
  file->close();
  // Taken from the file object, since the name may be the plain one or the one with the time.
  return file->fileName();
}

}  // namespace tavorin
