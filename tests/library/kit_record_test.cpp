// Kit rows and items: transactions, barcode uniqueness as the store enforces it, items in list order.
#include <gtest/gtest.h>

#include "library/kit_record.h"
#include "support/test_env.h"

using namespace tavorin;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;

namespace {
// Saves kits through write_kit on a temporary database, then checks the outcome with the program's
// own reads and with plain SQL from the sqlite3 command line. The SQL side also stands in for
// another PC, changing rows between two calls. Without an id write_kit inserts a kit; with one it
// updates that kit and replaces its items. The last test needs no database, since kit_save_problem
// judges the fields against a list of loaded names.
KitFields kit(const QString& name, const QString& barcode) {
  KitFields f;
  f.name = name;
  f.barcode = barcode;
  return f;
}
void stickers(const QString& db) {
  sqlite3_cli(db, "INSERT INTO stickers (id, name, image_path, printer, quantity) VALUES"
                  " (1,'A','/a.png','P',1), (2,'B','/b.png','P',1), (3,'C','/c.png','Q',1)");
}
}  // namespace

TEST(KitRecord, DuplicateBarcodesAreExactAndCaseSensitive) {
  TestEnv env;
  stickers(env.db_path());
  // An entry is a sticker id and a quantity, here two of sticker 1.
  const std::vector<KitItemEntry> items{{1, 2}};
  ASSERT_EQ(write_kit(kit("K1", "ABC"), items, std::nullopt).status, KitSaveResult::Status::Saved);
  EXPECT_EQ(write_kit(kit("K2", "ABC"), items, std::nullopt).status, KitSaveResult::Status::DuplicateBarcode);
  EXPECT_EQ(write_kit(kit("K3", "abc"), items, std::nullopt).status, KitSaveResult::Status::Saved);
  // Two kits without a barcode: NULL is not a duplicate.
  EXPECT_EQ(write_kit(kit("K4", ""), items, std::nullopt).status, KitSaveResult::Status::Saved);
  EXPECT_EQ(write_kit(kit("K5", ""), items, std::nullopt).status, KitSaveResult::Status::Saved);
  // An empty barcode is stored as NULL, and SQLite's UNIQUE accepts several NULLs.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM kits WHERE barcode IS NULL"), "2");
  // K1, K3, K4 and K5 were saved with one item apiece, which makes 4; a fifth row would be left
  // over from K2.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM kit_items"), "4") << "the refused kit left no items";
  EXPECT_EQ(find_kit_by_barcode("ABC")->name, "K1");
  EXPECT_EQ(find_kit_by_barcode("abc")->name, "K3");
  EXPECT_FALSE(find_kit_by_barcode("Abc"));
  EXPECT_FALSE(find_kit_by_barcode(" ABC "));
  EXPECT_EQ(duplicate_barcode_problem("ABC").text, "Barcode 'ABC' is already used by another kit.");
}

TEST(KitRecord, SaveReplacesItemsInListOrderAndLoadSkipsDeletedStickers) {
  TestEnv env;
  stickers(env.db_path());
  // The stickers are listed as 3, 1, 2 so that list order differs from id order.
  const auto id = write_kit(kit("Kit", "K-1"), {{3, 1}, {1, 5}, {2, 2}}, std::nullopt).id;
  auto items = read_kit_items(id);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].sticker_name, "C");
  EXPECT_EQ(items[1].quantity, 5);
  ASSERT_EQ(write_kit(kit("Kit", "K-1"), {{2, 4}, {3, 1}}, id).status, KitSaveResult::Status::Saved);
  // Ordering by the row id shows the order of insertion; the three earlier items must be gone, not
  // merged with the new two.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT group_concat(sticker_id||'x'||quantity) FROM (SELECT * FROM kit_items ORDER BY id)"),
            "2x4,3x1");
  sqlite3_cli(env.db_path(), "DELETE FROM stickers WHERE id = 2");
  items = read_kit_items(id);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].sticker_id, 3);
}

TEST(KitRecord, SavingAKitAnotherPcDeletedWritesNothing) {
  TestEnv env;
  stickers(env.db_path());
  const auto id = write_kit(kit("Kit", "X"), {{1, 1}}, std::nullopt).id;
  sqlite3_cli(env.db_path(), "DELETE FROM kit_items; DELETE FROM kits;");
  // The id is now stale. The save must report Gone and neither recreate the kit nor leave items
  // that point at nothing.
  EXPECT_EQ(write_kit(kit("Kit", "X"), {{1, 1}, {2, 1}}, id).status, KitSaveResult::Status::Gone);
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM kit_items"), "0");
}

TEST(KitRecord, RoundTripOfEveryField) {
  TestEnv env;
  stickers(env.db_path());
  KitFields f = kit("Full", "B-9");
  f.locked = true;
  f.tags = "t1,t2";
  f.brands = "Acme";
  f.notes = "n";
  f.bonus_qty = 7;
  f.bonus_on = true;
  f.qty_presets = std::vector<std::int64_t>{3, 6};
  const auto id = write_kit(f, {{1, 1}}, std::nullopt).id;
  // KitFields is not given a folder, so the folder is set by SQL; the save below must leave that
  // column alone.
  sqlite3_cli(env.db_path(), "UPDATE kits SET folder_id = 4");
  const KitRecord k = read_kit(id).value();
  EXPECT_EQ(k.barcode.value(), "B-9");
  EXPECT_TRUE(k.locked);
  EXPECT_EQ(k.bonus_qty, 7);
  EXPECT_TRUE(k.bonus_on);
  EXPECT_EQ(k.qty_presets, (std::vector<std::int64_t>{3, 6}));
  EXPECT_EQ(k.folder_id, 4);
  ASSERT_EQ(write_kit(f, {{1, 1}}, id).status, KitSaveResult::Status::Saved);
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT folder_id, qty_presets FROM kits"), "4|3,6") << "a save keeps the folder";
  delete_kit_row(id);
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT (SELECT count(*) FROM kits) + (SELECT count(*) FROM kit_items)"), "0");
}

TEST(KitRecord, SaveProblems) {
  // The arguments after the fields are the number of items, the loaded kits and the id of the kit
  // being edited.
  const std::vector<NamedId> loaded{{1, "Starter"}};
  EXPECT_EQ(kit_save_problem(kit("", "x"), 1, loaded, std::nullopt)->title, "Missing Info");
  EXPECT_EQ(kit_save_problem(kit("New", "x"), 0, loaded, std::nullopt)->text,
            "Please fill in a name and add at least one sticker.");
  EXPECT_EQ(kit_save_problem(kit("STARTER", "x"), 1, loaded, std::nullopt)->text,
            "A kit named \"STARTER\" already exists.\nPlease choose a unique name.");
  // The name clashes with kit 1 only by case, but kit 1 is the one being edited, so it may keep
  // its name.
  EXPECT_FALSE(kit_save_problem(kit("STARTER", "x"), 1, loaded, 1));
}
