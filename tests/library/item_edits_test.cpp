// The store side of the operations on many items, read back with the sqlite3 CLI: tags and brands in the
// three modes, deletes by ids, one printer for many, and duplicates that copy the named columns.
#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "core/db.h"
#include "library/item_edits.h"
#include "support/test_env.h"

using namespace tavorin;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;

namespace {

// Each case gives the stored text, the typed values and the mode. Add keeps the stored values in
// their order and appends the typed ones not yet there, so "sale, new" plus new and gift gives
// "sale, new, gift". Values are trimmed and blank ones dropped, and Clear ignores what was typed.
TEST(ItemEdits, CsvFieldAfterEachMode) {
  struct Case {
    const char* current;
    QStringList typed;
    CsvMode mode;
    const char* expected;
  } cases[] = {
      {"sale, new", {"new", "gift"}, CsvMode::Add, "sale, new, gift"},
      {"", {"new", "gift"}, CsvMode::Add, "new, gift"},
      {" sale ,, new,", {}, CsvMode::Add, "sale, new"},  // append of nothing rewrites in the ", " form
      {"Sale", {"sale"}, CsvMode::Add, "Sale, sale"},    // letter case makes another value
      {"a", {"b", "b"}, CsvMode::Add, "a, b"},
      {"sale, new", {"x", " y "}, CsvMode::Set, "x, y"},
      {"sale, new", {}, CsvMode::Set, ""},
      {"sale, new", {"x"}, CsvMode::Clear, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(csv_field_after(QString::fromUtf8(c.current), c.typed, c.mode), QString::fromUtf8(c.expected))
        << c.current;
}

TEST(ItemEdits, OnlyTheFixedNamesReachAStatementAndNothingIsOpenedForAnother) {
  TestEnv env;
  // paths() is shared by the whole program, so the real path is kept here and put back before the
  // test ends. The checks in between are EXPECT, not ASSERT, so a failing one still reaches the
  // line that restores it.
  const QString real = paths().DB_PATH;
  // Were the database opened for a refused name, get_conn on this missing file would end the program.
  paths().DB_PATH = env.path("missing.db");
  // "name" is a real column and is refused all the same, since it holds no list of values. "Tags"
  // is refused although SQLite itself matches column names in either case: the comparison is
  // exact.
  for (const QString& field : {QStringLiteral("name"), QStringLiteral("tags; DROP TABLE kits"), QStringLiteral("Tags")})
    EXPECT_THROW(apply_csv_edit("stickers", field, {1}, {"x"}, CsvMode::Set), DisallowedSqlName) << field.toStdString();
  // The table is checked as well as the field, and on reads as well as writes: "tags" is an
  // allowed field, but "folders" is not an allowed table.
  EXPECT_THROW(csv_values_in_use("folders", "tags"), DisallowedSqlName);
  EXPECT_THROW(apply_csv_edit("settings", "notes", {1}, {}, CsvMode::Clear), DisallowedSqlName);
  paths().DB_PATH = real;
  EXPECT_EQ(items_table("kit"), "kits");
  EXPECT_EQ(items_table("sticker"), "stickers");
}

TEST(ItemEdits, TagsAndBrandsOfManyItemsInTheStore) {
  TestEnv env;
  const QString db = env.db_path();
  // The rows cover a NULL field, an empty one, and "sale" in first and second place. The kit's
  // values occur in no sticker, so a read from the wrong table would show.
  sqlite3_cli(db, "INSERT INTO stickers (id, name, tags, brands) VALUES (1, 'a', 'sale', 'acme'), (2, 'b', NULL, 'Zed, acme'), "
                  "(3, 'c', 'new, sale', ''); INSERT INTO kits (id, name, tags, brands) VALUES (1, 'k', 'kit only', 'Kbrand')");
  // Every value of the table's field, once, by character code: capitals first.
  EXPECT_EQ(csv_values_in_use("stickers", "brands"), QStringList({"Zed", "acme"}));
  EXPECT_EQ(csv_values_in_use("kits", "tags"), QStringList({"kit only"}));
  // Each row is worked out from its own text: "sale" gains only gift, NULL counts as empty and
  // gains both, and row 3 is not among the ids and stays as it was.
  apply_csv_edit("stickers", "tags", {1, 2}, {"sale", "gift"}, CsvMode::Add);
  EXPECT_EQ(sqlite3_cli(db, "SELECT group_concat(id || '=' || ifnull(tags, 'NULL'), ';') FROM stickers"),
            "1=sale, gift;2=sale, gift;3=new, sale");
  // Set with no values stores an empty text, not NULL. The query below has no ifnull, and
  // group_concat skips NULL, so a NULL would make "2=" vanish from the result.
  apply_csv_edit("stickers", "brands", {2, 3}, {}, CsvMode::Set);
  EXPECT_EQ(sqlite3_cli(db, "SELECT group_concat(id || '=' || brands, ';') FROM stickers"), "1=acme;2=;3=");
  apply_csv_edit("kits", "tags", {1}, {}, CsvMode::Clear);
  EXPECT_EQ(sqlite3_cli(db, "SELECT tags FROM kits"), "");
  // Row 2 is left out of the ids and must keep its NULL printer; ifnull makes that visible in the
  // joined text.
  set_sticker_printer({1, 3}, "Zebra 2");
  EXPECT_EQ(sqlite3_cli(db, "SELECT group_concat(id || '=' || ifnull(printer, 'NULL'), ';') FROM stickers"),
            "1=Zebra 2;2=NULL;3=Zebra 2");
}

TEST(ItemEdits, DeletesByIdsTakeTheirKitItemsWithThem) {
  TestEnv env;
  const QString db = env.db_path();
  // Sticker 2 is in both kits, so deleting it has to reach the items of more than one kit.
  sqlite3_cli(db, "INSERT INTO stickers (id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c'); "
                  "INSERT INTO kits (id, name) VALUES (1, 'k1'), (2, 'k2'); "
                  "INSERT INTO kit_items (kit_id, sticker_id, quantity) VALUES (1, 1, 1), (1, 2, 1), (2, 2, 1), (2, 3, 1)");
  // Id 99 has no row and does not stop the others. Of the four kit items, 1:2, 2:2 and 2:3 go with
  // their stickers and only 1:1 stays; kit 2 remains, now empty.
  delete_stickers_by_ids({2, 3, 99});
  EXPECT_EQ(sqlite3_cli(db, "SELECT group_concat(id) FROM stickers"), "1");
  EXPECT_EQ(sqlite3_cli(db, "SELECT group_concat(kit_id || ':' || sticker_id) FROM kit_items"), "1:1");
  delete_kits_by_ids({1});
  EXPECT_EQ(sqlite3_cli(db, "SELECT group_concat(id) FROM kits"), "2");
  EXPECT_EQ(sqlite3_cli(db, "SELECT count(*) FROM kit_items"), "0");
  // The result tells whether a row with that id was there to rename. Kit 2 is the only kit left,
  // so the query below returns a single name.
  EXPECT_TRUE(rename_item_row("kit", 2, "Renamed"));
  EXPECT_FALSE(rename_item_row("sticker", 99, "Nobody"));
  EXPECT_EQ(sqlite3_cli(db, "SELECT name FROM kits"), "Renamed");
}

TEST(ItemEdits, CopyNamesCountLetterCase) {
  // The second argument holds the names in use. The first copy carries no number, and counting
  // starts at 2 and goes up until a name is free.
  EXPECT_EQ(copy_name("Box", {"Box"}), "Copy of Box");
  EXPECT_EQ(copy_name("Box", {"Box", "Copy of Box"}), "Copy 2 of Box");
  EXPECT_EQ(copy_name("Box", {"Copy of Box", "Copy 2 of Box", "Copy 3 of Box"}), "Copy 4 of Box");
  EXPECT_EQ(copy_name("Box", {"copy of box"}), "Copy of Box");
}

TEST(ItemEdits, ADuplicateCopiesTheNamedColumnsAndAKitCopyHasNoBarcode) {
  TestEnv env;
  const QString db = env.db_path();
  // The columns that must start over hold values unlike those of a new sticker, such as
  // 'landscape' and '2,4', or a wrongly copied one would go unnoticed. The kit's items are not in
  // sticker order, and stickers 9 and 8 have no row.
  sqlite3_cli(db,
              "INSERT INTO folders (id, name, type, local_only) VALUES (4, 'Drafts', 'sticker', 1); "
              "INSERT INTO stickers (id, name, image_path, printer, quantity, locked, edits, tags, brands, folder_id, "
              "notes, bonus_qty, orientation, local_only, qty_presets, bonus_on, label_builder_data) VALUES "
              "(7, 'Box', '/img/box.png', 'Zebra', 3, 1, '{\"scale\": 1.5}', 'sale', 'acme', 4, 'n', 5, 'landscape', 1, "
              "'2,4', 1, '{\"elements\": []}'); "
              "INSERT INTO kits (id, name, barcode, locked, tags, brands, folder_id, bonus_qty, notes, bonus_on, "
              "qty_presets) VALUES (3, 'Crate', 'C-1', 1, 't', 'b', 4, 2, 'kn', 1, '3'); "
              "INSERT INTO kit_items (kit_id, sticker_id, quantity) VALUES (3, 7, 2), (3, 9, 1), (3, 8, 5)");
  // The result holds the new row's id, or nothing when the source is missing. ASSERT is needed
  // because the id is read from it below.
  const auto copy = duplicate_sticker_row(7, "Copy of Box");
  ASSERT_TRUE(copy);
  // The copied columns are the source's, the private mark and folder included; the shape, presets, bonus
  // switch and design start over as on a new sticker.
  const char* columns = "image_path, printer, quantity, locked, edits, tags, brands, folder_id, notes, bonus_qty, "
                        "local_only";
  EXPECT_EQ(sqlite3_cli(db, QStringLiteral("SELECT %1 FROM stickers WHERE id = %2").arg(columns).arg(*copy)),
            sqlite3_cli(db, QStringLiteral("SELECT %1 FROM stickers WHERE id = 7").arg(columns)));
  EXPECT_EQ(sqlite3_cli(db, QStringLiteral("SELECT name, orientation, ifnull(qty_presets, 'NULL'), bonus_on, "
                                           "ifnull(label_builder_data, 'NULL') FROM stickers WHERE id = %1")
                                .arg(*copy)),
            "Copy of Box|portrait|NULL|0|NULL");
  EXPECT_FALSE(duplicate_sticker_row(99, "x"));

  const auto kit = duplicate_kit_row(3, "Copy of Crate");
  ASSERT_TRUE(kit);
  // Barcodes are unique among kits, so the copy cannot take over 'C-1'; a UNIQUE column accepts
  // NULL any number of times. As with stickers, the presets and the bonus switch start over.
  EXPECT_EQ(sqlite3_cli(db, QStringLiteral("SELECT ifnull(barcode, 'NULL'), name, locked, tags, brands, folder_id, "
                                           "bonus_qty, notes, bonus_on, ifnull(qty_presets, 'NULL') FROM kits WHERE id = %1")
                                .arg(*kit)),
            "NULL|Copy of Crate|1|t|b|4|2|kn|0|NULL");
  // The inner ORDER BY id hands the items over in the order they were added, so this checks that
  // the copy keeps 7, 9, 8 and does not sort or drop the items whose sticker is gone.
  EXPECT_EQ(sqlite3_cli(db, QStringLiteral("SELECT group_concat(sticker_id || 'x' || quantity, ' ') FROM "
                                           "(SELECT * FROM kit_items WHERE kit_id = %1 ORDER BY id)")
                                .arg(*kit)),
            "7x2 9x1 8x5");
  EXPECT_FALSE(duplicate_kit_row(99, "x"));
  // The source and one copy: the refused duplicate of kit 99 left no row behind.
  EXPECT_EQ(sqlite3_cli(db, "SELECT count(*) FROM kits"), "2");
}

}  // namespace
