/*
 * Turns PDF, PostScript, EPS and Word files into ARGB32 bitmaps by running outside programs on a
 * private copy of the input. Both Ghostscript entry points go through run_ghostscript, which
 * stages the file, runs the program and loads page.png. render_word makes a PDF first and hands it
 * to render_page, so one Word conversion may use up both time limits in turn. Those limits are
 * kept per thread, while the converter override is one pointer for the whole process.
 */
#include "platform/document_converter.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/external_program.h"

namespace tavorin {

namespace {

ConversionResult read_png(const QString& file, int max_mb) {
  ConversionResult r;
  QImageReader reader(file, "png");
  // The limit is in megabytes and counts decoded pixels, not the size of the PNG file.
  reader.setAllocationLimit(max_mb);
  QImage img = reader.read();
  if (img.isNull()) {
    r.error = QStringLiteral("Ghostscript produced no readable page: %1").arg(reader.errorString());
    return r;
  }
  // png16m writes 24-bit RGB; this brings it to the format ConversionResult promises.
  r.image = img.convertToFormat(QImage::Format_ARGB32);
  return r;
}

// Not owned: whoever sets it keeps the converter alive until another one or nullptr takes its
// place.
DocumentConverter* g_override = nullptr;

}  // namespace

ProcessDocumentConverter::ProcessDocumentConverter() : ProcessDocumentConverter(Options{}) {}
ProcessDocumentConverter::ProcessDocumentConverter(Options options) : opt_(std::move(options)) {}

QString ProcessDocumentConverter::find_ghostscript() const {
  return find_program({QStringLiteral("gswin64c"), QStringLiteral("gswin32c"), QStringLiteral("gs")});
}

QString ProcessDocumentConverter::find_office() const {
  return find_program({QStringLiteral("soffice"), QStringLiteral("soffice.exe")}, opt_.office_fallbacks);
}

// With an empty tail the staged file is the last argument; a non-empty tail replaces it and has to
// name "input" itself, as render_eps_box does.
ConversionResult ProcessDocumentConverter::run_ghostscript(const QString& path, const QStringList& device_args,
                                                           const QStringList& tail) {
  ConversionResult r;
  const QString gs = find_ghostscript();
  if (gs.isEmpty()) {
    r.error = GHOSTSCRIPT_MISSING_TEXT;
    return r;
  }
  // The folder is deleted when tmp goes out of scope, so page.png is decoded into memory within
  // the final return.
  QTemporaryDir tmp;
  if (!tmp.isValid()) {
    r.error = QStringLiteral("No temporary folder could be created: %1").arg(tmp.errorString());
    return r;
  }
  // A fixed name keeps the user's file name, with a possible leading dash or @, off Ghostscript's
  // command line. It can be relative because the program runs inside tmp.
  const QString input = QStringLiteral("input");
  if (!stage_input(path, tmp.path(), input, &r.error)) return r;
  QStringList args = {QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER")};
  args << device_args << QStringLiteral("-sOutputFile=page.png");
  if (tail.isEmpty())
    args << input;
  else
    args << tail;
  // -dSAFER still lets a file delete and write in the temporary folder; make that the private one.
  const int limit_ms = ConversionTimeLimit::ghostscript_ms(opt_.ghostscript_timeout_ms);
  const ProgramRun run = run_program_limited(gs, args, tmp.path(), limit_ms, private_temp_env(tmp.path()));
  if (!run.ok()) {
    r.error = run_failure_text(QStringLiteral("Ghostscript"), run, limit_ms);
    r.timed_out = run.timed_out;
    return r;
  }
  return read_png(tmp.filePath(QStringLiteral("page.png")), opt_.max_image_megabytes);
}

ConversionResult ProcessDocumentConverter::render_page(const QString& path, int dpi, int page) {
  return run_ghostscript(path,
                         {QStringLiteral("-r%1").arg(dpi), QStringLiteral("-sDEVICE=png16m"),
                          QStringLiteral("-dFirstPage=%1").arg(page), QStringLiteral("-dLastPage=%1").arg(page)},
                         {});
}

// The box keeps PostScript's upward y axis, so top() is its lower edge: a corner at (50, 100)
// gives "-50 -100 translate".
ConversionResult ProcessDocumentConverter::render_eps_box(const QString& path, int dpi, const QRect& box) {
  // A point is 1/72 inch: 200 points at 300 dpi make 200 * 300 / 72 = 833 pixels, the fraction
  // dropped. qint64 keeps the products from overflowing int.
  const qint64 w = qint64(box.width()) * dpi / 72;
  const qint64 h = qint64(box.height()) * dpi / 72;
  if (w <= 0 || h <= 0) return {QImage(), QStringLiteral("The EPS bounding box is empty."), false};
  // Four bytes per pixel, checked before Ghostscript starts. At the default 1024 MB, 16384 x 16384
  // pixels just pass this check.
  if (w * h * 4 > qint64(opt_.max_image_megabytes) * 1024 * 1024)
    return {QImage(), QStringLiteral("The EPS bounding box is too large to render."), false};
  // The box's corner goes to the origin; the closing showpage prints files that never call it.
  return run_ghostscript(path,
                         {QStringLiteral("-q"), QStringLiteral("-g%1x%2").arg(w).arg(h),
                          QStringLiteral("-r%1").arg(dpi), QStringLiteral("-sDEVICE=png16m")},
                         {QStringLiteral("-c"), QStringLiteral("%1 %2 translate").arg(-box.left()).arg(-box.top()),
                          QStringLiteral("-f"), QStringLiteral("input"), QStringLiteral("-c"),
                          QStringLiteral("showpage")});
}

ConversionResult ProcessDocumentConverter::render_word(const QString& path, int dpi) {
  ConversionResult r;
  const QString office = find_office();
  if (office.isEmpty()) {
    r.error = OFFICE_MISSING_TEXT;
    return r;
  }
  QTemporaryDir tmp;
  if (!tmp.isValid()) {
    r.error = QStringLiteral("No temporary folder could be created: %1").arg(tmp.errorString());
    return r;
  }
  // Any suffix but doc, compared without case, is staged as docx. The base name "document" also
  // determines the name of the PDF looked for below.
  const QString ext = QFileInfo(path).suffix().toLower() == QLatin1String("doc") ? QStringLiteral("doc")
                                                                                 : QStringLiteral("docx");
  const QString doc = QStringLiteral("document.") + ext;
  if (!stage_input(path, tmp.path(), doc, &r.error)) return r;
  // UserInstallation takes a URL, not a path. With its own profile the run does not hand its job
  // to a LibreOffice that is already open.
  const QString profile = QUrl::fromLocalFile(tmp.filePath(QStringLiteral("profile"))).toString();
  const QString out_dir = tmp.filePath(QStringLiteral("out"));
  QDir().mkpath(out_dir);
  const QStringList args = {QStringLiteral("-env:UserInstallation=") + profile,
                            QStringLiteral("--headless"),
                            QStringLiteral("--norestore"),
                            QStringLiteral("--convert-to"),
                            QStringLiteral("pdf"),
                            QStringLiteral("--outdir"),
                            out_dir,
                            tmp.filePath(doc)};
  const int limit_ms = ConversionTimeLimit::office_ms(opt_.office_timeout_ms);
  const ProgramRun run = run_program_limited(office, args, tmp.path(), limit_ms, private_temp_env(tmp.path()));
  if (!run.ok()) {
    r.error = run_failure_text(QStringLiteral("LibreOffice"), run, limit_ms);
    r.timed_out = run.timed_out;
    return r;
  }
  const QString pdf = QDir(out_dir).filePath(QStringLiteral("document.pdf"));
  // soffice can exit with status 0 without having converted anything, so the PDF itself is
  // checked.
  if (!QFileInfo(pdf).isFile()) {
    r.error = OFFICE_NO_PDF_TEXT;
    return r;
  }
  // The PDF lies in tmp, which stays alive until this call has copied and rendered it.
  return render_page(pdf, dpi, 1);
}

namespace {
constexpr int NO_LIMIT = 0;
thread_local int t_gs_limit_ms = NO_LIMIT;
thread_local int t_office_limit_ms = NO_LIMIT;
// A limit of 0 means none: shorter(60000, 5000) is 5000, shorter(60000, 0) is 60000.
int shorter(int configured, int limit) { return limit > NO_LIMIT ? std::min(configured, limit) : configured; }
}  // namespace

// With 5000 in force, an inner limit of 8000 stays at 5000, and one of 2000 gives 2000.
ConversionTimeLimit::ConversionTimeLimit(int ghostscript_ms, int office_ms)
    : previous_gs_(t_gs_limit_ms), previous_office_(t_office_limit_ms) {
  t_gs_limit_ms = shorter(ghostscript_ms, previous_gs_);
  t_office_limit_ms = shorter(office_ms, previous_office_);
}

// Puts back what the constructor saved, so nested limits must end in reverse order and on the
// thread that created them.
ConversionTimeLimit::~ConversionTimeLimit() {
  t_gs_limit_ms = previous_gs_;
  t_office_limit_ms = previous_office_;
}

int ConversionTimeLimit::ghostscript_ms(int configured) { return shorter(configured, t_gs_limit_ms); }
int ConversionTimeLimit::office_ms(int configured) { return shorter(configured, t_office_limit_ms); }

DocumentConverter& document_converter() {
  // Constructed at the first call even if an override is set; that only stores the options and
  // starts no program.
  static ProcessDocumentConverter real;
  return g_override ? *g_override : real;
}

void set_document_converter(DocumentConverter* converter) { g_override = converter; }

}  // namespace tavorin
