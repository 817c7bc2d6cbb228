// The properties panel's writes as session commands: reading numbers, coalescing into undo steps,
// the caches they invalidate, and Scale all of several elements.
#include <gtest/gtest.h>

#include "designer/barcode_symbols.h"
#include "designer/label_renderer.h"
#include "designer/property_commands.h"
#include "designer/property_view.h"
#include "designer_test_util.h"

namespace tavorin::test {
namespace {

// Tests build a new one wherever leftover undo steps or an open run of edits would upset the
// count.
struct Fixture {
  DesignSession s;
  DesignHistory h;
  Fixture(std::initializer_list<ojson> elements) { load_session(s, elements); }
  // Dereferences the lookup unchecked, so the id must exist. Reading an absent key through the
  // returned non-const reference with [] would insert a null, which is why tests for absence use
  // contains().
  ojson& el(const char* id) { return *s._get_elem(id); }
};

// The fraction is cut toward zero, so -7.9 gives -7 and not -8. Text must be a number to its last
// character apart from blanks around it: "7.9x" and "4,5" are refused whole. "2e9" is refused
// although it would fit 32 bits, so the accepted range is narrower than the integer type.
TEST(ApplyProperty, ANumberIsTheWholePartOfWhatWasTyped) {
  struct Case {
    ojson raw;
    // An engaged 0, as from ".5", is a real write and differs from none.
    std::optional<std::int64_t> stored;  // none: nothing written, no undo step
  } cases[] = {
      {"7.9", 7},    {"-7.9", -7}, {"12.7", 12},  {"-3.5", -3}, {" 42 ", 42}, {"+5", 5}, {"1e3", 1000},
      {".5", 0},     {"abc", {}},  {"", {}},      {"4,5", {}},  {"7.9x", {}}, {"nan", {}}, {"inf", {}},
      {"-inf", {}},  {"1e400", {}}, {"2e9", {}},  {"0x10", {}}, {ojson(12.9), 12}, {ojson(nullptr), {}},
      {ojson(true), {}},
  };
  for (const Case& c : cases) {
    // The width starts at 200, a value no case stores, so an untouched field can't be mistaken for
    // a written one.
    Fixture f{elem_at("e_b", "box", 10, 20, {{"width", 200}})};
    const PropWrite w = apply_property(f.s, f.h, "e_b", "width", c.raw, true);
    EXPECT_EQ(w.written, c.stored.has_value()) << c.raw.dump();
    EXPECT_EQ(f.el("e_b")["width"], c.stored ? ojson(*c.stored) : ojson(200)) << c.raw.dump();
    EXPECT_EQ(f.h._history.size(), c.stored ? 1u : 0u) << c.raw.dump();
  }
}

TEST(ApplyProperty, TextsAndFlagsAreStoredAsTheyAreAndAnUnknownElementIsLeftAlone) {
  Fixture f{elem_at("e_t", "text", 0, 0, {{"content", "Hi"}})};
  // The last argument false stores the value unparsed; read as a number, " 007 " would lose its
  // blanks and zeros.
  EXPECT_TRUE(apply_property(f.s, f.h, "e_t", "content", " 007 ", false).written);
  EXPECT_EQ(f.el("e_t")["content"], " 007 ");
  EXPECT_TRUE(apply_property(f.s, f.h, "e_t", "wrap", true, false).written);
  EXPECT_EQ(f.el("e_t")["wrap"], true);
  EXPECT_FALSE(apply_property(f.s, f.h, "e_gone", "content", "x", false).written);
  EXPECT_FALSE(apply_property(f.s, f.h, "", "content", "x", false).written);
}

// A run of edits of one key of one element is one undo step; anything else in between starts another.
TEST(ApplyProperty, RunsOfOneKeyOnOneElementShareOneUndoStep) {
  // The content starts as "0", so a single undo has to go back past all five edits; with a step
  // per edit it would stop at "1234".
  Fixture f{elem_at("e_a", "barcode128", 0, 0, {{"content", "0"}}), elem_at("e_b", "text", 0, 100)};
  for (const char* typed : {"1", "12", "123", "1234", "12345"}) apply_property(f.s, f.h, "e_a", "content", typed, false);
  EXPECT_EQ(f.h._history.size(), 1u);
  ASSERT_TRUE(f.h._undo(f.s));
  EXPECT_EQ(f.el("e_a")["content"], "0");

  struct Step {
    const char* id;
    const char* key;
  };
  // The first run changes key on one element, the second returns to its first key after an edit
  // elsewhere, and the third never changes, hence 2, 3 and 1 steps.
  const std::vector<std::pair<std::vector<Step>, std::size_t>> runs = {
      {{{"e_b", "font_size"}, {"e_b", "width"}}, 2},
      {{{"e_a", "bar_width"}, {"e_b", "width"}, {"e_a", "bar_width"}}, 3},
      {{{"e_b", "x"}, {"e_b", "x"}, {"e_b", "x"}}, 1},
  };
  for (const auto& [steps, undo_steps] : runs) {
    f.h.clear();
    int n = 50;
    // n grows with each edit, so no write repeats the value before it.
    for (const Step& st : steps) apply_property(f.s, f.h, st.id, st.key, n++, true);
    EXPECT_EQ(f.h._history.size(), undo_steps);
  }
  // Any other undo step between two edits of the same key starts a new run.
  f.h.clear();
  // The last run above also ended on x of e_b. This edit must still push a step of its own, so
  // clear() has to end the open run along with the history; otherwise the total below would be 2.
  apply_property(f.s, f.h, "e_b", "x", 1, true);
  f.h._push_history(f.s);
  apply_property(f.s, f.h, "e_b", "x", 2, true);
  EXPECT_EQ(f.h._history.size(), 3u);
}

TEST(ApplyProperty, ATextMeasuresAgainAfterTheKeysThatChangeItsSize) {
  struct Case {
    const char* type;
    const char* key;
    bool drops;
  } cases[] = {
      {"text", "font_size", true},  {"text", "content", true},    {"text", "text_valign", true}, {"text", "wrap", true},
      {"text", "x", false},         {"text", "color", false},     {"barcode128", "content", false},
  };
  for (const Case& c : cases) {
    Fixture f{elem_at("e_1", c.type, 0, 0)};
    // The entry is planted by hand, so its absence afterwards can only mean that the edit erased
    // it. The returned flag and the cache must agree.
    f.s._text_auto_size[QStringLiteral("e_1")] = {10, 10};
    EXPECT_EQ(apply_property(f.s, f.h, "e_1", c.key, "5", false).drop_text_size, c.drops) << c.type << " " << c.key;
    EXPECT_EQ(f.s._text_auto_size.count(QStringLiteral("e_1")) == 0, c.drops) << c.type << " " << c.key;
  }
}

// The corner is the smallest x and y of the listed elements, here (100, 100). At 50 percent e_b
// moves to x = 100 + (300 - 100) / 2 = 200 and y = 100 + (200 - 100) / 2 = 150.
TEST(ScaleAll, ScalesPositionsAboutTheGroupCornerAndSizesWithThem) {
  Fixture f{elem_at("e_a", "box", 100, 100, {{"width", 200}, {"height", 101}, {"thickness", 1}, {"corner_radius", 5}}),
            elem_at("e_b", "grid", 300, 200, {{"width", 3}, {"height", 100}, {"rows", 4}, {"cols", 3}, {"hr_gap", 8}}),
            elem_at("e_t", "text", 700, 700, {{"font_size", 40}})};
  ASSERT_TRUE(scale_all(f.s, f.h, {"e_a", "e_b"}, "50"));
  EXPECT_EQ(f.h._history.size(), 1u);
  EXPECT_EQ(f.el("e_a")["x"], 100);
  EXPECT_EQ(f.el("e_a")["y"], 100);
  EXPECT_EQ(f.el("e_b")["x"], 200);
  EXPECT_EQ(f.el("e_b")["y"], 150);
  EXPECT_EQ(f.el("e_a")["width"], 100);
  EXPECT_EQ(f.el("e_a")["height"], 50);  // 50.5 to the even neighbour
  // Half of 1 would round to the even neighbour 0; the thickness stays at 1, so the line doesn't
  // vanish.
  EXPECT_EQ(f.el("e_a")["thickness"], 1);
  EXPECT_EQ(f.el("e_a")["corner_radius"], 2);  // 2.5 to the even neighbour
  EXPECT_EQ(f.el("e_b")["width"], 2);          // 1.5 to the even neighbour
  // Counts of rows and columns are no lengths and stay, and so does hr_gap, which would otherwise
  // become 4.
  EXPECT_EQ(f.el("e_b")["rows"], 4);
  EXPECT_EQ(f.el("e_b")["cols"], 3);
  EXPECT_EQ(f.el("e_b")["hr_gap"], 8);
  EXPECT_FALSE(f.el("e_a").contains("font_size"));  // keys a record lacks are not added
  EXPECT_EQ(f.el("e_t")["font_size"], 40);           // not among the records
  // The entry keeps its text: Apply again scales again.
  ASSERT_TRUE(scale_all(f.s, f.h, {"e_a", "e_b"}, "50"));
  // The second pass works from the stored results: 100 + (200 - 100) / 2 = 150.
  EXPECT_EQ(f.el("e_b")["x"], 150);
  EXPECT_EQ(f.el("e_a")["width"], 50);
}

TEST(ScaleAll, WhatIsNoPercentageAboveZeroChangesNothing) {
  for (const char* text : {"0", "-20", "abc", "", "nan", "1e12"}) {
    Fixture f{elem_at("e_a", "box", 100, 100, {{"width", 200}}), elem_at("e_b", "box", 300, 200, {{"width", 200}})};
    // A copy of all elements, so that a partial write to any key would show.
    const ojson before = f.s.elements;
    EXPECT_FALSE(scale_all(f.s, f.h, {"e_a", "e_b"}, text)) << text;
    EXPECT_EQ(f.s.elements, before) << text;
    EXPECT_TRUE(f.h._history.empty()) << text;
  }
}

TEST(SetOnElements, OneUndoStepForTheWholeGroup) {
  Fixture f{elem_at("e_a", "box", 0, 0), elem_at("e_b", "text", 0, 0), elem_at("e_c", "box", 0, 0)};
  // The unknown id is skipped without stopping the others.
  set_on_elements(f.s, f.h, {"e_a", "e_b", "e_gone"}, "rotation", 90);
  EXPECT_EQ(f.el("e_a")["rotation"], 90);
  EXPECT_EQ(f.el("e_b")["rotation"], 90);
  EXPECT_FALSE(f.el("e_c").contains("rotation"));
  EXPECT_EQ(f.h._history.size(), 1u);
  f.h._undo(f.s);
  // Undo removes the key itself and doesn't leave a null behind.
  EXPECT_FALSE(f.el("e_a").contains("rotation"));
}

TEST(PropertyView, BarcodeCheckLineWarnsOrSummarises) {
  struct Case {
    ojson elem;
    QString text, color;
  } cases[] = {
      // Drawn with 2-dot modules (the estimate of 110 modules would say 1.8).
      {elem_at("b", "barcode128", 0, 0, {{"content", "12345"}, {"bar_width", 200}}), "✓ Scannable  5 chars  2.0 dots/module",
       CHECK_OK_COLOR},
      {elem_at("b", "barcode128", 0, 0, {{"content", "AB\x01"}}), _bc_warnings("AB\x01", 200).join('\n'), CHECK_WARN_COLOR},
      {elem_at("u", "upca", 0, 0, {{"content", "01234567890"}}), "✓ Valid UPC-A  check=5  2.5 dots/module", CHECK_OK_COLOR},
      {elem_at("u", "upca", 0, 0, {{"content", "012345678905"}, {"bar_width", 339}}),
       "✓ Valid UPC-A  check=5  3.0 dots/module", CHECK_OK_COLOR},
      {elem_at("u", "upca", 0, 0, {{"content", "012345678901"}}), _upca_warnings("012345678901", 280).join('\n'),
       CHECK_WARN_COLOR},
  };
  for (const Case& c : cases) {
    const CheckLine line = barcode_check_line(c.elem, 203);
    EXPECT_EQ(line.text, c.text) << c.elem.dump();
    EXPECT_EQ(line.color, c.color) << c.elem.dump();
  }
  // Two expected texts above come from these same functions; if they returned nothing, those rows
  // would compare against empty text.
  EXPECT_FALSE(_bc_warnings("AB\x01", 200).isEmpty());
  EXPECT_FALSE(_upca_warnings("012345678901", 280).isEmpty());
}

// The narrowest bar of the symbol the renderer draws, in pixels: one module.
int narrowest_bar(const QImage& bars) {
  // Starting at the full width means an image without a dark pixel in its top row returns that
  // width.
  int best = bars.width(), run = 0;
  // Runs one step past the last column so that a bar touching the right edge is closed and
  // counted; the bound is tested before the pixel is read.
  for (int x = 0; x <= bars.width(); ++x) {
    if (x < bars.width() && is_black(bars, x, 0)) {
      ++run;
    } else if (run > 0) {
      best = std::min(best, run);
      run = 0;
    }
  }
  return best;
}

// One line shows one figure: the summary's dots/module is the module drawn, as the warnings' are,
// over contents that pick different code sets and widths that leave different remainders.
TEST(PropertyView, TheCheckLinesModuleWidthIsTheDrawnSymbols) {
  const auto enc = library_symbol_encoder();
  const char* const contents[] = {"12345", "AB", "HELLO-42", "0123456789", "a", "Mixed 12 case"};
  // Counts the combinations that reach the summary branch, so the test can't pass with nearly all
  // 36 falling through to warnings.
  int summaries = 0;
  for (const char* content : contents)
    for (int bw : {200, 230, 301, 420, 640, 999}) {
      const ojson e = elem_at("b", "barcode128", 0, 0, {{"content", content}, {"bar_width", bw}});
      const CheckLine line = barcode_check_line(e, 203);
      const QImage bars = code128_bitmap(*enc, content, bw, 4);
      const QString drawn = QString::number(narrowest_bar(bars), 'f', 1) + " dots/module";
      if (line.color == CHECK_OK_COLOR) {
        ++summaries;
        // The two blanks are part of the match: without them a figure such as 12.0 would pass for
        // 2.0.
        EXPECT_TRUE(line.text.endsWith("  " + drawn)) << content << " " << bw << ": " << line.text.toStdString();
      } else if (line.text.contains("dots/module")) {
        EXPECT_TRUE(line.text.contains(": " + drawn)) << content << " " << bw << ": " << line.text.toStdString();
      }
    }
  EXPECT_GE(summaries, 20);
}

// Ten characters fit; a longer name keeps nine and gains an ellipsis. Length is counted in
// characters and not UTF-8 bytes, as the accented name shows.
TEST(PropertyView, PresetCaptionsAndTheSliderStart) {
  EXPECT_EQ(preset_caption("Roboto Condensed"), "Roboto Co…");
  EXPECT_EQ(preset_caption("Open Sans"), "Open Sans");
  EXPECT_EQ(preset_caption("0123456789"), "0123456789");
  EXPECT_EQ(preset_caption("Ünïcödé Fønt"), "Ünïcödé F…");
  // A stored x of -5000 on a label 812 wide starts its row at the range's left end, -812.
  const ojson far_left = elem_at("b", "box", -5000, 30.9);
  // Holds the address of far_left, which has to outlive it.
  const RowContext c{812, 1218, &far_left};
  EXPECT_EQ(slider_start(x_row(), c), -812);
  // The stored 30.9 is cut to its whole part.
  EXPECT_EQ(slider_start(y_row(), c), 30);
  EXPECT_EQ(panel_number(-812), "-812.0");
}

}  // namespace
}  // namespace tavorin::test
