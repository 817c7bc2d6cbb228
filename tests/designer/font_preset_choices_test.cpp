// The Font Preset Buttons dialog's family list and its Reset rule, without a window.
#include <gtest/gtest.h>

#include "designer/font_preset_choices.h"
#include "designer/label_design.h"

namespace tavorin::test {
namespace {

TEST(FontPresetChoices, FamiliesAreUniqueAndSortedWithoutRegardToCase) {
  // Byte order would put "arial" and "roboto" after "Zilla"; ignoring case, "arial" falls between
  // "Anton" and "DejaVu Sans". The second "Anton" and the empty name are dropped.
  EXPECT_EQ(preset_font_families({"roboto", "Anton", "DejaVu Sans", "Anton", "arial", "Zilla", ""}),
            (QStringList{"Anton", "arial", "DejaVu Sans", "roboto", "Zilla"}));
  // An empty family list falls back to the built-in choices, so the result isn't empty.
  EXPECT_EQ(preset_font_families(QStringList{}), FONT_CHOICES());
  QStringList here = preset_font_families();
  EXPECT_FALSE(here.isEmpty());
  // removeDuplicates() returns how many entries it removed, so 0 means the list was already
  // unique.
  EXPECT_EQ(here.removeDuplicates(), 0);
}

// Slots take the defaults by position, and those past the last default keep their names: with four
// defaults, a fifth slot "Arial" stays, while two slots get only the first two.
TEST(FontPresetChoices, ResetKeepsTheNumberOfSlots) {
  const QStringList defaults = DEFAULT_FONT_PRESETS();
  struct Case {
    QStringList slot_names, want;
  } cases[] = {
      {{"A", "B", "C", "D", "Arial"}, {"Oswald", "Roboto", "Roboto Condensed", "Anton", "Arial"}},
      {{"A", "B"}, {"Oswald", "Roboto"}},
      {{"A", "B", "C", "D"}, defaults},
      {{"1", "2", "3", "4", "5", "6", "7", "8"}, {"Oswald", "Roboto", "Roboto Condensed", "Anton", "5", "6", "7", "8"}},
  };
  for (const Case& c : cases) EXPECT_EQ(reset_preset_slots(c.slot_names, defaults), c.want) << c.slot_names.join(",").toStdString();
}

}  // namespace
}  // namespace tavorin::test
