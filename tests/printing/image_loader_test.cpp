/*
 * Loads pictures, pages and documents through _load_image_any and load_image_for_page and compares
 * the results with ImageMagick, Poppler or known pixels and messages. Outside programs make most
 * of the inputs from two test patterns and one PostScript page, which the fixture creates once in
 * a temporary folder shared by its tests. Failures are observed through load_error, which turns an
 * ImageError into text. Tests that replace the document converter or the search path hold a
 * Restore object, because both are process-wide.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include "image_oracle.h"
#include "platform/document_converter.h"
#include "printing/image_error.h"
#include "printing/image_loader.h"

using namespace tavorin;
using namespace tavorin::test;

namespace {

// The error text of a load, or empty when it worked.
QString load_error(const QString& path, int dpi = 72) {
  try {
    // Only ImageError is turned into text; another kind of exception passes through and fails the
    // test.
    _load_image_any(path, dpi);
    return {};
  } catch (const ImageError& e) {
    return e.text();
  }
}

// The bitwise CRC-32 that PNG chunks carry, needed to forge a header whose checksum is right. The
// text "123456789" gives 0xcbf43926.
quint32 crc32(const QByteArray& data) {
  quint32 c = 0xffffffffu;
  for (char ch : data) {
    c ^= quint8(ch);
    // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// The file is closed on return, so a program started next reads the complete data. An ASSERT that
// fails in here ends only this helper, not the test.
void write_file(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// A page of 2 x 1 inches: red left half, blue right half.
const char* kPostScript =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 72\n%%EndComments\n"
    "1 0 0 setrgbcolor 0 0 72 72 rectfill 0 0 1 setrgbcolor 72 0 72 72 rectfill showpage\n";

// Restores the search path and the converter after a test changed them.
struct Restore {
  // Read when the object is made, so a Restore must be declared before PATH is changed. The
  // destructor also runs when a failed ASSERT leaves the test early.
  QByteArray path = qgetenv("PATH");
  ~Restore() {
    qputenv("PATH", path);
    set_document_converter(nullptr);
  }
};

// The folder and its files last for the whole suite, so what one test writes is still there for
// the next. New tests need file names of their own: QFile::copy refuses an existing target, and
// writing over base.png, opaque.png or page.pdf would change other tests' input.
class ImageLoader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Has to come first, since f() dereferences dir_.
    dir_ = new QTemporaryDir;
    // base.png carries alpha and opaque.png does not; tests choose between them by whether the
    // target format or the check needs transparency.
    ASSERT_TRUE(test_pattern(64, 48, true).save(f("base.png")));
    ASSERT_TRUE(test_pattern(64, 48).save(f("opaque.png")));
    write_file(f("page.eps"), kPostScript);
    // The PostScript sets no page size of its own, so the media is fixed at 144 x 72 points. That
    // gives the PDF the same 2 x 1 inches as the EPS bounding box.
    run_bytes(QStringLiteral("/usr/bin/gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                               QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=pdfwrite"),
                                               QStringLiteral("-dDEVICEWIDTHPOINTS=144"),
                                               QStringLiteral("-dDEVICEHEIGHTPOINTS=72"), QStringLiteral("-dFIXEDMEDIA"),
                                               QStringLiteral("-sOutputFile=") + f("page.pdf"), f("page.eps")});
  }
  // Deleting the QTemporaryDir also removes the folder with everything the tests left in it.
  static void TearDownTestSuite() { delete dir_; }
  static QString f(const QString& name) { return dir_->filePath(name); }
  static QTemporaryDir* dir_;
};
QTemporaryDir* ImageLoader::dir_ = nullptr;

}  // namespace

// Each raster kind, made by ImageMagick (and libheif's encoder) from one picture, decodes to the very
// pixels convert reads from it.
TEST_F(ImageLoader, RasterFormatsDecodeLikeImageMagick) {
  struct Case {
    const char* name;
    QStringList make;  // convert arguments after the source; the output name is appended
    // Which picture of the file convert should read for comparison. The icon holds 16, 32 and 48
    // dots as frames 0, 1 and 2, so 2 is the largest.
    int frame;
    // The largest difference accepted between our pixels and convert's, as pixel_diff reports it
    // in max.
    int tolerance;
    const char* source = "base.png";
  } cases[] = {
      {"x.jpg", {QStringLiteral("-quality"), QStringLiteral("95")}, 0, 2, "opaque.png"},
      {"x.png", {}, 0, 0},
      {"grey.png", {QStringLiteral("-colorspace"), QStringLiteral("Gray")}, 0, 0},
      {"x.bmp", {}, 0, 0},
      {"x.dib", {}, 0, 0, "opaque.png"},
      {"x.gif", {}, 0, 0},
      {"anim.gif", {f("opaque.png")}, 0, 0},  // the first frame of two
      {"pages.tif", {f("opaque.png")}, 0, 1},
      {"x.tif", {}, 0, 1},  // stored premultiplied
      {"x.webp", {QStringLiteral("-define"), QStringLiteral("webp:lossless=true")}, 0, 0},
      {"x.ico", {QStringLiteral("-define"), QStringLiteral("icon:auto-resize=16,32,48")}, 2, 0},  // the largest
      {"x.tga", {}, 0, 0},                                                                      // no footer
      {"rle.tga", {QStringLiteral("-compress"), QStringLiteral("RLE")}, 0, 0},
      {"x.psd", {}, 0, 1},  // rounding of the 16-bit samples
      {"x.psb", {}, 0, 1},
  };
  for (const auto& c : cases) {
    const QString out = f(QString::fromLatin1(c.name));
    QStringList args = {f(QString::fromLatin1(c.source))};
    // convert picks the output format from the extension; for .psb the format is named explicitly
    // with a prefix.
    args << c.make << (QString::fromLatin1(c.name).endsWith(QLatin1String(".psb")) ? QStringLiteral("PSB:") + out : out);
    run_bytes(CONVERT, args);
    const QImage theirs = convert_rgba(out, c.frame);
    // Stops if convert could not read its own file, as there would be nothing to compare with.
    ASSERT_FALSE(theirs.isNull()) << c.name;
    QImage ours;
    // The second load, in load_error, runs only when this assertion fails, to add the cause to the
    // report.
    ASSERT_NO_THROW(ours = _load_image_any(out)) << c.name << " " << load_error(out).toStdString();
    EXPECT_EQ(ours.format(), QImage::Format_ARGB32);
    const PixelDiff d = pixel_diff(ours, theirs);
    EXPECT_LE(d.max, c.tolerance) << c.name << " size " << ours.width() << "x" << ours.height();
  }
}

// Both decoders read the same encoded file, so what the lossy encoder discarded does not count and
// a tolerance of 1 is enough.
TEST_F(ImageLoader, HeifAndAvifFromLibheifsEncoder) {
  run_bytes(CONVERT, {f("opaque.png"), QStringLiteral("-quality"), QStringLiteral("98"), f("heif-src.jpg")});
  for (const char* name : {"x.heic", "x.avif"}) {
    const QString out = f(QString::fromLatin1(name));
    QStringList args = {QStringLiteral("-q"), QStringLiteral("90"), f("heif-src.jpg"), QStringLiteral("-o"), out};
    // The -A switch makes heif-enc write AVIF; without it both names would hold HEIC data.
    if (QByteArray(name).endsWith("avif")) args.prepend(QStringLiteral("-A"));
    run_bytes(QStringLiteral("/usr/bin/heif-enc"), args);
    QImage ours;
    ASSERT_NO_THROW(ours = _load_image_any(out)) << name << " " << load_error(out).toStdString();
    EXPECT_LE(pixel_diff(ours, convert_rgba(out)).max, 1) << name;
  }
}

TEST_F(ImageLoader, SvgFollowsTheImportResolutionForPhysicalUnits) {
  // The view box is 2 units wide and each rectangle 1 unit, so at 300 dpi the colours meet at dot
  // 150. Dots 10 and 290 lie well inside either half.
  write_file(f("inch.svg"), R"(<svg xmlns="http://www.w3.org/2000/svg" width="1in" height="0.5in" viewBox="0 0 2 1">)"
                            R"(<rect width="1" height="1" fill="#ff0000"/><rect x="1" width="1" height="1" fill="#0000ff"/></svg>)");
  write_file(f("px.svg"), R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><circle cx="10" cy="10" r="5"/></svg>)");
  const QImage at300 = _load_image_any(f("inch.svg"), 300);
  EXPECT_EQ(at300.size(), QSize(300, 150));
  EXPECT_EQ(at300.pixel(10, 75), 0xffff0000);
  EXPECT_EQ(at300.pixel(290, 75), 0xff0000ff);
  EXPECT_EQ(_load_image_any(f("inch.svg"), 96).size(), QSize(96, 48));
  // Sizes without a unit are pixels, so the 600 dpi given here must leave the picture at 40 x 20.
  const QImage px = _load_image_any(f("px.svg"), 600);
  EXPECT_EQ(px.size(), QSize(40, 20));
  EXPECT_EQ(qAlpha(px.pixel(35, 5)), 0);  // outside the circle stays transparent
  write_file(f("bad.svg"), "<svg");
  // The message names the file without its folder.
  EXPECT_TRUE(load_error(f("bad.svg")).startsWith(QStringLiteral("Could not open image:\nbad.svg\n\n")));
}

// Page formats: PDF (and Illustrator saved as PDF) through Ghostscript at the import resolution;
// EPS and PostScript-based Illustrator files by their bounding box at 4 x 72 dpi.
TEST_F(ImageLoader, PageFormatsThroughGhostscript) {
  // The two .ai files are plain copies, so only their content can tell the loader which of the two
  // page routes to take.
  QFile::copy(f("page.pdf"), f("pdf-based.ai"));
  QFile::copy(f("page.eps"), f("ps-based.ai"));
  struct Case {
    const char* name;
    int dpi;
    // The PDF kinds follow the dpi: 2 x 1 inches at 100 is 200 x 100. The PostScript kinds ignore
    // it: 144 x 72 points at 288 dpi is 576 x 288.
    QSize size;
  } cases[] = {{"page.pdf", 100, {200, 100}}, {"pdf-based.ai", 100, {200, 100}}, {"page.eps", 100, {576, 288}},
               {"ps-based.ai", 100, {576, 288}}};
  for (const auto& c : cases) {
    QImage img;
    ASSERT_NO_THROW(img = _load_image_any(f(QString::fromLatin1(c.name)), c.dpi)) << c.name;
    EXPECT_EQ(img.size(), c.size) << c.name;
    // A quarter and three quarters of the width are the middles of the two colour halves, away
    // from the edge where they could blend.
    EXPECT_EQ(img.pixel(img.width() / 4, img.height() / 2), 0xffff0000) << c.name;
    EXPECT_EQ(img.pixel(img.width() * 3 / 4, img.height() / 2), 0xff0000ff) << c.name;
  }
  // Poppler's renderer agrees with ours on the PDF.
  run_bytes(QStringLiteral("/usr/bin/pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                                   QStringLiteral("-singlefile"), f("page.pdf"), f("poppler")});
  // The mean is compared, not the maximum, so a few differing dots along the colour edge do not
  // fail the test. With -singlefile, pdftoppm adds no page number to the name poppler.png.
  EXPECT_LE(pixel_diff(_load_image_any(f("page.pdf"), 100), QImage(f("poppler.png"))).mean, 1.0);
}

TEST_F(ImageLoader, WordDocumentThroughLibreOffice) {
  // A minimal .docx written with Python's zipfile: one paragraph of large black text.
  const QString docx = f("letter.docx");
  // The font size of 96 is in half-points, so the text is 48 pt, about 33 dots at 50 dpi.
  run_bytes(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral(R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], "w")
z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
z.writestr("word/document.xml", '<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:rPr><w:sz w:val="96"/></w:rPr><w:t>TAVORIN</w:t></w:r></w:p></w:body></w:document>')
z.close()
)"),
             docx});
  QImage img;
  ASSERT_NO_THROW(img = _load_image_any(docx, 50)) << load_error(docx, 50).toStdString();
  // A Letter or A4 page at 50 dpi, with dark text near its top left.
  EXPECT_NEAR(img.width(), 425, 15);
  // The ranges admit both papers: Letter is 425 x 550 dots at 50 dpi and A4 about 413 x 585.
  EXPECT_NEAR(img.height(), 570, 20);
  int dark = 0;
  // Each comparison adds 0 or 1, so this counts dark dots in the left half of the top quarter. A
  // blank page would give 0.
  for (int y = 0; y < img.height() / 4; ++y)
    for (int x = 0; x < img.width() / 2; ++x) dark += qGray(img.pixel(x, y)) < 100;
  EXPECT_GT(dark, 50);
}

TEST_F(ImageLoader, HostileFilesFailWithTheirCause) {
  QByteArray png;
  {
    QFile in(f("base.png"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    png = in.readAll();
  }
  // A PNG header claiming 100000 x 100000 pixels, with a correct checksum.
  QByteArray huge = png.left(33);
  // A PNG starts with an 8-byte signature, then the header chunk's length and type, 4 bytes each.
  // Width is therefore at 16 and height at 20, both big-endian.
  qToBigEndian<quint32>(100000, huge.data() + 16);
  qToBigEndian<quint32>(100000, huge.data() + 20);
  // The checksum covers the type and the 13 data bytes, 17 bytes from offset 12, and is stored at
  // 29. It must be computed after both sizes are written, or a reader could reject the file for
  // its checksum and not for its size.
  qToBigEndian<quint32>(crc32(huge.mid(12, 17)), huge.data() + 29);
  huge += png.mid(33);
  write_file(f("empty.png"), "");
  write_file(f("truncated.png"), png.left(png.size() / 2));
  write_file(f("huge.png"), huge);
  write_file(f("text.png"), "just some words, no picture");
  write_file(f("huge.psb"), QByteArray::fromHex("38425053000200000000000000040000FFFF0000FFFF00080003") +
                                QByteArray(64, '\0'));
  // JPEG data under a Photoshop name, forced by the prefix.
  run_bytes(CONVERT, {f("opaque.png"), QStringLiteral("JPEG:") + f("photo.psd")});
  struct Case {
    const char* name;
    const char* cause;
  } cases[] = {
      {"empty.png", "The file is empty."},
      {"missing.png", "The file does not exist."},
      {"text.png", "The file is not an image of a known format."},
      {"photo.psd", "This is not a Photoshop file."},
      {"truncated.png", ""},
      {"huge.png", ""},
      {"huge.psb", ""},
  };
  for (const auto& c : cases) {
    QElapsedTimer t;
    t.start();
    const QString err = load_error(f(QString::fromLatin1(c.name)));
    // Every failure starts with the same two lines. An empty cause in the table means that only
    // this beginning is checked, as for the damaged files whose detail is left open.
    EXPECT_TRUE(err.startsWith(QStringLiteral("Could not open image:\n%1\n\n").arg(QString::fromLatin1(c.name))))
        << c.name << ": " << err.toStdString();
    if (*c.cause) {
      EXPECT_TRUE(err.endsWith(QString::fromLatin1(c.cause))) << err.toStdString();
    }
    // The claimed 100000 x 100000 pixels would need 40 GB at 4 bytes each; the limit catches a
    // loader that tries to work through them.
    EXPECT_LT(t.elapsed(), 5000) << c.name;
  }
  // A PNG under the wrong extension still opens by its content.
  QFile::copy(f("base.png"), f("really-png.jpg"));
  EXPECT_EQ(_load_image_any(f("really-png.jpg")).size(), QSize(64, 48));
}

// Stored rotations were made without the EXIF orientation, so it is not applied.
TEST_F(ImageLoader, ExifOrientationIsNotApplied) {
  // A JPEG with an EXIF block whose orientation tag says "turn 90 degrees" (6).
  run_bytes(CONVERT, {f("opaque.png"), f("plain.jpg")});
  QFile in(f("plain.jpg"));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray jpeg = in.readAll();
  const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
  QByteArray app1 = QByteArray::fromHex("ffe1");
  const QByteArray body = QByteArray("Exif", 4) + QByteArray(2, '\0') + tiff;
  // A JPEG segment's length counts its own two bytes but not the marker, high byte first. The body
  // here is 6 + 26 = 32 bytes, so 34 is stored.
  app1 += char((body.size() + 2) >> 8);
  app1 += char((body.size() + 2) & 0xff);
  app1 += body;
  // The first two bytes are the start-of-image marker, and the EXIF segment goes directly behind
  // it.
  write_file(f("turned.jpg"), jpeg.left(2) + app1 + jpeg.mid(2));
  // Proves that another reader finds the orientation. Without this, a malformed block would let
  // the size check below pass for the wrong reason.
  ASSERT_EQ(run_bytes(CONVERT, {f("turned.jpg"), QStringLiteral("-format"), QStringLiteral("%[orientation]"),
                                QStringLiteral("info:")}),
            "RightTop");
  // Had the turn been applied, the size would be 48 x 64.
  EXPECT_EQ(_load_image_any(f("turned.jpg")).size(), QSize(64, 48));
}

// Names that a shell, Ghostscript or LibreOffice could take for something else stay file names.
TEST_F(ImageLoader, OddFileNamesReachTheProgramsAsFiles) {
  // A leading dash can be read as an option, a leading @ as a file of arguments, and Ghostscript
  // runs a command for a %pipe% name.
  const QStringList names = {QStringLiteral("-dNOSAFER.pdf"), QStringLiteral("@args.pdf"),
                             QStringLiteral("%pipe%touch x.pdf"), QStringLiteral("it's \"quoted\" $(x).pdf"),
                             QStringLiteral("new\nline.pdf"), QStringLiteral("with blanks.eps"),
                             QStringLiteral("-leading.png")};
  for (const QString& n : names) {
    // Each name gets content that matches its extension, so a failed load points to the name.
    const QString src = n.endsWith(QLatin1String(".eps")) ? f("page.eps")
                        : n.endsWith(QLatin1String(".png")) ? f("base.png")
                                                            : f("page.pdf");
    ASSERT_TRUE(QFile::copy(src, f(n)));
    EXPECT_EQ(load_error(f(n)), QString()) << n.toStdString();
  }
  EXPECT_FALSE(QFile::exists(f("x")));
  EXPECT_FALSE(QFile::exists(QStringLiteral("x")));
}

TEST_F(ImageLoader, MissingProgramsGiveTheirMessages) {
  Restore restore;
  QTemporaryDir empty;
  // Programs looked up through PATH can't be found in an empty folder. The fixture's own files
  // were made earlier, so they are not affected.
  qputenv("PATH", empty.path().toUtf8());
  ProcessDocumentConverter::Options opt;
  // Without this, an office program could still be found at a fallback location outside PATH.
  opt.office_fallbacks = {};
  ProcessDocumentConverter converter(opt);
  set_document_converter(&converter);
  EXPECT_EQ(load_error(f("page.pdf")),
            QStringLiteral("Could not open image:\npage.pdf\n\n") + GHOSTSCRIPT_MISSING_TEXT);
  EXPECT_TRUE(load_error(f("page.eps")).endsWith(GHOSTSCRIPT_MISSING_TEXT));
  EXPECT_TRUE(GHOSTSCRIPT_MISSING_TEXT.startsWith(
      QStringLiteral("Ghostscript is required to open AI, EPS, and PDF files but was not found.\n\nDownload it free from: ")));
  write_file(f("memo.doc"), "not really a document");
  EXPECT_EQ(load_error(f("memo.doc")), QStringLiteral("Could not open image:\nmemo.doc\n\n"
                                                      "Cannot open Word documents: neither Microsoft Word nor "
                                                      "LibreOffice was found.\n\nInstall one of them and try again."));
  // Raster files need no outside program.
  EXPECT_EQ(load_error(f("base.png")), QString());
}

// A PostScript file that never ends is stopped at the time limit, once, not once per reader.
TEST_F(ImageLoader, LoopingPostScriptIsStoppedAtTheTimeLimit) {
  Restore restore;
  ProcessDocumentConverter::Options opt;
  // Short, to keep the test quick; the message asserted below shows the same limit as 1.5 seconds.
  opt.ghostscript_timeout_ms = 1500;
  ProcessDocumentConverter converter(opt);
  set_document_converter(&converter);
  // The empty loop never ends and draws nothing, so only the time limit can stop it.
  write_file(f("loop.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n{ } loop\n");
  write_file(f("loop.pdf"), "%!PS\n{ } loop\n");
  for (const char* name : {"loop.eps", "loop.pdf"}) {
    QElapsedTimer t;
    t.start();
    const QString err = load_error(f(QString::fromLatin1(name)));
    EXPECT_TRUE(err.contains(QStringLiteral("Ghostscript did not finish within 1.5 seconds and was stopped.")))
        << err.toStdString();
    // The bound is 2 x 1500 + 1000 = 4000 ms, while three runs to the limit would take at least
    // 4500.
    EXPECT_LT(t.elapsed(), 2 * opt.ghostscript_timeout_ms + 1000) << name;
  }
}

// The print roads read an image in the compositor's own formats: opaque kinds as RGB32, kinds with
// alpha as ARGB32; the pixels are those of _load_image_any either way.
TEST_F(ImageLoader, ThePageReaderKeepsOpaqueImagesOpaqueWithTheSamePixels) {
  // The PNG24 prefix stores plain RGB without alpha, whereas the PNG8 prefix further down gives a
  // palette image. Both must come out as RGB32.
  run_bytes(CONVERT, {f("opaque.png"), QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("PNG24:") + f("page_reader_rgb.png")});
  run_bytes(CONVERT, {f("opaque.png"), f("page_reader.jpg")});
  run_bytes(CONVERT, {f("opaque.png"), QStringLiteral("-colorspace"), QStringLiteral("Gray"), f("page_reader_grey.png")});
  run_bytes(CONVERT, {f("opaque.png"), QStringLiteral("-colors"), QStringLiteral("16"), QStringLiteral("PNG8:") + f("page_reader_8.png")});
  run_bytes(CONVERT, {f("base.png"), f("page_reader.gif")});
  run_bytes(CONVERT, {f("base.png"), f("page_reader.tga")});
  const struct {
    const char* name;
    // The expected format goes by whether the file has alpha, not by its extension: .png appears
    // with both results.
    QImage::Format format;
  } cases[] = {{"page_reader_rgb.png", QImage::Format_RGB32},  {"page_reader.jpg", QImage::Format_RGB32},
               {"page_reader_grey.png", QImage::Format_RGB32}, {"page_reader_8.png", QImage::Format_RGB32},
               {"base.png", QImage::Format_ARGB32},           {"page_reader.gif", QImage::Format_ARGB32},
               {"page_reader.tga", QImage::Format_ARGB32}};
  for (const auto& c : cases) {
    const QString path = f(QString::fromLatin1(c.name));
    QImage page, any;
    ASSERT_NO_THROW(page = load_image_for_page(path)) << c.name;
    ASSERT_NO_THROW(any = _load_image_any(path)) << c.name;
    EXPECT_EQ(page.format(), c.format) << c.name;
    EXPECT_EQ(any.format(), QImage::Format_ARGB32) << c.name;
    // Converting RGB32 to ARGB32 sets alpha to 255, so equality also shows that the general loader
    // returned these pictures fully opaque.
    EXPECT_EQ(page.convertToFormat(QImage::Format_ARGB32), any) << c.name;
  }
  // A missing file raises the same exception type from this reader as from the general one.
  EXPECT_THROW(load_image_for_page(f("no such file.png")), ImageError);
}
