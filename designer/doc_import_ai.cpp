#include "designer/doc_import_ai.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRect>
#include <QTemporaryDir>
#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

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
const QRectF SPAN_DEFAULT_BOX(0, 0, 100, 20);
constexpr qint64 HEAD_BYTES = 64 * 1024;  // how far into a PostScript file its bounding box is looked for
constexpr int WAIT_POLL_MS = 10;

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

// What the worker thread is given and hands back. The UI thread reads the results only after `done`;
// past the time limit it sets `stop` and leaves, and the worker, which owns its share, ends alone.
struct PageWork {
  QByteArray data;
  std::int64_t label_w = 0, label_h = 0, dpi = 0;
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  // Results.
  QImage img;
  std::int64_t fit_w = 0, fit_h = 0;
  double zoom = 0, sx = 1, sy = 1;
  std::vector<PdfTextSpan> spans;
  std::exception_ptr error;
};

bool page_work_stopped(const QVariant& closure) {
  return static_cast<const PageWork*>(closure.value<const void*>())->stop.load();
}

// Page 1 drawn at its fitted size and its text spans: the part of the import that can take as long
// as the page's drawing operations make it.
void draw_page(PageWork& w) {
  std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(w.data);
  if (!doc) throw DocumentReadError(QStringLiteral("The PDF reader could not open the file."));
  if (doc->isLocked()) throw DocumentReadError(QStringLiteral("The file is protected by a password."));
  if (doc->numPages() < 1) throw ImportError(AI_EMPTY_TEXT);
  std::unique_ptr<Poppler::Page> page = doc->page(0);
  if (!page) throw DocumentReadError(QStringLiteral("The PDF reader could not read page 1."));
  const QSizeF pts = page->pageSizeF();
  if (!(pts.width() > 0) || !(pts.height() > 0) || !std::isfinite(pts.width()) || !std::isfinite(pts.height()))
    throw DocumentReadError(QStringLiteral("Page 1 has no size."));
  w.zoom = double(w.dpi) / POINTS_PER_INCH;
  // The raster the page would have at the label's resolution gives the fit and the text positions;
  // the picture itself is drawn straight at its fitted size.
  const double raster_w = std::max(1.0, std::round(pts.width() * w.zoom));
  const double raster_h = std::max(1.0, std::round(pts.height() * w.zoom));
  std::tie(w.fit_w, w.fit_h) = _fit_to_label(raster_w, raster_h, w.label_w, w.label_h);
  check_pixels(w.fit_w, w.fit_h);
  w.sx = double(w.fit_w) / raster_w;
  w.sy = double(w.fit_h) / raster_h;
  doc->setRenderHint(Poppler::Document::Antialiasing);
  doc->setRenderHint(Poppler::Document::TextAntialiasing);
  const QImage img = page->renderToImage(POINTS_PER_INCH * double(w.fit_w) / pts.width(),
                                         POINTS_PER_INCH * double(w.fit_h) / pts.height(), -1, -1, -1, -1,
                                         Poppler::Page::Rotate0, nullptr, nullptr, page_work_stopped,
                                         QVariant::fromValue(static_cast<const void*>(&w)));
  if (w.stop) return;
  if (img.isNull()) throw DocumentReadError(QStringLiteral("The PDF reader could not draw page 1."));
  w.img = img.convertToFormat(QImage::Format_RGB32);
  w.spans = pdf_text_spans(w.data, 0);
}

// Workers left behind at a time limit; the program waits for them when it ends, so none runs on
// while the libraries it uses are taken down.
struct Stragglers {
  std::mutex mutex;
  std::vector<std::pair<std::shared_ptr<PageWork>, std::thread>> left;
  void add(std::shared_ptr<PageWork> work, std::thread t) {
    const std::lock_guard lock(mutex);
    // The ones that have ended since are joined now, so the list stays short.
    std::erase_if(left, [](auto& w) {
      if (!w.first->done) return false;
      w.second.join();
      return true;
    });
    left.emplace_back(std::move(work), std::move(t));
  }
  ~Stragglers() {
    for (auto& w : left)
      if (w.second.joinable()) w.second.join();
  }
};
Stragglers& stragglers() {
  static Stragglers s;
  return s;
}

// Waits until the worker is done or the time is up. On the UI thread its events go on meanwhile
// (painting, timers) but not the user's input, which waits until the import has ended.
bool wait_for(const PageWork& w, int timeout_ms) {
  const QDeadlineTimer deadline(std::max(0, timeout_ms));
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (w.done || deadline.hasExpired()) loop.quit();
    });
    poll.start(WAIT_POLL_MS);
    if (!w.done && !deadline.hasExpired()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  } else {
    while (!w.done && !deadline.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_POLL_MS));
  }
  return w.done;
}

ojson with_pdf_reader(const QString& path, std::int64_t label_w, std::int64_t label_h, std::int64_t dpi,
                      const QString& data_dir, int timeout_ms) {
  quiet_poppler();
  auto work = std::make_shared<PageWork>();
  work->data = read_whole(path);
  work->label_w = label_w;
  work->label_h = label_h;
  work->dpi = dpi;
  std::thread worker([work] {
    try {
      draw_page(*work);
    } catch (...) {
      work->error = std::current_exception();
    }
    work->done = true;
  });
  if (!wait_for(*work, timeout_ms)) {
    work->stop = true;
    stragglers().add(work, std::move(worker));
    throw ImportError(ai_timed_out_text(timeout_ms));
  }
  worker.join();
  if (work->error) std::rethrow_exception(work->error);

  const PageWork& w = *work;
  ojson texts = ojson::array();
  for (const PdfTextSpan& s : w.spans) {
    const QString text = s.text.trimmed();
    if (text.isEmpty()) continue;
    const QRectF box = s.box.isNull() ? SPAN_DEFAULT_BOX : s.box;
    const double size = s.size > 0 ? s.size : SPAN_DEFAULT_POINTS;
    const QString font = s.font.trimmed().isEmpty() ? QStringLiteral("Arial") : s.font;
    const quint32 c = s.color.value_or(0);
    texts.push_back(import_text_element(
        rounded(box.left() * w.zoom * w.sx), rounded(box.top() * w.zoom * w.sy), text, font, _pts_to_dots(size, dpi),
        std::max<std::int64_t>(TEXT_MIN_WIDTH_DOTS, rounded(box.width() * w.zoom * w.sx)),
        lower_hex_color(int(c >> 16 & 0xff), int(c >> 8 & 0xff), int(c & 0xff)), false));
  }
  ojson out = ojson::array();
  out.push_back(import_picture_element(_save_import_png(w.img, data_dir), w.fit_w, w.fit_h));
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
  if (pdf && renderers.pdf_reader)
    return with_pdf_reader(path, label_w, label_h, label_dpi, data_dir, renderers.timeout_ms);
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
