// The element commands over a design session: where pasted and duplicated elements land, what the
// system clipboard's text looks like to python3 and what of it is ever pasted, the text style, and
// which runs of edits share one undo step.
#include <gtest/gtest.h>

#include "designer/element_commands.h"
#include "designer/handoff_oracles.h"
#include "designer_test_util.h"

namespace tavorin::test {
namespace {

QStringList ids_of(const ojson& elements) {
  QStringList out;
  for (const ojson& e : elements) out << elem_id(e);
  return out;
}

class ElementCommands : public ::testing::Test {
 protected:
  DesignSession s;
  DesignHistory h;
  void SetUp() override {
    load_session(s, {elem_at("e_a", "box", 100, 100, {{"plugin", {{"kept", true}}}}),
                     {{"id", "e_b"}, {"type", "text"}, {"content", "no corner"}},
                     elem_at("e_c", "qrcode", 500, 700)});
  }
  double num(std::size_t i, const char* key) { return s.elements[i][key].get<double>(); }
};

TEST_F(ElementCommands, PastesLandTwentyDotsOnAndDuplicatesStepOn) {
  s.select_exactly({"e_a", "e_b"});
  const ojson copied = selected_copies(s);
  ASSERT_EQ(ids_of(copied), (QStringList{"e_a", "e_b"}));

  // Two pastes of one copy land on the same place, each with new ids and every key kept.
  const auto first = paste_elements(s, h, copied);
  const auto second = paste_elements(s, h, copied);
  ASSERT_EQ(s.elements.size(), 7u);
  for (std::size_t i : {3u, 5u}) {
    EXPECT_EQ(num(i, "x"), 120);
    EXPECT_EQ(num(i, "y"), 120);
    EXPECT_EQ(s.elements[i]["plugin"]["kept"], true);
  }
  for (std::size_t i : {4u, 6u}) {  // a missing corner counts as 0
    EXPECT_EQ(num(i, "x"), 20);
    EXPECT_EQ(s.elements[i]["content"], "no corner");
  }
  const QStringList all = ids_of(s.elements);
  EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 7);
  EXPECT_EQ(s._sel_ids, (QSet<QString>{second[0], second[1]}));
  EXPECT_EQ(s._sel_id, second[1]);  // the last pasted is the primary one
  EXPECT_EQ(h._history.size(), 2u);

  // Duplicates start from the previous copies: +20, then +40.
  s.select_only("e_c");
  duplicate_selected(s, h);
  duplicate_selected(s, h);
  EXPECT_EQ(num(8, "x"), 540);
  EXPECT_EQ(num(8, "y"), 740);
  EXPECT_EQ(s._sel_ids.size(), 1u);
  EXPECT_EQ(h._history.size(), 4u);

  // Nothing to act on records no step.
  s.clear_selection();
  EXPECT_TRUE(duplicate_selected(s, h).empty());
  EXPECT_TRUE(paste_elements(s, h, ojson::array()).empty());
  EXPECT_FALSE(delete_selected(s, h));
  EXPECT_EQ(h._history.size(), 4u);
}

TEST_F(ElementCommands, DeleteIsOneStepWithTheSnapshotBeforeTheCancel) {
  s.select_exactly({"e_a", "e_c"});
  std::size_t during = 0, elements_then = 0;
  ASSERT_TRUE(delete_selected(s, h, [&] {
    during = h._history.size();
    elements_then = s.elements.size();
  }));
  EXPECT_EQ(during, 1u);
  EXPECT_EQ(elements_then, 3u);
  EXPECT_EQ(ids_of(s.elements), QStringList{"e_b"});
  EXPECT_TRUE(s._sel_ids.isEmpty());
  ASSERT_TRUE(h._undo(s));
  EXPECT_EQ(ids_of(s.elements), (QStringList{"e_a", "e_b", "e_c"}));
  EXPECT_EQ(s._sel_ids, (QSet<QString>{"e_a", "e_c"}));
}

TEST_F(ElementCommands, ClipboardTextIsTaggedAsciiJsonAsPythonWritesIt) {
  s.elements[1]["content"] = "Größe 東京 ✓ 😀";
  s.select_exactly({"e_a", "e_b"});
  const QString text = clipboard_text(selected_copies(s));
  ASSERT_TRUE(text.startsWith("__lb_elements__["));
  // python3 reads the JSON after the tag and writes it back the same with its default settings.
  const QString out = run_python(
      "import json, sys\n"
      "t = sys.stdin.buffer.read().decode('utf-8')\n"
      "tag = '__lb_elements__'\n"
      "tail = t[len(tag):]\n"
      "d = json.loads(tail)\n"
      "r = [t.startswith(tag), json.dumps(d) == tail, all(ord(c) < 128 for c in t), '\\n' in t, d[1]['content']]\n"
      "sys.stdout.buffer.write(' '.join(map(str, r)).encode('utf-8'))",
      {}, text.toUtf8());
  EXPECT_EQ(out.trimmed(), QString::fromUtf8("True True True False Größe 東京 ✓ 😀"));

  // Pasted back, the elements are the copied ones under new ids.
  const ojson back = elements_from_clipboard(text);
  ASSERT_EQ(back.size(), 2u);
  ojson expect = selected_copies(s);
  for (std::size_t i = 0; i < 2; ++i) expect[i]["id"] = back[i]["id"];
  EXPECT_EQ(back, expect);
  EXPECT_NE(back[0]["id"], "e_a");
}

TEST(ClipboardText, OnlyTaggedArraysOfTypedElementsArePasted) {
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  const struct {
    QString text;
    std::size_t elements;
  } cases[] = {
      {R"([{"id": "e_1", "type": "box"}])", 0},  // another program's text, untagged
      {"__lb_elements__", 0},
      {"__lb_elements__not json", 0},
      {R"(__lb_elements__{"type": "box"})", 0},
      {"__lb_elements__[1, 2]", 0},
      {R"(__lb_elements__[{"type": "box"}, "box"])", 0},
      {R"(__lb_elements__[{"x": 10}])", 0},
      {R"(__lb_elements__[{"type": 5}])", 0},
      {R"(__lb_elements__[{"type": "box", "x": "left"}])", 0},  // would break the renderer and the ZPL
      {R"(__lb_elements__[{"type": "box", "width": 1e300}])", 0},
      {R"(__lb_elements__[{"type": "text", "content": ["a"]}])", 0},
      {QString::fromStdString(R"(__lb_elements__[{"type": "box", "plugin": )" + deep + "}]"), 0},
      {"__lb_elements__[]", 0},
      {R"( __lb_elements__[{"type": "box"}])", 0},  // the tag must begin the text
      {R"(__lb_elements__[{"type": "box"}, {"type": "sprocket", "id": 7}])", 2},  // unknown types are kept as they are
      {R"(__lb_elements__[{"id": "e_1", "type": "text", "content": "Hi", "x": 5.5}])", 1},
  };
  for (const auto& c : cases) {
    const ojson got = elements_from_clipboard(c.text);
    EXPECT_TRUE(got.is_array()) << c.text.toStdString();
    EXPECT_EQ(got.size(), c.elements) << c.text.left(80).toStdString();
  }
}

TEST_F(ElementCommands, PasteStyleSetsOnlyWhatTheSourceHadOnSelectedTexts) {
  const ojson source = {{"id", "e_s"}, {"type", "text"}, {"font", "Roboto"}, {"font_size", 72}, {"color", "#FF0000"},
                        {"font_bold", true}};
  const ojson style = copy_text_style(source);
  ASSERT_EQ(style.size(), 10u);
  EXPECT_EQ(style.begin().key(), "font");
  EXPECT_TRUE(style["wrap"].is_null());

  s.elements[1].update({{"wrap", true}, {"font", "Oswald"}, {"text_align", "right"}});
  s._text_auto_size[QStringLiteral("e_b")] = {300, 40};
  EXPECT_FALSE(paste_text_style(s, h, style));  // nothing selected
  s.select_exactly({"e_a", "e_b"});
  EXPECT_FALSE(paste_text_style(s, h, ojson::object()));  // no stored style
  EXPECT_TRUE(h._history.empty());
  const ojson box_before = s.elements[0];

  ASSERT_TRUE(paste_text_style(s, h, style));
  const ojson& t = s.elements[1];
  EXPECT_EQ(t["font"], "Roboto");
  EXPECT_EQ(t["font_size"], 72);
  EXPECT_EQ(t["color"], "#FF0000");
  EXPECT_EQ(t["font_bold"], true);
  EXPECT_EQ(t["wrap"], true);            // the source had no wrap
  EXPECT_EQ(t["text_align"], "right");   // nor an alignment
  EXPECT_FALSE(t.contains("font_italic"));
  EXPECT_EQ(s.elements[0], box_before);  // not a text
  EXPECT_FALSE(s._text_auto_size.count(QStringLiteral("e_b")));
  EXPECT_EQ(h._history.size(), 1u);
}

TEST_F(ElementCommands, RunsOfNudgesShareOneStepUntilAnotherEdit) {
  s.select_only("e_a");
  for (int i = 0; i < 30; ++i) nudge_selected(s, h, 1, 0);
  nudge_selected(s, h, 0, 10);
  EXPECT_EQ(num(0, "x"), 130);
  EXPECT_EQ(num(0, "y"), 110);
  EXPECT_EQ(h._history.size(), 1u);
  // Selecting the same element again keeps the run; another element starts a new step.
  s.clear_selection();
  s.select_only("e_a");
  nudge_selected(s, h, -1, 0);
  EXPECT_EQ(h._history.size(), 1u);
  s.select_only("e_c");
  nudge_selected(s, h, 1, 0);
  EXPECT_EQ(h._history.size(), 2u);
  // An edit of a property of the same element in between ends the run.
  h.push_coalesced(s, {"e_c", "font_size"});
  nudge_selected(s, h, 1, 0);
  EXPECT_EQ(h._history.size(), 4u);
  // Two different groups nudged one after the other are one step.
  s.select_exactly({"e_a", "e_b"});
  nudge_selected(s, h, 0, 1);
  s.select_exactly({"e_b", "e_c"});
  nudge_selected(s, h, 0, 1);
  EXPECT_EQ(h._history.size(), 5u);
  EXPECT_EQ(h._last_prop_push, (CoalesceKey{QString(), "_multi_nudge"}));
  // The whole first run comes back in one undo.
  while (h._history.size() > 1) h._undo(s);
  h._undo(s);
  EXPECT_EQ(num(0, "x"), 100);
  EXPECT_EQ(num(0, "y"), 100);
  s.clear_selection();
  EXPECT_FALSE(nudge_selected(s, h, 1, 1));
}

TEST_F(ElementCommands, AddedElementsAreOneStepWithTheLastSelected) {
  const ojson imported = {{{"id", "e_pic"}, {"type", "image"}, {"x", 0}, {"y", 0}},
                          {{"id", "e_txt"}, {"type", "text"}, {"x", 4}, {"y", 8}}};
  const auto ids = add_elements(s, h, imported);
  EXPECT_EQ(ids, (std::vector<QString>{"e_pic", "e_txt"}));
  EXPECT_EQ(ids_of(s.elements), (QStringList{"e_a", "e_b", "e_c", "e_pic", "e_txt"}));
  EXPECT_EQ(s._sel_ids, QSet<QString>{"e_txt"});
  ASSERT_TRUE(h._undo(s));
  EXPECT_EQ(s.elements.size(), 3u);
  EXPECT_FALSE(h._undo(s));
}

}  // namespace
}  // namespace tavorin::test
