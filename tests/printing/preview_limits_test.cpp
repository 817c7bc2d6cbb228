// What a preview may cost: a short wait for the converters (the print roads keep the long one), and
// only regular files of a sane size are opened at all.
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/document_converter.h"
#include "printing/image_edits.h"
#include "printing/image_error.h"
#include "printing/image_loader.h"
#include "printing/sticker_preview.h"

namespace tavorin {
namespace {

// Notes the time limit each page conversion runs under, and gives a small white page.
struct LimitRecorder : DocumentConverter {
  std::vector<int> limits;
  ConversionResult page() {
    limits.push_back(ConversionTimeLimit::ghostscript_ms(60000));
    QImage img(20, 20, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return {img, {}, false};
  }
  ConversionResult render_page(const QString&, int, int) override { return page(); }
  ConversionResult render_eps_box(const QString&, int, const QRect&) override { return page(); }
  ConversionResult render_word(const QString&, int) override { return page(); }
};

TEST(PreviewLimits, APreviewWaitsTenSecondsForAConversionAndAPrintTheFullMinute) {
  QTemporaryDir tmp;
  const QString pdf = tmp.filePath("label.pdf");
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("%PDF-1.4\n");
  f.close();
  LimitRecorder rec;
  set_document_converter(&rec);
  render_sticker_preview(pdf, _default_edits(), QSize(100, 150), 160, 300);
  _load_image_any(pdf, 300);  // as the print roads load it
  set_document_converter(nullptr);
  EXPECT_EQ(rec.limits, (std::vector<int>{PREVIEW_GHOSTSCRIPT_LIMIT_MS, 60000}));
}

TEST(PreviewLimits, OnlyRegularFilesOfASaneSizeAreOpened) {
  QTemporaryDir tmp;
  const QString fifo = tmp.filePath("pipe.png");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString big = tmp.filePath("huge.png");
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(IMAGE_MAX_FILE_BYTES + 1));  // sparse: no disk is used
  }
  struct Case {
    QString path, cause;
  } cases[] = {{fifo, "This is not a regular file."},
               {"/dev/zero", "This is not a regular file."},
               {"/dev/urandom", "This is not a regular file."},
               {tmp.path(), "This is not a regular file."},
               {big, "The file is larger than 512 MB."}};
  for (const Case& c : cases) {
    try {
      _load_image_any(c.path, 300);
      ADD_FAILURE() << c.path.toStdString() << " was opened";
    } catch (const ImageError& e) {
      EXPECT_TRUE(e.text().endsWith(c.cause)) << e.text().toStdString();
    }
  }
}

TEST(PreviewLimits, EditsNestedTooDeepReadAsTheDefaults) {
  const QString deep = QString(100000, '[') + QString(100000, ']');
  const QString nested_key = QStringLiteral("{\"scale\": 2, \"x\": ") + QString(70, '[') + QString(70, ']') + "}";
  EXPECT_EQ(image_edits_to_text(parse_image_edits(deep)), image_edits_to_text(_default_edits()));
  EXPECT_EQ(parse_image_edits(nested_key).scale, _default_edits().scale) << "70 deep is past the bound";
  EXPECT_EQ(parse_image_edits("{\"scale\": 2, \"x\": [[\"[[[[\"]]}").scale, 2) << "brackets inside a text do not count";
}

}  // namespace
}  // namespace tavorin
