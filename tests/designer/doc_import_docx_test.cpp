// The Word import over documents that python3's zipfile packs: paragraphs stacked from the top with
// their first run's direct formatting, and the refusals of .doc files, empty and hostile packages.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "designer/doc_import.h"
#include "designer/doc_import_docx.h"

namespace tavorin::test {
namespace {

// Builds a .docx from the WordprocessingML body it reads on standard input, with the package path
// and a mode as arguments. A mode it does not test for, such as "plain", gives an ordinary package
// whose main part is word/document.xml. "renamed" puts that part at word/main.xml and points the
// relationship there, "nodoc" leaves it out, "laughs" drops the body for nested entities, and
// "bomb" puts 80 MiB of spaces in a comment where `<w:sectPr/>` stood, so that tag must stay in
// the template.
const char* PACKER = R"PY(
import sys, zipfile
path, mode = sys.argv[1], sys.argv[2]
body = sys.stdin.read()
W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
       '<w:document xmlns:w="%s" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">'
       '<w:body>%s<w:sectPr/></w:body></w:document>' % (W, body))
if mode == 'laughs':
    doc = ('<?xml version="1.0"?><!DOCTYPE d [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">'
           '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">'
           '<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">]>'
           '<w:document xmlns:w="%s"><w:body><w:p><w:r><w:t>&f;&f;&f;&f;</w:t></w:r></w:p></w:body></w:document>' % W)
if mode == 'bomb':
    doc = doc.replace('<w:sectPr/>', '<!--' + ' ' * (80 << 20) + '-->')
rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"'
        ' Target="%s"/></Relationships>' % ('word/main.xml' if mode == 'renamed' else 'word/document.xml'))
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr('_rels/.rels', rels)
    if mode != 'nodoc':
        z.writestr('word/main.xml' if mode == 'renamed' else 'word/document.xml', doc)
)PY";

// A run: text with optional font, size in points and colour.
QString run(const QString& text, const QString& font = {}, double points = 0, const QString& color = {}) {
  // The text goes into the XML unescaped, so a caller must not pass a bare & or <.
  QString props;
  if (!font.isEmpty()) props += QStringLiteral("<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\"/>").arg(font);
  // w:sz counts half points, so 20 points is written as 40. With no size given the element is left
  // out and the importer's default applies.
  if (points > 0) props += QStringLiteral("<w:sz w:val=\"%1\"/>").arg(int(points * 2));
  if (!color.isEmpty()) props += QStringLiteral("<w:color w:val=\"%1\"/>").arg(color);
  // Both values are filled in by one arg() call, so a %1 inside the properties or the text is not
  // taken for a placeholder. The space attribute marks leading blanks as significant, which "
  // text" and " link" depend on.
  return QStringLiteral("<w:r><w:rPr>%1</w:rPr><w:t xml:space=\"preserve\">%2</w:t></w:r>").arg(props, text);
}
QString para(const QString& runs) { return QStringLiteral("<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr>%1</w:p>").arg(runs); }

class DocxImport : public ::testing::Test {
 protected:
  // Packing again under the same name overwrites the earlier file. That is harmless once it has
  // been imported, but packages that must exist side by side need names of their own.
  QString pack(const QString& body, const QString& mode = QStringLiteral("plain"),
               const QString& name = QStringLiteral("doc.docx")) {
    const QString path = dir_.filePath(name);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(PACKER), path, mode});
    p.waitForStarted();
    p.write(body.toUtf8());
    // The script reads standard input to its end, so without this it would wait until the timeout
    // below.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return path;
  }
  ImportResult import(const QString& path, LabelSettings label = {812, 1218, 203}) {
    return import_document(path, label, dir_.filePath(QStringLiteral("data")));
  }
  // Each test gets a new fixture and so a new directory, which is deleted with everything in it
  // when the test ends.
  QTemporaryDir dir_;
};

TEST_F(DocxImport, ParagraphsStackFromTheTopWithTheirFirstRunsStyle) {
  const QString body = para(run(QStringLiteral("Title"), QStringLiteral("Oswald"), 20, QStringLiteral("1f4e79"))) +
                       para(QString()) + para(run(QStringLiteral("Body"), {}, 12) + run(QStringLiteral(" text"), QStringLiteral("Anton"), 30));
  const ImportResult r = import(pack(body));
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  // Three paragraphs go in, but the empty one makes no element and only moves the next one down.
  ASSERT_EQ(r.elements.size(), 2u);
  EXPECT_TRUE(r.picture_paths.isEmpty());
  const ojson& title = r.elements[0];
  // The keys are compared as a list, so their order counts as well as their presence.
  std::vector<std::string> keys;
  for (auto it = title.begin(); it != title.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "type", "x", "y", "rotation", "content", "font", "font_size", "width",
                                            "color", "wrap"}));
  EXPECT_EQ(title["content"], "Title");
  EXPECT_EQ(title["x"], 0);
  EXPECT_EQ(title["y"], 0);
  EXPECT_EQ(title["font"], "Oswald");
  // 20 points at 203 dpi: 20 * 203 / 72 = 56.4, rounded to 56.
  EXPECT_EQ(title["font_size"], 56);
  EXPECT_EQ(title["color"], "#1F4E79");
  EXPECT_EQ(title["width"], 812);
  EXPECT_EQ(title["wrap"], true);
  const ojson& text = r.elements[1];
  EXPECT_EQ(text["content"], "Body text");
  EXPECT_EQ(text["y"], 68);  // 56 + 8, and half a gap for the empty paragraph
  // 12 * 203 / 72 = 33.8, which rounds up to 34.
  EXPECT_EQ(text["font_size"], 34);
  EXPECT_EQ(text["font"], "Arial");  // the first run names no font; the second is not looked at
  EXPECT_EQ(text["color"], "#000000");

  // At 300 dpi the gap is 12 dots.
  const ImportResult r300 = import(pack(para(run("A")) + para(run("B"))), {1200, 1800, 300});
  ASSERT_TRUE(r300.ok());
  // A run without a size counts as 12 points: 12 * 300 / 72 = 50. The second paragraph then starts
  // at 50 + 12 = 62.
  EXPECT_EQ(r300.elements[0]["font_size"], 50);
  EXPECT_EQ(r300.elements[1]["y"], 62);
}

TEST_F(DocxImport, RunsInsideLinksTablesAndFieldsCountButDeletionsAndTextBoxesDoNot) {
  // The blank first run tests two things: its spaces are trimmed from the content, and the style
  // comes from "Blue", the first run with visible text. The link declares the r prefix itself
  // because the packer's root element does not.
  const QString body =
      para(run(QStringLiteral("   ")) + run(QStringLiteral("Blue"), QStringLiteral("Roboto"), 14, QStringLiteral("0000FF")) +
           QStringLiteral("<w:hyperlink r:id=\"x\" xmlns:r=\"urn:r\">%1</w:hyperlink>").arg(run(QStringLiteral(" link"))) +
           QStringLiteral("<w:del><w:r><w:delText>gone</w:delText></w:r></w:del>") +
           QStringLiteral("<w:r><w:tab/><w:t>end</w:t><w:drawing><wp:inline><w:txbxContent>%1</w:txbxContent></wp:inline></w:drawing></w:r>")
               .arg(para(run(QStringLiteral("boxed"))))) +
      QStringLiteral("<w:tbl><w:tr><w:tc>%1</w:tc></w:tr></w:tbl>").arg(para(run(QStringLiteral("Cell"), {}, 0, QStringLiteral("auto")))) +
      QStringLiteral("<w:sdt><w:sdtContent>%1</w:sdtContent></w:sdt>").arg(para(run(QStringLiteral("Line 1")) +
                                                                            QStringLiteral("<w:r><w:br/><w:t>Line 2</w:t></w:r>")));
  const ImportResult r = import(pack(body));
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  // The paragraph, the table cell and the content control give one element each. The paragraph
  // nested in the text box adds neither an element nor text to its host.
  ASSERT_EQ(r.elements.size(), 3u);
  EXPECT_EQ(r.elements[0]["content"], "Blue link\tend");
  EXPECT_EQ(r.elements[0]["font"], "Roboto");
  EXPECT_EQ(r.elements[0]["font_size"], 39);
  EXPECT_EQ(r.elements[0]["color"], "#0000FF");
  EXPECT_EQ(r.elements[1]["content"], "Cell");
  EXPECT_EQ(r.elements[1]["color"], "#000000");  // "auto" is no explicit colour
  EXPECT_EQ(r.elements[2]["content"], "Line 1\nLine 2");
}

TEST_F(DocxImport, StackingStopsOnceItPassesTheLabel) {
  QString body;
  for (int i = 0; i < 10; ++i) body += para(run(QStringLiteral("P%1").arg(i)));
  // 34 + 8 dots a paragraph: the third starts at 84 and ends the import, reaching below a 100-dot label.
  const ImportResult r = import(pack(body), {400, 100, 203});
  ASSERT_TRUE(r.ok());
  // The first two paragraphs end at 34 and 76. The third ends at 118 and is still kept whole,
  // while the other seven are dropped without an error.
  ASSERT_EQ(r.elements.size(), 3u);
  EXPECT_EQ(r.elements[2]["y"], 84);
}

TEST_F(DocxImport, RefusalsHaveTheirTexts) {
  const QString blank = pack(para(QString()) + para(run(QStringLiteral("  \t "))), QStringLiteral("plain"), QStringLiteral("blank.docx"));
  QFile junk(dir_.filePath(QStringLiteral("junk.docx")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // The first four bytes are a ZIP entry's signature, so looking at the signature alone would not
  // be enough to refuse this file.
  junk.write("PK\3\4 this is no zip at all");
  // Closing flushes the buffered bytes, so the import below finds them on disk.
  junk.close();
  // LABEL.DOC is never created: its refusal rests on the extension, in either case, and comes
  // before the check that gives missing.docx its error. The bomb deflates to a small fraction of
  // its size, so its limit has to apply to the unpacked data.
  struct Case {
    QString path, error;
  } cases[] = {
      {blank, QStringLiteral("No text content found in the document.")},
      {dir_.filePath(QStringLiteral("LABEL.DOC")),
       QStringLiteral("Legacy .doc files are not supported.\nOpen the file in Word and save it as .docx, then try again.")},
      {junk.fileName(), QStringLiteral("Unexpected error:\nThe file is not a Word document (it is not a ZIP package).")},
      {pack({}, QStringLiteral("nodoc"), QStringLiteral("nodoc.docx")),
       QStringLiteral("Unexpected error:\nThe file is not a Word document (word/document.xml is missing).")},
      {pack({}, QStringLiteral("bomb"), QStringLiteral("bomb.docx")), QStringLiteral("Unexpected error:\nThe Word document is too large.")},
      {dir_.filePath(QStringLiteral("missing.docx")), QStringLiteral("Unexpected error:\nNo such file: missing.docx")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const ImportResult r = import(c.path);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.elements.empty());
  }
  // Entities that multiply themselves are not expanded without bound.
  const ImportResult laughs = import(pack({}, QStringLiteral("laughs"), QStringLiteral("laughs.docx")));
  EXPECT_TRUE(laughs.error.startsWith(QStringLiteral("Unexpected error:\nThe file is not a Word document ("))) << laughs.error.toStdString();
  // The package's relationships name the main part.
  const ImportResult renamed = import(pack(para(run(QStringLiteral("Moved"))), QStringLiteral("renamed"), QStringLiteral("renamed.docx")));
  ASSERT_TRUE(renamed.ok()) << renamed.error.toStdString();
  EXPECT_EQ(renamed.elements[0]["content"], "Moved");
}

}  // namespace
}  // namespace tavorin::test
