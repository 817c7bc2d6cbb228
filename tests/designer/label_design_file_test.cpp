// The .tvlbl design file, read by python3 as any other program would: the marker found from the end,
// the JPEG from FFD8 to FFD9 opened with PIL, the design text compared with json.dumps(indent=2,
// ensure_ascii=False). Files made by python3 open here; garbage and hostile files are refused.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "designer/label_design_file.h"
#include "designer/label_renderer.h"
#include "designer_test_util.h"
#include "handoff_oracles.h"
#include "support/fake_file_type_registry.h"

namespace tavorin {
namespace {

using test::design_of;
using test::run_python;

// Run by python3 on a saved design. rindex takes the last marker, and i + 7 steps over its seven
// bytes (a zero, five letters, a zero). The picture is decoded twice, once from the cut-out bytes
// and once from the whole file, because a viewer knows nothing of the tail. Brightness is sampled
// at every seventh pixel, five pixels away from the borders and the middle, so blurred JPEG edges
// do not count. The raw string passes the backslash escapes on for Python to decode.
const char* const PY_READ = R"(
import io, json, sys
from PIL import Image
raw = open(sys.argv[1], 'rb').read()
i = raw.rindex(b'\x00TVLBL\x00')
jpeg, tail = raw[:i], raw[i + 7:].decode('utf-8')
im = Image.open(io.BytesIO(jpeg)); im.load()
viewer = Image.open(sys.argv[1]); viewer.load()
g = im.convert('L')
w, h = g.size
left = sum(g.getpixel((x, y)) for x in range(5, w // 2 - 5, 7) for y in range(5, h - 5, 7))
right = sum(g.getpixel((x, y)) for x in range(w // 2 + 5, w - 5, 7) for y in range(5, h - 5, 7))
d = json.loads(tail)
print(json.dumps({
  'soi_eoi': jpeg[:2] == b'\xff\xd8' and jpeg[-2:] == b'\xff\xd9',
  'jpeg': [im.format, w, h], 'viewer': [viewer.format, viewer.size[0], viewer.size[1]],
  'left_darker': left < right * 0.5,
  'same_text': json.dumps(d, indent=2, ensure_ascii=False) == tail,
  'final_lf': tail.endswith('\n'), 'bom': tail.startswith('\ufeff'),
  'name': d['meta']['name'], 'elements': len(d['elements']), 'keys': list(d)}, ensure_ascii=False))
)";

// The script's one line of JSON becomes an object that the tests query by key. EXPECT is used
// because ASSERT needs a void function. Output that does not parse gives an empty object, so
// checks that expect true, a name or a count then fail as well.
QJsonObject python_read(const QString& path) {
  const QString out = run_python(PY_READ, {path});
  EXPECT_FALSE(out.startsWith("ERROR")) << out.toStdString();
  return QJsonDocument::fromJson(out.toUtf8()).object();
}

// A design whose left half is a black box, so the preview's picture can be told from a blank one.
LabelDesign half_black(int w, int h) {
  // For 812 x 1218 the box is 405 x 1217 dots and the text starts at x 416, clear of the black
  // half. The text mixes Latin, Japanese and a symbol to exercise UTF-8, and the plugin key is an
  // extra that has to survive saving.
  LabelDesign d = design_of(w, h,
                            {{{"id", "e_00000001"}, {"type", "box"}, {"x", 0}, {"y", 0}, {"width", w / 2 - 1}, {"height", h - 1},
                              {"fill_color", "#000000"}},
                             {{"id", "e_00000002"}, {"type", "text"}, {"x", w / 2 + 10}, {"y", 10}, {"content", "Größe 東京 ✓"},
                              {"font_size", 8}, {"plugin", {{"kept", true}}}}});
  d.design_name = QString::fromUtf8("Étiquette ✓");
  return d;
}

// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray read_all(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so one path can be reused for content of different length. The ASSERT
// leaves just this helper, not the calling test. The bytes reach the disk when f is destroyed on
// return.
void write_all(const QString& p, const QByteArray& b) {
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(b);
}

TEST(DesignFile, SavedFileIsAPictureThenTheMarkerThenPythonsJson) {
  QTemporaryDir dir;
  struct Case {
    // preview_h is the label height scaled to a picture 480 wide: 1218 * 480 / 812 = 720, 203 *
    // 480 / 406 = 240, 812 * 480 / 1218 = 320. Tall, wide and larger labels are covered.
    int w, h, preview_h;
  } cases[] = {{812, 1218, 720}, {406, 203, 240}, {1200, 1800, 720}, {1218, 812, 320}};
  for (const Case& c : cases) {
    const QString path = dir.filePath(QString("label_%1x%2.tvlbl").arg(c.w).arg(c.h));
    // An empty string is the success result; a failure returns its message instead.
    ASSERT_EQ(save_design_file(half_black(c.w, c.h), path), QString());
    const QJsonObject r = python_read(path);
    EXPECT_TRUE(r["soi_eoi"].toBool()) << c.w;
    // The array holds a string and two numbers; turning it into a string list makes the numbers
    // text, so one comparison covers format, width and height.
    EXPECT_EQ(r["jpeg"].toVariant().toStringList(), (QStringList{"JPEG", "480", QString::number(c.preview_h)})) << c.w;
    // Any picture viewer shows the whole file as the label picture.
    EXPECT_EQ(r["viewer"].toVariant().toStringList(), (QStringList{"JPEG", "480", QString::number(c.preview_h)})) << c.w;
    EXPECT_TRUE(r["left_darker"].toBool()) << c.w;
    EXPECT_TRUE(r["same_text"].toBool()) << c.w;
    EXPECT_FALSE(r["final_lf"].toBool());
    EXPECT_FALSE(r["bom"].toBool());
    EXPECT_EQ(r["name"].toString(), QString::fromUtf8("Étiquette ✓"));
    EXPECT_EQ(r["elements"].toInt(), 2);
    // Python dictionaries keep the order of the file, so this checks the order of the top-level
    // keys as well as their names.
    EXPECT_EQ(r["keys"].toVariant().toStringList(), (QStringList{"version", "label_settings", "elements", "meta"}));
  }
  // Raw non-ASCII text, not \u escapes; no temporary files are left beside the saved ones.
  const QByteArray raw = read_all(dir.filePath("label_812x1218.tvlbl"));
  EXPECT_TRUE(raw.contains("\"content\": \"Größe 東京 ✓\""));
  // Four cases were saved under four different names, so a fifth listed file would be a leftover
  // of saving.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}

TEST(DesignFile, SaveAndOpenKeepTheWholeDesign) {
  QTemporaryDir dir;
  // The source holds things the designer has no use for: an unknown element type, a null, an extra
  // setting, an extra meta key and an extra top-level object. They must come through loading,
  // saving and opening again.
  const std::string source = R"({"version": "0.9", "label_settings": {"width_dots": 600, "height_dots": 400, "dpi": 300, "x": 1},
    "elements": [{"id": "e_aaaaaaaa", "type": "hologram", "depth": [1, 2]},
                 {"id": "e_bbbbbbbb", "type": "qrcode", "content": "https://example.com", "size": 100, "z": null}],
    "meta": {"name": "Q ✓", "modified": "2020-01-01T00:00:00", "author": "a"}, "extra": {"keep": 1e15}})";
  const LabelDesign d = design_from_dict(parse_design_json(source));
  const QString path = dir.filePath("d.tvlbl");
  ASSERT_EQ(save_design_file(d, path), QString());
  const OpenedDesign o = open_design_file(path);
  // Asserted rather than expected, because the lines below dereference the design.
  ASSERT_TRUE(o.design) << o.error.toStdString();
  EXPECT_EQ(o.error, QString());
  EXPECT_EQ(o.design->settings.width_dots, 600);
  EXPECT_EQ(o.design->settings.dpi, 300);
  EXPECT_EQ(o.design->design_name, QString::fromUtf8("Q ✓"));
  // Compared with the source parsed afresh, not with d, so a loss in the first load shows up too.
  EXPECT_EQ(o.design->elements, parse_design_json(source)["elements"]);
  // _to_dict supplies a modified entry even for a design loaded without one, so the two results
  // may differ there. It is taken out of both before the rest is compared.
  ojson again = _to_dict(*o.design), first = _to_dict(d);
  again["meta"].erase("modified");
  first["meta"].erase("modified");
  EXPECT_EQ(again, first);
  EXPECT_EQ(again["extra"]["keep"], 1e15);
}

TEST(DesignFile, UnpackFindsTheLastMarkerAndReadsLegacyFiles) {
  // There is no label_settings here, and the results below must equal this object exactly: unpack
  // returns the parsed text as it is and leaves defaults to the later loading step.
  const ojson design = {{"version", "1.0"}, {"elements", ojson::array()}, {"meta", {{"name", "n"}}}};
  // A picture whose bytes contain the marker by chance.
  const QByteArray jpeg = QByteArray("\xff\xd8 data ", 8) + QByteArray(MAGIC, MAGIC_SIZE) + QByteArray("{\"x\":1} more \xff\xd9", 15);
  // The packed bytes now hold two markers. A search from the front would cut at the one inside the
  // picture and try to read the picture's remaining bytes as the design.
  EXPECT_EQ(unpack(pack(jpeg, design)), design);
  EXPECT_EQ(unpack(QByteArray::fromStdString(design.dump())), design);  // legacy: JSON alone
  // The layout is plain concatenation of picture, marker and text. The single letter shows that
  // pack does not require the first part to be a JPEG.
  EXPECT_EQ(pack("J", design), QByteArray("J") + QByteArray(MAGIC, MAGIC_SIZE) + QByteArray::fromStdString(dump_design_json(design)));

  // A file python3 made on its own, with PIL's JPEG, opens here; so does its legacy form.
  QTemporaryDir dir;
  const QString out = run_python(R"(
import io, json, sys
from PIL import Image
b = io.BytesIO(); Image.new('RGB', (48, 32), 'white').save(b, 'JPEG', quality=90)
d = {'version': '1.0', 'label_settings': {'width_dots': 406, 'height_dots': 203, 'dpi': 203},
     'elements': [{'id': 'e_12345678', 'type': 'text', 'x': 1, 'y': 2, 'content': 'Grüße'}], 'meta': {'name': 'Py'}}
open(sys.argv[1], 'wb').write(b.getvalue() + b'\x00TVLBL\x00' + json.dumps(d, indent=2, ensure_ascii=False).encode())
open(sys.argv[2], 'w', encoding='utf-8').write(json.dumps(d))
print('ok')
)",
                                 {dir.filePath("py.tvlbl"), dir.filePath("legacy.tvlbl")});
  // The script prints ok as its last step, so this confirms that both files were written before
  // they are opened.
  ASSERT_EQ(out, "ok");
  for (const char* name : {"py.tvlbl", "legacy.tvlbl"}) {
    const OpenedDesign o = open_design_file(dir.filePath(name));
    ASSERT_TRUE(o.design) << name << ": " << o.error.toStdString();
    EXPECT_EQ(o.design->settings.width_dots, 406);
    EXPECT_EQ(o.design->design_name, "Py");
    EXPECT_EQ(o.design->elements[0]["content"], "Grüße");
  }
}

TEST(DesignFile, GarbageAndHostileFilesAreRefusedWithAReason) {
  QTemporaryDir dir;
  // The length is passed because the marker starts with a zero byte, where a plain C string would
  // end at once. Used as a prefix, M makes a file with an empty picture.
  const QByteArray M(MAGIC, MAGIC_SIZE);
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* error;
  };
  // The third field is a piece of the expected message, so each file must fail for its own reason.
  // Without a marker the whole file is read as text: the plain JPEG therefore fails on its byte
  // 0xFF, which cannot occur in UTF-8. The million open brackets must end in a message too, where
  // code calling itself once per level could exhaust the stack.
  const Case cases[] = {
      {"empty file", "", "not valid JSON"},
      {"anything after the JSON", M + "{\"elements\": []} trailing", "not valid JSON"},
      {"a plain JPEG", QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11) + QByteArray(200, '\x7f') + "\xff\xd9", "not valid UTF-8"},
      {"not UTF-8 after the marker", M + "{\"meta\": {\"name\": \"\xff\xfe\"}}", "not valid UTF-8"},
      {"a list, not a design", M + "[1, 2]", "not a JSON object"},
      {"nested a million deep", M + QByteArray(1000000, '['), "nested too deeply"},
      {"elements not a list", M + "{\"elements\": {\"a\": 1}}", "elements is not a list"},
      {"a size that is text", M + "{\"label_settings\": {\"width_dots\": \"wide\"}}", "is not a number"},
      {"an element without id", M + "{\"elements\": [{\"type\": \"text\"}]}", "has no text id"},
      {"a marker and nothing", M, "not valid JSON"},
  };
  for (const Case& c : cases) {
    const QString p = dir.filePath("bad.tvlbl");
    write_all(p, c.bytes);
    const OpenedDesign o = open_design_file(p);
    EXPECT_FALSE(o.design) << c.what;
    EXPECT_TRUE(o.error.contains(c.error)) << c.what << ": " << o.error.toStdString();
  }
  // Paths that are no design file at all.
  const QString fifo = dir.filePath("pipe.tvlbl");
  // Opening a pipe for reading blocks until somebody writes to it. The kind of file must therefore
  // be checked before it is opened, or this test would hang.
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const QString huge = dir.filePath("huge.tvlbl");
  {
    // The inner block closes the file before it is used as a path below. Its size is one byte over
    // the limit.
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(MAX_DESIGN_FILE_BYTES + 1));  // sparse: no disk is used
  }
  const std::pair<QString, const char*> paths[] = {{dir.filePath("missing.tvlbl"), "does not exist"},
                                                   {dir.path(), "Not a design file"},
                                                   {fifo, "Not a design file"},
                                                   {huge, "too large"}};
  for (const auto& [p, error] : paths) {
    const OpenedDesign o = open_design_file(p);
    EXPECT_FALSE(o.design) << p.toStdString();
    EXPECT_TRUE(o.error.contains(error)) << p.toStdString() << ": " << o.error.toStdString();
  }
}

TEST(DesignFile, AFailedSaveSaysWhyAndLeavesTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("keep.tvlbl");
  ASSERT_EQ(save_design_file(half_black(406, 203), path), QString());
  const QByteArray before = read_all(path);
  // A label the renderer cannot draw fails the save; the file written before stays.
  LabelDesign bad = half_black(406, 203);
  // The design itself is still well formed; the failure comes from the width, which is beyond what
  // the renderer draws.
  bad.settings.width_dots = 2'000'000;
  const QString err = save_design_file(bad, path);
  EXPECT_TRUE(err.contains("too large to render")) << err.toStdString();
  // The old bytes must be identical, so a save may not truncate its target before the new content
  // is complete.
  EXPECT_EQ(read_all(path), before);
  // A folder that does not exist cannot take the file.
  const QString nowhere = dir.filePath("no/such/folder/x.tvlbl");
  // The message names the full path, which tells the user which target failed.
  EXPECT_TRUE(save_design_file(half_black(406, 203), nowhere).startsWith("Could not write " + nowhere));
  // After both failures the folder lists just the file saved at the start.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.tvlbl"});
}

TEST(DesignFileType, TheDesktopIsToldOfAJpegSubTypeWithTheProgramOnlyWhenInstalled) {
  // The fake collects registrations in memory, so the desktop of the machine running the test is
  // left untouched.
  test::FakeFileTypeRegistry reg;
  // Made larger than the expected icon: 160 x 160 has to come out as 128 x 128.
  QImage logo(160, 160, QImage::Format_ARGB32);
  logo.fill(Qt::darkGreen);
  register_file_type(reg, "/usr/local/bin/tavorin", logo);
  register_file_type(reg, {}, QImage());
  // Asserted first because both entries are indexed below.
  ASSERT_EQ(reg.registered.size(), 2u);
  const FileTypeRegistration& r = reg.registered[0];
  EXPECT_EQ(r.mime_type, "application/x-tavorin-label");
  EXPECT_EQ(r.glob, "*.tvlbl");
  EXPECT_EQ(r.parent_type, "image/jpeg");
  EXPECT_EQ(r.comment, "Tavorin Label");
  EXPECT_EQ(r.program, "/usr/local/bin/tavorin");
  EXPECT_EQ(QImage::fromData(r.icon_png, "PNG").size(), QSize(128, 128));
  // A development run: no open command, and no icon when there is none.
  EXPECT_EQ(reg.registered[1].program, QString());
  EXPECT_TRUE(reg.registered[1].icon_png.isEmpty());
  // A registry that fails never stops the caller.
  reg.fail = true;
  EXPECT_NO_THROW(register_file_type(reg, {}, logo));
  // Two semicolons separate the entries of a Qt file dialog filter, so this text offers two
  // choices.
  EXPECT_EQ(design_file_filters(), "Tavorin Label (*.tvlbl);;All files (*)");
}

}  // namespace
}  // namespace tavorin
