/*
 * Turns a PSD, AI or Word file into label elements, choosing the importer by the file's suffix.
 * Each importer runs inside run_import, which converts exceptions and empty results into an error
 * text, so callers get an ImportResult instead of a throw. The remaining functions are helpers
 * that fit sizes to the label, convert points to dots, store pictures under the data folder and
 * build picture and text elements. Those that touch the disk throw DocumentReadError on failure.
 */
#include "designer/doc_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <new>

#include "designer/element_kinds.h"
#include "designer/label_renderer.h"
#include "designer/units.h"

namespace tavorin {

namespace {

constexpr int FIT_MIN_DOTS = 10;
constexpr int FONT_MIN_DOTS = 8;
constexpr double POINTS_PER_INCH = 72.0;
constexpr int PICTURE_NAME_TRIES = 32;
constexpr int PNG_QUALITY_FAST = 80;  // Qt maps it to zlib level 1

// Takes what follows the last dot in lower case, so "Logo.v2.PSD" gives "psd".
QString suffix_of(const QString& path) { return QFileInfo(path).suffix().toLower(); }

QString unexpected(const QString& cause) { return IMPORT_UNEXPECTED_PREFIX + cause; }

// Runs one importer and turns its outcome into the result the designer applies.
template <typename Fn>
ImportResult run_import(Fn&& importer) {
  ImportResult r;
  try {
    r.elements = importer();
    if (!r.elements.is_array() || r.elements.empty()) {
      // Whatever came back is replaced by an empty array, so the list can be walked even when an
      // error is set.
      r.elements = ojson::array();
      r.error = IMPORT_NO_CONTENT_TEXT;
      return r;
    }
    for (const ojson& e : r.elements)
      if (e.value("type", "") == "image") r.picture_paths << QString::fromStdString(e.value("file_path", ""));
  } catch (const ImportError& e) {
    r.elements = ojson::array();
    // An importer's own message is passed on as it stands; the handlers below add the prefix for
    // unexpected failures.
    r.error = e.text();
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, from which bad_alloc derives.
    r.elements = ojson::array();
    r.error = unexpected(QStringLiteral("Not enough memory."));
  } catch (const std::exception& e) {
    // The list may already be filled at this point, since reading the picture paths can throw as
    // well.
    r.elements = ojson::array();
    r.error = unexpected(QString::fromStdString(e.what()));
  }
  return r;
}

}  // namespace

bool is_document_import(const QString& path) {
  static const QStringList kinds = {QStringLiteral("psd"), QStringLiteral("ai"), QStringLiteral("docx"),
                                    QStringLiteral("doc")};
  return kinds.contains(suffix_of(path));
}

ImportResult import_psd(const QString& path, const LabelSettings& label, const QString& data_dir) {
  return run_import([&] { return _import_psd_elements(path, label.width_dots, label.height_dots, label.dpi, data_dir); });
}

ImportResult import_ai(const QString& path, const LabelSettings& label, const QString& data_dir,
                       const AiRenderers& renderers) {
  return run_import(
      [&] { return _import_ai_elements(path, label.width_dots, label.height_dots, label.dpi, data_dir, renderers); });
}

ImportResult import_docx(const QString& path, const LabelSettings& label, const QString& data_dir) {
  return run_import([&] { return _import_docx_elements(path, label.width_dots, label.height_dots, label.dpi); });
}

// The suffix alone decides, not the file's content, and "doc" takes the same route as "docx". Any
// other suffix yields a result with an error and no elements.
ImportResult import_document(const QString& path, const LabelSettings& label, const QString& data_dir,
                             const ImportOptions& options) {
  const QString s = suffix_of(path);
  if (s == QLatin1String("psd")) return import_psd(path, label, data_dir);
  if (s == QLatin1String("ai")) return import_ai(path, label, data_dir, options.ai);
  if (s == QLatin1String("docx") || s == QLatin1String("doc")) return import_docx(path, label, data_dir);
  ImportResult r;
  r.error = unexpected(QStringLiteral("Files of this kind are not imported as documents."));
  return r;
}

std::pair<std::int64_t, std::int64_t> _fit_to_label(double nat_w, double nat_h, std::int64_t label_w,
                                                    std::int64_t label_h) {
  // Written as negated comparisons so that NaN is caught along with zero and negative sizes; the
  // whole label is used then.
  if (!(nat_w > 0) || !(nat_h > 0)) return {label_w, label_h};
  // The smaller ratio keeps both sides within the label: 2000 by 1000 on a label of 800 by 600
  // gives 0.4, hence 800 by 400. Small pictures are enlarged the same way. The minimum below can
  // break the proportions of a very thin one: 4000 by 10 becomes 800 by 10, not 800 by 2.
  const double ratio = std::min(double(label_w) / nat_w, double(label_h) / nat_h);
  return {std::max<std::int64_t>(FIT_MIN_DOTS, rounded(nat_w * ratio)),
          std::max<std::int64_t>(FIT_MIN_DOTS, rounded(nat_h * ratio))};
}

// At 300 dpi, 12 points become 50 dots, while 1 point would be about 4 and is raised to 8.
std::int64_t _pts_to_dots(double pts, std::int64_t dpi) {
  return std::max<std::int64_t>(FONT_MIN_DOTS, rounded(pts * double(dpi) / POINTS_PER_INCH));
}

QString _doc_tempdir(const QString& data_dir) {
  QDir dir(data_dir);
  // The empty check comes first because QDir takes an empty path as the current directory. mkpath
  // creates missing parents and also succeeds when the folder is already there.
  if (data_dir.isEmpty() || !dir.mkpath(IMPORT_DIR_NAME))
    throw DocumentReadError(QStringLiteral("Could not create the folder %1").arg(dir.filePath(IMPORT_DIR_NAME)));
  // Absolute, so a stored picture path does not depend on the working directory.
  return QDir(dir.filePath(IMPORT_DIR_NAME)).absolutePath();
}

QString _save_import_png(const QImage& image, const QString& data_dir) {
  const QDir dir(_doc_tempdir(data_dir));
  for (int i = 0; i < PICTURE_NAME_TRIES; ++i) {
    // Id128 has no braces or dashes, so the cut leaves only hex digits.
    const QString name = IMPORT_PICTURE_PREFIX +
                         QUuid::createUuid().toString(QUuid::Id128).left(IMPORT_PICTURE_HEX_DIGITS).toLower() +
                         QStringLiteral(".png");
    const QString path = dir.filePath(name);
    // An exclusive create: a picture another design refers to is never replaced.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      // A name already taken leads to another try with a fresh one; any other failure to open ends
      // the import at once.
      if (QFileInfo::exists(path)) continue;
      throw DocumentReadError(QStringLiteral("Could not write %1: %2").arg(path, f.errorString()));
    }
    QImageWriter w(&f, "png");
    // zlib's fastest level: several times quicker than its default on artwork, files a little larger.
    w.setQuality(PNG_QUALITY_FAST);
    const bool written = w.write(image);
    // Closing flushes buffered data, so an error such as a full disk may show only afterwards. The
    // check below therefore looks at the file as well as the writer.
    f.close();
    if (!written || f.error() != QFileDevice::NoError) {
      // No partly written picture is left behind.
      QFile::remove(path);
      throw DocumentReadError(QStringLiteral("Could not write %1: %2").arg(path, written ? f.errorString() : w.errorString()));
    }
    return path;
  }
  throw DocumentReadError(QStringLiteral("No free file name for an imported picture in %1").arg(dir.path()));
}

ojson import_picture_element(const QString& file_path, std::int64_t width, std::int64_t height) {
  // Placed at the label's origin; the element refers to the picture by path and holds no pixels.
  ojson e = kind_element_head("image", 0, 0);
  e["file_path"] = file_path.toStdString();
  e["width"] = width;
  e["height"] = height;
  return e;
}

ojson import_text_element(std::int64_t x, std::int64_t y, const QString& content, const QString& font,
                          std::int64_t font_size, std::int64_t width, const QString& color, bool wrap) {
  ojson e = kind_element_head("text", x, y);
  e["content"] = content.toStdString();
  e["font"] = font.toStdString();
  e["font_size"] = font_size;
  e["width"] = width;
  e["color"] = color.toStdString();
  // The key is left out entirely for text that does not wrap.
  if (wrap) e["wrap"] = true;
  return e;
}

QString lower_hex_color(int r, int g, int b) {
  // Clamping keeps each part at two digits, and small values are padded with a zero: 300, 7, 0
  // gives "#ff0700".
  const auto part = [](int v) { return QStringLiteral("%1").arg(std::clamp(v, 0, 255), 2, 16, QLatin1Char('0')); };
  return QLatin1Char('#') + part(r) + part(g) + part(b);
}

std::int64_t import_pixel_cap() { return MAX_IMAGE_SOURCE_PIXELS; }

}  // namespace tavorin
