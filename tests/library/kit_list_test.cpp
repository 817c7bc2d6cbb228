// The kit list's six sort keys, its filter (no barcode search) and its row texts.
#include <gtest/gtest.h>

#include "library/kit_list.h"
#include "library/tree_rows.h"
#include "support/test_env.h"
#include "tree_shape.h"

using namespace tavorin;

namespace {
// Builds kit rows in memory and checks how they are sorted, filtered and turned into texts and
// tree nodes, with no database involved. The kit helper fills a row and ids reduces a result to
// its id list, so an expectation states order and membership at once. The last test passes rows
// and one folder through build_kit_tree and compares the drawn shape.
KitListRow kit(std::int64_t id, const char* name, std::optional<QString> barcode = std::nullopt, bool locked = false) {
  KitListRow k;
  k.id = id;
  k.name = QString::fromUtf8(name);
  k.barcode = std::move(barcode);
  k.locked = locked;
  return k;
}
std::vector<std::int64_t> ids(const std::vector<KitListRow>& rows) {
  std::vector<std::int64_t> out;
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}
}  // namespace

TEST(KitList, SixSortKeys) {
  const std::vector<KitListRow> rows{kit(1, "b", QString("Z1"), true), kit(2, "A", QString("a2"), true),
                                     kit(3, "c"), kit(4, "a", QString("A1"))};
  struct Case {
    const char* key;
    std::vector<std::int64_t> expected;
  };
  // Names compare without case and ties keep input order: "A" (2) and "a" (4) stay 2, 4 in name_za
  // too, so it is not name_az reversed. A missing barcode sorts first, then A1, a2, Z1. Locked
  // kits lead, by name within each group. printer_az is no kit key and leaves the rows as given.
  const Case table[] = {{"name_az", {2, 4, 1, 3}}, {"name_za", {3, 1, 2, 4}}, {"barcode_az", {3, 4, 2, 1}},
                        {"locked", {2, 1, 4, 3}},  {"newest", {4, 3, 2, 1}},  {"oldest", {1, 2, 3, 4}},
                        {"printer_az", {1, 2, 3, 4}}};
  for (const Case& c : table) EXPECT_EQ(ids(_sort_kit_list(rows, kit_sort_from_key(c.key))), c.expected) << c.key;
  EXPECT_EQ(kit_sort_choices().size(), 6u);
}

TEST(KitList, FilterSearchesNameAndNotesButNotTheBarcode) {
  std::vector<KitListRow> rows{kit(1, "Morning Run", QString("RUN-1")), kit(2, "Evening"), kit(3, "Spare")};
  rows[1].notes = "after the run";
  rows[0].brands = "Acme";
  rows[2].brands = "Acme, Bolt";
  rows[2].tags = "Night";
  struct Case {
    const char* what;
    const char* query;
    QSet<QString> brands, tags;
    std::vector<std::int64_t> expected;
  };
  const Case table[] = {
      {"name or notes, any case", "RUN", {}, {}, {1, 2}},
      {"the barcode is not searched", "run-1", {}, {}, {}},
      {"brand pill", "", {"Acme"}, {}, {1, 3}},
      {"brand and tag pills", "", {"Acme"}, {"Night"}, {3}},
      {"tag case counts", "", {}, {"night"}, {}},
  };
  for (const Case& c : table) {
    EXPECT_EQ(ids(filter_kit_rows(rows, {QString::fromUtf8(c.query), c.brands, c.tags})), c.expected) << c.what;
  }
}

TEST(KitList, RowTextsAndTooltips) {
  const KitListRow locked = kit(5, "Tote", QString("T-5"), true);
  const KitListRow plain = kit(6, "Bag");
  EXPECT_EQ(kit_row_text(locked), QStringLiteral("  📦  Tote   |   T-5  🔒"));
  EXPECT_EQ(kit_row_value(locked), QStringLiteral("Tote  —  Barcode: T-5"));
  EXPECT_EQ(kit_row_text(plain), QStringLiteral("  📦  Bag   |   "));
  EXPECT_EQ(kit_row_value(plain), QStringLiteral("Bag  —  Barcode: "));

  FolderRecord f;
  f.id = 9;
  f.name = "Shelf";
  f.type = "kit";
  f.local_only = true;  // ignored by the kit tree
  KitListRow in_folder = kit(7, "Box");
  in_folder.folder_id = 9;
  KitListRow in_sticker_folder = kit(8, "Lost");
  in_sticker_folder.folder_id = 1234;  // a sticker folder's id: not in the kit folder list
  // Kit 8 names folder 1234, which is not in the list passed in, so it lands at the top level
  // instead of vanishing. The top level runs by name: Bag, Lost, Tote.
  const TreeNodes t = build_kit_tree({plain, locked, in_folder, in_sticker_folder}, KitSort::NameAz, {f}, {}, false);
  EXPECT_EQ(tavorin::test::tree_shape(t), QStringLiteral("f_9 +\n  k_7\nk_6\nk_8\nk_5"));
  EXPECT_EQ(t.nodes.back().tag, TreeRowTag::KitLocked);
}
