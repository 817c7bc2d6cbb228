// The CUPS port against a private scheduler with real drivers: what the scheduler lists and reports,
// and what the drivers write, read back bit for bit.
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cups/raster.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>

#include "platform/cups_printer_port.h"
#include "support/cupsd_harness.h"
#include "support/qt_print.h"
#include "support/test_env.h"

// Encoder faults on demand. These two definitions stand in for libcups's own in this test program (the
// linker takes the program's definition before the shared library's) and pass every call through to
// libcups, unless a test asks for a fault: a raster row that cannot be written, or a PWG header that
// libcups refuses with its own reason.
enum class EncoderFault { None, RasterWrite, PwgHeader };
static std::atomic<EncoderFault> encoder_fault{EncoderFault::None};

template <typename Fn>
static Fn libcups(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

extern "C" unsigned cupsRasterWritePixels(cups_raster_t* r, unsigned char* p, unsigned len) {
  static const auto real = libcups<unsigned (*)(cups_raster_t*, unsigned char*, unsigned)>("cupsRasterWritePixels");
  if (encoder_fault == EncoderFault::RasterWrite) return 0;
  return real(r, p, len);
}

extern "C" int cupsRasterInitPWGHeader(cups_page_header2_t* h, pwg_media_t* media, const char* type, int xdpi,
                                       int ydpi, const char* sides, const char* sheet_back) {
  static const auto real = libcups<int (*)(cups_page_header2_t*, pwg_media_t*, const char*, int, int, const char*,
                                           const char*)>("cupsRasterInitPWGHeader");
  if (encoder_fault == EncoderFault::PwgHeader) type = "no-such-type";
  return real(h, media, type, xdpi, ydpi, sides, sheet_back);
}

namespace tavorin {
namespace {

using test::CupsdHarness;

// A page no driver could get right by accident: noise, a frame and a block near one corner.
QImage test_page(int w, int h, quint32 seed) {
  QImage page(w, h, QImage::Format_Mono);
  page.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  page.fill(1);
  QRandomGenerator rng(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const bool block = x >= w - 40 && y < 30;
      if (frame || block || rng.bounded(4) == 0) page.setPixel(x, y, 0);
    }
  }
  return page;
}

// Pixels where one image is black and the other is not.
int differing_dots(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += (qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128);
  return n;
}

class CupsPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString(); }
  CupsdHarness cupsd;
  CupsPrinterPort port{cupsd.socket_path()};
};

TEST_F(CupsPortTest, ListsTheQueuesInTheSchedulersOrder) {
  QString out;
  ASSERT_EQ(cupsd.run_client(QStringLiteral("/usr/bin/lpstat"), {QStringLiteral("-e")}, &out), 0);
  const QStringList expected = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_EQ(port.list_printers(), expected);
  EXPECT_EQ(expected, QStringList({CupsdHarness::LABEL_QUEUE, CupsdHarness::PWG_QUEUE}));
  // The program's own port follows CUPS_SERVER, which the harness points here.
  EXPECT_EQ(printer_port().list_printers(), expected);
}

TEST_F(CupsPortTest, AnUnreachableSchedulerListsNothing) {
  cupsd.stop();
  EXPECT_TRUE(port.list_printers().isEmpty());
  EXPECT_FALSE(port.printable_page(CupsdHarness::LABEL_QUEUE).ok());
}

TEST_F(CupsPortTest, PrintableSizeAndFormatFollowTheDriver) {
  struct Case {
    QString queue;
    PrintablePage page;
    QString format;
  };
  const Case cases[] = {
      {CupsdHarness::LABEL_QUEUE, {812, 1218, 203, 203}, QStringLiteral("application/vnd.cups-raster")},
      // PWG raster, under the name the pwgrast driver gives its pass-through input.
      {CupsdHarness::PWG_QUEUE, {1200, 1800, 300, 300}, QStringLiteral("application/vnd.cups-raster")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue.toStdString());
    const PageResult r = port.printable_page(c.queue);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.page.width, c.page.width);
    EXPECT_EQ(r.page.height, c.page.height);
    EXPECT_EQ(r.page.dpi_x, c.page.dpi_x);
    EXPECT_EQ(r.page.dpi_y, c.page.dpi_y);
    EXPECT_EQ(port.raster_format(c.queue), c.format);
  }
  // A colour driver whose banded CMYK raster a two-level page does not fill gets the PDF, which CUPS
  // rasterises for it.
  ASSERT_TRUE(cupsd.add_queue({QStringLiteral("tv_deskjet"), QStringLiteral("drv:///sample.drv/deskjet.ppd"), {}}));
  EXPECT_EQ(port.raster_format(QStringLiteral("tv_deskjet")), QStringLiteral("application/pdf"));
}

TEST_F(CupsPortTest, AnUnknownQueueGivesTheSchedulersOwnText) {
  QTemporaryDir tmp;
  const QString file = tmp.filePath(QStringLiteral("a.txt"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x\n");
  f.close();
  QString out, err;
  EXPECT_NE(cupsd.run_client(QStringLiteral("/usr/bin/lp"), {QStringLiteral("-d"), QStringLiteral("gone"), file}, &out, &err), 0);
  const PageResult page = port.printable_page(QStringLiteral("gone"));
  ASSERT_FALSE(page.ok());
  EXPECT_TRUE(err.contains(page.error)) << "lp said: " << err.toStdString() << " we said: " << page.error.toStdString();
  const PortResult job = port.submit_raster(QStringLiteral("gone"), QStringLiteral("t"), test_page(812, 1218, 1));
  EXPECT_EQ(job.error, page.error);
  EXPECT_FALSE(port.submit_file(QStringLiteral("gone"), QStringLiteral("t"), file).ok());
  EXPECT_TRUE(cupsd.job_ids(CupsdHarness::LABEL_QUEUE, QStringLiteral("all")).empty());
}

TEST_F(CupsPortTest, TheLabelDriverPrintsThePageDotForDot) {
  const QImage page = test_page(812, 1218, 7);
  const QString title = QStringLiteral("/labels/übersicht 4x6.png");
  const PortResult r = port.submit_raster(CupsdHarness::LABEL_QUEUE, title, page);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 1)) << cupsd.error_log_tail().toStdString();
  const auto jobs = cupsd.jobs(CupsdHarness::LABEL_QUEUE);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, r.job_id);
  EXPECT_EQ(jobs[0].name, title);
  EXPECT_EQ(jobs[0].state, QStringLiteral("completed"));
  const QImage printed = test::decode_zpl_graphic(cupsd.output(CupsdHarness::LABEL_QUEUE), 812);
  ASSERT_EQ(printed.size(), page.size());
  EXPECT_EQ(differing_dots(printed, page), 0);
}

// The queue's default colour mode is 8-bit RGB: a page that CUPS rendered again would arrive in colour,
// so a 1-bit page back means the driver got ours untouched.
TEST_F(CupsPortTest, ThePwgDriverGetsThePageDotForDot) {
  const QImage page = test_page(1200, 1800, 11);
  const PortResult r = port.submit_raster(CupsdHarness::PWG_QUEUE, QStringLiteral("pwg page"), page);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::PWG_QUEUE, 1)) << cupsd.error_log_tail().toStdString();
  const QImage printed = test::decode_pwg_raster(cupsd.output(CupsdHarness::PWG_QUEUE));
  ASSERT_EQ(printed.size(), page.size());
  EXPECT_EQ(differing_dots(printed, page), 0);
}

TEST_F(CupsPortTest, APageOfAnotherSizeIsRefusedBeforeAJobExists) {
  const PortResult r = port.submit_raster(CupsdHarness::LABEL_QUEUE, QStringLiteral("t"), test_page(800, 1200, 3));
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(cupsd.job_ids(CupsdHarness::LABEL_QUEUE, QStringLiteral("all")).empty());
}

// A page the encoder cannot write fails the copy with the encoder's reason, and no job is made for it
// (an empty job would be counted as a printed label). The reason is this failure's own, also when
// libcups still holds the text of an earlier one.
TEST_F(CupsPortTest, APageTheEncoderCannotWriteFailsTheCopyAndMakesNoJob) {
  struct Case {
    QString queue;
    EncoderFault fault;
    QString reason;
  };
  const Case cases[] = {
      {CupsdHarness::LABEL_QUEUE, EncoderFault::RasterWrite, QStringLiteral("The raster page cannot be written.")},
      {CupsdHarness::PWG_QUEUE, EncoderFault::RasterWrite, QStringLiteral("The raster page cannot be written.")},
      {CupsdHarness::PWG_QUEUE, EncoderFault::PwgHeader, QStringLiteral("Unsupported raster type 'no-such-type'.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue.toStdString() + " " + c.reason.toStdString());
    const PageResult page = port.printable_page(c.queue);
    ASSERT_TRUE(page.ok()) << page.error.toStdString();
    for (int copy = 0; copy < 2; ++copy) {
      const QImage bitmap = test_page(page.page.width, page.page.height, quint32(10 + copy));
      encoder_fault = c.fault;
      const PortResult r = port.submit_raster(c.queue, QStringLiteral("t"), bitmap);
      encoder_fault = EncoderFault::None;
      EXPECT_EQ(r.error, c.reason);
      EXPECT_EQ(r.job_id, 0);
    }
    EXPECT_TRUE(cupsd.job_ids(c.queue, QStringLiteral("all")).empty());
  }
  // The same page prints once the encoder can write it.
  const PageResult label = port.printable_page(CupsdHarness::LABEL_QUEUE);
  ASSERT_TRUE(port.submit_raster(CupsdHarness::LABEL_QUEUE, QStringLiteral("t"), test_page(label.page.width, label.page.height, 10)).ok());
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 1)) << cupsd.error_log_tail().toStdString();
}

TEST_F(CupsPortTest, ALongTitleKeepsItsEndWithinTheIppLimit) {
  QString title = QStringLiteral("/srv/labels/");
  while (title.toUtf8().size() < 400) title += QStringLiteral("größer/");
  title += QStringLiteral("line\tfeed\n-label.png");
  const PortResult r = port.submit_raster(CupsdHarness::LABEL_QUEUE, title, test_page(812, 1218, 5));
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 1)) << cupsd.error_log_tail().toStdString();
  const auto jobs = cupsd.jobs(CupsdHarness::LABEL_QUEUE);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_LE(jobs[0].name.toUtf8().size(), IPP_NAME_MAX_BYTES);
  EXPECT_GT(jobs[0].name.toUtf8().size(), IPP_NAME_MAX_BYTES - 4);
  EXPECT_TRUE(jobs[0].name.endsWith(QStringLiteral("größer/linefeed-label.png"))) << jobs[0].name.toStdString();
}

TEST_F(CupsPortTest, AFileGoesToTheQueueAsItIs) {
  QTemporaryDir tmp;
  const QString file = tmp.filePath(QStringLiteral("sticker.png"));
  QImage img(203, 203, QImage::Format_RGB32);
  img.fill(Qt::black);
  ASSERT_TRUE(img.save(file));
  const PortResult r = port.submit_file(CupsdHarness::LABEL_QUEUE, file, file);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 1, 60000)) << cupsd.error_log_tail().toStdString();
  const auto jobs = cupsd.jobs(CupsdHarness::LABEL_QUEUE);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].name, file);
  // CUPS's own filters printed it: the label carries black dots.
  const QImage printed = test::decode_zpl_graphic(cupsd.output(CupsdHarness::LABEL_QUEUE), 0);
  ASSERT_FALSE(printed.isNull());
  QImage white(printed.size(), QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_GT(differing_dots(printed, white), 203 * 203 / 2);
}

// A PostScript printer's driver takes no raster: the page goes as a PDF of exactly the media, which
// CUPS's own filters turn into PostScript. Ghostscript renders that at the printer's resolution.
TEST_F(CupsPortTest, APrinterWithoutARasterDriverGetsTheMediaSizedPdf) {
  const QString queue = QStringLiteral("tv_postscript");
  ASSERT_TRUE(cupsd.add_queue({queue, QStringLiteral("drv:///sample.drv/generic.ppd"), {}})) << cupsd.error().toStdString();
  EXPECT_EQ(port.raster_format(queue), QStringLiteral("application/pdf"));
  const PageResult r = port.printable_page(queue);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  EXPECT_EQ(r.page.width, 817);   // US Letter less 12 pt each side, 100 dpi: 588 pt
  EXPECT_EQ(r.page.height, 1067); // 768 pt
  const QImage page = test_page(r.page.width, r.page.height, 21);
  ASSERT_TRUE(port.submit_raster(queue, QStringLiteral("ps"), page).ok());
  ASSERT_TRUE(cupsd.wait_for_jobs(queue, 1, 60000)) << cupsd.error_log_tail().toStdString();
  const QByteArray ps = cupsd.output(queue);
  ASSERT_TRUE(ps.startsWith("%!PS")) << ps.left(40).toStdString();
  QTemporaryDir tmp;
  QFile f(tmp.filePath(QStringLiteral("job.ps")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(ps);
  f.close();
  const QString png = tmp.filePath(QStringLiteral("job.png"));
  ASSERT_EQ(test::run_program(QStringLiteral("/usr/bin/gs"),
                              {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dNOPAUSE"),
                               QStringLiteral("-dBATCH"), QStringLiteral("-sDEVICE=pnggray"), QStringLiteral("-r100"),
                               QStringLiteral("-sOutputFile=") + png, f.fileName()}),
            0);
  const QImage rendered(png);
  ASSERT_EQ(rendered.size(), QSize(850, 1100));  // the whole Letter page
  EXPECT_EQ(differing_dots(rendered.copy(17, 17, page.width(), page.height()), page), 0);
}

}  // namespace
}  // namespace tavorin
