// What every document import shares: the fit to the label, points to dots, the choice by extension
// and the import folder in the data folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "designer/doc_import.h"
#include "psd_writer.h"

namespace tavorin::test {
namespace {

TEST(DocImport, FitToLabelEnlargesOrReducesAndRoundsHalvesToEven) {
  struct Case {
    double w, h;
    std::int64_t lw, lh, want_w, want_h;
  } cases[] = {
      {2000, 1000, 812, 1218, 812, 406},
      {100, 50, 812, 1218, 812, 406},   // enlarged
      {8, 3, 812, 1218, 812, 304},      // 304.5 goes to the even neighbour
      {8, 5, 812, 1218, 812, 508},      // 507.5 goes to the even neighbour
      {1, 1000, 812, 1218, 10, 1218},   // at least 10 dots a side
      {0, 50, 812, 1218, 812, 1218},    // no natural size: the label itself
      {-5, 50, 406, 203, 406, 203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(_fit_to_label(c.w, c.h, c.lw, c.lh), std::make_pair(c.want_w, c.want_h));
  }
}

TEST(DocImport, PointsBecomeDotsAtTheTrueSizeWithAFloorOfEight) {
  EXPECT_EQ(_pts_to_dots(12, 203), 34);
  EXPECT_EQ(_pts_to_dots(20, 203), 56);
  EXPECT_EQ(_pts_to_dots(2, 203), 8);
  EXPECT_EQ(_pts_to_dots(12, 300), 50);
  EXPECT_EQ(_pts_to_dots(7.2, 300), 30);
}

TEST(DocImport, ExtensionChoosesTheImporterInAnyCase) {
  EXPECT_TRUE(is_document_import(QStringLiteral("/x/A.PSD")));
  EXPECT_TRUE(is_document_import(QStringLiteral("b.Ai")));
  EXPECT_TRUE(is_document_import(QStringLiteral("c.docx")));
  EXPECT_TRUE(is_document_import(QStringLiteral("LABEL.DOC")));
  EXPECT_FALSE(is_document_import(QStringLiteral("d.png")));
  EXPECT_FALSE(is_document_import(QStringLiteral("e.pdf")));

  QTemporaryDir dir;
  PsdSpec spec;
  spec.composite = QImage(20, 10, QImage::Format_RGB32);
  spec.composite.fill(Qt::white);
  const QString psd = dir.filePath(QStringLiteral("UPPER.PSD"));
  QFile f(psd);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(PsdWriter::write(spec));
  f.close();
  const ImportResult r = import_document(psd, {812, 1218, 203}, dir.filePath(QStringLiteral("data")));
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  EXPECT_EQ(r.elements.size(), 1u);
  EXPECT_EQ(import_document(dir.filePath(QStringLiteral("x.png")), {812, 1218, 203}, dir.path()).error,
            QStringLiteral("Unexpected error:\nFiles of this kind are not imported as documents."));

  // A data folder that cannot hold the import folder ends the import with the reason.
  const QString blocked = dir.filePath(QStringLiteral("blocked"));
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const ImportResult no_folder = import_document(psd, {812, 1218, 203}, blocked);
  EXPECT_EQ(no_folder.error, QStringLiteral("Unexpected error:\nCould not create the folder %1/label_builder_imports").arg(blocked));
}

}  // namespace
}  // namespace tavorin::test
