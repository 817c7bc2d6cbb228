#pragma once
// Opening a sticker image of any kind as one RGBA bitmap: raster files by their content, Photoshop,
// SVG at the import resolution, page formats through Ghostscript and Word documents through
// LibreOffice. Every failure is one ImageError whose text the user can read.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace tavorin {

inline constexpr int IMPORT_DPI_DEFAULT = 300;
// PostScript read the way an image library reads it: at 4 times its 72 dpi.
inline constexpr int POSTSCRIPT_LIBRARY_DPI = 4 * 72;
inline constexpr int IMAGE_MAX_MEGABYTES = 1024;  // larger decoded bitmaps are refused, not allocated
inline constexpr qint64 IMAGE_MAX_FILE_BYTES = 512ll * 1024 * 1024;  // larger files are refused unread
// A resolution from the shared settings is held to this range before any program sees it.
inline constexpr int RASTER_DPI_MIN = 10;
inline constexpr int RASTER_DPI_MAX = 2400;

// The image at `path` as Format_ARGB32, or ImageError "Could not open image:\n{file name}\n\n{cause}".
// Only a regular file of at most IMAGE_MAX_FILE_BYTES is opened (no FIFO, no device).
QImage _load_image_any(const QString& path, int import_dpi = IMPORT_DPI_DEFAULT);

// The same image in the form the compositor takes without a conversion pass: Format_RGB32 when it
// has no alpha channel, else Format_ARGB32. The same errors.
QImage load_image_for_page(const QString& path, int import_dpi = IMPORT_DPI_DEFAULT);

// Page 1 of a PDF, PostScript, EPS or Illustrator file at dpi. Throws ImageError with the cause.
QImage _gs_render(const QString& path, int dpi = IMPORT_DPI_DEFAULT);

// Page 1 of a Word document (.doc, .docx) at dpi. Throws ImageError with the cause.
QImage _word_to_image(const QString& path, int dpi = IMPORT_DPI_DEFAULT);

// The raster readers alone, by content: what an image library opens (no page formats, no Word, no
// SVG). A null image and the cause in *error when they cannot.
QImage load_raster_file(const QString& path, QString* error);
QImage decode_raster(const QByteArray& data, const QString& suffix, QString* error);

// The %%BoundingBox of a PostScript file's header (llx, lly, width, height in points), if it has a
// usable one.
bool postscript_bounding_box(const QByteArray& head, QRect* box);

}  // namespace tavorin
