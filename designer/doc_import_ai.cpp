/*
 * Imports page 1 of an Illustrator file through one of three renderers. _import_ai_elements tells
 * PDF from PostScript by content, not by extension. with_pdf_reader returns finished elements, and
 * an exception from it ends the import without trying the programs. The pdftoppm and Ghostscript
 * paths return a bare QImage instead, where null means that the next way may be tried, and
 * picture_only makes the single element from it. Each program path works in its own temporary
 * folder, which has to live until the raster is decoded into memory.
 */
#include "designer/doc_import_ai.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRect>
#include <QTemporaryDir>
#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "designer/doc_import.h"
#include "designer/pdf_text_spans.h"
#include "designer/units.h"
#include "platform/external_program.h"
#include "printing/image_loader.h"

namespace tavorin {

namespace {

constexpr double POINTS_PER_INCH = 72.0;
constexpr int TEXT_MIN_WIDTH_DOTS = 20;
constexpr double SPAN_DEFAULT_POINTS = 12.0;
// In points, like the spans' own boxes, so it goes through the same scaling as a real box.
const QRectF SPAN_DEFAULT_BOX(0, 0, 100, 20);
constexpr qint64 HEAD_BYTES = 64 * 1024;  // how far into a PostScript file its bounding box is looked for

// A file that cannot be opened gives an empty array, which callers see as a file without a PDF
// mark or bounding box.
QByteArray read_head(const QString& path, qint64 n) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

QByteArray read_whole(const QString& path) {
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
    throw DocumentReadError(QStringLiteral("The file could not be read: %1").arg(f.errorString()));
  if (f.size() > IMAGE_MAX_FILE_BYTES) throw DocumentReadError(QStringLiteral("The file is too large."));
  return f.readAll();
}

// The product is taken in 64 bits, so two int sides cannot overflow it. A picture of exactly the
// cap still passes.
void check_pixels(std::int64_t w, std::int64_t h) {
  if (w * h > import_pixel_cap())
    throw DocumentReadError(QStringLiteral("The page is too large to import (%1 x %2 dots).").arg(w).arg(h));
}

// --- the PDF library -------------------------------------------------------------------------------

// Poppler reports every repair it makes to a damaged file on standard error; a user never sees that.
void quiet_poppler() {
  // The handler is global to the process, so it is set once even when imports run on several
  // threads.
  static std::once_flag once;
  std::call_once(once, [] { Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant()); });
}

// Positions go from points to raster dots (zoom) and on to fitted dots (sx, sy). A 144 x 72 point
// page at 203 dpi has a 406 x 203 raster; fitted at 812 x 406, sx is 2, and a span 36 points from
// the left lands at x = 203.
ojson with_pdf_reader(const QString& path, std::int64_t label_w, std::int64_t label_h, std::int64_t dpi,
                      const QString& data_dir) {
  quiet_poppler();
  const QByteArray data = read_whole(path);
  std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(data);
  if (!doc) throw DocumentReadError(QStringLiteral("The PDF reader could not open the file."));
  if (doc->isLocked()) throw DocumentReadError(QStringLiteral("The file is protected by a password."));
  // An ImportError, unlike the read errors around it, reaches the user without the "Unexpected
  // error" prefix.
  if (doc->numPages() < 1) throw ImportError(AI_EMPTY_TEXT);
  std::unique_ptr<Poppler::Page> page = doc->page(0);
  if (!page) throw DocumentReadError(QStringLiteral("The PDF reader could not read page 1."));
  const QSizeF pts = page->pageSizeF();
  // The negated comparisons also catch NaN, which would pass a plain "<= 0" test.
  if (!(pts.width() > 0) || !(pts.height() > 0) || !std::isfinite(pts.width()) || !std::isfinite(pts.height()))
    throw DocumentReadError(QStringLiteral("Page 1 has no size."));
  const double zoom = double(dpi) / POINTS_PER_INCH;
  // The raster the page would have at the label's resolution gives the fit and the text positions;
  // the picture itself is drawn straight at its fitted size.
  const double raster_w = std::max(1.0, std::round(pts.width() * zoom));
  const double raster_h = std::max(1.0, std::round(pts.height() * zoom));
  const auto [fit_w, fit_h] = _fit_to_label(raster_w, raster_h, label_w, label_h);
  // Has to come before renderToImage, which allocates the whole bitmap.
  check_pixels(fit_w, fit_h);
  const double sx = double(fit_w) / raster_w, sy = double(fit_h) / raster_h;
  doc->setRenderHint(Poppler::Document::Antialiasing);
  doc->setRenderHint(Poppler::Document::TextAntialiasing);
  // Each axis gets the resolution that makes the page exactly its fitted size: 144 points shown
  // 812 dots wide need 72 * 812 / 144 = 406 dpi. Separate values absorb the rounding of the two
  // sides.
  QImage img = page->renderToImage(POINTS_PER_INCH * double(fit_w) / pts.width(),
                                   POINTS_PER_INCH * double(fit_h) / pts.height());
  if (img.isNull()) throw DocumentReadError(QStringLiteral("The PDF reader could not draw page 1."));
  img = img.convertToFormat(QImage::Format_RGB32);

  // The texts are gathered before the picture is saved, so an exception from the span reader
  // leaves no unused PNG behind.
  ojson texts = ojson::array();
  for (const PdfTextSpan& s : pdf_text_spans(data, 0)) {
    const QString text = s.text.trimmed();
    if (text.isEmpty()) continue;
    const QRectF box = s.box.isNull() ? SPAN_DEFAULT_BOX : s.box;
    const double size = s.size > 0 ? s.size : SPAN_DEFAULT_POINTS;
    const QString font = s.font.trimmed().isEmpty() ? QStringLiteral("Arial") : s.font;
    // The colour is packed as 0xRRGGBB: 0xff8000 splits into 255, 128 and 0. A span without a
    // colour becomes black.
    const quint32 c = s.color.value_or(0);
    texts.push_back(import_text_element(
        rounded(box.left() * zoom * sx), rounded(box.top() * zoom * sy), text, font, _pts_to_dots(size, dpi),
        std::max<std::int64_t>(TEXT_MIN_WIDTH_DOTS, rounded(box.width() * zoom * sx)),
        lower_hex_color(int(c >> 16 & 0xff), int(c >> 8 & 0xff), int(c & 0xff)), false));
  }
  ojson out = ojson::array();
  out.push_back(import_picture_element(_save_import_png(img, data_dir), fit_w, fit_h));
  for (ojson& t : texts) out.push_back(std::move(t));
  return out;
}

// --- outside programs ------------------------------------------------------------------------------

// The document goes into the private folder under a plain name.
QString staged(const QString& path, const QTemporaryDir& tmp) {
  if (!tmp.isValid()) throw DocumentReadError(QStringLiteral("No temporary folder could be created: %1").arg(tmp.errorString()));
  // Programs run with the temporary folder as working directory and get only this relative name,
  // so spaces, a leading dash or unusual letters in the user's file name never reach their command
  // line.
  const QString input = QStringLiteral("input");
  QString error;
  if (!stage_input(path, tmp.path(), input, &error)) throw DocumentReadError(error);
  return input;
}

// A page raster a program wrote; null when there is none, refused when larger than a picture may be.
QImage read_raster(const QString& file) {
  const QFileInfo fi(file);
  if (!fi.isFile() || fi.size() == 0) return {};
  QImageReader reader(file, "png");
  // The size comes from the header, so an oversized page is refused before its pixels are decoded.
  // If the header gives no size, the allocation limit below still bounds the read.
  const QSize size = reader.size();
  if (size.isValid()) check_pixels(size.width(), size.height());
  // The limit is in megabytes at four bytes a pixel; the added one makes up for the division
  // rounding down. A cap of 10,000,000 pixels gives 38 + 1 = 39.
  reader.setAllocationLimit(int(import_pixel_cap() * 4 / (1 << 20)) + 1);
  QImage img = reader.read();
  return img.isNull() ? QImage() : img.convertToFormat(QImage::Format_ARGB32);
}

// pdftoppm with the page's long side at the label's long side: never much larger than the fit.
QImage with_rasteriser(const QString& path, const QString& program, std::int64_t label_w, std::int64_t label_h,
                       int timeout_ms) {
  // Deleted with its contents on return, so read_raster has to finish decoding before this
  // function ends.
  QTemporaryDir tmp;
  const QString input = staged(path, tmp);
  const QStringList args = {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                            QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-scale-to"),
                            QString::number(std::max(label_w, label_h)), input, QStringLiteral("page")};
  const ProgramRun run = run_program_limited(program, args, tmp.path(), timeout_ms, private_temp_env(tmp.path()));
  // A failed run throws and so ends the import; only a successful run that left no usable raster
  // returns null and lets Ghostscript try.
  if (!run.ok()) throw DocumentReadError(run_failure_text(QStringLiteral("pdftoppm"), run, timeout_ms));
  return read_raster(tmp.filePath(QStringLiteral("page.png")));
}

// The resolution at which a PostScript file's bounding box takes about its fitted size.
int postscript_dpi(const QByteArray& head, std::int64_t label_w, std::int64_t label_h, std::int64_t label_dpi,
                   bool* cropped) {
  QRect box;
  *cropped = postscript_bounding_box(head, &box);
  if (!*cropped) return int(std::clamp<std::int64_t>(label_dpi, RASTER_DPI_MIN, RASTER_DPI_MAX));
  // The tighter side decides. A 100 x 50 point box on an 812 x 406 label needs 72 * 8.12 = 584.64
  // dpi, rounded up to 585 so that the raster is not smaller than the fit, then held to the
  // permitted range.
  const double dpi = POINTS_PER_INCH * std::min(double(label_w) / box.width(), double(label_h) / box.height());
  return int(std::clamp(std::ceil(dpi), double(RASTER_DPI_MIN), double(RASTER_DPI_MAX)));
}

// Tries the names in order and treats a failed run as a reason to go on, not as an error. A null
// result means that no program was found or none produced a picture.
QImage with_ghostscript(const QString& path, bool pdf, std::int64_t label_w, std::int64_t label_h,
                        std::int64_t label_dpi, const AiRenderers& renderers) {
  bool cropped = false;
  const int dpi = pdf ? int(std::clamp<std::int64_t>(label_dpi, RASTER_DPI_MIN, RASTER_DPI_MAX))
                      : postscript_dpi(read_head(path, HEAD_BYTES), label_w, label_h, label_dpi, &cropped);
  std::unique_ptr<QTemporaryDir> tmp;
  QString input;
  for (const QString& name : renderers.ghostscript) {
    const QString gs = find_program({name});
    if (gs.isEmpty()) continue;
    // The document is staged once, and only after a program has been found, so a computer without
    // Ghostscript copies nothing.
    if (!tmp) {
      tmp = std::make_unique<QTemporaryDir>();
      input = staged(path, *tmp);
    }
    QStringList args = {QStringLiteral("-dSAFER"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                        QStringLiteral("-sDEVICE=pngalpha"), QStringLiteral("-r%1").arg(dpi),
                        QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=1")};
    // Makes the page as large as the bounding box, which is the size the resolution was computed
    // for.
    if (cropped) args << QStringLiteral("-dEPSCrop");
    args << QStringLiteral("-sOutputFile=page.png") << input;
    const QString out = tmp->filePath(QStringLiteral("page.png"));
    const ProgramRun run = run_program_limited(gs, args, tmp->path(), renderers.timeout_ms, private_temp_env(tmp->path()));
    if (run.ok()) {
      QImage img = read_raster(out);
      if (!img.isNull()) return img;
    }
    // A leftover page from this run could otherwise be taken for the output of the next program.
    QFile::remove(out);
  }
  return {};
}

ojson picture_only(QImage img, std::int64_t label_w, std::int64_t label_h, const QString& data_dir) {
  // The element gets the fitted size whatever the raster's own size is. A 1624 x 812 raster fitted
  // at 812 x 406 is reduced first; a 400 x 200 one is stored as it is and enlarged when drawn.
  const auto [fit_w, fit_h] = _fit_to_label(img.width(), img.height(), label_w, label_h);
  // A raster made at the label's resolution is brought down to the size it is shown at.
  if (img.width() > fit_w && img.height() > fit_h)
    img = img.scaled(int(fit_w), int(fit_h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  ojson out = ojson::array();
  out.push_back(import_picture_element(_save_import_png(img, data_dir), fit_w, fit_h));
  return out;
}

}  // namespace

ojson _import_ai_elements(const QString& path, std::int64_t label_w, std::int64_t label_h, std::int64_t label_dpi,
                          const QString& data_dir, const AiRenderers& renderers) {
  if (!QFileInfo(path).isFile()) throw DocumentReadError(QStringLiteral("No such file: %1").arg(QFileInfo(path).fileName()));
  const bool pdf = read_head(path, 5) == "%PDF-";
  if (pdf && renderers.pdf_reader) return with_pdf_reader(path, label_w, label_h, label_dpi, data_dir);
  if (pdf) {
    const QString program = find_program(renderers.rasteriser);
    if (!program.isEmpty()) {
      QImage page = with_rasteriser(path, program, label_w, label_h, renderers.timeout_ms);
      if (!page.isNull()) return picture_only(std::move(page), label_w, label_h, data_dir);
    }
  }
  QImage page = with_ghostscript(path, pdf, label_w, label_h, label_dpi, renderers);
  if (!page.isNull()) return picture_only(std::move(page), label_w, label_h, data_dir);
  throw ImportError(AI_RENDER_FAILED_TEXT);
}

}  // namespace tavorin
