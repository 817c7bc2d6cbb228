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

namespace tavorin {

QString handoff_safe_name(const QString& name) {
  std::u32string out;
  for (char32_t cp : name.toUcs4()) {
    if (out.size() == SAFE_NAME_MAX) break;
    const bool keep = QChar::isLetterOrNumber(cp) || cp == U'_' || cp == U'-';
    out += keep ? cp : U'_';
  }
  return QString::fromUcs4(out.data(), qsizetype(out.size()));
}

QString handoff_hex6() {
  return QUuid::createUuid().toString(QUuid::Id128).left(HANDOFF_HEX_DIGITS).toLower();
}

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

// Python's repr of a float: the shortest text that reads back the same, plain between 1e-4 and 1e16.
std::string python_float(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::string sign;
  if (sci[0] == '-') sign = "-", sci.erase(0, 1);
  const auto epos = sci.find('e');
  const int exp10 = std::stoi(sci.substr(epos + 1));
  std::string digits = sci.substr(0, epos);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  constexpr int PLAIN_LOW = -4, PLAIN_HIGH = 16;
  if (exp10 < PLAIN_LOW || exp10 >= PLAIN_HIGH) {
    std::string m = digits.substr(0, 1);
    if (digits.size() > 1) m += "." + digits.substr(1);
    const int a = std::abs(exp10);
    return sign + m + "e" + (exp10 < 0 ? "-" : "+") + (a < 10 ? "0" : "") + std::to_string(a);
  }
  if (exp10 < 0) return sign + "0." + std::string(std::size_t(-exp10 - 1), '0') + digits;
  const std::size_t int_len = std::size_t(exp10) + 1;
  if (digits.size() <= int_len) return sign + digits + std::string(int_len - digits.size(), '0') + ".0";
  return sign + digits.substr(0, int_len) + "." + digits.substr(int_len);
}

std::string json_string(const std::string& s) {
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write_json(const ojson& j, std::string& out) {
  switch (j.type()) {
    case ojson::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [k, v] : j.items()) {
        if (!first) out += ", ";
        first = false;
        out += json_string(k);
        out += ": ";
        write_json(v, out);
      }
      out += '}';
      break;
    }
    case ojson::value_t::array: {
      out += '[';
      for (std::size_t i = 0; i < j.size(); ++i) {
        if (i) out += ", ";
        write_json(j[i], out);
      }
      out += ']';
      break;
    }
    case ojson::value_t::string:
      out += json_string(j.get_ref<const std::string&>());
      break;
    case ojson::value_t::number_float:
      out += python_float(j.get<double>());
      break;
    default:
      out += j.dump();
  }
}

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

std::string one_line_json(const ojson& j) {
  std::string out;
  write_json(j, out);
  return out;
}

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
    if (!reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (QFileInfo::exists(path)) continue;
      fail(QStringLiteral("Could not write %1: %2").arg(path, reserve.errorString()));
    }
    reserve.close();
    try {
      save_image(rgb, path, "png");
    } catch (...) {
      QFile::remove(path);
      throw;
    }
    return path;
  }
  fail(QStringLiteral("No free file name for %1 in %2").arg(safe, dir.filePath(LABEL_BUILDER_IMAGES_DIR)));
}

QString export_file_stem(const QString& design_name) {
  const QString safe = handoff_safe_name(design_name);
  return safe.isEmpty() ? QStringLiteral("label") : safe;
}

void export_label_image(const QImage& label, const QString& path) {
  const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
  if (suffix.isEmpty() || !QImageWriter::supportedImageFormats().contains(suffix))
    fail(QStringLiteral("unknown file extension: %1").arg(suffix.isEmpty() ? QStringLiteral("(none)")
                                                                            : QLatin1Char('.') + QString::fromLatin1(suffix)));
  save_image(label.convertToFormat(QImage::Format_RGB888), path, suffix);
}

}  // namespace tavorin
