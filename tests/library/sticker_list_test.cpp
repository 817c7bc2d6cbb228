// The sticker list's sort orders, its search and pill filter, the name box lookup, and the row texts.
#include <gtest/gtest.h>

#include "library/design_barcode_index.h"
#include "library/sticker_list.h"
#include "library/tree_rows.h"
#include "support/test_env.h"

using namespace tavorin;

namespace {
// Checks the sticker list on rows built in memory: sort orders, the search and pill filter, the
// lookup behind the name box, and the texts and tags of drawn rows. The row helper fills the
// common fields, a test adds notes, brands or tags where it needs them, and ids turns a result
// into its id list. For the filter, barcode texts are first taken from a design by
// design_barcode_text and passed in as an index by sticker id. The last test goes on to
// build_sticker_tree, with a callback in place of the image check.
StickerListRow row(std::int64_t id, const char* name, const char* printer = "P", std::int64_t qty = 1,
                   bool locked = false) {
  StickerListRow r;
  r.id = id;
  r.name = QString::fromUtf8(name);
  r.printer = QString::fromUtf8(printer);
  r.quantity = qty;
  r.locked = locked;
  return r;
}
std::vector<std::int64_t> ids(const std::vector<StickerListRow>& rows) {
  std::vector<std::int64_t> out;
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}
}  // namespace

TEST(StickerList, EightSortOrdersAreStableAndUnknownKeysKeepDatabaseOrder) {
  // Database order 3, 1, 4, 2, 5; ties on every key so stability shows.
  const std::vector<StickerListRow> rows{row(3, "beta", "zebra", 5, true), row(1, "Alpha", "", 2),
                                         row(4, "alpha", "Brother", 5), row(2, "Gamma", "brother", 1, true),
                                         row(5, "delta", "Zebra", 2)};
  struct Case {
    const char* key;
    std::vector<std::int64_t> expected;
  };
  // Alpha (1) and alpha (4) tie, so 1 stays before 4 in both name orders. An empty printer sorts
  // first, and Brother and brother tie as 4, 2. In qty_desc the two fives come as 3, 4 and the two
  // twos as 1, 5, again in database order. "name" and the empty key match no order and leave the
  // rows untouched.
  const Case table[] = {
      {"name_az", {1, 4, 3, 5, 2}},    {"name_za", {2, 5, 3, 1, 4}}, {"printer_az", {1, 4, 2, 3, 5}},
      {"qty_desc", {3, 4, 1, 5, 2}},   {"qty_asc", {2, 1, 5, 3, 4}}, {"locked", {3, 2, 1, 4, 5}},
      {"newest", {5, 4, 3, 2, 1}},     {"oldest", {1, 2, 3, 4, 5}},  {"name", {3, 1, 4, 2, 5}},
      {"", {3, 1, 4, 2, 5}}};
  for (const Case& c : table) {
    EXPECT_EQ(ids(_sort_sticker_list(rows, sticker_sort_from_key(c.key))), c.expected) << c.key;
  }
  EXPECT_EQ(sticker_sort_choices().size(), 8u);
  EXPECT_STREQ(sticker_sort_choices()[3].label, "Qty High → Low");
}

TEST(StickerList, FilterTable) {
  std::vector<StickerListRow> rows{row(1, "Box Label"), row(2, "Pallet"), row(3, "Crate"), row(4, "box lid")};
  rows[1].notes = "Ships in a BOX";
  rows[0].brands = "Acme, Bolt";
  rows[0].tags = "red,,fragile";
  rows[3].brands = "acme";
  rows[3].tags = "red";
  rows[2].brands = "Acme";
  rows[2].tags = "red";
  const QString design = QStringLiteral(
      R"({"elements": [{"type": "qrcode", "content": "  HTTPS://Example.test/Q9  "},
                       {"type": "upca", "content": "012345678905"},
                       {"type": "barcode128", "content": "   "},
                       {"type": "barcode128", "content": "LOT-77"}, {"type": "text", "content": "hidden"}]})");
  // The index is keyed by sticker id, so the design belongs to Crate, whose name and notes contain
  // none of the barcode texts.
  const DesignBarcodeIndex index{{3, design_barcode_text(design)}};
  // Contents are trimmed, put in lower case and joined by one blank; the blank Code 128 element
  // adds nothing, not even a separator.
  ASSERT_EQ(index.value(3), QStringLiteral("https://example.test/q9 lot-77"));
  struct Case {
    const char* what;
    const char* query;
    QSet<QString> brands, tags;
    std::vector<std::int64_t> expected;
  };
  // The query may match the name, the notes or the indexed text, while a row must carry all chosen
  // pills. "lid " finds nothing because "box lid" ends without the blank, but " label" matches
  // inside "Box Label". Pills are compared with case, so "Acme" leaves out row 4 with its "acme".
  const Case table[] = {
      {"empty query passes all", "", {}, {}, {1, 2, 3, 4}},
      {"name ignoring case", "BOX", {}, {}, {1, 2, 4}},
      {"notes count too", "ships", {}, {}, {2}},
      {"a QR element's text", "example.test", {}, {}, {3}},
      {"a Code 128 element's text", "lot-7", {}, {}, {3}},
      {"UPC-A and text elements are not indexed", "0123456", {}, {}, {}},
      {"text elements are not indexed", "hidden", {}, {}, {}},
      {"a blank at the end is part of the query", "lid ", {}, {}, {}},
      {"the query is not trimmed at the front either", " label", {}, {}, {1}},
      {"two brand pills need both", "", {"Acme", "Bolt"}, {}, {1}},
      {"brand case counts", "", {"acme"}, {}, {4}},
      {"brands and tags combined", "", {"Acme"}, {"red"}, {1, 3}},
      {"pills and the query combined", "crate", {"Acme"}, {"red"}, {3}},
      {"a pill no row carries hides everything", "", {}, {"gone"}, {}},
  };
  for (const Case& c : table) {
    const StickerFilter f{QString::fromUtf8(c.query), c.brands, c.tags};
    EXPECT_EQ(ids(filter_sticker_rows(rows, f, index)), c.expected) << c.what;
  }
}

TEST(StickerList, DesignsThatDoNotParseAreSkippedSilently) {
  // The inputs go wrong at different depths: no JSON, an array at the root, elements that is no
  // array, and entries that are no object or have a number as type. All must give an empty text.
  for (const char* text : {"", "not json", "[1,2]", R"({"elements": 3})", R"({"elements": [7, {"type": 1}]})"}) {
    EXPECT_EQ(design_barcode_text(QString::fromUtf8(text)), QString()) << text;
  }
}

TEST(StickerList, NameBoxFindsExactMatchBeforeContainingOneInDatabaseOrder) {
  const std::vector<StickerListRow> rows{row(1, "Big Box Label"), row(2, "box label "), row(3, "Box Label"),
                                         row(4, "box")};
  struct Case {
    const char* query;
    std::optional<std::size_t> expected;
  };
  // Results are positions in the vector, not ids. The query is trimmed and compared without case,
  // but the stored name is not trimmed: "box label " at position 1 is no exact match, so position
  // 2 wins. "box" takes the exact name at 3 although position 0 contains it. "label" has no exact
  // match and takes the first name containing it.
  const Case table[] = {{"  BOX LABEL ", 2}, {"box", 3}, {"label", 0}, {"   ", std::nullopt}, {"crate", std::nullopt}};
  for (const Case& c : table) EXPECT_EQ(find_sticker_by_name(rows, QString::fromUtf8(c.query)), c.expected) << c.query;
}

TEST(StickerList, RowTextsTagsAndTooltips) {
  StickerListRow s = row(7, "Box", "Zebra ZD420", 12, true);
  s.image_path = "/img/box.png";
  EXPECT_EQ(sticker_row_text(s, false), QStringLiteral("  🖼  Box   |   Zebra ZD420   |   ×12  🔒"));
  EXPECT_EQ(sticker_row_tag(s, false), TreeRowTag::StickerLocked);
  // A missing image wins over the lock colour, and the icon changes.
  EXPECT_EQ(sticker_row_text(s, true), QStringLiteral("  ⚠  Box   |   Zebra ZD420   |   ×12  🔒"));
  EXPECT_EQ(sticker_row_tag(s, true), TreeRowTag::StickerMissing);
  s.locked = false;
  s.local_only = true;
  EXPECT_EQ(sticker_row_text(s, false), QStringLiteral("  🖼  Box  👁️   |   Zebra ZD420   |   ×12"));
  // Being private adds the eye to the text but has no tag of its own.
  EXPECT_EQ(sticker_row_tag(s, false), TreeRowTag::Sticker);

  // The drawing asks about the image only when a path is set; the value column is the path.
  std::vector<StickerListRow> rows{s, row(8, "No image")};
  int asked = 0;
  // The callback reports any image it is asked about as missing and counts the questions; the row
  // without a path must not reach it.
  const TreeNodes t = build_sticker_tree(rows, StickerSort::Oldest, {}, {}, false, [&](const QString&) {
    ++asked;
    return true;
  });
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(t.top.size(), 2u);  // the private root, then the regular sticker
  // Both top and children hold positions in the flat nodes vector, so a child is reached through
  // nodes again. The private sticker has no folder and hangs directly under the private root.
  const TreeNode& priv = t.nodes[std::size_t(t.nodes[std::size_t(t.top[0])].children.at(0))];
  EXPECT_EQ(priv.value, QStringLiteral("/img/box.png"));
  EXPECT_EQ(priv.tag, TreeRowTag::StickerMissing);
  EXPECT_EQ(t.nodes[std::size_t(t.top[1])].value, QString());
}
