// The hand-off's outputs: the safe file name, the checks that block it, the one-line design JSON
// (against python3's json) and the PNG (against PIL), and the picture export.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "designer/label_handoff.h"
#include "designer_test_util.h"
#include "handoff_oracles.h"
#include "support/test_env.h"

namespace tavorin::test {
namespace {

// The tests build designs and images in memory, pass them to the hand-off and export functions,
// and compare the results with fixed values or with what Python reads back. The name, problem and
// JSON tests touch no label files. The PNG and export tests render first, then write into a
// QTemporaryDir that removes itself at the end of the test. Bytes are read through a helper that
// returns an empty array when a file can't be opened.
QByteArray file_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Letters of any script, digits, '-' and '_' stay, and another code point becomes one underscore.
// Runs are not merged, so ": " in the first row gives two underscores. Length is counted in code
// points after replacement, which keeps a surrogate pair whole at the cut.
TEST(HandoffSafeName, ReplacesAndCutsByCodePoints) {
  const QString math_a = QString::fromUcs4(U"\U0001D400");  // a letter outside the BMP
  struct Case {
    QString name, want;
  } cases[] = {
      {"Shelf tag: A/B", "Shelf_tag__A_B"},
      {"a-b_c.d e", "a-b_c_d_e"},
      {QString::fromUtf8("Étiquette Ωμέγα 東京"), QString::fromUtf8("Étiquette_Ωμέγα_東京")},
      {QString::fromUtf8("🍎apple"), "_apple"},  // one code point, one underscore
      {QString(60, 'x'), QString(40, 'x')},
      {math_a.repeated(41), math_a.repeated(40)},  // 40 code points are 80 UTF-16 units
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(handoff_safe_name(c.name), c.want) << c.name.toStdString();
  // An empty name stays empty in handoff_safe_name; the fallback word comes from export_file_stem,
  // which otherwise gives the same result.
  EXPECT_EQ(export_file_stem(""), "label");
  EXPECT_EQ(export_file_stem("Shelf tag: A/B"), "Shelf_tag__A_B");
}

// Missing content, empty content and content of blanks and tabs count alike for symbols. The
// messages carry the type but no id, so two faulty QR codes give the same sentence twice, with the
// barcode's between them as in the list.
TEST(HandoffProblems, EmptyDesignAndContentlessSymbolsInListOrder) {
  EXPECT_EQ(handoff_problems(design_of(812, 1218, {})), QStringList{"The label has no elements."});
  const ojson qr = {{"id", "e_1"}, {"type", "qrcode"}, {"content", ""}};
  const ojson bc = {{"id", "e_2"}, {"type", "barcode128"}, {"content", "  \t"}};
  const ojson bare = {{"id", "e_3"}, {"type", "qrcode"}};
  const ojson text = {{"id", "e_4"}, {"type", "text"}, {"content", ""}};
  const ojson ok = {{"id", "e_5"}, {"type", "barcode128"}, {"content", "12345"}};
  EXPECT_EQ(handoff_problems(design_of(812, 1218, {text, qr, ok, bc, bare})),
            (QStringList{"A qrcode element has no data content.", "A barcode128 element has no data content.",
                         "A qrcode element has no data content."}));
  // The text element's content is empty too, yet it does not block the hand-off.
  EXPECT_TRUE(handoff_problems(design_of(812, 1218, {text, ok})).isEmpty());
}

TEST(HandoffJson, SameBytesAsPythonJsonDumps) {
  // The numbers sit at the edges of Python's float format: 0.0001 stays decimal while 0.00001
  // becomes 1e-05, and 1e16 becomes 1e+16. Negative zero must keep its sign, and whole floats such
  // as 100.0 their ".0".
  ojson doc = ojson::parse(R"({
    "version": "1.0",
    "label_settings": {"width_dots": 812, "height_dots": 1218, "dpi": 203},
    "elements": [
      {"id": "e_1", "type": "text", "content": "Grüße \"quoted\" back\\slash\nline\ttab \u0001 \u007f \u2028 東京 🍎",
       "x": 0.1, "y": -0.0, "rotation": 2.5, "font_size": 100.0, "width": 1e-7, "height": 1e16,
       "a": 1234567890123456.0, "b": 123456789012345.6, "c": 0.0001, "d": 0.00001, "e": 1.5e300, "f": -7,
       "g": true, "h": null, "i": [], "j": {}, "k": [1, [2, {"z": 3}]], "wrap": false}
    ],
    "meta": {"name": "Étiquette: A/B", "modified": "2026-12-21T05:00:00"}
  })");
  const std::string line = one_line_json(doc);
  // The content holds a line break, which has to leave as an escape; a raw one would split the
  // line.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const QByteArray bytes = QByteArray::fromStdString(line);
  EXPECT_EQ(python_redump(bytes), bytes);
}

TEST(HandoffPng, RgbPngOfTheLabelSizeUnderTheSafeName) {
  QTemporaryDir dir;
  ojson box = {{"id", "e_1"}, {"type", "box"}, {"x", 10}, {"y", 10}, {"width", 100}, {"height", 50}, {"thickness", 4}};
  const QImage img = render_to_pil(design_of(1200, 1800, {box}, 300));
  const QString path = write_handoff_png(img, dir.path(), "Shelf tag: A/B");
  EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).filePath("label_builder_images"));
  EXPECT_TRUE(QRegularExpression("^Shelf_tag__A_B_[0-9a-f]{6}\\.png$").match(QFileInfo(path).fileName()).hasMatch())
      << path.toStdString();
  EXPECT_EQ(pil_describe(path), "PNG RGB 1200x1800");
  // QDir::Hidden is needed for dot files to be listed at all, so a temporary file left beside the
  // PNG would show up under either pattern.
  EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).entryList({"*.tmp", ".*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(HandoffPng, NeverReplacesAnExistingFile) {
  QTemporaryDir dir;
  const QImage first = render_to_pil(design_of(40, 30, {}));
  QImage second = first;
  second.fill(Qt::black);
  // The same digits drawn twice, as two hand-offs in one second might: the second takes new ones.
  QStringList draws = {"aaaaaa", "aaaaaa", "bbbbbb"};
  // The lambda consumes the shared list: the first write takes one entry, the second takes two
  // because its first draw is already in use. The list is then empty, so a further draw would have
  // nothing to take.
  auto hex = [&draws] { return draws.takeFirst(); };
  const QString p1 = write_handoff_png(first, dir.path(), "same", hex);
  const QByteArray p1_bytes = file_bytes(p1);
  const QString p2 = write_handoff_png(second, dir.path(), "same", hex);
  EXPECT_TRUE(p1.endsWith("same_aaaaaa.png"));
  EXPECT_TRUE(p2.endsWith("same_bbbbbb.png"));
  // The first file is compared with bytes read before the second write, so a changed file would
  // show even if its name stayed.
  EXPECT_EQ(file_bytes(p1), p1_bytes);
  // pixel() returns alpha in the top byte; the mask drops it and leaves the colour, 0 for black.
  EXPECT_EQ(QImage(p2).pixel(0, 0) & 0xffffff, 0u);
  // Real random digits: two quick hand-offs of one name give two files.
  EXPECT_NE(write_handoff_png(first, dir.path(), "same"), write_handoff_png(first, dir.path(), "same"));
  // Two files with fixed digits and two with random ones make four.
  EXPECT_EQ(QDir(dir.filePath("label_builder_images")).entryList(QDir::Files).size(), 4);
}

TEST(HandoffPng, UnwritableFolderIsAnErrorAndLeavesNothing) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath("label_builder_images"));  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A plain file already holds the folder's name, so the folder can't be made, whatever rights the
  // user running the test has.
  EXPECT_THROW(write_handoff_png(render_to_pil(design_of(10, 10, {})), dir.path(), "x"), std::runtime_error);
}

TEST(ImageExport, FormatFollowsTheExtension) {
  QTemporaryDir dir;
  const QImage img = render_to_pil(design_of(120, 80, {}));
  struct Case {
    const char* file;
    const char* want;
  } cases[] = {{"a.png", "PNG RGB 120x80"}, {"b.jpg", "JPEG RGB 120x80"}, {"c.JPEG", "JPEG RGB 120x80"},
               {"d.bmp", "BMP RGB 120x80"}};
  // The upper-case extension shows that matching ignores case, and the RGB in the wanted text that
  // no alpha channel reaches the file.
  for (const auto& c : cases) {
    const QString path = dir.filePath(c.file);
    export_label_image(img, path);
    EXPECT_EQ(pil_describe(path), c.want) << c.file;
  }
  EXPECT_THROW(export_label_image(img, dir.filePath("e.xyz")), std::runtime_error);
  EXPECT_THROW(export_label_image(img, dir.filePath("noext")), std::runtime_error);
  // The unknown format is refused without leaving an empty file behind.
  EXPECT_FALSE(QFile::exists(dir.filePath("e.xyz")));
}

}  // namespace
}  // namespace tavorin::test
