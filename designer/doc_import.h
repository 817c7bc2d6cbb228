#pragma once
// Turning a Photoshop, Illustrator or Word document into new designer elements: a picture of the
// document fitted to the label and its texts as text elements. An import either gives its whole list
// or the one message for the "Import Error" box; the caller applies the list as one edit.
//
// The pictures are PNG files in a folder of the data folder, not of the system's temporary folder,
// so a saved design still finds them after the computer restarts.
#include <QImage>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <utility>

#include "designer/label_design.h"

namespace tavorin {

inline const QString IMPORT_ERROR_TITLE = QStringLiteral("Import Error");
inline const QString IMPORT_NO_CONTENT_TEXT = QStringLiteral("No content could be extracted from the file.");
inline const QString IMPORT_UNEXPECTED_PREFIX = QStringLiteral("Unexpected error:\n");
// The import folder, inside the data folder.
inline const QString IMPORT_DIR_NAME = QStringLiteral("label_builder_imports");
inline const QString IMPORT_PICTURE_PREFIX = QStringLiteral("imp_");
inline constexpr int IMPORT_PICTURE_HEX_DIGITS = 10;

// A failure whose text is meant for the user as it stands. Every other exception out of an importer
// is shown as "Unexpected error:\n{its text}".
struct ImportError : std::runtime_error {
  explicit ImportError(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString text() const { return QString::fromStdString(what()); }
};

// A reader that cannot go on with a file (damaged, unreadable, too large); the text says why.
struct DocumentReadError : std::runtime_error {
  explicit DocumentReadError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Which outside renderers the Illustrator import may use; tests switch them off one by one.
struct AiRenderers {
  bool pdf_reader = true;                          // the linked PDF library (page raster and text spans)
  QStringList rasteriser = {QStringLiteral("pdftoppm")};
  QStringList ghostscript = {QStringLiteral("gswin64c"), QStringLiteral("gswin32c"), QStringLiteral("gs")};
  int timeout_ms = 30000;  // per program run, and for the linked PDF library's drawing of page 1
};

struct ImportOptions {
  AiRenderers ai;
};

// What an import gives the designer: the new elements in the order they are to be appended (the
// picture first, so the texts lie above it) and the pictures it wrote; or the error box's text.
struct ImportResult {
  ojson elements = ojson::array();
  QStringList picture_paths;
  QString error;
  bool ok() const { return error.isEmpty(); }
};

// True for the extensions that are imported as documents: .psd, .ai, .docx and .doc in any case.
bool is_document_import(const QString& path);

// One entry point per kind and one that picks by extension. Nothing on disk changes on failure
// except that a picture already written stays unused.
ImportResult import_document(const QString& path, const LabelSettings& label, const QString& data_dir,
                             const ImportOptions& options = {});
ImportResult import_psd(const QString& path, const LabelSettings& label, const QString& data_dir);
ImportResult import_ai(const QString& path, const LabelSettings& label, const QString& data_dir,
                       const AiRenderers& renderers = {});
ImportResult import_docx(const QString& path, const LabelSettings& label, const QString& data_dir);

// The importers themselves: their list, or ImportError / another exception.
ojson _import_psd_elements(const QString& path, std::int64_t label_w, std::int64_t label_h, std::int64_t label_dpi,
                           const QString& data_dir);
ojson _import_ai_elements(const QString& path, std::int64_t label_w, std::int64_t label_h, std::int64_t label_dpi,
                          const QString& data_dir, const AiRenderers& renderers = {});
ojson _import_docx_elements(const QString& path, std::int64_t label_w, std::int64_t label_h, std::int64_t label_dpi);

// (width, height) in dots of a picture of natural size nat_w x nat_h fitted to the label, enlarged
// or reduced; at least 10 dots a side. The label size itself when a natural side is not positive.
std::pair<std::int64_t, std::int64_t> _fit_to_label(double nat_w, double nat_h, std::int64_t label_w,
                                                    std::int64_t label_h);
// A font size in points at the label's resolution, at least 8 dots.
std::int64_t _pts_to_dots(double pts, std::int64_t dpi);

// The import folder in the data folder, created when needed; DocumentReadError when it cannot be.
QString _doc_tempdir(const QString& data_dir);
// Writes the image as a new import picture (never over an existing file) and returns its path.
QString _save_import_png(const QImage& image, const QString& data_dir);

// Elements with the importers' keys in order and a fresh id.
ojson import_picture_element(const QString& file_path, std::int64_t width, std::int64_t height);
ojson import_text_element(std::int64_t x, std::int64_t y, const QString& content, const QString& font,
                          std::int64_t font_size, std::int64_t width, const QString& color, bool wrap);
// "#rrggbb" in lower case, each part held to 0..255.
QString lower_hex_color(int r, int g, int b);

// Largest picture an import makes or decodes: what an image element can still draw.
std::int64_t import_pixel_cap();

}  // namespace tavorin
