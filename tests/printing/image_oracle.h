#pragma once
// ImageMagick's convert as the outside oracle for pixels, and small helpers to compare bitmaps.
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tavorin::test {

inline const QString CONVERT = QStringLiteral("/usr/bin/convert");

// Runs a program and returns its standard output; fails the test on a non-zero exit.
inline QByteArray run_bytes(const QString& program, const QStringList& args, int timeout_ms = 120000) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(timeout_ms) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                  << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput();
}

// convert's reading of a file as 8-bit RGBA rows, with its size.
inline QImage convert_rgba(const QString& file, int frame = 0) {
  const QString sel = QStringLiteral("%1[%2]").arg(file).arg(frame);
  const QByteArray dims = run_bytes(CONVERT, {sel, QStringLiteral("-format"), QStringLiteral("%w %h"), QStringLiteral("info:")});
  const QList<QByteArray> wh = dims.trimmed().split(' ');
  if (wh.size() != 2) return {};
  const int w = wh[0].toInt(), h = wh[1].toInt();
  const QByteArray raw = run_bytes(CONVERT, {sel, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
  if (raw.size() != qsizetype(w) * h * 4) return {};
  QImage img(w, h, QImage::Format_RGBA8888);
  for (int y = 0; y < h; ++y) memcpy(img.scanLine(y), raw.constData() + qsizetype(y) * w * 4, size_t(w) * 4);
  return img;
}

struct PixelDiff {
  int max = 0;
  double mean = 0;
};

// Differences of colour (premultiplied, so fully transparent pixels agree whatever colour they keep)
// and of alpha, over all channels.
inline PixelDiff pixel_diff(const QImage& a, const QImage& b) {
  PixelDiff d;
  if (a.size() != b.size()) {
    d.max = 1000;
    return d;
  }
  const QImage pa = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const QImage pb = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  double sum = 0;
  for (int y = 0; y < pa.height(); ++y) {
    const uchar* ra = pa.constScanLine(y);
    const uchar* rb = pb.constScanLine(y);
    for (int x = 0; x < pa.width() * 4; ++x) {
      const int v = std::abs(int(ra[x]) - int(rb[x]));
      d.max = std::max(d.max, v);
      sum += v;
    }
  }
  d.mean = sum / (double(pa.width()) * pa.height() * 4);
  return d;
}

// A deterministic picture with edges, gradients and colour in every channel.
inline QImage test_pattern(int w, int h, bool with_alpha = false) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int r = (x * 255) / std::max(1, w - 1);
      const int g = ((x / 7 + y / 5) % 2) ? 230 : 20;
      const int b = (y * 255) / std::max(1, h - 1);
      const int a = with_alpha ? ((x * 3 + y) % 256) : 255;
      img.setPixel(x, y, qRgba(r, g, b, a));
    }
  return img;
}

inline QImage solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// The box of pixels that are not white (inclusive corners); empty for an all-white page.
inline QRect ink_box(const QImage& page) {
  int x0 = page.width(), y0 = page.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if ((page.pixel(x, y) & 0xffffff) != 0xffffff) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

}  // namespace tavorin::test
