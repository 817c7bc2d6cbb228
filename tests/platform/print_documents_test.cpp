// Job titles as IPP allows them, and the one-page PDF for queues without a raster driver, read back
// with poppler's tools.
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/page_pdf.h"
#include "platform/printer_port.h"
#include "support/qt_print.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

TEST(IppJobTitle, KeepsTheEndOfALongPathAndDropsControlCharacters) {
  const QString long_ascii = QStringLiteral("/a/") + QString(300, QLatin1Char('x')) + QStringLiteral("/end.png");
  // 256 bytes beginning with a 2-byte character: the cut falls inside it, so all of it goes.
  const QString split_char = QStringLiteral("é") + QString(247, QLatin1Char('a')) + QStringLiteral("end.png");
  struct Case {
    QString title;
    QByteArray expected;
  };
  const Case cases[] = {
      {QStringLiteral("/labels/box.png"), "/labels/box.png"},
      {QStringLiteral("tab\there\nline\x7f" "del\x1b" "esc"), "tabherelinedelesc"},
      {QStringLiteral("C:/Ünïcode/файл.png"), QStringLiteral("C:/Ünïcode/файл.png").toUtf8()},
      {long_ascii, long_ascii.toUtf8().right(IPP_NAME_MAX_BYTES)},
      {split_char, QByteArray(247, 'a') + "end.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    const QByteArray got = ipp_job_title(c.title);
    EXPECT_EQ(got, c.expected);
    EXPECT_LE(got.size(), IPP_NAME_MAX_BYTES);
    EXPECT_EQ(QString::fromUtf8(got).toUtf8(), got);  // whole characters only
  }
}

TEST(OnePagePdf, HasExactlyTheMediaSizeAndTheBitmapAtOneDotPerPixel) {
  // A 2 x 3 in label at 203 dpi with a 0.25 in margin all round: 304 x 507 printable dots.
  constexpr int DPI = 203;
  QImage page(304, 507, QImage::Format_Mono);
  page.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  QRandomGenerator rng(42);
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) page.setPixel(x, y, rng.bounded(2));
  const QPoint offset(51, 51);  // 0.25 in
  const QByteArray pdf = one_page_pdf(page, QSizeF(144, 216), offset, DPI, DPI);
  ASSERT_FALSE(pdf.isEmpty());
  QTemporaryDir tmp;
  const QString file = tmp.filePath(QStringLiteral("page.pdf"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(pdf);
  f.close();

  QString info;
  ASSERT_EQ(test::run_program(QStringLiteral("/usr/bin/pdfinfo"), {file}, &info), 0);
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+144 x 216 pts")))) << info.toStdString();

  QString images;
  ASSERT_EQ(test::run_program(QStringLiteral("/usr/bin/pdfimages"), {QStringLiteral("-list"), file}, &images), 0);
  const QStringList rows = images.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 3) << images.toStdString();  // two heading lines and one image
  const QStringList cols = rows[2].split(QLatin1Char(' '), Qt::SkipEmptyParts);
  EXPECT_EQ(cols[3], QStringLiteral("304"));
  EXPECT_EQ(cols[4], QStringLiteral("507"));

  // Rendered by Ghostscript (what CUPS rasterises PDF with) at the printer's resolution, every dot lands
  // where the bitmap put it.
  const QString png = tmp.filePath(QStringLiteral("r.png"));
  ASSERT_EQ(test::run_program(QStringLiteral("/usr/bin/gs"),
                              {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dNOPAUSE"),
                               QStringLiteral("-dBATCH"), QStringLiteral("-sDEVICE=pnggray"),
                               QStringLiteral("-r%1").arg(DPI), QStringLiteral("-sOutputFile=") + png, file}),
            0);
  const QImage rendered(png);
  ASSERT_EQ(rendered.size(), QSize(406, 609));
  int differing = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      differing += (qGray(rendered.pixel(x + offset.x(), y + offset.y())) < 128) != (page.pixelIndex(x, y) == 0);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace tavorin
