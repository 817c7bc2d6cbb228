// Label size and resolution: units in and out of dots, what the size fields accept, the rescale of a
// resolution change and its undo, presets and a printer's page.
#include <gtest/gtest.h>

#include "designer/label_size.h"
#include "designer/units.h"
#include "designer_test_util.h"
#include "support/fake_printer_port.h"

namespace tavorin::test {
namespace {

// Takes the label size functions from plain conversions up to a whole design session. The first
// tests turn dots into text in a unit and back; the next ones feed typed fields through _get_dpi
// into read_label_size, which answers with settings or with a refusal holding a title and a text.
// Further on, rescaled_for_dpi works on a bare element array, and change_label_settings applies
// the same rescale to a session together with its undo history. No state is shared between tests:
// where a session, a history or a printer port is needed, the test builds its own.
TEST(LabelSize, UnitsShowTheDotsWithFourDecimals) {
  // One dot at 203 dpi is 25.4 / 203 = 0.12512 mm, shown as "0.1251". A resolution of 0 has to
  // show zero instead of dividing by it.
  struct Case {
    std::int64_t dots, dpi;
    SizeUnit unit;
    const char* shown;
  } cases[] = {
      {812, 203, SizeUnit::Inch, "4.0000"},  {1218, 203, SizeUnit::Inch, "6.0000"}, {812, 203, SizeUnit::Mm, "101.6000"},
      {1218, 203, SizeUnit::Mm, "152.4000"}, {812, 203, SizeUnit::Cm, "10.1600"},   {1218, 203, SizeUnit::Cm, "15.2400"},
      {1, 300, SizeUnit::Inch, "0.0033"},    {1, 203, SizeUnit::Mm, "0.1251"},      {609, 203, SizeUnit::Inch, "3.0000"},
      {812, 0, SizeUnit::Inch, "0.0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(_uom_format(_dots_to_uom(c.dots, c.dpi, c.unit)), c.shown) << c.shown;
  EXPECT_EQ(size_unit("mm"), SizeUnit::Mm);
  EXPECT_EQ(size_unit("cm"), SizeUnit::Cm);
  // A unit name that is not known falls back to inches, so a stray stored value still gives a
  // usable unit.
  EXPECT_EQ(size_unit("furlongs"), SizeUnit::Inch);
  EXPECT_EQ(_uom_spinbox_params(SizeUnit::Inch).step, 0.0001);
  EXPECT_EQ(_uom_spinbox_params(SizeUnit::Mm).high, 5000.0);
  EXPECT_EQ(_uom_spinbox_params(SizeUnit::Cm).low, 0.001);
}

// 2.5 at 1 dpi must give 2, where rounding halves up would give 3. A positive value never becomes
// zero dots: 0.0001 inch at 203 dpi is 0.02 dots and still counts as 1.
TEST(LabelSize, ValuesBecomeDotsRoundedHalfToEven) {
  struct Case {
    double value;
    std::int64_t dpi;
    SizeUnit unit;
    std::int64_t dots;
  } cases[] = {
      {4, 203, SizeUnit::Inch, 812},       {4, 300, SizeUnit::Inch, 1200},   {0.5, 3, SizeUnit::Inch, 2},  // 1.5 -> 2
      {2.5, 1, SizeUnit::Inch, 2},         {0.0001, 203, SizeUnit::Inch, 1}, {101.6, 203, SizeUnit::Mm, 812},
      {10.16, 203, SizeUnit::Cm, 812},     {4.0001, 203, SizeUnit::Inch, 812}, {0.001, 300, SizeUnit::Mm, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(_uom_to_dots(c.value, c.dpi, c.unit), c.dots) << c.value;
}

// Four decimals carry every dot count through the display and back, in every unit and resolution.
TEST(LabelSize, EveryDotCountSurvivesTheDisplayAndBack) {
  // Inches are the tightest case: the display is off by at most 0.00005 inch, which at 600 dpi is
  // 0.03 dots, far below the half dot that would change the rounded count. Fewer decimals would
  // use up that margin.
  for (std::int64_t dpi : {203, 300, 600, 72})
    for (SizeUnit u : {SizeUnit::Inch, SizeUnit::Mm, SizeUnit::Cm})
      for (std::int64_t dots = 1; dots <= 4000; ++dots) {
        const QString shown = _uom_format(_dots_to_uom(dots, dpi, u));
        // ASSERT ends the test at the first miss; the loops run 48000 combinations, and a broken
        // rounding rule would otherwise flood the log.
        ASSERT_EQ(_uom_to_dots(*parse_decimal(shown), dpi, u), dots) << dots << " at " << dpi << ": " << shown.toStdString();
      }
}

TEST(LabelSize, TheFieldsAndTheResolutionAreReadOrRefused) {
  const SizeRefusal bad_dpi{"Invalid DPI", "Enter a valid DPI number (e.g. 203 or 300)."};
  const SizeRefusal not_numbers{"Invalid Size", "Width and height must be numbers."};
  const SizeRefusal not_positive{"Invalid Size", "Width and height must be greater than zero."};
  struct Case {
    // The custom field counts when the box says "Custom"; with "300" in the box it may stay empty.
    // Blanks around a number and one leading plus are accepted, so " +250 " makes 4 inches 1000
    // dots.
    QString w, h, box, custom;
    // The alternative held here says which outcome a row expects, so a row cannot ask for both
    // settings and a refusal.
    std::variant<LabelSettings, SizeRefusal> result;
  } cases[] = {
      {"4", "6", "300", "", LabelSettings{1200, 1800, 300}},
      {" 4.0000 ", "6", "203", "", LabelSettings{812, 1218, 203}},
      {"4", "6", "Custom", "600", LabelSettings{2400, 3600, 600}},
      {"4", "6", "Custom", " +250 ", LabelSettings{1000, 1500, 250}},
      {"4", "6", "Custom", "250.5", bad_dpi},
      {"4", "6", "Custom", "0", bad_dpi},
      {"4", "6", "Custom", "-3", bad_dpi},
      {"4", "6", "Custom", "", bad_dpi},
      {"4", "6", "Custom", "99999999999999999999", bad_dpi},
      {"4,5", "6", "203", "", not_numbers},
      {"4", "six", "203", "", not_numbers},
      {"+-4", "6", "203", "", not_numbers},  // one sign at most
      {"inf", "6", "203", "", not_numbers},
      {"nan", "6", "203", "", not_numbers},
      {"1e400", "6", "203", "", not_numbers},
      {"1e8", "6", "300", "", not_numbers},  // no count of dots holds it
      {"0", "6", "203", "", not_positive},
      {"4", "-1", "203", "", not_positive},
      {"abc", "6", "Custom", "x", bad_dpi},  // the resolution is read first
  };
  for (const Case& c : cases) {
    // The result of _get_dpi is handed on even when no resolution could be read; read_label_size
    // turns that into the refusal, ahead of any complaint about width or height.
    const SizeOrRefusal got = read_label_size(c.w, c.h, _get_dpi(c.box, c.custom), SizeUnit::Inch);
    if (const auto* want = std::get_if<LabelSettings>(&c.result)) {
      // The check must come before std::get, which throws when the variant holds the other
      // alternative.
      ASSERT_TRUE(std::holds_alternative<LabelSettings>(got)) << c.w.toStdString() << " " << c.custom.toStdString();
      const LabelSettings& s = std::get<LabelSettings>(got);
      EXPECT_EQ(std::tie(s.width_dots, s.height_dots, s.dpi), std::tie(want->width_dots, want->height_dots, want->dpi));
    } else {
      ASSERT_TRUE(std::holds_alternative<SizeRefusal>(got)) << c.w.toStdString() << " " << c.custom.toStdString();
      EXPECT_EQ(std::get<SizeRefusal>(got), std::get<SizeRefusal>(c.result)) << c.w.toStdString();
    }
  }
}

// The factor is 300 / 203, about 1.478: a width of 100 becomes 147.8 and so 148, a font size of 28
// becomes 41.4 and so 41. Which values are scaled depends on their key, so counts, angles, colours
// and text pass through.
TEST(LabelSize, AResolutionChangeRescalesEveryElementAndKeepsWhatIsNoSize) {
  const ojson before = ojson::array({
      elem_at("e_b", "box", 203, 0, {{"width", 100}, {"height", 1}, {"thickness", 1}, {"corner_radius", 3}, {"rotation", 45}}),
      elem_at("e_c", "barcode128", 10, 20, {{"bar_width", 200}, {"bar_height", 100}, {"hr_font_size", 28}, {"hr_gap", 3},
                                          {"content", "12345"}, {"color", "#222222"}}),
      elem_at("e_g", "grid", 1, 1, {{"rows", 3}, {"cols", 4}, {"width", 7}}),
      elem_at("e_t", "text", 0.5, 1.5, {{"font_size", 40}}),
      elem_at("e_u", "future_kind", 100, 100, {{"size", 50}, {"secret", 7}}),
  });
  const ojson after = *rescaled_for_dpi(before, 203, 300);
  EXPECT_EQ(after[0]["x"], 300);
  EXPECT_EQ(after[0]["y"], 0);  // an element at 0 stays at 0
  EXPECT_EQ(after[0]["width"], 148);
  EXPECT_EQ(after[0]["height"], 1);
  EXPECT_EQ(after[0]["thickness"], 1);  // at least 1
  EXPECT_EQ(after[0]["corner_radius"], 4);
  EXPECT_EQ(after[0]["rotation"], 45);
  EXPECT_EQ(after[1]["bar_width"], 296);
  EXPECT_EQ(after[1]["hr_font_size"], 41);
  // Scaled, 3 would become 4.43 and round to 4; staying at 3 shows that this key is left alone.
  EXPECT_EQ(after[1]["hr_gap"], 3);
  EXPECT_EQ(after[1]["color"], "#222222");
  EXPECT_EQ(after[2]["rows"], 3);
  EXPECT_EQ(after[2]["cols"], 4);
  EXPECT_EQ(after[3]["x"], 1);  // 0.74 rounded
  EXPECT_EQ(after[3]["y"], 2);  // 2.22 rounded
  EXPECT_FALSE(after[3].contains("width"));  // keys an element lacks are not added
  // An element of an unknown type is scaled by the same key names: size goes from 50 to 73.9 and
  // so 74, while a key with no known meaning is kept as it is.
  EXPECT_EQ(after[4]["size"], 74);
  EXPECT_EQ(after[4]["secret"], 7);
  // Equal resolutions need no change, and an old resolution of 0 gives no ratio to scale by. Both
  // return the elements as they were, which is different from the empty result of a refusal.
  EXPECT_EQ(*rescaled_for_dpi(before, 300, 300), before);
  EXPECT_EQ(*rescaled_for_dpi(before, 0, 300), before);
  // A value that would leave the sane range refuses the whole rescale.
  EXPECT_FALSE(rescaled_for_dpi(ojson::array({elem_at("e", "box", 9e8, 0)}), 1, 300).has_value());
}

// There and back again: a change to another resolution and back keeps positions within a dot.
TEST(LabelSize, ARescaleThereAndBackKeepsEveryPositionWithinADot) {
  for (std::int64_t there : {300, 600, 406, 150}) {
    ojson els = ojson::array();
    // The small widths and thicknesses matter most here, since rounding and the minimum of 1 weigh
    // heaviest on them.
    for (int i = 0; i < 200; ++i) els.push_back(elem_at("e", "box", i * 7, i * 13, {{"width", 5 + i}, {"thickness", 1 + i % 9}}));
    const ojson back = *rescaled_for_dpi(*rescaled_for_dpi(els, 203, there), there, 203);
    // Going to a finer resolution loses nothing: the rounding error of at most half a dot shrinks
    // on the way back and rounds away. At 150 dpi it grows instead: 13 becomes 9.6, so 10, then
    // 13.5, so 14, one dot off.
    for (std::size_t i = 0; i < els.size(); ++i)
      for (const char* key : {"x", "y", "width", "thickness"})
        EXPECT_LE(std::abs(back[i][key].get<double>() - els[i][key].get<double>()), there < 203 ? 1.0 : 0.0)
            << there << " " << key << " " << i;
  }
}

TEST(LabelSize, AResolutionChangeIsOneUndoStepThatRestoresTheResolution) {
  DesignSession s;
  DesignHistory h;
  // The session starts at 812 x 1218 dots and 203 dpi, the values the undo below has to bring
  // back.
  load_session(s, {elem_at("e_b", "box", 203, 406, {{"width", 100}})});
  // An empty result means the change was made; a refusal would be returned as a value.
  ASSERT_FALSE(change_label_settings(s, h, LabelSettings{1200, 1800, 300}));
  EXPECT_EQ(s.doc.settings.dpi, 300);
  EXPECT_EQ((*s._get_elem("e_b"))["x"], 300);
  ASSERT_EQ(h._history.size(), 1u);
  // Settings and elements have to come back together, or positions meant for 203 dpi would lie on
  // a 300 dpi label.
  ASSERT_TRUE(h._undo(s));
  EXPECT_EQ(s.doc.settings.dpi, 203);
  EXPECT_EQ(s.doc.settings.width_dots, 812);
  EXPECT_EQ(s.doc.settings.height_dots, 1218);
  EXPECT_EQ((*s._get_elem("e_b"))["x"], 203);
  ASSERT_TRUE(h._redo(s));
  EXPECT_EQ(s.doc.settings.dpi, 300);
  EXPECT_EQ(s.doc.settings.width_dots, 1200);
  EXPECT_EQ((*s._get_elem("e_b"))["width"], 148);

  // A size alone is no undo step, and undoing an element edit after it leaves the size as set.
  h.clear();
  // The snapshot is taken before the edit, so it holds x at 300, and that is what the undo
  // restores.
  h._push_history(s);
  (*s._get_elem("e_b"))["x"] = 5;
  // The resolution stays at 300, so nothing is rescaled and the history keeps its single entry.
  ASSERT_FALSE(change_label_settings(s, h, LabelSettings{600, 900, 300}));
  EXPECT_EQ(h._history.size(), 1u);
  h._undo(s);
  EXPECT_EQ(s.doc.settings.width_dots, 600);
  EXPECT_EQ((*s._get_elem("e_b"))["x"], 300);

  // A rescale that cannot be made changes nothing and takes no undo step.
  h.clear();
  (*s._get_elem("e_b"))["x"] = 9e8;
  // From 300 to 3000 dpi the position 9e8 would become 9e9, out of range. The copy shows that no
  // element was changed before the refusal.
  const ojson kept = s.elements;
  EXPECT_TRUE(change_label_settings(s, h, LabelSettings{600, 900, 3000}).has_value());
  EXPECT_EQ(s.elements, kept);
  EXPECT_EQ(s.doc.settings.dpi, 300);
  EXPECT_TRUE(h._history.empty());
}

TEST(LabelSize, PresetsAndTheDpiBox) {
  const LabelPreset* p = find_preset(QString::fromUtf8("4\" × 6\"  (300 dpi)"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->width_dots, 1200);
  // "Custom" is a choice in the list but has no size of its own, so it finds nothing, just like
  // unknown text.
  EXPECT_EQ(find_preset("Custom"), nullptr);
  EXPECT_EQ(find_preset("nonsense"), nullptr);
  EXPECT_EQ(dpi_box_text(203), "203");
  EXPECT_EQ(dpi_box_text(300), "300");
  // 600 has no entry in the box and shows as "Custom"; the number itself then belongs in the
  // custom field.
  EXPECT_EQ(dpi_box_text(600), "Custom");
  EXPECT_EQ(_get_dpi("300", "x"), 300);
  EXPECT_EQ(_get_dpi("203", "x"), 203);
}

TEST(LabelSize, APrintersPageOrWhyItCannotBeUsed) {
  FakePrinterPort port;
  port.add_queue("Zebra", {812, 1218, 203, 203});
  port.add_queue("Fine", {2400, 3600, 600, 600});
  // A queue can exist and still report a page without width. That gets its own message with the
  // numbers received, apart from the queue that cannot be read at all.
  port.add_queue("Broken", {0, 1218, 203, 203});
  const auto fine = std::get<LabelSettings>(printer_label_settings(port, "Fine"));
  EXPECT_EQ(std::tie(fine.width_dots, fine.height_dots, fine.dpi), std::make_tuple(2400ll, 3600ll, 600ll));
  EXPECT_EQ(std::get<SizeRefusal>(printer_label_settings(port, "Broken")),
            (SizeRefusal{"Printer Error", "Printer \"Broken\" returned unusable dimensions (0×1218 @ 203 dpi)."}));
  EXPECT_EQ(std::get<SizeRefusal>(printer_label_settings(port, "Gone")),
            (SizeRefusal{"Printer Error", "Could not read dimensions from \"Gone\":\n" + FakePrinterPort::UNKNOWN_QUEUE}));
}

}  // namespace
}  // namespace tavorin::test
