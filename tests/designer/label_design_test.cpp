// The design model: creation keys, loading with defaults, refusal of hostile documents, and a JSON
// round trip checked against python3's json module.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

#include "designer/label_design.h"
#include "designer/units.h"

namespace tavorin::test {
namespace {

// Walks the object in its stored order, which for ojson is the order of insertion, so the tests
// can compare key order and not just key sets.
std::vector<std::string> keys_of(const ojson& o) {
  std::vector<std::string> k;
  for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
  return k;
}

TEST(LabelDesign, NewElementsCarryTheirCreationKeysInOrder) {
  const LabelSettings s;  // 812 x 1218
  using V = std::vector<std::string>;
  // These five keys open every element in the table; the tail of the row follows them.
  const V head = {"id", "type", "x", "y", "rotation"};
  const std::vector<std::pair<std::string, V>> table = {
      {"text", {"content", "font_size", "width", "font"}},
      {"barcode128", {"content", "bar_height", "bar_width", "hr_font", "hr_font_size", "hr_gap"}},
      {"upca", {"content", "bar_height", "bar_width", "hr_font", "hr_font_size", "hr_gap"}},
      {"qrcode", {"content", "size"}},
      {"line_h", {"length", "thickness"}},
      {"line_v", {"length", "thickness"}},
      {"box", {"width", "height", "thickness", "corner_radius"}},
      {"circle", {"width", "height", "thickness"}},
      {"grid", {"width", "height", "thickness", "rows", "cols", "corner_radius"}},
      {"image", {"file_path", "width", "height"}},
  };
  // Vector equality fails on a missing, extra or misplaced key. The position is the centre of the
  // default label: 812 / 2 = 406 and 1218 / 2 = 609.
  for (const auto& [type, tail] : table) {
    const ojson e = make_element(type, s, "Open Sans");
    V want = head;
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(keys_of(e), want) << type;
    EXPECT_EQ(e["x"], 406);
    EXPECT_EQ(e["y"], 609);
  }
  EXPECT_EQ(make_element("barcode128", s, "Open Sans")["hr_font"], "Open Sans");
  // A complete UPC-A number with its check digit: (0+2+4+6+8+0) * 3 + (1+3+5+7+9) = 85, and 5 more
  // make 90, the next multiple of ten.
  EXPECT_EQ(make_element("upca", s, "X")["content"], "012345678905");
  EXPECT_EQ(make_element("upca", s, "X")["hr_gap"], 14);
  // An unknown type is refused with DesignError instead of giving a half-filled element.
  EXPECT_THROW(make_element("sparkle", s, "X"), DesignError);
  // An odd label size puts the corner at the floor of the centre.
  EXPECT_EQ(make_element("text", LabelSettings{813, 1219, 203}, "X")["x"], 406);
}

TEST(LabelDesign, IdsAreUniqueEightHexDigits) {
  const QRegularExpression re("^e_[0-9a-f]{8}$");
  std::set<QString> seen;
  // The set drops repeats, so a final size below 200 means that an id came twice. Eight hex digits
  // allow about 4.3 billion values.
  for (int i = 0; i < 200; ++i) {
    const QString id = _new_id();
    EXPECT_TRUE(re.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(LabelDesign, ImagesFitIntoTheCappedLabelBox) {
  struct Case {
    // Native size, then expected size, in a box of 400 dots. 1000 x 500 shrinks by 0.4 to 400 x
    // 200, while 50 x 20 fits and is not enlarged. 3 x 2000 shrinks by 0.2 to 0.6 x 400, and the
    // width is then raised to the minimum of 10. 5 x 5 is raised to 10 on both sides.
    int nw, nh, w, h;
  } cases[] = {{1000, 500, 400, 200}, {50, 20, 50, 20}, {3, 2000, 10, 400}, {401, 401, 400, 400}, {5, 5, 10, 10}};
  for (const auto& c : cases) {
    const ojson e = make_image_element("/tmp/a.png", c.nw, c.nh, LabelSettings{});
    EXPECT_EQ(e["width"], c.w) << c.nw << "x" << c.nh;
    EXPECT_EQ(e["height"], c.h) << c.nw << "x" << c.nh;
  }
  // A small label caps the box at its own size.
  const ojson small = make_image_element("/tmp/a.png", 1000, 1000, LabelSettings{406, 203, 203});
  // The label is 203 dots high, less than 400, so the square picture shrinks by 0.203 and its
  // width follows the height.
  EXPECT_EQ(small["width"], 203);
}

TEST(LabelDesign, LoadingAppliesTheReadersDefaults) {
  // An empty object is a valid design: each part that is absent takes its default rather than
  // causing a refusal.
  LabelDesign d = design_from_dict(ojson::object());
  EXPECT_EQ(d.settings.width_dots, 812);
  EXPECT_EQ(d.settings.height_dots, 1218);
  EXPECT_EQ(d.settings.dpi, 203);
  EXPECT_EQ(d.design_name, "Untitled Label");
  EXPECT_TRUE(d.elements.empty());

  d = design_from_dict(ojson::parse(R"({"label_settings":{"width_dots":600.9,"height_dots":400,"dpi":600},"meta":{}})"));
  EXPECT_EQ(d.settings.width_dots, 600);  // the fraction is cut off
  EXPECT_FALSE(d.settings.portrait());
  EXPECT_EQ(d.settings.dpi, 600);
  // A meta object without a name is treated like a missing meta.
  EXPECT_EQ(d.design_name, "Untitled Label");
}

// Builds the known state for the refusal test: a name and exactly one element. _add_element
// changes the design it is given.
LabelDesign design_of_named(const QString& name) {
  LabelDesign d;
  d.design_name = name;
  _add_element(d, "box", "Open Sans");
  return d;
}

TEST(LabelDesign, HostileDocumentsAreRefusedWhole) {
  // Each text has one thing wrong, from the kind of the root down to single values. 1e12 is far
  // beyond a 32-bit int, whose largest value is 2147483647, and 1e400 does not even fit a double.
  // The element without an id shows that ids are required, not filled in.
  const std::vector<std::string> bad = {
      R"([1,2])",
      R"({"label_settings":{"width_dots":"wide"}})",
      R"({"label_settings":[]})",
      R"({"elements":{"a":1}})",
      R"({"elements":[42]})",
      R"({"elements":[{"type":"text"}]})",
      R"({"elements":[{"id":"e_1","type":"text","x":"left"}]})",
      R"({"elements":[{"id":"e_1","type":"grid","rows":1e12}]})",
      R"({"elements":[{"id":"e_1","type":"text","font_size":1e400}]})",
      R"({"elements":[{"id":"e_1","type":"text","content":["a"]}]})",
      R"({"elements":[{"id":"e_1","type":"text","wrap":"yes"}]})",
      R"({"meta":{"name":7}})",
  };
  for (const auto& text : bad) {
    SCOPED_TRACE(text);
    LabelDesign d = design_of_named("Kept");
    try {
      // Parsing stands inside the try because a text may be refused there or later, in _from_dict.
      // Both must throw DesignError; another exception type would escape the catch and fail the
      // test.
      _from_dict(d, parse_design_json(text));
      // ADD_FAILURE does not leave the test, so the checks for an unchanged design still run.
      ADD_FAILURE() << "accepted";
    } catch (const DesignError&) {
    }
    EXPECT_EQ(d.design_name, "Kept");  // nothing of a refused document was applied
    // The one element is the box from design_of_named; a load that cleared or appended before it
    // had checked the document would change the count.
    EXPECT_EQ(d.elements.size(), 1u);
  }
}

TEST(LabelDesign, DeepNestingIsRefusedBeforeItCanHurt) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "[";
  // The depth sits under an unknown key of an unknown type, so the limit has to cover values the
  // designer does not interpret.
  EXPECT_THROW(parse_design_json(R"({"elements":[{"id":"e","type":"x","k":)" + deep), DesignError);
  std::string ok = R"({"elements":[{"id":"e","type":"mystery","k":)";
  // With the root object, the elements list and the element itself this makes 23 levels, which
  // must still be accepted. The text added below closes the last three.
  for (int i = 0; i < 20; ++i) ok += "[";
  for (int i = 0; i < 20; ++i) ok += "]";
  EXPECT_NO_THROW(validate_design(parse_design_json(ok + "}]}")));
  // Large but plausible values load; they are clamped where they are used.
  EXPECT_NO_THROW(design_from_dict(ojson::parse(R"({"elements":[{"id":"e","type":"grid","rows":1e9}]})")));
}

// Runs a python3 script on `text` written to a file (its path is sys.argv[1]); returns the output.
QByteArray python_on(const std::string& text, const char* script) {
  // The folder is deleted when dir goes out of scope, which happens after the process has been
  // waited for, so the script can still read its file.
  QTemporaryDir dir;
  QFile f(dir.filePath("d.json"));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.data(), qint64(text.size()));
  // Closing writes out the buffered bytes; without it python3 could start on an empty or partial
  // file.
  f.close();
  QProcess p;
  p.start("/usr/bin/python3", {"-c", script, f.fileName()});
  // Waits at most 30 seconds. A script that raises an error ends with a nonzero exit code, and its
  // error text becomes the failure message.
  p.waitForFinished(30000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

// What python3 writes back after reading the text and dumping it with two-blank indentation.
QByteArray python_redump(const std::string& text) {
  // Writes bytes to stdout.buffer, so the result does not depend on the locale's encoding and has
  // no line break added at the end.
  return python_on(text,
                   "import json,sys\n"
                   "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                   "sys.stdout.buffer.write(json.dumps(d,indent=2,ensure_ascii=False).encode('utf-8'))");
}

// The keys of each object of a design text, in the order python3's json reads them.
QString python_key_order(const std::string& text) {
  // Joining a dictionary joins its keys. The groups are the root, label_settings and meta,
  // separated by bars; a missing group makes the script fail. trimmed removes the line break that
  // print adds.
  return QString::fromUtf8(python_on(text,
                                     "import json,sys\n"
                                     "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                                     "print(' '.join(d), '|', ' '.join(d['label_settings']), '|', ' '.join(d['meta']))"))
      .trimmed();
}

TEST(LabelDesign, SavedJsonMatchesPythonWithKnownKeysFirstAndUnknownKeysKept) {
  // The values sit where two JSON writers tend to differ. Python writes 1e20 as 1e+20 but 1e15 as
  // 1000000000000000.0, keeps empty lists and objects on one line, and escapes the control
  // character while leaving other non-ASCII text raw. Unknown keys are mixed in between known
  // ones.
  const std::string source = R"({
  "version": "0.9",
  "label_settings": {"width_dots": 600, "future": true, "height_dots": 400, "dpi": 300},
  "plugin_data": {"z": 1, "a": [1.5, -0.25, 1e20, 1e15, 1234567890123456.0, [], {}]},
  "elements": [
    {"id": "e_aaaaaaaa", "type": "text", "zeta": 1, "x": 3, "content": "Grüße \"quoted\" \\ 東京 ✓ \u0001", "alpha": null},
    {"id": "e_bbbbbbbb", "type": "hologram", "depth": {"layers": [3, 2, 1]}, "x": -7}
  ],
  "meta": {"name": "Etikett ✓", "modified": "2020-01-01T00:00:00", "author": "someone"}
})";
  LabelDesign d = design_from_dict(parse_design_json(source));
  EXPECT_EQ(d.design_name, "Etikett ✓");
  const std::string out = dump_design_json(_to_dict(d));
  // Python reads the output and writes it again, so equality shows that the text already has
  // Python's form. It would not show a value lost on loading; the comparisons with the source
  // below do that.
  EXPECT_EQ(QByteArray::fromStdString(out), python_redump(out));
  // Known keys come in a fixed order and unknown ones after them, at each of the three levels:
  // future stood second in its object and is now last.
  EXPECT_EQ(python_key_order(out),
            "version label_settings elements meta plugin_data | width_dots height_dots dpi future | name modified author");

  const ojson back = ojson::parse(out);
  // The version is not carried over: 0.9 was loaded and 1.0 is written.
  EXPECT_EQ(back["version"], "1.0");
  EXPECT_EQ(back["plugin_data"], ojson::parse(source)["plugin_data"]);
  EXPECT_EQ(back["label_settings"]["future"], true);
  EXPECT_EQ(back["elements"], ojson::parse(source)["elements"]);  // unknown keys and types, in place
  // Elements are not reordered, unlike the objects around them: zeta keeps its place between type
  // and x.
  EXPECT_EQ(keys_of(back["elements"][0]), (std::vector<std::string>{"id", "type", "zeta", "x", "content", "alpha"}));
  EXPECT_EQ(back["meta"]["author"], "someone");
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")
                  .match(QString::fromStdString(back["meta"]["modified"].get<std::string>()))
                  .hasMatch());
}

TEST(LabelDesign, ADesignWithoutVersionOrInAnotherOrderSavesInTheFileOrder) {
  // The first source has its keys in another order and no version. The second has the groups
  // reversed, empty settings and no modified entry, so these must be filled in as well as ordered.
  const std::string sources[] = {
      R"({"label_settings": {"dpi": 203, "height_dots": 1218, "width_dots": 812}, "elements": [], "meta": {"modified": "x", "name": "A"}})",
      R"({"meta": {"name": "A"}, "elements": [], "label_settings": {}, "version": "1.0"})",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const std::string out = dump_design_json(_to_dict(design_from_dict(parse_design_json(source))));
    EXPECT_EQ(python_key_order(out), "version label_settings elements meta | width_dots height_dots dpi | name modified");
  }
}

TEST(LabelDesign, AFreshDesignSavesInTheFileOrder) {
  LabelDesign d;
  // The blanks must survive saving, so the name is stored as typed and not trimmed.
  d.design_name = "  padded  ";
  _add_element(d, "qrcode", "Open Sans");
  const std::string out = dump_design_json(_to_dict(d));
  EXPECT_EQ(QByteArray::fromStdString(out), python_redump(out));
  const ojson back = ojson::parse(out);
  EXPECT_EQ(keys_of(back), (std::vector<std::string>{"version", "label_settings", "elements", "meta"}));
  EXPECT_EQ(back["meta"]["name"], "  padded  ");
  EXPECT_EQ(back["label_settings"], ojson::parse(R"({"width_dots":812,"height_dots":1218,"dpi":203})"));
}

TEST(Units, RoundingRules) {
  // Halves go to the even neighbour, as in Python's round: 2.5 gives 2 and 3.5 gives 4. The usual
  // C++ std::round would give 3 and 4.
  EXPECT_EQ(rounded(2.5), 2);
  EXPECT_EQ(rounded(3.5), 4);
  EXPECT_EQ(rounded(-2.5), -2);
  // whole cuts towards zero, so -2.9 gives -2 and not -3. A value no integer can hold throws
  // instead of being converted, which would be undefined behaviour.
  EXPECT_EQ(whole(-2.9), -2);
  EXPECT_EQ(whole(2.9), 2);
  EXPECT_THROW(whole(1e300), std::out_of_range);
  // Python's rules for negative numbers: -7 / 2 is -3.5 and goes down to -4, where C++ division
  // gives -3. Likewise -30 modulo 360 is 330, which keeps angles from 0 to 359, where C++ gives
  // -30.
  EXPECT_EQ(floor_div(-7, 2), -4);
  EXPECT_EQ(floor_div(7, 2), 3);
  EXPECT_EQ(floor_mod(-30, 360), 330);
  // The emoji takes two UTF-16 units, so the QString has length 4 but holds three characters.
  EXPECT_EQ(code_points(QString::fromUtf8("a😀b")), 3);
  // 203 dots at 203 dpi are one inch, or 25.4 mm. The conversions use floating point, hence the
  // small tolerance.
  EXPECT_NEAR(dots_to_mm(203, 203), 25.4, 1e-9);
  EXPECT_NEAR(cm_to_dots(2.54, 300), 300, 1e-9);
  EXPECT_NEAR(dots_to_inches(600, 300), 2.0, 1e-12);
}

TEST(LabelDesign, ConstantTables) {
  EXPECT_EQ(LABEL_PRESETS().size(), 6u);
  EXPECT_STREQ(LABEL_PRESETS()[0].name, "4\" × 6\"  (203 dpi)");
  EXPECT_EQ(GRAY_BY_HEX("#929292"), "Gray");
  EXPECT_EQ(GRAY_BY_HEX("#6d6d6d"), "Dark Gray");
  // A colour outside the table gives an empty name, not an error.
  EXPECT_EQ(GRAY_BY_HEX("#123456"), "");
  EXPECT_EQ(GRAY_BY_NAME("Near Black"), "#242424");
  EXPECT_EQ(FONT_FILE_MAP_ENTRIES().size(), 22u);
  int variants = 0;
  // Leaving out the pair 0, 0 gives three combinations for each of the 22 families, 66 in all. 42
  // of them have a file, so callers must be ready for the 24 that have none.
  for (const auto& [fam, file] : FONT_FILE_MAP_ENTRIES())
    for (int b = 0; b < 2; ++b)
      for (int i = 0; i < 2; ++i)
        if ((b || i) && FONT_VARIANT_MAP(fam, b, i)) ++variants;
  EXPECT_EQ(variants, 42);
}

}  // namespace
}  // namespace tavorin::test
