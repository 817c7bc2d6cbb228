/*
 * Turns a label design into one file that is both a viewable JPEG and a reloadable JSON document,
 * and back again. Saving validates the design, renders and shrinks the label, joins picture,
 * marker and JSON, and then replaces the target in one step. Opening checks the file's kind and
 * size, takes the text after the last marker and builds a design from it. Both turn a
 * std::exception from the steps below them into text for the user.
 */
#include "designer/label_design_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringDecoder>
#include <stdexcept>

#include "designer/label_renderer.h"
#include "designer/units.h"
#include "printing/lanczos_resample.h"

namespace tavorin {

namespace {

const QByteArray& magic() {
  // The size is given because the marker starts with a zero byte, where a plain C string would
  // end.
  static const QByteArray m(MAGIC, MAGIC_SIZE);
  return m;
}

bool valid_utf8(const QByteArray& bytes) {
  // Stateless makes a character cut off at the end of the bytes an error instead of a state kept
  // for a next call.
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(dec(bytes));
  return !dec.hasError();
}

constexpr int ICON_PX = 128;

}  // namespace

QString design_file_filters() {
  // "*", not "*.*": here a file name need not hold a dot, and "*.*" would hide the names without one.
  return QStringLiteral("%1 (*%2);;All files (*)").arg(DESIGN_TYPE_NAME, EXT);
}

QByteArray pack(const QByteArray& jpeg_bytes, const ojson& design_dict) {
  const std::string json = dump_design_json(design_dict);
  QByteArray out;
  out.reserve(jpeg_bytes.size() + MAGIC_SIZE + qsizetype(json.size()));
  out += jpeg_bytes;
  out += magic();
  out.append(json.data(), qsizetype(json.size()));
  return out;
}

ojson unpack(const QByteArray& raw) {
  // The JSON text never holds a zero byte, so the last marker is the separator even when the
  // picture's bytes happen to contain the same seven bytes.
  const qsizetype at = raw.lastIndexOf(magic());
  const QByteArray text = at < 0 ? raw : raw.mid(at + MAGIC_SIZE);
  if (!valid_utf8(text)) throw DesignError("The design text is not valid UTF-8.");
  return parse_design_json(text.toStdString());
}

// An 800 x 400 label gives 480 x 240. The cap on the height keeps the cast to int in range.
QSize preview_size(const LabelSettings& s) {
  const std::int64_t w = std::max<std::int64_t>(1, s.width_dots);
  const std::int64_t h = std::max<std::int64_t>(1, whole(double(s.height_dots) * PREVIEW_WIDTH / double(w)));
  return QSize(PREVIEW_WIDTH, int(std::min<std::int64_t>(h, MAX_ELEMENT_DOTS)));
}

QImage design_preview(const LabelDesign& d, RenderCache* cache, const SymbolEncoder* encoder) {
  const QImage label = render_to_pil(d, {}, cache, encoder);
  const QSize size = preview_size(d.settings);
  // A narrow label grows in both directions: 48 x 1000 dots ask for 480 x 10000 pixels, so the
  // check comes before the resampler runs.
  if (std::int64_t(size.width()) * size.height() > MAX_LABEL_PIXELS)
    throw RenderError("The label is too long for a preview picture");
  return lanczos_resize(label, size.width(), size.height()).convertToFormat(QImage::Format_RGB32);
}

QByteArray preview_jpeg(const QImage& preview) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, "jpeg");
  w.setQuality(PREVIEW_JPEG_QUALITY);
  if (!w.write(preview)) throw std::runtime_error("Could not encode the preview picture: " + w.errorString().toStdString());
  return bytes;
}

QString save_design_file(const LabelDesign& d, const QString& path, RenderCache* cache) {
  try {
    // What Open would refuse is never written: a saved design always opens again.
    const ojson dict = _to_dict(d);
    validate_design(dict);
    const QByteArray bytes = pack(preview_jpeg(design_preview(d, cache)), dict);
    // The limit matches open_design_file: exactly 67108864 bytes pass in both places, one more is
    // refused in both.
    if (bytes.size() > MAX_DESIGN_FILE_BYTES)
      return QStringLiteral("The design is too large to save (%1 bytes; a design file holds at most %2).")
          .arg(bytes.size())
          .arg(MAX_DESIGN_FILE_BYTES);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return QStringLiteral("Could not write %1:\n%2").arg(path, out.errorString());
    if (out.write(bytes) != bytes.size()) {
      // Read before cancelWriting, which puts its own message in place of the reason.
      const QString why = out.errorString();
      out.cancelWriting();
      return QStringLiteral("Could not write %1:\n%2").arg(path, why);
    }
    // Until commit the bytes sit in a temporary file; this call moves them onto `path`, and late
    // write errors show up here.
    if (!out.commit()) return QStringLiteral("Could not write %1:\n%2").arg(path, out.errorString());
    return {};
  } catch (const std::exception& e) {
    return QString::fromStdString(e.what());
  }
}

OpenedDesign open_design_file(const QString& path) {
  OpenedDesign r;
  const QFileInfo fi(path);
  if (!fi.exists()) {
    r.error = QStringLiteral("The file does not exist:\n%1").arg(path);
    return r;
  }
  // Regular files only: a device or a pipe would never end.
  if (!fi.isFile()) {
    r.error = QStringLiteral("Not a design file:\n%1").arg(path);
    return r;
  }
  if (fi.size() > MAX_DESIGN_FILE_BYTES) {
    r.error = QStringLiteral("The file is too large to be a label design (%1 bytes):\n%2").arg(fi.size()).arg(path);
    return r;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    r.error = QStringLiteral("Could not read %1:\n%2").arg(path, f.errorString());
    return r;
  }
  // One byte more than the limit is asked for, so a file that grew after the size check is still
  // noticed.
  const QByteArray raw = f.read(MAX_DESIGN_FILE_BYTES + 1);
  if (raw.size() > MAX_DESIGN_FILE_BYTES) {
    r.error = QStringLiteral("The file is too large to be a label design:\n%1").arg(path);
    return r;
  }
  try {
    // `design` is set only when both calls succeeded; otherwise it stays empty beside the error.
    r.design = design_from_dict(unpack(raw));
  } catch (const std::exception& e) {
    r.error = QString::fromStdString(e.what());
  }
  return r;
}

FileTypeRegistration design_file_type(const QString& packaged_exe, const QImage& icon) {
  FileTypeRegistration r;
  r.mime_type = DESIGN_MIME_TYPE;
  r.comment = DESIGN_TYPE_NAME;
  r.glob = QStringLiteral("*") + EXT;
  r.parent_type = QStringLiteral("image/jpeg");
  r.icon_name = QStringLiteral("tavorin");
  r.app_id = QStringLiteral("tavorin");
  r.app_name = QStringLiteral("Tavorin");
  r.program = packaged_exe;
  // Without an icon, icon_png stays empty. The aspect ratio is kept, so a 256 x 128 icon becomes
  // 128 x 64, not a square.
  if (!icon.isNull()) {
    QBuffer buf(&r.icon_png);
    buf.open(QIODevice::WriteOnly);
    icon.scaled(ICON_PX, ICON_PX, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buf, "PNG");
  }
  return r;
}

void register_file_type(FileTypeRegistry& registry, const QString& packaged_exe, const QImage& icon) {
  try {
    registry.register_file_type(design_file_type(packaged_exe, icon));
  } catch (...) {
    // Every failure of the registration is ignored; the start goes on.
  }
}

}  // namespace tavorin
