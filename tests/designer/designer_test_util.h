#pragma once
// Helpers shared by the designer tests: building designs, reading pixels, and running zbarimg.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "designer/label_design.h"
#include "designer/label_renderer.h"

namespace tavorin::test {

inline LabelDesign design_of(int w, int h, std::initializer_list<ojson> elements, int dpi = 203) {
  LabelDesign d;
  d.settings = {w, h, dpi};
  for (const auto& e : elements) d.elements.push_back(e);
  return d;
}

inline bool is_white(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xffffff) == 0xffffff; }
inline bool is_black(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xffffff) == 0; }
inline QRgb rgb_at(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xffffff; }

// zbarimg's raw output for a bitmap (with extra -S options); the trailing line feed is removed.
inline QByteArray zbar_decode(const QImage& img, const QStringList& options = {}) {
  QTemporaryDir dir;
  const QString png = dir.filePath("symbol.png");
  // A white margin so the decoder sees quiet space around symbols drawn at the bitmap's edge.
  QImage framed(img.width() + 40, img.height() + 40, QImage::Format_RGB32);
  framed.fill(Qt::white);
  {
    QPainter p(&framed);
    p.drawImage(20, 20, img);
  }
  EXPECT_TRUE(framed.save(png));
  QProcess proc;
  proc.start("/usr/bin/zbarimg", QStringList{"--raw", "-q"} + options + QStringList{png});
  proc.waitForFinished(30000);
  QByteArray out = proc.readAllStandardOutput();
  if (out.endsWith('\n')) out.chop(1);
  return out;
}

}  // namespace tavorin::test
