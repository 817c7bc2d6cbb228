// QtyPresets as stored and as typed in the dialog, quantities as typed, and the widget's sizes.
#include <algorithm>
#include <gtest/gtest.h>

#include "core/settings.h"
#include "printing/qty_presets.h"
#include "support/test_env.h"

using namespace tavorin;
using Status = WholeNumber::Status;

TEST(QtyPresets, StoredSettingTable) {
  const QtyPresets def{1, 4, 7, 10, 13, 16};
  struct Case {
    std::optional<QString> stored;
    QtyPresets expected;
  };
  const Case table[] = {
      {std::nullopt, def},
      {QString(""), def},
      {QString("5,0,5,abc,007,9"), {5, 1, 5, 7, 9}},  // raised to 1, neither capped nor made unique
      {QString(" 3 , 2 "), {3, 2}},
      {QString("abc,,x"), {}},                         // no digits at all: an empty list
      {QString("2,99999999999999999999"), def},        // digits that are no 64-bit number
      {QString("2,²"), def},                           // a digit sign that is no decimal digit
      {QString("1,2,3,4,5,6,7,8,9,10,11,12,13,14"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
  };
  for (const Case& c : table) EXPECT_EQ(parse_qty_presets_setting(c.stored), c.expected) << c.stored.value_or("<none>").toStdString();
  EXPECT_EQ(join_qty_presets({5, 7, 9}), "5,7,9");
}

TEST(QtyPresets, LoadReadsTheSetting) {
  test::TestEnv env;
  EXPECT_EQ(_load_qty_presets(), (QtyPresets{1, 4, 7, 10, 13, 16}));
  save_setting(QStringLiteral("qty_presets"), QStringLiteral("2,8"));
  EXPECT_EQ(_load_qty_presets(), (QtyPresets{2, 8}));
}

TEST(QtyPresets, DialogTextTable) {
  struct Case {
    const char* text;
    QtyPresets expected;
  };
  const Case table[] = {
      {"  5 \n 0\n5\nabc\n 007 \n9  \n", {5, 7, 9}},
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"", {1}},
      {"0\n-4\n2.5\n²\n99999999999999999999", {1}},
  };
  for (const Case& c : table) EXPECT_EQ(parse_preset_dialog_text(QString::fromUtf8(c.text)), c.expected) << c.text;
  EXPECT_EQ(preset_dialog_text({5, 7, 9}), "5\n7\n9");
}

TEST(QtyPresets, TypedQuantities) {
  struct Case {
    const char* text;
    Status print_status;
    std::int64_t print_value;
    Status item_status;
  };
  // Print roads raise a whole number to at least 1; the add-to-kit box takes digits only, at least 1.
  const Case table[] = {
      {"", Status::NotWhole, 0, Status::NotWhole},
      {"-3", Status::Ok, 1, Status::NotWhole},
      {"0", Status::Ok, 1, Status::NotWhole},
      {"2.5", Status::NotWhole, 0, Status::NotWhole},
      {"99999999999999999999", Status::TooLarge, 0, Status::TooLarge},
      {"-99999999999999999999", Status::TooLarge, 0, Status::NotWhole},
      {"9223372036854775807", Status::Ok, 9223372036854775807LL, Status::Ok},
      {"²", Status::NotWhole, 0, Status::NotWhole},
      {" 12 ", Status::Ok, 12, Status::Ok},
      {"+4", Status::Ok, 4, Status::NotWhole},
      {"1 2", Status::NotWhole, 0, Status::NotWhole},
      {"two", Status::NotWhole, 0, Status::NotWhole},
  };
  for (const Case& c : table) {
    const WholeNumber p = read_print_quantity(QString::fromUtf8(c.text));
    EXPECT_EQ(p.status, c.print_status) << c.text;
    if (p.ok()) {
      EXPECT_EQ(p.value, c.print_value) << c.text;
    }
    EXPECT_EQ(read_item_quantity(QString::fromUtf8(c.text)).status, c.item_status) << c.text;
  }
  EXPECT_EQ(quantity_problem_text(Status::NotWhole), "Please enter a valid quantity.");
  EXPECT_NE(quantity_problem_text(Status::TooLarge), quantity_problem_text(Status::NotWhole));
}

TEST(QtyPresets, PopoverLimits) {
  struct Case {
    const char* text;
    std::optional<int> expected;
  };
  const Case table[] = {{"150", 100}, {"0", 1}, {"7.9", 7}, {" 42 ", 42}, {"-5", 1}, {"1e3", 100},
                        {"abc", std::nullopt}, {"", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}};
  for (const Case& c : table) EXPECT_EQ(popover_value(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(QtyPresets, ChangesPressesAndLabels) {
  const QtyPresets global{1, 4, 7, 10, 13, 16};
  std::optional<QtyPresets> own;
  apply_preset_change(own, global, 2, 25);
  EXPECT_EQ(own, (QtyPresets{1, 4, 25, 10, 13, 16}));
  apply_preset_change(own, global, 9, 3);  // outside the list: nothing else changes
  EXPECT_EQ(own, (QtyPresets{1, 4, 25, 10, 13, 16}));
  EXPECT_EQ(preset_press_total(10, 2, true), 12);
  EXPECT_EQ(preset_press_total(10, 2, false), 10);
  EXPECT_EQ(preset_label(16), "×16");
  EXPECT_EQ(bonus_label(1), "+1");
  EXPECT_EQ(bonus_caption(true), "BONUS  ON ✓");
  EXPECT_EQ(bonus_caption(false), "BONUS  OFF");
}

TEST(QtyPresets, RowFontSizeFitsEveryButton) {
  // A stand-in measure: each character is 0.7 of the font size wide.
  auto width = [](int size, const QString& label) { return int(label.size() * size * 0.7); };
  const QtyPresets presets{1, 4, 7, 10, 13, 16};
  // Six presets and the bonus slot, the slot as wide as its button or its caption, 28 pixels of gaps.
  auto fits = [&](int size, int w, int caption) {
    const int button = width(size, "×16") + 2 * preset_padx(size);
    return 6 * button + std::max(button, caption) + 28 <= w;
  };
  struct Case {
    int width, caption;
  };
  // A caption narrower than the buttons changes nothing; a wide one takes room from the presets.
  for (const Case c : {Case{600, 0}, Case{600, 60}, Case{300, 0}, Case{300, 60}, Case{200, 60}, Case{900, 90}}) {
    SCOPED_TRACE(testing::Message() << c.width << " px, caption " << c.caption);
    const int size = preset_font_size(c.width, presets, 1, c.caption, width);
    if (size > 8) {
      EXPECT_TRUE(fits(size, c.width, c.caption));
    }
    if (size < 28) {
      EXPECT_FALSE(fits(size + 1, c.width, c.caption));
    }
  }
  EXPECT_LT(preset_font_size(300, presets, 1, 80, width), preset_font_size(300, presets, 1, 0, width));
  EXPECT_EQ(preset_font_size(39, presets, 1, 0, width), 10);
  EXPECT_EQ(preset_font_size(60, presets, 1, 0, width), 8);  // not even 8 fits: 8, and the row overflows
  // The bonus label counts even when it is the widest.
  EXPECT_LT(preset_font_size(600, presets, 100000, 0, width), preset_font_size(600, presets, 1, 0, width));
  EXPECT_EQ(preset_padx(28), 16);
  EXPECT_EQ(preset_padx(8), 6);
  EXPECT_EQ(preset_pady(28), 5);
  EXPECT_EQ(preset_radius(28), 5);
}
