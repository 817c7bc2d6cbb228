// The Illustrator import over a PDF that QPdfWriter makes and PostScript written here: the PDF
// library's picture and text spans (checked against pdftotext's word boxes and pdffonts' names),
// then pdftoppm, then Ghostscript, and the refusals when nothing renders or a file never ends.
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "designer/doc_import.h"
#include "designer/doc_import_ai.h"
#include "designer/pdf_text_spans.h"

namespace tavorin::test {
namespace {

const LabelSettings LABEL_4X6{812, 1218, 203};

// A 4 x 2 inch page: a green band, "HELLO" in red at 24 points, "small" and "print" in two colours on
// one line at 10 points.
void write_pdf(const QString& path) {
  QPdfWriter w(path);
  w.setResolution(72);
  w.setPageSize(QPageSize(QSizeF(288, 144), QPageSize::Point));
  w.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter p(&w);
  p.fillRect(QRectF(0, 100, 288, 44), QColor(0, 160, 0));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSizeF(24);
  p.setFont(f);
  p.setPen(QColor(255, 0, 0));
  p.drawText(QPointF(20, 50), QStringLiteral("HELLO"));
  f.setPointSizeF(10);
  p.setFont(f);
  p.setPen(QColor(0, 0, 255));
  p.drawText(QPointF(150, 80), QStringLiteral("small"));
  p.setPen(QColor(0x33, 0x66, 0x99));
  p.drawText(QPointF(190, 80), QStringLiteral("print"));
}

QByteArray tool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return p.readAllStandardOutput();
}

// pdftotext's box of a word (xMin, yMin, xMax, yMax in points).
QRectF word_box(const QString& pdf, const QString& word) {
  const QString html = QString::fromUtf8(tool(QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
  const QRegularExpression re(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">%1</word>").arg(word));
  const auto m = re.match(html);
  if (!m.hasMatch()) return {};
  return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()), QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
}

class AiImport : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf_ = dir_.filePath(QStringLiteral("art.ai"));
    write_pdf(pdf_);
  }
  QString write(const QString& name, const QByteArray& bytes) {
    QFile f(dir_.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  ImportResult import(const QString& path, const AiRenderers& r = {}) {
    return import_ai(path, LABEL_4X6, dir_.filePath(QStringLiteral("data")), r);
  }
  static QImage picture(const ImportResult& r) { return QImage(QString::fromStdString(r.elements[0]["file_path"].get<std::string>())); }
  QTemporaryDir dir_;
  QString pdf_;
};

TEST_F(AiImport, PdfLibraryGivesThePageAndItsTextSpans) {
  const ImportResult r = import(pdf_);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  ASSERT_EQ(r.elements.size(), 4u);
  const ojson& pic = r.elements[0];
  EXPECT_EQ(pic["width"], 812);
  EXPECT_EQ(pic["height"], 406);
  const QImage page = picture(r);
  EXPECT_EQ(page.size(), QSize(812, 406));  // drawn at the size it is shown at
  EXPECT_EQ(page.pixel(400, 380) & 0xffffff, 0x00a000u);
  EXPECT_EQ(page.pixel(400, 200) & 0xffffff, 0xffffffu);

  // The span boxes are pdftotext's word boxes at 203 dpi (the page fills the label's width: no scaling).
  const QString font = QString::fromUtf8(tool(QStringLiteral("/usr/bin/pdffonts"), {pdf_})).split('\n').value(2).section(' ', 0, 0).remove(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")));
  struct Want {
    const char* text;
    const char* color;
    int size;
  } want[] = {{"HELLO", "#ff0000", 68}, {"small", "#0000ff", 28}, {"print", "#336699", 28}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].text);
    const ojson& t = r.elements[std::size_t(i + 1)];
    std::vector<std::string> keys;
    for (auto it = t.begin(); it != t.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "type", "x", "y", "rotation", "content", "font", "font_size", "width", "color"}));
    EXPECT_EQ(t["content"], want[i].text);
    EXPECT_EQ(t["color"], want[i].color);
    EXPECT_EQ(t["font_size"], want[i].size);
    EXPECT_EQ(QString::fromStdString(t["font"]), font);
    const QRectF box = word_box(pdf_, QString::fromLatin1(want[i].text));
    ASSERT_FALSE(box.isNull());
    const double k = 203.0 / 72;
    EXPECT_NEAR(t["x"].get<double>(), box.left() * k, 1.0);
    EXPECT_NEAR(t["y"].get<double>(), box.top() * k, 1.0);
    EXPECT_NEAR(t["width"].get<double>(), std::max(20.0, box.width() * k), 1.0);
  }
}

TEST_F(AiImport, WithoutTheLibraryPdftoppmThenGhostscriptGiveThePictureAlone) {
  AiRenderers no_library;
  no_library.pdf_reader = false;
  AiRenderers gs_only = no_library;
  gs_only.rasteriser = {};
  for (const AiRenderers& rr : {no_library, gs_only}) {
    SCOPED_TRACE(rr.rasteriser.join(',').toStdString());
    const ImportResult r = import(pdf_, rr);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.elements.size(), 1u);
    EXPECT_EQ(r.elements[0]["width"], 812);
    EXPECT_EQ(r.elements[0]["height"], 406);
    const QImage page = picture(r);
    EXPECT_EQ(page.size(), QSize(812, 406));
    EXPECT_EQ(page.pixel(400, 380) & 0xffffff, 0x00a000u);
  }
}

TEST_F(AiImport, PostScriptGoesToGhostscriptNearItsFittedSize) {
  // A 2 x 1 inch bounding box, red left half, blue right half.
  const QString ps = write(QStringLiteral("old.ai"),
                           "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 72\n%%EndComments\n"
                           "1 0 0 setrgbcolor 0 0 72 72 rectfill 0 0 1 setrgbcolor 72 0 72 72 rectfill showpage\n");
  const ImportResult r = import(ps);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  ASSERT_EQ(r.elements.size(), 1u);
  EXPECT_EQ(r.elements[0]["width"], 812);
  EXPECT_EQ(r.elements[0]["height"], 406);
  const QImage page = picture(r);
  EXPECT_LE(std::abs(page.width() - 812), 6);
  EXPECT_EQ(page.pixel(100, 200), 0xffff0000u);
  EXPECT_EQ(page.pixel(700, 200), 0xff0000ffu);
}

TEST_F(AiImport, RefusalsHaveTheirTexts) {
  const QString empty = write(QStringLiteral("empty.ai"),
                              "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                              "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
  AiRenderers nothing;
  nothing.pdf_reader = false;
  nothing.rasteriser = {};
  nothing.ghostscript = {QStringLiteral("no-such-ghostscript")};
  EXPECT_EQ(import(empty).error, QStringLiteral("Empty document"));
  EXPECT_EQ(import(pdf_, nothing).error, AI_RENDER_FAILED_TEXT);
  EXPECT_TRUE(AI_RENDER_FAILED_TEXT.startsWith(QStringLiteral("Could not render the Illustrator file.\n\nInstall one of the following to enable .ai import:\n")));
  EXPECT_EQ(import(write(QStringLiteral("junk.ai"), "%PDF-1.7 nothing here")).error,
            QStringLiteral("Unexpected error:\nThe PDF reader could not open the file."));

  // A PostScript file that never ends is stopped at the time limit; one that reaches for files it
  // was not given is refused by -dSAFER. Neither gives a picture.
  const QString victim = write(QStringLiteral("victim.txt"), "keep me");
  AiRenderers quick;
  quick.timeout_ms = 1500;
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(import(write(QStringLiteral("loop.ai"), "%!PS-Adobe-3.0\n{ } loop\n"), quick).error, AI_RENDER_FAILED_TEXT);
  EXPECT_LT(t.elapsed(), 10000);
  EXPECT_EQ(import(write(QStringLiteral("evil.ai"), QStringLiteral("%!PS\n(%1) deletefile\nshowpage\n").arg(victim).toUtf8()), quick).error,
            AI_RENDER_FAILED_TEXT);
  EXPECT_TRUE(QFile::exists(victim));
}

}  // namespace
}  // namespace tavorin::test
