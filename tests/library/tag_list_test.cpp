// TagList's stored form and the filter pill rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "library/tag_list.h"
#include "support/test_env.h"

using namespace tavorin;

// Checks the comma-separated text that holds a record's tags or brands, and what is built from it.
// Splitting turns a text into trimmed values, and the pill rows, the chip edits and the catalog
// are then judged on such values. Letter case tells two values apart, while the typed search in a
// chip editor ignores it. The last test counts the values with a plain local walk and requires the
// catalog to give the same answer.
TEST(TagList, SplitTrimAndJoin) {
  struct Case {
    const char* text;
    QStringList expected;
  };
  // Blank pieces vanish, but repeats stay: "red, Red ,red" gives three values.
  const Case table[] = {{"", {}},
                        {" , ,", {}},
                        {"red, Red ,red", {"red", "Red", "red"}},
                        {"  two words ,x", {"two words", "x"}},
                        {"a,b", {"a", "b"}}};
  for (const Case& c : table) EXPECT_EQ(split_tag_list(QString::fromUtf8(c.text)), c.expected) << c.text;
  EXPECT_EQ(join_tag_list({"one", "two words", "three"}), "one, two words, three");
  EXPECT_TRUE(tag_list_has_all("a, B ,c", {"B", "a"}));
  EXPECT_FALSE(tag_list_has_all("a, B ,c", {"b"}));
  // With no values asked for, even an empty text has them all.
  EXPECT_TRUE(tag_list_has_all("", {}));
}

TEST(TagList, PillsOfferEveryLoadedValueAndKeepAStaleActiveOne) {
  const QStringList rows{"red, blue", "", "Blue,red", "green"};
  // "gone" is in no row, yet it keeps a pill, so an active filter can still be switched off.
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
  // Appended directly, since add_chip_value would refuse a second "one"; a single remove must take
  // both copies.
  applied << "one";
  remove_chip_value(applied, "one");
  EXPECT_EQ(applied, (QStringList{"three", "One"}));
  EXPECT_TRUE(chip_matches_typed("Fragile", "  RAG "));
  EXPECT_FALSE(chip_matches_typed("Fragile", "   "));
}

// The catalog's counts and first-seen order, against a plain walk over every value of every text:
// texts that repeat (as a library's rows do), never repeat, are empty or only commas and blanks.
TEST(TagList, CatalogCountsAndOrdersValuesAsAWalkOverEveryTextWould) {
  const auto walk = [](const QStringList& texts) {
    TagCatalog c;
    for (const QString& text : texts)
      for (const QString& v : split_tag_list(text)) {
        // Counted per occurrence, so "tag2,tag2" adds two.
        ++c.usage[v];
        if (!c.first_seen.contains(v)) {
          // The size is read before the append, so the first value gets 0 and first_seen matches
          // the position in distinct.
          c.first_seen.insert(v, int(c.distinct.size()));
          c.distinct << v;
        }
      }
    return c;
  };
  const QStringList pool{"tag1, common", "common, tag1", "", " , ", "Tag1", "tag2,tag2", "common", "x, tag1 ,y", "y"};
  std::vector<QStringList> lists{{}, {""}, pool};
  std::uint32_t seed = 20270104;
  for (int n : {1, 2, 7, 50, 400}) {
    QStringList repeated, distinct;
    for (int i = 0; i < n; ++i) {
      // Unsigned arithmetic wraps, and the seed is fixed, so each run gets the same texts.
      seed = seed * 1664525u + 1013904223u;
      repeated << pool[qsizetype(seed >> 8) % pool.size()];
      // Counting down makes each text unique and puts v50 before v49, so first-seen order differs
      // from sorted order.
      distinct << QStringLiteral("v%1, shared, w%2").arg(n - i).arg(seed % 5);
    }
    lists.push_back(repeated);
    lists.push_back(distinct);
  }
  for (const QStringList& texts : lists) {
    const TagCatalog expected = walk(texts);
    EXPECT_EQ(TagCatalog::from_texts(texts), expected) << texts.join(QLatin1String(" | ")).left(200).toStdString();
    EXPECT_EQ(distinct_tag_values(texts), expected.distinct);
  }
}
