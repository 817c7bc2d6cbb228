// Documents chosen with the Image button of a built tab: a Photoshop file with a text layer written
// by the test and a Word document packed by python3's zipfile become elements as one undo step,
// and the refusals leave the design as it was.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme_manager.h"
#include "designer/element_values.h"
#include "designer/label_prefs.h"
#include "designer/psd_writer.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"
#include "support/test_env.h"

namespace tavorin::test {
namespace {

// Drives an import from the button click to the finished design. The fixture builds a tab that
// already holds one box and replaces its file and message dialogs with lambdas; a test writes a
// file, hands its path to choose() and inspects the resulting elements and history. Messages land
// in boxes, so an empty list means none was shown. After a successful import, undo_key() sends one
// key press, which must take away everything that import added and leave the first box.
const char* const DOCX_PACKER = R"PY(
import sys, zipfile
W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
body = ('<w:p><w:r><w:rPr><w:rFonts w:ascii="Oswald"/><w:sz w:val="40"/><w:color w:val="C00000"/></w:rPr>'
        '<w:t>Title</w:t></w:r></w:p><w:p/>'
        '<w:p><w:r><w:rPr><w:sz w:val="24"/></w:rPr><w:t>Body text</w:t></w:r></w:p>')
doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document xmlns:w="%s"><w:body>%s<w:sectPr/>'
       '</w:body></w:document>' % (W, body))
rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"'
        ' Target="word/document.xml"/></Relationships>')
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr('_rels/.rels', rels)
    z.writestr('word/document.xml', doc)
)PY";

struct Box {
  QString title, text;
};

// Members are destroyed in reverse order, so env, declared first, outlives the frame, and TearDown
// drops the tab while the frame still exists.
class DocumentImportTab : public ::testing::Test {
 protected:
  TestEnv env{false};
  QWidget frame;
  std::unique_ptr<LabelBuilderTab> tab;
  std::vector<Box> boxes;
  QString open_answer;

  void SetUp() override {
    // The bridge is set through a free function, not on the tab, so it would outlast the fixture;
    // TearDown puts the core one back once the tab is gone.
    set_designer_bridge(nullptr);
    frame.resize(1400, 900);
    tab = std::make_unique<LabelBuilderTab>(&frame, nullptr, nullptr, TM(), env.dir());
    // One lambda serves all three, so a test sees the title and text of a message but not its
    // severity.
    tab->dialogs().info = tab->dialogs().warning = tab->dialogs().error = [this](const QString& t, const QString& x) {
      boxes.push_back({t, x});
    };
    tab->dialogs().open_file = [this](const QString&, const QStringList&) { return open_answer; };
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // This add is the first history entry, which is why the tests expect 1 entry after refusals
    // and 2 after an import.
    tab->_add_element("box");  // something that was there before
  }
  void TearDown() override {
    tab.reset();
    set_designer_bridge(core_designer_bridge());
  }
  void choose(const QString& path) {
    open_answer = path;
    // findChild goes by object name, so the button's object name has to equal this caption.
    frame.findChild<QPushButton*>(QStringLiteral("🖼 Image"))->click();
    QCoreApplication::processEvents();
  }
  void undo_key() {
    tab->canvas()->setFocus();
    // The key goes to the native window rather than the canvas, so Qt routes it through shortcuts
    // and focus as it would a typed key.
    QTest::keyClick(frame.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
  }
  QString zpl() { return tab->zpl_box()->toPlainText(); }
};

TEST_F(DocumentImportTab, APhotoshopFileBecomesItsPictureAndItsTextAsOneStep) {
  PsdSpec spec;
  // The 2000 pixel width is expected to become 812, a factor of 0.406. The same factor turns the
  // height 1000 into 406, the text's left 1000 into x 406 and its top 500 into y 203.
  spec.composite = QImage(2000, 1000, QImage::Format_RGB32);
  spec.composite.fill(qRgb(0x10, 0x10, 0x10));
  PsdTextLayer t;
  t.top = 500, t.left = 1000, t.bottom = 580, t.right = 1600;
  t.text = QStringLiteral("Shelf 12");
  spec.texts = {t};
  const QString path = env.path("art.psd");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(PsdWriter::write(spec));
  f.close();

  choose(path);
  ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
  ASSERT_EQ(tab->session().elements.size(), 3u);
  // Copies, not references: pic is read again after the undo has removed its element.
  const ojson pic = tab->session().elements[1];
  const ojson text = tab->session().elements[2];
  EXPECT_EQ(pic["type"], "image");
  EXPECT_EQ(pic["width"], 812);
  EXPECT_EQ(pic["height"], 406);
  const QString picture = QString::fromStdString(pic["file_path"]);
  EXPECT_TRUE(QFileInfo(picture).absolutePath().startsWith(QDir(env.dir()).absolutePath())) << picture.toStdString();
  EXPECT_EQ(text["type"], "text");
  EXPECT_EQ(text["content"], "Shelf 12");
  EXPECT_EQ(text["x"], 406);
  EXPECT_EQ(text["y"], 203);
  EXPECT_EQ(tab->session()._sel_ids, QSet<QString>{elem_id(text)});  // the last element alone
  EXPECT_TRUE(zpl().contains("^FO0,0^GFA,"));
  EXPECT_TRUE(zpl().contains("^FDShelf 12^FS"));
  EXPECT_EQ(tab->history()._history.size(), 2u);

  undo_key();
  EXPECT_EQ(tab->session().elements.size(), 1u);
  EXPECT_FALSE(zpl().contains("^GFA"));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(pic["file_path"])));  // the picture stays on disk
}

TEST_F(DocumentImportTab, AWordDocumentStacksItsParagraphsAndOneUndoRemovesThem) {
  const QString path = env.path("notes.docx");
  QProcess py;
  // With -c, python puts "-c" in sys.argv[0], so the path arrives as sys.argv[1].
  py.start("/usr/bin/python3", {"-c", DOCX_PACKER, path});
  ASSERT_TRUE(py.waitForFinished(30000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

  choose(path);
  ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
  // The fixture's box, the title and the body make three; the empty paragraph between them adds no
  // element.
  ASSERT_EQ(tab->session().elements.size(), 3u);
  const ojson& title = tab->session().elements[1];
  const ojson& body = tab->session().elements[2];
  EXPECT_EQ(title["content"], "Title");
  EXPECT_EQ(title["font"], "Oswald");
  // w:sz counts half-points, so 40 in the document is 20 points, expected here as font_size 56.
  EXPECT_EQ(title["font_size"], 56);
  EXPECT_EQ(title["color"], "#C00000");
  EXPECT_EQ(title["y"], 0);
  EXPECT_EQ(body["content"], "Body text");
  EXPECT_EQ(body["y"], 68);
  EXPECT_EQ(body["width"], 812);
  EXPECT_EQ(tab->session()._sel_id, elem_id(body));

  undo_key();
  EXPECT_EQ(tab->session().elements.size(), 1u);
  EXPECT_EQ(tab->session().elements[0]["type"], "box");
}

TEST_F(DocumentImportTab, RefusedDocumentsLeaveTheDesignAsItWas) {
  const ojson before = tab->session().elements;
  // The upper-case suffix checks that the .doc refusal does not depend on letter case.
  QFile doc(env.path("LABEL.DOC"));
  ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
  doc.write("legacy");
  doc.close();
  QFile psd(env.path("broken.psd"));
  ASSERT_TRUE(psd.open(QIODevice::WriteOnly));
  // The length is explicit because the data holds a NUL, at which a plain string write would stop
  // after four bytes. The file ends inside the header.
  psd.write("8BPS\0\1", 6);
  psd.close();
  choose(doc.fileName());
  choose(psd.fileName());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "Import Error");
  EXPECT_EQ(boxes[0].text,
            "Legacy .doc files are not supported.\nOpen the file in Word and save it as .docx, then try again.");
  EXPECT_EQ(boxes[1].title, "Import Error");
  EXPECT_TRUE(boxes[1].text.startsWith("Unexpected error:\n")) << boxes[1].text.toStdString();
  EXPECT_EQ(tab->session().elements, before);
  EXPECT_EQ(tab->history()._history.size(), 1u);
}

}  // namespace
}  // namespace tavorin::test
