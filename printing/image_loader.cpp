#include "printing/image_loader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRect>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/document_converter.h"
#include "platform/file_checks.h"
#include "printing/image_error.h"
#include "printing/magick_reader.h"
#include "printing/svg_rasterizer.h"

namespace tavorin {

namespace {

constexpr qint64 kHeadBytes = 64 * 1024;  // how far into a PostScript file its header comments are looked for

// Formats Qt's plugins read by content that the program takes from them. Targa goes to ImageMagick,
// which reads every kind of it; SVG only ever comes by its extension.
const QList<QByteArray>& qt_formats() {
  // A format that Qt detects but that is not listed here counts as unrecognised in decode_with_qt.
  static const QList<QByteArray> f = {"png", "jpeg", "jpg", "gif", "bmp", "tiff", "tif", "webp",
                                      "ico", "cur", "pbm", "pgm", "ppm", "xbm", "xpm"};
  return f;
}

// Each empty result comes with a text in *error, so callers test only for empty data.
QByteArray read_file(const QString& path, QString* error) {
  QFile f(path);
  if (!f.exists()) {
    *error = QStringLiteral("The file does not exist.");
    return {};
  }
  if (const QString problem = document_file_problem(path, IMAGE_MAX_FILE_BYTES); !problem.isEmpty()) {
    *error = problem;
    return {};
  }
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("The file could not be read: %1").arg(f.errorString());
    return {};
  }
  QByteArray data = f.readAll();
  if (data.isEmpty()) *error = QStringLiteral("The file is empty.");
  return data;
}

// Gives empty data without a cause when the file cannot be read. The signature tests on it then
// fail, and the path goes on to Ghostscript, whose failure is reported.
QByteArray read_head(const QString& path, qint64 n) {
  if (!document_file_problem(path, IMAGE_MAX_FILE_BYTES).isEmpty()) return {};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(n);
}

bool is_heif(const QByteArray& d, bool* avif) {
  // HEIF and AVIF files open with a box whose bytes 4 to 7 read "ftyp"; bytes 8 to 11 hold the
  // main brand. *avif is not written when this test fails, so the caller sets it to false
  // beforehand.
  if (d.size() < 12 || d.mid(4, 4) != "ftyp") return false;
  const QByteArray brand = d.mid(8, 4);
  *avif = brand == "avif" || brand == "avis";
  static const QList<QByteArray> heif = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"};
  return *avif || heif.contains(brand);
}

bool is_targa(const QByteArray& d, const QString& suffix) {
  static const QStringList ext = {QStringLiteral("tga"), QStringLiteral("icb"), QStringLiteral("vda"),
                                  QStringLiteral("vst")};
  // A newer Targa file ends in a 26-byte footer, whose last 18 bytes start with this signature.
  return ext.contains(suffix) || (d.size() >= 26 && d.right(18).startsWith("TRUEVISION-XFILE"));
}

QImage decode_with_qt(const QByteArray& data, QString* error, bool* recognised) {
  QBuffer buf;
  buf.setData(data);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf);
  // The content decides, so a PNG named .jpg still opens.
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(false);  // stored rotations were made without the EXIF orientation
  // An image that would need more memory than this makes read() return a null image.
  reader.setAllocationLimit(IMAGE_MAX_MEGABYTES);
  const QByteArray fmt = reader.format().toLower();
  *recognised = qt_formats().contains(fmt);
  if (!*recognised) return {};
  QImage best;
  if (fmt == "ico" || fmt == "cur") {
    // An icon holds several sizes; the largest is the picture.
    const int n = std::max(1, reader.imageCount());
    for (int i = 0; i < n; ++i) {
      // The first pass reads without a jump, since the reader already stands on image 0.
      if (i > 0 && !reader.jumpToImage(i)) break;
      QImage img = reader.read();
      // Areas are compared in 64 bits so that the product cannot overflow. Of 16x16 and 256x256
      // the latter wins; an entry that fails to decode is skipped, and at equal area the earlier
      // one stays.
      if (!img.isNull() && qint64(img.width()) * img.height() > qint64(best.width()) * best.height())
        best = std::move(img);
    }
  } else {
    best = reader.read();  // the first frame of an animation or a multi-page TIFF
  }
  if (best.isNull()) *error = QStringLiteral("The image data could not be decoded: %1").arg(reader.errorString());
  return best;
}

[[noreturn]] void fail(const QString& cause) { throw ImageError(cause); }

// An image without alpha stays opaque (Format_RGB32): the compositor copies it as it is, where a
// straight-alpha copy would be premultiplied and blended over white for nothing. A decoder that
// already gave one of the two formats is not converted again.
QImage page_format(QImage img) {
  if (img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32) return img;
  return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

QImage checked(QImage img, const QString& cause) {
  if (img.isNull()) fail(cause);
  return page_format(std::move(img));
}

QImage from_conversion(const ConversionResult& r) {
  if (!r.ok()) fail(r.error.isEmpty() ? QStringLiteral("The conversion produced no image.") : r.error);
  return page_format(r.image);
}

// PostScript the way an image library reads it: its bounding box at 4 times 72 dpi. Falls back to
// Ghostscript's full page unless the first run was stopped at its time limit.
QImage postscript_image(const QString& path, int dpi) {
  QRect box;
  if (postscript_bounding_box(read_head(path, kHeadBytes), &box)) {
    const ConversionResult r = document_converter().render_eps_box(path, POSTSCRIPT_LIBRARY_DPI, box);
    if (r.ok()) return page_format(r.image);
    if (r.timed_out || r.error == GHOSTSCRIPT_MISSING_TEXT) fail(r.error);
  }
  return _gs_render(path, dpi);
}

QImage load_any(const QString& path, int wanted_dpi) {
  if (const QString problem = document_file_problem(path, IMAGE_MAX_FILE_BYTES); !problem.isEmpty()) fail(problem);
  // Everything below uses this clamped value, so a wild request cannot reach the rasterizer or the
  // converters.
  const int dpi = std::clamp(wanted_dpi, RASTER_DPI_MIN, RASTER_DPI_MAX);
  const QString suffix = QFileInfo(path).suffix().toLower();
  QString error;
  if (suffix == QLatin1String("svg")) {
    const QByteArray data = read_file(path, &error);
    if (data.isEmpty()) fail(error);
    return checked(rasterize_svg(data, dpi, &error), error);
  }
  if (suffix == QLatin1String("ai")) {
    // An Illustrator file may hold PDF or PostScript under the same extension; its first five
    // bytes decide.
    if (read_head(path, 5) == "%PDF-") return _gs_render(path, dpi);
    return postscript_image(path, dpi);
  }
  if (suffix == QLatin1String("pdf")) return _gs_render(path, dpi);
  if (suffix == QLatin1String("eps") || suffix == QLatin1String("ps")) return postscript_image(path, dpi);
  if (suffix == QLatin1String("docx") || suffix == QLatin1String("doc")) return _word_to_image(path, dpi);
  if (suffix == QLatin1String("psd") || suffix == QLatin1String("psb")) {
    const QByteArray data = read_file(path, &error);
    if (data.isEmpty()) fail(error);
    if (!data.startsWith("8BPS")) fail(QStringLiteral("This is not a Photoshop file."));
    // Byte 5 is the low byte of the big-endian version number: 1 is PSD, 2 is the large PSB. The
    // extension does not decide, so a version 2 file named .psd is still read as PSB.
    const char* coder = (data.size() > 5 && data[5] == 2) ? "PSB" : "PSD";
    return checked(magick_decode(data, coder, &error), error);
  }
  return checked(load_raster_file(path, &error), error);
}

}  // namespace

// Finds the box in the file's first part; *box is written only when the result is true. With
// false, postscript_image renders the full page instead.
bool postscript_bounding_box(const QByteArray& head, QRect* box) {
  QByteArray text = head;
  // A DOS EPS file starts with a binary header that says where its PostScript part lies.
  if (text.startsWith("\xC5\xD0\xD3\xC6") && text.size() >= 12) {
    const auto* p = reinterpret_cast<const uchar*>(text.constData());
    // Bytes 4 to 7 hold the offset with the lowest byte first: 1E 00 00 00 gives 30. The top byte
    // is widened to unsigned first, as shifting it by 24 could otherwise reach the sign bit of an
    // int.
    const quint32 offset = p[4] | (p[5] << 8) | (p[6] << 16) | (quint32(p[7]) << 24);
    // An offset past the bytes at hand leaves an empty text, which fails the next test.
    text = offset < quint32(text.size()) ? text.mid(offset) : QByteArray();
  }
  if (!text.startsWith("%!PS")) return false;
  // A line that says "(atend)" does not match, so the search goes on to a later line with four
  // numbers, if the head reaches that far.
  static const QRegularExpression re(QStringLiteral(
      "^%%BoundingBox:\\s*([-+0-9.eE]+)\\s+([-+0-9.eE]+)\\s+([-+0-9.eE]+)\\s+([-+0-9.eE]+)"),
                                     QRegularExpression::MultilineOption);
  // Latin-1 maps each byte to one character, so binary data in the head cannot upset the
  // conversion.
  const auto m = re.match(QString::fromLatin1(text));
  if (!m.hasMatch()) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = m.captured(i + 1).toDouble(&ok);
    if (!ok || !std::isfinite(v[i]) || std::abs(v[i]) > 1e6) return false;
  }
  // Fractions are cut toward zero: "10.2 20.9 110.7 220.5" gives 10, 20, 110, 220, a box of 100 by
  // 200 at (10, 20).
  const int x0 = int(v[0]), y0 = int(v[1]), x1 = int(v[2]), y1 = int(v[3]);
  // An empty or reversed box is refused, as there would be nothing to render.
  if (x1 <= x0 || y1 <= y0) return false;
  *box = QRect(x0, y0, x1 - x0, y1 - y0);
  return true;
}

// Tests run from clear signatures to weaker hints. Callers should judge by the null image and not
// by *error, which may still hold the text of a failed Targa attempt after Qt has succeeded.
QImage decode_raster(const QByteArray& data, const QString& suffix, QString* error) {
  if (data.isEmpty()) {
    *error = QStringLiteral("The file is empty.");
    return {};
  }
  if (data.startsWith("8BPS")) return magick_decode(data, (data.size() > 5 && data[5] == 2) ? "PSB" : "PSD", error);
  bool avif = false;
  if (is_heif(data, &avif)) return magick_decode(data, avif ? "AVIF" : "HEIC", error);
  // Targa has no signature that Qt's guess could rest on; a Targa name or footer goes to the reader
  // that knows every kind of it.
  if (is_targa(data, suffix)) {
    QImage tga = magick_decode(data, "TGA", error);
    // A failed attempt is not final: the name may be wrong, as with a PNG called .tga, so Qt gets
    // its turn.
    if (!tga.isNull()) return tga;
  }
  bool recognised = false;
  QImage img = decode_with_qt(data, error, &recognised);
  // Once Qt knows the format its answer stands, even a null image; decode_with_qt has then set the
  // error.
  if (recognised) return img;
  // A packed bitmap without the BMP file header, as Windows keeps it on the clipboard.
  if (suffix == QLatin1String("dib")) return magick_decode(data, "DIB", error);
  *error = QStringLiteral("The file is not an image of a known format.");
  return {};
}

QImage load_raster_file(const QString& path, QString* error) {
  const QByteArray data = read_file(path, error);
  if (data.isEmpty()) return {};
  // The suffix is passed in lower case and without its dot, the form decode_raster compares with.
  return decode_raster(data, QFileInfo(path).suffix().toLower(), error);
}

QImage _gs_render(const QString& path, int dpi) {
  // Clamped here as well, because this function can be called without passing through load_any.
  return from_conversion(document_converter().render_page(QFileInfo(path).absoluteFilePath(),
                                                          std::clamp(dpi, RASTER_DPI_MIN, RASTER_DPI_MAX), 1));
}

QImage _word_to_image(const QString& path, int dpi) {
  return from_conversion(document_converter().render_word(QFileInfo(path).absoluteFilePath(),
                                                          std::clamp(dpi, RASTER_DPI_MIN, RASTER_DPI_MAX)));
}

QImage _load_image_any(const QString& path, int import_dpi) {
  return load_image_for_page(path, import_dpi).convertToFormat(QImage::Format_ARGB32);
}

QImage load_image_for_page(const QString& path, int import_dpi) {
  try {
    return load_any(path, import_dpi);
  } catch (const ImageError& e) {
    throw ImageError(QStringLiteral("Could not open image:\n%1\n\n%2").arg(QFileInfo(path).fileName(), e.text()));
  } catch (const std::bad_alloc&) {
    throw ImageError(QStringLiteral("Could not open image:\n%1\n\nNot enough memory.").arg(QFileInfo(path).fileName()));
  }
}

}  // namespace tavorin
