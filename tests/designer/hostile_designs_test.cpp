// Hostile designs through the real readers and commands: texts written by python3's json (a million
// empty elements, an object with a million keys, lists just past the bound), bad colours on every
// element kind, a 100,000-word wrapping text. Each must be refused or taken in time linear in its
// size; the watchdog below only tells a hang from an answer, it measures no speed (bench/ does).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "designer/designer_test_util.h"
#include "designer/element_commands.h"
#include "designer/label_design_file.h"
#include "designer/label_fonts.h"
#include "designer/label_renderer.h"

namespace tavorin::test {
namespace {

// Runs `fn` here (fonts and the renderer belong to the thread that uses them) under a watchdog that
// ends the whole program with a message when `fn` has not answered after `seconds`: a hang then
// fails the test instead of holding the run. True when `fn` returned.
template <typename Fn>
bool answers_within(int seconds, Fn fn) {
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return finished; })) {
      std::fprintf(stderr, "hung: no answer after %d seconds\n", seconds);
      std::_Exit(3);
    }
  });
  fn();
  {
    const std::lock_guard lock(m);
    finished = true;
  }
  cv.notify_one();
  watchdog.join();
  return true;
}
constexpr int HANG_SECONDS = 30;  // the faults took minutes; an answer takes well under a second

// Writes what the python expression `expr` builds, as json.dumps text, to `path`.
void python_json(const QString& path, const QString& expr, const QString& prefix = {}) {
  QProcess py;
  py.start("/usr/bin/python3",
           {"-c", "import json, sys\nopen(sys.argv[1], 'w').write(sys.argv[2] + json.dumps(" + expr + "))", path, prefix});
  ASSERT_TRUE(py.waitForFinished(60000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
}

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString BOX = "{'id': 'e_%d' % i, 'type': 'box', 'x': i % 700, 'y': i % 1100}";

TEST(HostileDesigns, DesignFilesAreRefusedOrOpenedWithoutHanging) {
  QTemporaryDir dir;
  struct Row {
    const char* name;
    QString expr;
    const char* refusal;  // nullptr: opens
    std::size_t elements = 0;
  } rows[] = {
      {"a million empty elements", "{'elements': [{}] * 1000000}", "too many elements"},
      {"one past the bound", "{'elements': [" + BOX + " for i in range(10001)]}", "too many elements"},
      {"exactly the bound", "{'elements': [" + BOX + " for i in range(10000)]}", nullptr, 10000},
      {"a million keys in meta", "{'elements': [], 'meta': {'k%d' % i: i for i in range(1000000)}}", "too many keys"},
      {"a million unknown keys at the top", "dict({'k%d' % i: 0 for i in range(1000000)}, elements=[])", "too many keys"},
      {"an element with 300 keys", "{'elements': [dict({'k%d' % i: 0 for i in range(300)}, id='e_1', type='box')]}",
       "too many keys"},
      {"a million entries in an unknown list", "{'elements': [], 'extra': [0] * 1000000}", nullptr, 0},
      {"nested a hundred deep", "{'elements': [], 'extra': eval('[' * 100 + ']' * 100)}", "nested too deeply"},
      // The parser quotes the token it stopped at: a 10 KB colour cut short by a control character.
      {"a broken 10 KB colour", "{'elements': [{'id': 'e_1', 'type': 'box', 'color': '#' + 'z' * 10240}]}", "not valid JSON"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QString path = dir.filePath(QString(r.name).replace(' ', '_') + ".tvlbl");
    python_json(path, r.expr);
    if (QString(r.name) == "a broken 10 KB colour") {
      QByteArray raw = read_all(path);
      raw.insert(raw.indexOf("zzzz") + 9000, '\x01');
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(raw);
    }
    auto opened = std::make_shared<OpenedDesign>();
    ASSERT_TRUE(answers_within(HANG_SECONDS, [opened, path] { *opened = open_design_file(path); }));
    if (r.refusal) {
      EXPECT_FALSE(opened->design);
      EXPECT_TRUE(opened->error.contains(r.refusal)) << opened->error.toStdString();
      EXPECT_LT(opened->error.size(), 500);  // what lands in the box is short
    } else {
      ASSERT_TRUE(opened->design) << opened->error.toStdString();
      EXPECT_EQ(opened->design->elements.size(), r.elements);
    }
  }
}

TEST(HostileDesigns, ClipboardTextIsRefusedOrTakenWithoutHanging) {
  QTemporaryDir dir;
  struct Row {
    const char* name;
    QString expr;
    std::size_t pasted;
  } rows[] = {
      {"a million empty objects", "[{}] * 1000000", 0},
      {"a million boxes", "[" + BOX + " for i in range(1000000)]", 0},
      {"one past the bound", "[" + BOX + " for i in range(10001)]", 0},
      {"the bound", "[" + BOX + " for i in range(10000)]", 10000},
      {"a box with a million keys", "[dict({'k%d' % i: 0 for i in range(1000000)}, type='box')]", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QString path = dir.filePath("clip.txt");
    python_json(path, r.expr, CLIPBOARD_TAG);
    const QString text = QString::fromUtf8(read_all(path));
    auto got = std::make_shared<ojson>();
    ASSERT_TRUE(answers_within(HANG_SECONDS, [got, text] { *got = elements_from_clipboard(text); }));
    EXPECT_EQ(got->size(), r.pasted);
  }
}

// A session of `n` boxes, the first of them selected.
void fill_session(DesignSession& s, std::size_t n) {
  LabelDesign d;
  for (std::size_t i = 0; i < n; ++i) d.elements.push_back(elem_at("e_" + std::to_string(i), "box", 10, 10));
  s.install(std::move(d));
  if (n) s.select_only("e_0");
}

TEST(HostileDesigns, EveryRoadThatAddsElementsStopsAtTheOneBound) {
  const ojson two = ojson::array({elem_at("p_1", "box", 0, 0), elem_at("p_2", "line_h", 0, 0)});
  struct Road {
    const char* name;
    std::size_t adds;
    std::function<bool(DesignSession&, DesignHistory&)> run;  // true when it added
  } roads[] = {
      {"paste", 2, [&](DesignSession& s, DesignHistory& h) { return !paste_elements(s, h, two).empty(); }},
      {"duplicate", 1, [](DesignSession& s, DesignHistory& h) { return !duplicate_selected(s, h).empty(); }},
      {"import", 2, [&](DesignSession& s, DesignHistory& h) { return !add_elements(s, h, two).empty(); }},
      {"add", 1, [](DesignSession& s, DesignHistory&) {
         return !s.add(make_element("text", s.doc.settings, "Open Sans")).isEmpty();
       }},
      {"alt-drag copy", 1, [](DesignSession& s, DesignHistory&) { return !s.append_copy("e_0").isEmpty(); }},
  };
  for (const Road& r : roads) {
    SCOPED_TRACE(r.name);
    for (const std::size_t have : {MAX_ELEMENTS - r.adds, MAX_ELEMENTS - r.adds + 1, MAX_ELEMENTS}) {
      DesignSession s;
      DesignHistory h;
      fill_session(s, have);
      const bool fits = have + r.adds <= MAX_ELEMENTS;
      EXPECT_EQ(element_room_problem(have, r.adds).isEmpty(), fits) << have;
      const std::uint64_t rev = s.revision();
      EXPECT_EQ(r.run(s, h), fits) << have;
      if (fits) continue;
      // Refused before anything changed: no element, no undo step, no new revision.
      EXPECT_EQ(s.elements.size(), have);
      EXPECT_EQ(s.revision(), rev);
      EXPECT_FALSE(h._undo(s));
    }
  }
  EXPECT_TRUE(element_room_problem(MAX_ELEMENTS, 1).contains("at most 10000 elements"));
}

TEST(HostileDesigns, SaveWritesNothingThatOpenWouldRefuse) {
  QTemporaryDir dir;
  LabelDesign at_bound, past;
  for (std::size_t i = 0; i < MAX_ELEMENTS + 1; ++i) {
    const ojson e = elem_at("e_" + std::to_string(i), "box", double(i % 700), double(i % 1100));
    if (i < MAX_ELEMENTS) at_bound.elements.push_back(e);
    past.elements.push_back(e);
  }
  const QString ok = dir.filePath("ok.tvlbl");
  ASSERT_EQ(save_design_file(at_bound, ok), QString());
  const OpenedDesign reopened = open_design_file(ok);
  ASSERT_TRUE(reopened.design) << reopened.error.toStdString();
  EXPECT_EQ(reopened.design->elements.size(), MAX_ELEMENTS);

  const QString refused = dir.filePath("past.tvlbl");
  const QString err = save_design_file(past, refused);
  EXPECT_TRUE(err.contains("too many elements")) << err.toStdString();
  EXPECT_FALSE(QFile::exists(refused));
  // A value Open would refuse is refused by Save too.
  LabelDesign bad_number;
  bad_number.elements.push_back(elem_at("e_1", "box", 0, 0, {{"width", "wide"}}));
  EXPECT_TRUE(save_design_file(bad_number, refused).contains("is not a number"));
  EXPECT_FALSE(QFile::exists(refused));
  // Nor a file larger than Open reads.
  LabelDesign huge;
  const std::string text(1 << 20, 'x');
  for (int i = 0; i < int(MAX_DESIGN_FILE_BYTES >> 20) + 1; ++i)
    huge.elements.push_back(elem_at("e_" + std::to_string(i), "note", 0, 0, {{"blob", text}}));  // kept, drawn by nobody
  EXPECT_TRUE(save_design_file(huge, refused).contains("too large to save"));
  EXPECT_FALSE(QFile::exists(refused));
}

// Each kind with a bad `color`, and each filled kind with a bad `fill_color`, beside a black marker
// box: the file opens, pastes and saves again with its value kept, the marker is drawn, and the kind
// is drawn in its key's default (black, or no fill).
TEST(HostileDesigns, ABadColourTakesTheKeysDefaultEverywhere) {
  QTemporaryDir dir;
  const std::string ten_kb = "#" + std::string(10240, 'z');
  const std::vector<std::string> bad = {"#zzzzzz", "#12", "red", "#0000000", "", ten_kb};
  struct Kind {
    const char* type;
    ojson keys;
    QPoint ink;  // a pixel the element draws in its colour
    const char* key = "color";
  } kinds[] = {
      {"text", {{"content", "HHHH"}, {"font_size", 60}, {"width", 300}}, {}},
      {"text", {{"content", "HHHH HHHH HHHH"}, {"font_size", 60}, {"width", 200}, {"wrap", true}}, {}},
      {"line_h", {{"length", 100}, {"thickness", 6}}, {150, 103}},
      {"line_v", {{"length", 100}, {"thickness", 6}}, {103, 150}},
      {"box", {{"width", 100}, {"height", 60}, {"thickness", 4}}, {101, 130}},
      {"circle", {{"width", 100}, {"height", 100}, {"thickness", 4}}, {150, 101}},
      {"grid", {{"width", 100}, {"height", 60}, {"thickness", 4}}, {101, 130}},
      {"barcode128", {{"content", "12345"}}, {}},
      {"upca", {{"content", "012345678905"}}, {}},
      {"qrcode", {{"content", "hi"}, {"size", 116}}, {116, 116}},
      {"box", {{"width", 100}, {"height", 60}, {"fill_color", "#000000"}}, {150, 130}, "fill_color"},
      {"circle", {{"width", 100}, {"height", 100}, {"fill_color", "#000000"}}, {150, 150}, "fill_color"},
      {"grid", {{"width", 100}, {"height", 60}, {"rows", 1}, {"cols", 1}, {"fill_color", "#000000"}}, {150, 130}, "fill_color"},
  };
  for (const Kind& k : kinds) {
    for (const std::string& value : bad) {
      SCOPED_TRACE(std::string(k.type) + " " + k.key + " " + value.substr(0, 12));
      ojson e = elem_at("e_k", k.type, 100, 100, k.keys);
      e[k.key] = value;
      const ojson marker = elem_at("e_m", "box", 500, 500, {{"width", 50}, {"height", 50}, {"fill_color", "#000000"}});
      LabelDesign d = design_of(812, 812, {e, marker});
      // Open takes it.
      const QString path = dir.filePath("c.tvlbl");
      QFile::remove(path);
      ASSERT_EQ(save_design_file(d, path), QString());
      const OpenedDesign o = open_design_file(path);
      ASSERT_TRUE(o.design) << o.error.toStdString();
      EXPECT_EQ(o.design->elements[0][k.key], value);
      // So does paste.
      EXPECT_EQ(elements_from_clipboard(clipboard_text(ojson::array({e}))).size(), 1u);
      // The marker is drawn, and the element in its key's default.
      const QImage img = render_to_pil(*o.design);
      EXPECT_TRUE(is_black(img, 525, 525));
      if (k.ink != QPoint()) {
        const bool filled = std::string(k.key) == "fill_color";
        EXPECT_EQ(is_black(img, k.ink.x(), k.ink.y()), !filled) << "at " << k.ink.x() << "," << k.ink.y();
        if (filled) EXPECT_TRUE(is_white(img, k.ink.x(), k.ink.y()));
      } else {
        int dark = 0;
        for (int y = 100; y < 400; ++y)
          for (int x = 100; x < 450; ++x) dark += qGray(img.pixel(x, y)) < 64;
        EXPECT_GT(dark, 50);
      }
    }
  }
}

// The wrapping rule checked against the line layout itself: every line fits or is one word, and
// the next word would not have fitted on it.
TEST(HostileDesigns, WrappedLinesFollowTheLayoutOfTheJoinedLine) {
  const QString sample = QStringLiteral(
      "AVAST Ye, WAVE To Tyrone! LT AV Wa Yo ff fi — ÄÖÜ naïve façade 12345 67 Ta Te To Ty Va Ve Vo  \t\n"
      "Kerning pairs such as AV, To, Wa and LT sit at word edges: 'A' \"V\" (T) [y] {W} 1,000.00");
  QStringList texts;
  for (int i = 0; i < 6; ++i) texts << sample.repeated(i + 1).mid(i * 7);
  const QStringList files = {_resolve_font_file("Oswald"), _resolve_font_file("Roboto", true), QStringLiteral("DejaVuSans.ttf"),
                             QStringLiteral("DejaVuSerif.ttf")};
  for (const QString& file : files) {
    for (const int size : {9, 23, 40, 97}) {
      const LoadedFont& f = _cached_font(file, size);
      for (const std::int64_t bw : {1, 60, 200, 517, 5000}) {
        for (const QString& text : texts) {
          const QStringList lines = wrap_text_lines(f, text, bw);
          QStringList words;
          for (const QString& l : lines) words << l.split(' ');
          EXPECT_EQ(words, text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts));
          for (int i = 0; i < lines.size(); ++i) {
            const double a = layout_line(f, lines[i]).advance;
            EXPECT_TRUE(a <= double(bw) || !lines[i].contains(' ')) << file.toStdString() << " " << bw << ": " << lines[i].toStdString();
            if (i + 1 < lines.size()) {
              const QString longer = lines[i] + ' ' + lines[i + 1].section(' ', 0, 0);
              EXPECT_GT(layout_line(f, longer).advance, double(bw)) << longer.toStdString();
            }
          }
        }
      }
    }
  }
}

TEST(HostileDesigns, AHundredThousandWordWrappingTextRendersWithoutHanging) {
  QString words;
  for (int i = 0; i < 100000; ++i) words += QStringLiteral("word%1 ").arg(i % 977);
  for (const std::int64_t width : {200, 812, 1000000000}) {  // the last is held to the widest element
    SCOPED_TRACE(width);
    auto img = std::make_shared<QImage>();
    const LabelDesign d = design_of(812, 1218,
                                    {elem_at("e_t", "text", 0, 0, {{"content", words.toStdString()}, {"wrap", true},
                                                                   {"width", width}, {"font_size", 30}, {"text_valign", "top"}}),
                                     elem_at("e_m", "box", 700, 1100, {{"width", 50}, {"height", 50}, {"fill_color", "#000000"}})});
    ASSERT_TRUE(answers_within(HANG_SECONDS, [img, d] { *img = render_to_pil(d); }));
    EXPECT_TRUE(is_black(*img, 725, 1125));
    int dark = 0;
    for (int x = 0; x < 180; ++x) dark += qGray(img->pixel(x, 15)) < 128;
    EXPECT_GT(dark, 0);  // the first line is drawn
  }
}

}  // namespace
}  // namespace tavorin::test
