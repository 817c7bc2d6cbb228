#pragma once
// Page formats and Word documents become bitmaps through outside programs: Ghostscript for PDF,
// PostScript, EPS and Illustrator, LibreOffice (headless) for Word. The interface lets tests hand in
// a fake; the real one runs the programs with argument lists, -dSAFER, a private temporary folder,
// a private LibreOffice profile per run and a time limit.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

namespace tavorin {

// Messages a user sees inside the loader's "Could not open image" text.
inline const QString GHOSTSCRIPT_MISSING_TEXT = QStringLiteral(
    "Ghostscript is required to open AI, EPS, and PDF files but was not found.\n\n"
    "Download it free from: https://www.ghostscript.com/releases/gsdnld.html");
inline const QString OFFICE_MISSING_TEXT = QStringLiteral(
    "Cannot open Word documents: neither Microsoft Word nor LibreOffice was found.\n\n"
    "Install one of them and try again.");
inline const QString OFFICE_NO_PDF_TEXT = QStringLiteral("LibreOffice did not produce a PDF output.");

struct ConversionResult {
  QImage image;  // Format_ARGB32 when it worked
  QString error;
  bool timed_out = false;  // the program was stopped at its time limit; trying again would only wait again
  bool ok() const { return error.isEmpty() && !image.isNull(); }
};

class DocumentConverter {
 public:
  virtual ~DocumentConverter() = default;
  // Page `page` (counted from 1) of a PDF, PostScript, EPS or Illustrator file, rasterised at dpi.
  virtual ConversionResult render_page(const QString& path, int dpi, int page = 1) = 0;
  // The area of an EPS bounding box (in points, as the file states it) at dpi, the box's lower left
  // corner moved to the bitmap's lower left.
  virtual ConversionResult render_eps_box(const QString& path, int dpi, const QRect& bbox_points) = 0;
  // Page 1 of a Word document (.doc, .docx) through PDF, at dpi.
  virtual ConversionResult render_word(const QString& path, int dpi) = 0;
};

class ProcessDocumentConverter final : public DocumentConverter {
 public:
  struct Options {
    int ghostscript_timeout_ms = 60000;
    int office_timeout_ms = 180000;  // a first run with a fresh profile takes a while
    // Where LibreOffice lives when it is not on the search path.
    QStringList office_fallbacks = {QStringLiteral("/usr/lib/libreoffice/program/soffice"),
                                    QStringLiteral("/opt/libreoffice/program/soffice")};
    int max_image_megabytes = 1024;  // a larger rendered page is refused rather than allocated
  };
  ProcessDocumentConverter();
  explicit ProcessDocumentConverter(Options options);

  ConversionResult render_page(const QString& path, int dpi, int page = 1) override;
  ConversionResult render_eps_box(const QString& path, int dpi, const QRect& bbox_points) override;
  ConversionResult render_word(const QString& path, int dpi) override;

  // The first of gswin64c, gswin32c and gs on the search path; empty when there is none.
  QString find_ghostscript() const;
  // soffice on the search path, else the usual install folders; empty when there is none.
  QString find_office() const;

 private:
  ConversionResult run_ghostscript(const QString& path, const QStringList& device_args, const QStringList& tail);
  Options opt_;
};

// While one of these lives, conversions started on this thread stop after at most these times: a
// preview must not hold the window for the minute a print run may wait for a slow (or looping) file.
class ConversionTimeLimit {
 public:
  ConversionTimeLimit(int ghostscript_ms, int office_ms);
  ~ConversionTimeLimit();
  ConversionTimeLimit(const ConversionTimeLimit&) = delete;
  ConversionTimeLimit& operator=(const ConversionTimeLimit&) = delete;
  // The time a conversion may take now: the configured one, or the innermost limit's if shorter.
  static int ghostscript_ms(int configured);
  static int office_ms(int configured);

 private:
  int previous_gs_, previous_office_;
};

// The program's converter; tests may put another in its place (nullptr restores the real one).
DocumentConverter& document_converter();
void set_document_converter(DocumentConverter* converter);

}  // namespace tavorin
