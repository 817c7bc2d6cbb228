#pragma once
// Helpers shared by the designer tests: building designs, reading pixels, and running zbarimg.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "designer/design_session.h"
#include "designer/element_values.h"
#include "designer/label_design.h"
#include "designer/label_renderer.h"

namespace tavorin::test {

inline LabelDesign design_of(int w, int h, std::initializer_list<ojson> elements, int dpi = 203) {
  LabelDesign d;
  d.settings = {w, h, dpi};
  for (const auto& e : elements) d.elements.push_back(e);
  return d;
}

// An element with an id, a type, a corner and whatever other keys are given.
inline ojson elem_at(const std::string& id, const std::string& type, double x, double y, ojson extra = ojson::object()) {
  ojson e = {{"id", id}, {"type", type}, {"x", x}, {"y", y}};
  for (auto it = extra.begin(); it != extra.end(); ++it) e[it.key()] = it.value();
  return e;
}

// A session holding these elements on a label of this size, nothing selected.
inline void load_session(DesignSession& s, std::initializer_list<ojson> elements, int w = 812, int h = 1218) {
  s.install(design_of(w, h, elements));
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
