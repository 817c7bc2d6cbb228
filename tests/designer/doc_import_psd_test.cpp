// The Photoshop import: the composite decoded like ImageMagick decodes it, text layers placed and
// styled from their type tool data, and damaged or hostile files refused without harm.
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "designer/doc_import.h"
#include "designer/doc_import_psd.h"
#include "designer/label_renderer.h"
#include "designer_test_util.h"
#include "printing/image_oracle.h"
#include "psd_writer.h"

namespace tavorin::test {
namespace {

// Each test builds a Photoshop file in a temporary folder, either with PsdWriter from a PsdSpec or
// with ImageMagick, runs the import on it and checks the returned elements and the picture written
// to the data folder. Element 0 is the picture of the whole document, and the text layers follow
// it in the order they were written. Decoding is judged against ImageMagick's reading of the same
// file, while text styling is checked one step earlier, on the layers read_psd returns. Positions
// and widths follow from the scale that fits the document to this 4 x 6 inch label (812 / 203 = 4,
// 1218 / 203 = 6).
const LabelSettings LABEL_4X6{812, 1218, 203};

// GoogleTest makes a new fixture object for each test, so every test starts with an empty folder
// that is deleted when the test ends. The data folder is only named here and never created, which
// leaves making it to the importer.
class PsdImport : public ::testing::Test {
 protected:
  QString file(const QString& name) const { return dir_.filePath(name); }
  QString data_dir() const { return dir_.filePath(QStringLiteral("data")); }
  // Opening with WriteOnly truncates, so a loop may reuse one name for all its cases. The file is
  // closed when f goes out of scope, before the caller can read it. The check is EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  QString write(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return file(name);
  }
  QString write_psd(const QString& name, const PsdSpec& spec) const { return write(name, PsdWriter::write(spec)); }
  // Lists what imports have stored so far. A folder that does not exist gives an empty list, so
  // this also works when nothing was ever imported.
  QStringList pictures() const {
    return QDir(data_dir() + QStringLiteral("/label_builder_imports")).entryList(QDir::Files);
  }
  QTemporaryDir dir_;
};

QImage filled(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// Keys come back in the element's own order, so comparing with a vector pins the order of the keys
// as well as their names.
std::vector<std::string> keys_of(const ojson& e) {
  std::vector<std::string> k;
  for (auto it = e.begin(); it != e.end(); ++it) k.push_back(it.key());
  return k;
}

TEST_F(PsdImport, CompositeAndTextLayerAreFittedToTheLabel) {
  PsdSpec spec;
  // The scale is the smaller of 812 / 2000 = 0.406 and 1218 / 1000 = 1.218, so the width decides
  // and the picture is shown at 812 x 406.
  spec.composite = filled(2000, 1000, qRgb(0x20, 0x80, 0xC0));
  PsdTextLayer t;
  t.top = 500, t.left = 1000, t.bottom = 580, t.right = 1600;
  t.text = QStringLiteral("Hello\rWorld");
  t.size_entry = QStringLiteral("/FontSize 20.0");
  // The first value is the opacity and the other three are red, green and blue. The .5 has no
  // leading zero and becomes 127 (7f), because 127.5 is cut and not rounded.
  t.fill_values = QStringLiteral("1.0 1.0 .5 0.0");
  spec.texts = {t};
  // These extra layers must add nothing to the result: the count below stays at the picture and
  // one text.
  spec.pixel_layer_and_group = true;
  const QString path = write_psd(QStringLiteral("doc.psd"), spec);

  // Going through import_document instead of import_psd also covers the step that picks the
  // importer for the file.
  const ImportResult r = import_document(path, LABEL_4X6, data_dir());
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  ASSERT_EQ(r.elements.size(), 2u);
  const ojson& pic = r.elements[0];
  EXPECT_EQ(keys_of(pic), (std::vector<std::string>{"id", "type", "x", "y", "rotation", "file_path", "width", "height"}));
  EXPECT_EQ(pic["type"], "image");
  EXPECT_EQ(pic["width"], 812);
  EXPECT_EQ(pic["height"], 406);
  EXPECT_EQ(pic["x"], 0);
  const QString png = QString::fromStdString(pic["file_path"].get<std::string>());
  EXPECT_EQ(r.picture_paths, QStringList{png});
  // The picture lies in the data folder's import folder and holds the document at its own size.
  EXPECT_TRUE(png.startsWith(QDir(data_dir()).absolutePath() + QStringLiteral("/label_builder_imports/imp_")));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("/imp_[0-9a-f]{10}\\.png$")).match(png).hasMatch());
  const QImage stored(png);
  EXPECT_EQ(stored.size(), QSize(2000, 1000));
  EXPECT_EQ(stored.pixel(1500, 200) & 0xffffff, 0x2080C0u);

  const ojson& text = r.elements[1];
  EXPECT_EQ(keys_of(text), (std::vector<std::string>{"id", "type", "x", "y", "rotation", "content", "font",
                                                     "font_size", "width", "color", "wrap"}));
  // The layer's corner is scaled with the picture: 1000 x 0.406 = 406 and 500 x 0.406 = 203. The
  // font size is not: 20 x 203 / 72 = 56.4 gives 56 whatever the fit.
  EXPECT_EQ(text["x"], 406);
  EXPECT_EQ(text["y"], 203);
  // The carriage return that separates lines in the layer's text must arrive as a line feed.
  EXPECT_EQ(text["content"], "Hello\nWorld");
  EXPECT_EQ(text["font"], "Roboto-Bold");  // entry 1 of the font set, not the index
  EXPECT_EQ(text["font_size"], 56);        // 20 points at 203 dpi
  EXPECT_EQ(text["width"], 244);           // 600 pixels at 0.406
  EXPECT_EQ(text["color"], "#ff7f00");
  EXPECT_EQ(text["wrap"], true);
  EXPECT_NE(pic["id"], text["id"]);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^e_[0-9a-f]{8}$")).match(QString::fromStdString(text["id"])).hasMatch());

  // The renderer draws the stored picture where the element says.
  LabelDesign d;
  d.elements = r.elements;
  const QImage label = render_to_pil(d);
  EXPECT_EQ(rgb_at(label, 100, 100), 0x2080C0u);
  // The picture ends at y = 406, so a point at y = 500 shows the bare label.
  EXPECT_TRUE(is_white(label, 100, 500));
}

TEST_F(PsdImport, SmallDocumentIsEnlargedAndPicturesNeverReplaceEachOther) {
  PsdSpec spec;
  // Here the scale is 812 / 100 = 8.12, which is above 1: small documents grow to the label's
  // width.
  spec.composite = filled(100, 50, qRgb(255, 0, 0));
  const QString path = write_psd(QStringLiteral("small.psd"), spec);
  const ImportResult a = import_psd(path, LABEL_4X6, data_dir());
  ASSERT_TRUE(a.ok()) << a.error.toStdString();
  ASSERT_EQ(a.elements.size(), 1u);
  EXPECT_EQ(a.elements[0]["width"], 812);
  EXPECT_EQ(a.elements[0]["height"], 406);
  // The import folder is made again when it has gone; every import writes a picture of its own.
  QDir(data_dir()).removeRecursively();
  const ImportResult b = import_psd(path, LABEL_4X6, data_dir());
  const ImportResult c = import_psd(path, LABEL_4X6, data_dir());
  ASSERT_TRUE(b.ok() && c.ok());
  EXPECT_NE(b.picture_paths, c.picture_paths);
  // The picture of the first import went with the folder, so the two files are those of the second
  // and third imports.
  EXPECT_EQ(pictures().size(), 2);
}

// Every kind the decoder reads, written by ImageMagick, decodes to the pixels convert reads.
TEST_F(PsdImport, CompositeKindsDecodeLikeImageMagick) {
  ASSERT_TRUE(test_pattern(37, 23).save(file(QStringLiteral("src.png"))));
  struct Case {
    const char* name;
    QStringList args;
    int tolerance;
  } cases[] = {
      {"rgb8.psd", {"-depth", "8"}, 0},
      {"rgb16.psd", {"-depth", "16"}, 1},
      {"grey8.psd", {"-colorspace", "Gray", "-depth", "8"}, 0},
      {"grey16.psd", {"-colorspace", "Gray", "-depth", "16"}, 1},
      {"cmyk8.psd", {"-colorspace", "CMYK", "-depth", "8"}, 2},
      {"cmyk16.psd", {"-colorspace", "CMYK", "-depth", "16"}, 2},
      {"raw.psd", {"-depth", "8", "-compress", "None"}, 0},
      {"big.psd", {"-depth", "8"}, 0},  // PSB written under a .psd name below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = file(QString::fromLatin1(c.name));
    // The PSB: prefix makes ImageMagick write that format whatever the extension says, so the
    // importer has to go by the file's content and not by its name.
    const QString target = QString::fromLatin1(c.name) == QLatin1String("big.psd") ? QStringLiteral("PSB:") + out : out;
    run_bytes(CONVERT, QStringList{file(QStringLiteral("src.png"))} + c.args + QStringList{target});
    // The expected pixels are read back from the written file, not from src.png. Whatever the
    // conversion to grey or CMYK changed is then in both pictures, and only the two decoders are
    // compared.
    const QImage expected = convert_rgba(out);
    ASSERT_FALSE(expected.isNull());
    const ImportResult r = import_psd(out, LABEL_4X6, data_dir());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.elements.size(), 1u);
    const QImage got(QString::fromStdString(r.elements[0]["file_path"].get<std::string>()));
    EXPECT_LE(pixel_diff(got, expected).max, c.tolerance);
  }
}

// Our own writer's files (PackBits and raw, 8 and 16 bits, PSB, and Lab, which the image library
// decodes for us) against ImageMagick's reading of them.
TEST_F(PsdImport, WrittenFixturesDecodeLikeImageMagick) {
  const QImage pattern = test_pattern(45, 17);
  // Modes are the format's own numbers: 1 is grey, 3 is RGB, 4 is CMYK and 9 is Lab. Version 2 is
  // the large PSB layout. Only CMYK is allowed a difference, of up to 2.
  struct Case {
    int mode, depth;
    bool rle;
    int version;
  } cases[] = {{3, 8, true, 1}, {3, 16, false, 1}, {1, 8, true, 1}, {4, 8, true, 1}, {3, 8, true, 2}, {9, 8, true, 1}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i);
    PsdSpec spec;
    spec.mode = c.mode, spec.depth = c.depth, spec.rle = c.rle, spec.version = c.version;
    spec.composite = pattern;
    spec.texts = {PsdTextLayer{}};
    const QString path = write_psd(QStringLiteral("w%1.psd").arg(i++), spec);
    const QImage expected = convert_rgba(path);
    ASSERT_FALSE(expected.isNull());
    const ImportResult r = import_psd(path, LABEL_4X6, data_dir());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.elements.size(), 2u);
    const QImage got(QString::fromStdString(r.elements[0]["file_path"].get<std::string>()));
    EXPECT_LE(pixel_diff(got, expected).max, c.mode == 4 ? 2 : 0);
    EXPECT_EQ(r.elements[1]["content"], "Text");
  }
}

// One layer and what must be read from it. The size is in points, before any conversion to dots.
struct TextCase {
  const char* what;
  PsdTextLayer layer;
  QString content, font, color;
  double points;
};

TEST_F(PsdImport, TextLayerStyleIsReadFromTheEngineData) {
  // Starts from the default layer and applies one change, so each row shows just what sets it
  // apart. The untouched default reads as "Text" in Roboto-Bold, 24 points, #ffff00.
  const auto layer = [](auto change) {
    PsdTextLayer t;
    change(t);
    return t;
  };
  const TextCase cases[] = {
      {"font set entry and size", layer([](PsdTextLayer&) {}), "Text", "Roboto-Bold", "#ffff00", 24.0},
      {"blank own text falls back to the engine's", layer([](PsdTextLayer& t) {
         // Spaces alone count as no text, so the fallback cannot simply test for an empty string.
         t.text = QStringLiteral("  ");
         t.engine_text = QStringLiteral("From engine");
       }),
       "From engine", "Roboto-Bold", "#ffff00", 24.0},
      {"a font record gives its name", layer([](PsdTextLayer& t) { t.font_entry = "/Font << /Name (Oswald) >>"; }),
       "Text", "Oswald", "#ffff00", 24.0},
      {"a font text is the name", layer([](PsdTextLayer& t) { t.font_entry = "/Font (Anton)"; }), "Text", "Anton",
       "#ffff00", 24.0},
      {"an index past the set keeps the default", layer([](PsdTextLayer& t) { t.font_entry = "/Font 7"; }), "Text",
       "Arial", "#ffff00", 24.0},
      {"no size: 12 points", layer([](PsdTextLayer& t) { t.size_entry = "/Kerning 0"; }), "Text", "Roboto-Bold",
       "#ffff00", 12.0},
      {"size at least 1", layer([](PsdTextLayer& t) { t.size_entry = "/FontSize 0.2"; }), "Text", "Roboto-Bold",
       "#ffff00", 1.0},
      {"a scaled layer shows its scaled size", layer([](PsdTextLayer& t) { t.scale = 2.5; }), "Text", "Roboto-Bold",
       "#ffff00", 60.0},
      {"colour values are held to 0..255", layer([](PsdTextLayer& t) { t.fill_values = "1 1.7 -0.4 0.5"; }), "Text",
       "Roboto-Bold", "#ff007f", 24.0},
      {"fewer than four values: black", layer([](PsdTextLayer& t) { t.fill_values = "1 0.5 0.5"; }), "Text",
       "Roboto-Bold", "#000000", 24.0},
      {"parentheses and non-ASCII survive the escapes", layer([](PsdTextLayer& t) {
         // The layer's own text is emptied so that the result has to come out of the engine data,
         // where the parentheses, the backslash and the non-ASCII characters are escaped.
         t.text = QString();
         t.engine_text = QStringLiteral("(Größe) \\ 価格");
       }),
       "(Größe) \\ 価格", "Roboto-Bold", "#ffff00", 24.0},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    PsdSpec spec;
    spec.composite = filled(10, 10, qRgb(255, 255, 255));
    spec.texts = {c.layer};
    // Reads the layers without importing, so no fitting or dots per inch enter the numbers. A size
    // of 24 at layer scale 2.5 gives 60 points.
    const PsdDocument doc = read_psd(write_psd(QStringLiteral("t.psd"), spec), import_pixel_cap());
    ASSERT_EQ(doc.layers.size(), 1u);
    const PsdLayer& l = doc.layers[0];
    EXPECT_EQ(_psd_text(l), c.content);
    EXPECT_EQ(_psd_font_info(l).first, c.font);
    EXPECT_DOUBLE_EQ(_psd_font_info(l).second, c.points);
    EXPECT_EQ(_psd_color(l), c.color);
  }
}

// A text layer's width is its bounds' at the fitted scale, at least 20 dots; bounds without a width
// fall back to the label's width at that scale.
TEST_F(PsdImport, TextLayerWidthsFollowTheirBoundsOrTheLabel) {
  struct Case {
    int left, right;
    std::int64_t width;
  } cases[] = {
      {1000, 1600, 244},  // 600 pixels at 0.406
      {1000, 1000, 330},  // no width: the label's 812 dots at 0.406
      {1000, 900, 330},   // bounds turned inside out hold no width either
      {1000, 1010, 20},   // 10 pixels are 4 dots: the least is 20
      {-300, 200, 203},   // partly left of the document: the bounds' width still counts
  };
  PsdSpec spec;
  spec.composite = filled(2000, 1000, qRgb(255, 255, 255));
  for (const Case& c : cases) {
    PsdTextLayer t;
    t.top = 100, t.bottom = 160, t.left = c.left, t.right = c.right;
    // The text must not be blank, or the layer would be skipped and the elements would no longer
    // line up with the cases.
    t.text = QStringLiteral("W%1").arg(c.right);
    spec.texts.push_back(t);
  }
  const ImportResult r = import_psd(write_psd(QStringLiteral("widths.psd"), spec), LABEL_4X6, data_dir());
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  ASSERT_EQ(r.elements.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(r.elements[i + 1]["width"], cases[i].width) << cases[i].left << ".." << cases[i].right;
}

TEST_F(PsdImport, BlankAndUnreadableTextLayersAreSkippedAlone) {
  PsdSpec spec;
  // The document has exactly the label's size, so the scale is 1.
  spec.composite = filled(812, 1218, qRgb(255, 255, 255));
  PsdTextLayer good, blank, broken, deep;
  good.text = QStringLiteral("Keep");
  blank.text = QString();
  blank.engine_text = QStringLiteral(" \r ");
  broken.text = QStringLiteral("Broken");
  broken.broken = true;
  deep.text = QStringLiteral("Deep");
  deep.raw_engine = QByteArray(5000, '[');  // nesting past any limit
  // The readable layer stands after the broken one, which shows that reading goes on past a layer
  // that fails.
  spec.texts = {blank, broken, good, deep};
  const ImportResult r = import_psd(write_psd(QStringLiteral("skip.psd"), spec), LABEL_4X6, data_dir());
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  ASSERT_EQ(r.elements.size(), 3u);
  EXPECT_EQ(r.elements[1]["content"], "Keep");
  // 24 points are 24 x 203 / 72 = 67.7 dots, rounded to 68. The 12 points below give 33.8, rounded
  // to 34.
  EXPECT_EQ(r.elements[1]["font_size"], 68);
  // The engine data is unreadable but the layer's own text stands: Arial 12 points.
  EXPECT_EQ(r.elements[2]["content"], "Deep");
  EXPECT_EQ(r.elements[2]["font"], "Arial");
  EXPECT_EQ(r.elements[2]["font_size"], 34);
}

// Damaged and hostile files end in one clear message, allocate nothing they do not hold and write no
// picture.
TEST_F(PsdImport, DamagedAndHostileFilesAreRefused) {
  PsdSpec spec;
  spec.composite = test_pattern(300, 200);
  spec.texts = {PsdTextLayer{}};
  const QByteArray good = PsdWriter::write(spec);
  // Builds the 26-byte file header by hand, so that it can declare sizes the file does not hold.
  // Numbers are big-endian and the height comes before the width. The literals contain zero bytes,
  // so their lengths are given explicitly.
  const auto header = [](quint32 w, quint32 h, int channels = 3) {
    QByteArray b("8BPS\0\1\0\0\0\0\0\0", 12);
    b.append(char(0)).append(char(channels));
    for (quint32 v : {h, w})
      for (int i = 3; i >= 0; --i) b.append(char(v >> (8 * i)));
    b.append("\0\x08\0\x03", 4);
    return b;
  };
  // A composite whose PackBits table promises far more data than the file holds.
  QByteArray lying = header(1000, 1000);
  lying += QByteArray(12, '\0');  // empty colour data, resources and layers
  lying.append("\0\1", 2);
  // One row length for each of 1000 rows in 3 channels, each claiming 32767 bytes. That promises
  // about 98 million bytes, and none follow.
  for (int i = 0; i < 3000; ++i) lying.append("\x7f\xff", 2);

  const QString damaged = QStringLiteral("Unexpected error:\nThe Photoshop file is damaged or incomplete.");
  // A side of 30000 is still valid in this version of the format, so that case reaches the limit
  // on pixels, while 40000 already fails the header check.
  struct Case {
    const char* what;
    QByteArray bytes;
    QString error;
  } cases[] = {
      {"cut in the header", good.left(20), QStringLiteral("Unexpected error:\nThis is not a Photoshop file.")},
      {"cut in the layers", good.left(400), damaged},
      {"cut in the composite", good.left(good.size() - 300), damaged},
      {"huge declared size", header(30000, 30000) + QByteArray(64, '\0'),
       QStringLiteral("Unexpected error:\nThe Photoshop document is too large to import (30000 x 30000 pixels).")},
      {"side beyond the format", header(40000, 10), damaged + QStringLiteral(" (its header is not valid)")},
      {"no channels", header(10, 10, 0) + QByteArray(64, '\0'), damaged + QStringLiteral(" (its header is not valid)")},
      {"lying PackBits table", lying, damaged},
      {"not a Photoshop file", QByteArray(100, 'x'), QStringLiteral("Unexpected error:\nThis is not a Photoshop file.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportResult r = import_psd(write(QStringLiteral("bad.psd"), c.bytes), LABEL_4X6, data_dir());
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.elements.empty());
  }
  // Checked once after all cases, since they share one data folder: a picture left by any of them
  // would show here.
  EXPECT_TRUE(pictures().isEmpty());
}

}  // namespace
}  // namespace tavorin::test
