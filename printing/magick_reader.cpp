#include "printing/magick_reader.h"

#include <Magick++.h>

#include <mutex>

namespace tavorin {

namespace {

constexpr Magick::MagickSizeType kMaxSide = 65535;                 // the policy file may lower these
constexpr Magick::MagickSizeType kMaxArea = 256ull * 1000 * 1000;  // pixels
constexpr Magick::MagickSizeType kMaxMemory = 1024ull * 1024 * 1024;
constexpr Magick::MagickSizeType kMaxDisk = 2048ull * 1024 * 1024;

void init_magick() {
  static std::once_flag once;
  std::call_once(once, [] {
    Magick::InitializeMagick(nullptr);
    Magick::ResourceLimits::width(kMaxSide);
    Magick::ResourceLimits::height(kMaxSide);
    Magick::ResourceLimits::area(kMaxArea);
    Magick::ResourceLimits::memory(kMaxMemory);
    Magick::ResourceLimits::disk(kMaxDisk);
  });
}

// ImageMagick's texts end in " @ error/coder.c/Function/line"; the user needs only the first part.
QString user_text(const char* what) {
  QString s = QString::fromLocal8Bit(what);
  const qsizetype at = s.indexOf(QStringLiteral(" @ "));
  if (at > 0) s.truncate(at);
  const qsizetype colon = s.indexOf(QStringLiteral(": "));
  if (colon > 0 && s.left(colon).startsWith(QStringLiteral("Magick"))) s = s.mid(colon + 2);
  return s.trimmed();
}

}  // namespace

QImage magick_decode(const QByteArray& data, const char* coder, QString* error) {
  init_magick();
  try {
    Magick::Image image;
    image.quiet(true);
    image.magick(coder);
    image.subImage(0);
    image.subRange(1);
    image.read(Magick::Blob(data.constData(), size_t(data.size())));
    // HEIF arrives as YCbCr and Photoshop may hold CMYK; the exported channels must be sRGB.
    const auto cs = image.colorSpace();
    if (cs != MagickCore::sRGBColorspace && cs != MagickCore::GRAYColorspace) image.colorSpace(MagickCore::sRGBColorspace);
    const int w = int(image.columns()), h = int(image.rows());
    // Without an alpha channel only the colour is exported; "A" is then not filled by every coder.
    const bool alpha = image.matte();
    QImage out(w, h, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (out.isNull()) {
      *error = QStringLiteral("The image is too large (%1 x %2).").arg(w).arg(h);
      return {};
    }
    for (int y = 0; y < h; ++y)
      image.write(0, ssize_t(y), size_t(w), 1, alpha ? "RGBA" : "RGB", Magick::CharPixel, out.scanLine(y));
    return out.convertToFormat(QImage::Format_ARGB32);
  } catch (const Magick::Exception& e) {
    *error = user_text(e.what());
  } catch (const std::exception& e) {
    *error = QString::fromLocal8Bit(e.what());
  }
  return {};
}

}  // namespace tavorin
