// TagList's stored form and the filter pill rows.
#include <gtest/gtest.h>

#include "library/tag_list.h"
#include "support/test_env.h"

using namespace tavorin;

// Pins down how comma-separated text turns into values and back, how filter pills are gathered
// from loaded rows, and how chips are toggled, added and removed. The functions work on plain
// strings, lists and sets, so no widget or database takes part. Letter case tells two values
// apart; only the typed chip search ignores it.
TEST(TagList, SplitTrimAndJoin) {
  struct Case {
    const char* text;
    QStringList expected;
  };
  const Case table[] = {{"", {}},
                        {" , ,", {}},
                        {"red, Red ,red", {"red", "Red", "red"}},
                        {"  two words ,x", {"two words", "x"}},
                        {"a,b", {"a", "b"}}};
  for (const Case& c : table) EXPECT_EQ(split_tag_list(QString::fromUtf8(c.text)), c.expected) << c.text;
  EXPECT_EQ(join_tag_list({"one", "two words", "three"}), "one, two words, three");
  EXPECT_TRUE(tag_list_has_all("a, B ,c", {"B", "a"}));
  EXPECT_FALSE(tag_list_has_all("a, B ,c", {"b"}));
  EXPECT_TRUE(tag_list_has_all("", {}));
}

TEST(TagList, PillsOfferEveryLoadedValueAndKeepAStaleActiveOne) {
  const QStringList rows{"red, blue", "", "Blue,red", "green"};
  // "gone" is on no row but still active. It must keep its pill, or the user could not switch that
  // filter off.
  QSet<QString> active{"red", "gone"};
  const auto pills = filter_pills(rows, active, TagSortOrder::Alpha, TagCatalog{});
  QStringList values;
  QStringList on;
  for (const TagPill& p : pills) {
    values << p.value;
    if (p.active) on << p.value;
  }
  EXPECT_EQ(values, (QStringList{"blue", "Blue", "gone", "green", "red"}));
  EXPECT_EQ(on, (QStringList{"gone", "red"}));
  toggle_active_value(active, "gone");
  toggle_active_value(active, "green");
  EXPECT_EQ(active, (QSet<QString>{"red", "green"}));
  EXPECT_TRUE(filter_pills({"", " , "}, {}, TagSortOrder::Alpha, TagCatalog{}).empty());  // "No tags yet"
}

TEST(TagList, ChipEditorEdits) {
  EXPECT_EQ(typed_chip_value(" ,, Big Box ,"), "Big Box");
  EXPECT_EQ(typed_chip_value(" , "), "");
  EXPECT_EQ(typed_chip_value("a,b"), "a,b");  // stored as typed; reads back as two values
  QStringList applied;
  for (const char* v : {"one", "two", "three"}) toggle_chip_value(applied, v);
  EXPECT_EQ(join_tag_list(applied), "one, two, three");
  toggle_chip_value(applied, "two");
  EXPECT_EQ(join_tag_list(applied), "one, three");
  add_chip_value(applied, "One");  // another letter case is another value
  add_chip_value(applied, "one");
  add_chip_value(applied, "");
  EXPECT_EQ(applied, (QStringList{"one", "three", "One"}));
  // Appended directly to get past the duplicate check in add_chip_value; removing "one" must then
  // take both copies.
  applied << "one";
  remove_chip_value(applied, "one");
  EXPECT_EQ(applied, (QStringList{"three", "One"}));
  EXPECT_TRUE(chip_matches_typed("Fragile", "  RAG "));
  // Blank search text matches nothing rather than everything.
  EXPECT_FALSE(chip_matches_typed("Fragile", "   "));
}
