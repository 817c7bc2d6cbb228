/*
 * Tests taking a label image out of a document: counting pages, rendering one, fitting and zooming
 * the view, turning a dragged box into image pixels, and saving the cut-out. Scales and boxes are
 * checked as plain numbers, while rendering and saving work on files in a temporary folder. Some
 * results are held against outside programs: pdfinfo for page counts, pdftoppm for the page size
 * and Python for the saved PNG.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "pdf_fixtures.h"
#include "platform/document_converter.h"
#include "printing/image_error.h"
#include "printing/pdf_capture.h"

using namespace tavorin;
using namespace tavorin::test;

namespace {

// What poppler's own pdfinfo says a file's page count is.
int pdfinfo_pages(const QString& path) {
  QProcess p;
  p.start("pdfinfo", {path});
  p.waitForFinished(30000);
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  // Without a Pages line, as when pdfinfo could not start, the result is -1, which matches no
  // wanted count.
  return -1;
}

// A converter that reports Ghostscript as missing when asked for a page. The other two calls give
// empty results, since the test that installs it asks for a PDF page.
class NoGhostscript : public DocumentConverter {
 public:
  ConversionResult render_page(const QString&, int, int) override { return {QImage(), GHOSTSCRIPT_MISSING_TEXT, false}; }
  ConversionResult render_eps_box(const QString&, int, const QRect&) override { return {}; }
  ConversionResult render_word(const QString&, int) override { return {}; }
};

}  // namespace

// Branches of a PDF page tree hold counts of their own and the root holds the total, so the
// largest wins: 12 over 3. A missing or zero count reads as 1, and a number too large stops at
// CAPTURE_PAGE_MAX. The last row states its length, 11, because the literal holds null bytes.
TEST(CapturePageCount, ByteScanTakesTheLargestCount) {
  struct Case {
    QByteArray head;
    int want;
  } cases[] = {
      {"<< /Type /Pages /Count 3 >> ... << /Type /Pages /Count 12 /Kids [] >>", 12},
      {"/Count\n\t 7", 7},
      {"/Count7 /Countx 9", 1},  // a count needs white space before its number
      {"no page tree at all", 1},
      {"/Count 0", 1},
      {"/Count 123456789012345678901234567890", CAPTURE_PAGE_MAX},
      {QByteArray("\x00\xff/Count 4\x00", 11), 4},
  };
  for (const Case& c : cases) EXPECT_EQ(page_count_from_bytes(c.head), c.want) << c.head.toStdString();
}

TEST(CapturePageCount, ThePdfLibraryReadsWhatTheByteScanCannot) {
  QTemporaryDir tmp;
  struct Case {
    QString name;
    QByteArray bytes;
    int want;
  } cases[] = {
      {"plain.pdf", pdf_with_pages(3, 0), 3},
      // The page tree lies behind 140 KB of image data: beyond the scanned bytes.
      {"late_tree.pdf", pdf_with_pages(4, 140000), 4},
  };
  for (const Case& c : cases) {
    const QString path = tmp.filePath(c.name);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    // Another reader first confirms the fixture's page count, so a failure on the next line alone
    // points at our own counting.
    EXPECT_EQ(pdfinfo_pages(path), c.want) << c.name.toStdString();
    EXPECT_EQ(_pdf_page_count(path), c.want) << c.name.toStdString();
  }
  // The count lies past the scanned bytes, so the scan by itself gives 1 where the library found
  // 4.
  EXPECT_EQ(page_count_from_bytes(pdf_with_pages(4, 140000).left(CAPTURE_COUNT_SCAN_BYTES)), 1);
  // Not a PDF: the scan; an unreadable file: 1.
  const QString eps = tmp.filePath("art.eps");
  QFile f(eps);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("%!PS-Adobe-3.0 EPSF-3.0\n%%Pages: 1\n/Count 2 def\n");
  f.close();
  EXPECT_EQ(_pdf_page_count(eps), 2);
  EXPECT_EQ(_pdf_page_count(tmp.filePath("none.pdf")), 1);
}

TEST(CaptureRender, OnePageOfADocumentAtTheAskedResolution) {
  QTemporaryDir tmp;
  const QString path = tmp.filePath("three.pdf");
  ASSERT_TRUE(write_coloured_pages(path));  // 144 x 72 points: red, green, blue
  // At 72 dpi a point is one pixel; at 150 dpi, 144 x 72 points become 300 x 150. Green for page 2
  // also shows that pages are numbered from 1.
  const QImage page2 = _gs_render_page(path, 2, 72);
  EXPECT_EQ(page2.size(), QSize(144, 72));
  EXPECT_EQ(page2.format(), QImage::Format_ARGB32);
  EXPECT_EQ(page2.pixel(70, 30), qRgb(0, 255, 0));
  const QImage page3 = _gs_render_page(path, 3, 150);
  EXPECT_EQ(page3.size(), QSize(300, 150));
  EXPECT_EQ(page3.pixel(150, 75), qRgb(0, 0, 255));
  // pdftoppm agrees on the page.
  QProcess p;
  // The -singlefile option makes the output name ref.png, with no page number added.
  p.start("pdftoppm", {"-f", "3", "-l", "3", "-r", "150", "-png", "-singlefile", path, tmp.filePath("ref")});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(QImage(tmp.filePath("ref.png")).size(), page3.size());

  EXPECT_THROW(_gs_render_page(tmp.filePath("none.pdf")), ImageError);
  NoGhostscript none;
  // The converter is a local object set for the whole program, so the pointer must be reset before
  // the object goes out of scope. ADD_FAILURE does not leave the test, so the reset still runs
  // when nothing is thrown.
  set_document_converter(&none);
  try {
    _gs_render_page(path);
    ADD_FAILURE() << "no error";
  } catch (const ImageError& e) {
    EXPECT_EQ(e.text(), "Ghostscript is required to render PDF files but was not found.\n\n"
                        "Download it free from: https://www.ghostscript.com/releases/gsdnld.html");
  }
  set_document_converter(nullptr);
}

// A tall page is limited by its height: 560 / 3300 is about 0.1697, less than 860 / 2550. That
// shows as 16 %, and 2550 x 0.1697 gives 432 pixels, as both are cut and not rounded. A side of
// 0.15 pixels is raised to 1, and zooming stops at 1000 % and 5 %.
TEST(CaptureView, FitZoomAndPercent) {
  EXPECT_DOUBLE_EQ(capture_fit_scale({860, 560}, {300, 200}), 1.0) << "never enlarged";
  EXPECT_DOUBLE_EQ(capture_fit_scale({860, 560}, {2550, 3300}), 560.0 / 3300);
  EXPECT_DOUBLE_EQ(capture_fit_scale({0, 0}, {1720, 560}), 0.5) << "860 x 560 when the canvas has no size";
  EXPECT_EQ(capture_percent(560.0 / 3300), 16);
  EXPECT_EQ(capture_display_size({2550, 3300}, 560.0 / 3300), QSize(432, 560));
  EXPECT_EQ(capture_display_size({3, 3}, 0.05), QSize(1, 1));
  double s = 8.0;
  s = capture_zoom(s, CAPTURE_ZOOM_IN);
  EXPECT_EQ(capture_percent(s), 1000);
  EXPECT_EQ(capture_percent(capture_zoom(s, CAPTURE_ZOOM_IN)), 1000);
  s = 0.06;
  s = capture_zoom(s, CAPTURE_ZOOM_OUT);
  EXPECT_EQ(capture_percent(s), 5);
  EXPECT_DOUBLE_EQ(capture_zoom(s, CAPTURE_ZOOM_OUT), 0.05);
}

// Screen points are divided by the scale, so 10 at 0.25 becomes 40. Size is checked twice: 15
// screen pixels pass the first check, but at scale 10 they make 1.5, cut to 1, and fail the
// second. The box is clipped to the page: 900 to 1200 on a width of 1000 leaves 100.
TEST(CaptureView, DraggedBoxInImagePixels) {
  using K = CaptureSelection::Kind;
  const QSize image(1000, 800);
  struct Case {
    const char* what;
    QPointF a, b;
    double scale;
    K kind;
    QRect box;
  } cases[] = {
      {"a quarter scale: 100 on screen is 400", {10, 20}, {110, 120}, 0.25, K::Box, {40, 80, 400, 400}},
      {"dragged up and left", {110, 120}, {10, 20}, 0.25, K::Box, {40, 80, 400, 400}},
      {"3 pixels on screen", {10, 10}, {13, 60}, 1.0, K::TooSmallOnScreen, {}},
      {"4 pixels high", {10, 10}, {60, 14}, 1.0, K::TooSmallOnScreen, {}},
      {"at 1000 %, 15 pixels are 1 in the image", {0, 0}, {15, 15}, 10.0, K::TooSmallInImage, {}},
      {"at 1000 %, 20 pixels are 2", {0, 0}, {20, 20}, 10.0, K::Box, {0, 0, 2, 2}},
      {"past the page edge", {900, 700}, {1200, 950}, 1.0, K::Box, {900, 700, 100, 100}},
      {"outside the canvas to the left", {-30, 5}, {40, 60}, 1.0, K::Box, {0, 5, 40, 55}},
      {"fractions truncate", {10.9, 10.9}, {20.9, 20.9}, 1.0, K::Box, {10, 10, 10, 10}},
  };
  for (const Case& c : cases) {
    const CaptureSelection s = capture_selection(c.a, c.b, c.scale, image);
    EXPECT_EQ(int(s.kind), int(c.kind)) << c.what;
    if (c.kind == K::Box) {
      EXPECT_EQ(s.box, c.box) << c.what;
    }
  }
  EXPECT_EQ(capture_selection({0, 0}, {3, 3}, 1, image).problem(), "Selection too small — click and drag a larger area.");
  EXPECT_EQ(capture_selection({0, 0}, {15, 15}, 10, image).problem(), "Selection too small — try again.");
}

TEST(CaptureSave, FileNamesAreCleanedAndNeverOverwrite) {
  EXPECT_EQ(capture_file_stem(R"(a\b/c:d*e?f"g<h>i|j)"), "a_b_c_d_e_f_g_h_i_j");
  EXPECT_EQ(capture_default_name("/docs/Shipping Labels.v2.pdf"), "Shipping Labels.v2 (captured)");
  QTemporaryDir tmp;
  const QString dir = tmp.filePath("db/images");  // made on the first save
  QImage cut(30, 20, QImage::Format_ARGB32);
  // Half transparent, so a save that dropped or flattened the alpha would show in the pixel Python
  // reads back.
  cut.fill(qRgba(10, 20, 30, 128));
  QString error;
  const QString first = save_capture_png(cut, dir, "Box: large", 1700000000, &error);
  EXPECT_EQ(first, dir + "/Box_ large.png") << error.toStdString();
  const QString second = save_capture_png(cut, dir, "Box: large", 1700000000, &error);
  EXPECT_EQ(second, dir + "/Box_ large_1700000000.png");
  const QString third = save_capture_png(cut, dir, "Box: large", 1700000000, &error);
  EXPECT_EQ(third, dir + "/Box_ large_1700000000_1.png") << "the same second again";
  // Python's imaging library reads an RGBA PNG of the cut-out's size and colour.
  QProcess py;
  py.start("/usr/bin/python3", {"-c", "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                      "print(im.mode, im.size[0], im.size[1], im.getpixel((5, 5)))",
                                first});
  ASSERT_TRUE(py.waitForFinished(30000));
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), "RGBA 30 20 (10, 20, 30, 128)");

  // A folder that cannot be made: the reason, and nothing written.
  QFile blocker(tmp.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  error.clear();
  // The parent is a regular file, so no folder can be made below it. The error text was cleared
  // first, so what it holds afterwards comes from this call.
  EXPECT_TRUE(save_capture_png(cut, tmp.filePath("file/images"), "x", 1, &error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
}
