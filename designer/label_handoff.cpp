/*
 * Checks a design before it is handed over and writes its rendered picture, either under a
 * generated name in the image folder or to a path chosen for an export. Both ways convert to RGB
 * and end in save_image, which replaces the target only when the encoding is complete. Write
 * failures leave as std::runtime_error, while content problems come back as a list of texts.
 */
#include "designer/label_handoff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "designer/element_values.h"
#include "designer/python_json.h"

namespace tavorin {

// Works on code points, not UTF-16 units, and replaces one for one: "Box 12/A" becomes "Box_12_A".
// An empty name stays empty.
QString handoff_safe_name(const QString& name) {
  std::u32string out;
  for (char32_t cp : name.toUcs4()) {
    if (out.size() == SAFE_NAME_MAX) break;
    const bool keep = QChar::isLetterOrNumber(cp) || cp == U'_' || cp == U'-';
    out += keep ? cp : U'_';
  }
  return QString::fromUcs4(out.data(), qsizetype(out.size()));
}

// Id128 writes the UUID without braces or hyphens, so the first six characters are all hex digits.
QString handoff_hex6() {
  return QUuid::createUuid().toString(QUuid::Id128).left(HANDOFF_HEX_DIGITS).toLower();
}

// An empty list means the design may go on. Equal messages are not merged: two blank QR codes give
// two identical lines.
QStringList handoff_problems(const LabelDesign& d) {
  if (d.elements.empty()) return {QStringLiteral("The label has no elements.")};
  QStringList problems;
  for (const ojson& e : d.elements) {
    const std::string type = elem_type(e);
    if (type != "barcode128" && type != "qrcode") continue;
    if (elem_text(e, "content", QString()).trimmed().isEmpty())
      problems << QStringLiteral("A %1 element has no data content.").arg(QString::fromStdString(type));
  }
  return problems;
}

namespace {

// Being noreturn lets write_handoff_png end in a call to it without a return value.
[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

void save_image(const QImage& img, const QString& path, const QByteArray& format) {
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) fail(QStringLiteral("Could not write %1: %2").arg(path, out.errorString()));
  QImageWriter writer(&out, format);
  if (!writer.write(img)) {
    out.cancelWriting();
    fail(QStringLiteral("Could not write %1: %2").arg(path, writer.errorString()));
  }
  if (!out.commit()) fail(QStringLiteral("Could not write %1: %2").arg(path, out.errorString()));
}

}  // namespace

std::string one_line_json(const ojson& j) { return python_json_dump(j); }

QString write_handoff_png(const QImage& label, const QString& data_dir, const QString& name,
                          const std::function<QString()>& hex6) {
  QDir dir(data_dir);
  if (!dir.mkpath(LABEL_BUILDER_IMAGES_DIR))
    fail(QStringLiteral("Could not create the folder %1").arg(dir.filePath(LABEL_BUILDER_IMAGES_DIR)));
  const QImage rgb = label.convertToFormat(QImage::Format_RGB888);
  const QString safe = handoff_safe_name(name);
  // Six digits collide rarely; a few fresh draws make a collision with an existing file harmless.
  constexpr int NAME_TRIES = 32;
  for (int i = 0; i < NAME_TRIES; ++i) {
    const QString path =
        dir.filePath(LABEL_BUILDER_IMAGES_DIR + QLatin1Char('/') + safe + QLatin1Char('_') + hex6() + ".png");
    // Reserving the name with an exclusive create is what keeps another hand-off's file safe; the
    // save file then replaces only our own empty reservation.
    QFile reserve(path);
    // NewOnly fails when the name is taken, so checking and claiming are one step.
    if (!reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      // Only a taken name is worth new digits; another cause, such as missing write permission,
      // would fail the same way each time.
      if (QFileInfo::exists(path)) continue;
      fail(QStringLiteral("Could not write %1: %2").arg(path, reserve.errorString()));
    }
    reserve.close();
    try {
      save_image(rgb, path, "png");
    } catch (...) {
      // Without this a failed save would leave the empty reservation behind as a zero-byte PNG.
      QFile::remove(path);
      throw;
    }
    return path;
  }
  // Reached when all 32 names were taken, for example with a hex6 that keeps returning the same
  // digits.
  fail(QStringLiteral("No free file name for %1 in %2").arg(safe, dir.filePath(LABEL_BUILDER_IMAGES_DIR)));
}

// Only an empty name gives "label"; "///" gives "___".
QString export_file_stem(const QString& design_name) {
  const QString safe = handoff_safe_name(design_name);
  return safe.isEmpty() ? QStringLiteral("label") : safe;
}

void export_label_image(const QImage& label, const QString& path) {
  // Just the last extension counts, in any case: "a.b.PNG" gives "png". It is checked before the
  // file is opened, so an unknown one creates nothing.
  const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
  if (suffix.isEmpty() || !QImageWriter::supportedImageFormats().contains(suffix))
    fail(QStringLiteral("unknown file extension: %1").arg(suffix.isEmpty() ? QStringLiteral("(none)")
                                                                            : QLatin1Char('.') + QString::fromLatin1(suffix)));
  save_image(label.convertToFormat(QImage::Format_RGB888), path, suffix);
}

}  // namespace tavorin
