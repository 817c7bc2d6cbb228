/*
 * Checks how image edits pass between their stored JSON text and the struct the printing code
 * uses. Reading starts from the defaults and takes over key by key what is usable, so a damaged
 * value costs that key alone and a text that is no object gives plain defaults. Numbers are then
 * brought into their ranges. Writing puts the known keys in a fixed order with unknown ones behind
 * them, and reading the result gives equal edits again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "printing/image_edits.h"

using namespace tavorin;
using json = nlohmann::ordered_json;

// Changing one copy must not reach the next caller, so the defaults are asked for again after the
// change.
TEST(ImageEdits, DefaultsAreTheTableInOrderAndEachCallIsFresh) {
  ImageEdits a = _default_edits();
  a.scale = 2.0;
  EXPECT_EQ(_default_edits().scale, 1.0);
  const json j = image_edits_to_json(_default_edits());
  std::vector<std::string> keys;
  // The ordered JSON type keeps insertion order, so this is the order in which the keys get
  // written.
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"scale", "pos_x", "pos_y", "align_h", "align_v", "rotation", "text",
                                            "text_font", "text_size", "text_color", "text_pos_x", "text_pos_y",
                                            "text_align_h", "text_align_v"}));
  // Pins the value types as well: the scale is written as 1.0 and not 1, whole numbers have no
  // point, and unset positions are null instead of being left out.
  EXPECT_EQ(j.dump(), R"({"scale":1.0,"pos_x":null,"pos_y":null,"align_h":"center","align_v":"center","rotation":0,)"
                      R"("text":"","text_font":"Arial","text_size":8,"text_color":"#000000","text_pos_x":null,)"
                      R"("text_pos_y":null,"text_align_h":"center","text_align_v":"bottom"})");
}

TEST(ImageEdits, EmptyBrokenAndNonObjectTextsGiveDefaults) {
  // Covers blank texts, valid JSON that is no object, and text cut off in the middle. None of them
  // may throw.
  for (const char* stored : {"", "   ", "{}", "null", "not json", "[1,2]", "42", "{\"scale\": "})
    EXPECT_EQ(parse_image_edits(QString::fromUtf8(stored)), _default_edits()) << stored;
}

TEST(ImageEdits, StoredKeysWinAndUnknownKeysAreCarriedAlong) {
  const ImageEdits e = parse_image_edits(
      R"({"future_key": [1, 2], "scale": 1.5, "pos_x": 0.25, "pos_y": -0.5, "align_h": "left",)"
      R"( "text": "Hi", "text_color": "#ff00AA", "text_pos_x": null})");
  EXPECT_DOUBLE_EQ(e.scale, 1.5);
  EXPECT_EQ(e.pos_x, 0.25);
  EXPECT_EQ(e.pos_y, -0.5);
  EXPECT_EQ(e.align_h, "left");
  // Absent from the stored text, so the default stands.
  EXPECT_EQ(e.align_v, "center");
  EXPECT_EQ(e.text, "Hi");
  // The mixed case of the hex digits is kept as stored.
  EXPECT_EQ(e.text_color, "#ff00AA");
  EXPECT_FALSE(e.text_pos_x);
  const json round = image_edits_to_json(e);
  EXPECT_EQ(round["future_key"], json::parse("[1,2]"));
  // It came first in the stored text, so its place at the end shows that order follows the known
  // keys and not the input.
  EXPECT_EQ(std::prev(round.end()).key(), "future_key");  // after the 14 known keys
  EXPECT_EQ(parse_image_edits(image_edits_to_text(e)), e);
}

// A value of the wrong type or not finite takes that key's default; the others are kept.
TEST(ImageEdits, WrongTypesAndNonFiniteValuesTakeTheKeysDefault) {
  struct Case {
    const char* stored;
    // Checks the damaged key and, in the mixed rows, a good one beside it. NaN and Infinity are
    // not valid JSON, yet the text "x" next to a NaN must survive, so the whole text may not be
    // dropped. Inside a quoted string the same words are ordinary text and stay unchanged.
    std::function<bool(const ImageEdits&)> holds;
  } cases[] = {
      {R"({"scale": "2", "rotation": 90})", [](auto& e) { return e.scale == 1.0 && e.rotation == 90; }},
      {R"({"scale": true})", [](auto& e) { return e.scale == 1.0; }},
      {R"({"scale": NaN, "text": "x"})", [](auto& e) { return e.scale == 1.0 && e.text == "x"; }},
      {R"({"scale": Infinity, "pos_x": -Infinity, "pos_y": 0.5})",
       [](auto& e) { return e.scale == 1.0 && !e.pos_x && e.pos_y == 0.5; }},
      {R"({"scale": 1e400})", [](auto& e) { return e.scale == 1.0; }},
      {R"({"pos_x": "0.5", "pos_y": [0.5]})", [](auto& e) { return !e.pos_x && !e.pos_y; }},
      {R"({"text": 5, "text_font": null, "align_h": 3})",
       [](auto& e) { return e.text.isEmpty() && e.text_font == "Arial" && e.align_h == "center"; }},
      {R"({"text_color": "red"})", [](auto& e) { return e.text_color == "#000000"; }},
      {R"({"text_color": "#12345"})", [](auto& e) { return e.text_color == "#000000"; }},
      {R"({"text": "NaN Infinity \"NaN\""})", [](auto& e) { return e.text == "NaN Infinity \"NaN\""; }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.holds(parse_image_edits(QString::fromUtf8(c.stored)))) << c.stored;
}

// The scale is held within 0.05 to 5.0, the text size within 1 to 100 and positions within plus or
// minus EDIT_POSITION_LIMIT. Fractions of whole-number keys are cut off. Rotation wraps into 0 to
// 359: -90 becomes 270, and 450.9 becomes 450, then 90. The huge 1e300 is first limited to
// 1000000000, whose remainder by 360 is 280.
TEST(ImageEdits, NumbersAreBroughtIntoTheirRanges) {
  struct Case {
    const char* stored;
    double scale;
    int rotation;
    int text_size;
    // Every row stores both positions, since the check below reads pos_x without asking whether it
    // is set.
    double pos_x;
  } cases[] = {
      {R"({"scale": 0.0, "pos_x": 0, "pos_y": 0})", 0.05, 0, 8, 0},
      {R"({"scale": -3, "pos_x": 0, "pos_y": 0})", 0.05, 0, 8, 0},
      {R"({"scale": 99, "pos_x": 1e12, "pos_y": 0})", 5.0, 0, 8, EDIT_POSITION_LIMIT},
      {R"({"rotation": -90, "pos_x": -1e12, "pos_y": 0})", 1.0, 270, 8, -EDIT_POSITION_LIMIT},
      {R"({"rotation": 450.9, "text_size": 2.7, "pos_x": 0.5, "pos_y": 0})", 1.0, 90, 2, 0.5},
      {R"({"rotation": 1e300, "text_size": 100000, "pos_x": 0, "pos_y": 0})", 1.0, 1000000000 % 360, 100, 0},
      {R"({"text_size": -4, "pos_x": 0, "pos_y": 0})", 1.0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    const ImageEdits e = parse_image_edits(QString::fromUtf8(c.stored));
    EXPECT_DOUBLE_EQ(e.scale, c.scale) << c.stored;
    EXPECT_EQ(e.rotation, c.rotation) << c.stored;
    EXPECT_EQ(e.text_size, c.text_size) << c.stored;
    EXPECT_DOUBLE_EQ(*e.pos_x, c.pos_x) << c.stored;
  }
}
