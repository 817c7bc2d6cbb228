// The list loads against real databases made with the sqlite3 CLI: a fresh one and one whose tables
// hold the same columns in another order give the same rows and the same trees.
#include <QDir>
#include <gtest/gtest.h>

#include <tuple>

#include "core/db.h"
#include "library/folder_record.h"
#include "library/kit_list.h"
#include "library/kit_list_state.h"
#include "library/sticker_list.h"
#include "library/sticker_list_state.h"
#include "library/tag_list.h"
#include "library/tree_rows.h"
#include "support/test_env.h"
#include "tree_shape.h"

using namespace tavorin;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;

namespace {
// Every INSERT names its columns, so the same text fits tables in either column order. The rows
// hold the awkward cases: NULL beside 0 in local_only, a sticker in a kit folder, and designs that
// are empty, NULL or unreadable.
const char* const FIXTURE = R"SQL(
INSERT INTO folders (id, name, parent_id, type, sort_order, local_only) VALUES
  (1, 'beta', NULL, 'sticker', 0, 0), (2, 'Alpha', NULL, 'sticker', 0, NULL), (3, 'inner', 1, 'sticker', 0, 0),
  (4, 'Mine', NULL, 'sticker', 0, 1), (5, 'Shelf', NULL, 'kit', 0, 0), (6, 'first', NULL, 'sticker', -1, 0);
INSERT INTO stickers (id, name, printer, quantity, locked, tags, folder_id, image_path, brands, notes, local_only,
                      label_builder_data) VALUES
  (1, 'Zed', 'P1', 3, 1, 'red, blue', 3, NULL, NULL, NULL, NULL,
   '{"elements":[{"type":"barcode128","content":"ABC-1"}]}'),
  (2, 'apple', 'P2', 1, 0, NULL, NULL, '/nowhere/apple.png', 'Acme', 'n', 0, ''),
  (3, 'Mango', 'P1', 2, 0, 'blue', 4, '', 'Bolt', NULL, 1, NULL),
  (4, 'kiwi', NULL, 5, 0, '', 5, NULL, NULL, NULL, 0, 'garbage');
INSERT INTO kits (id, name, barcode, locked, tags, folder_id, brands, bonus_qty, notes, qty_presets, bonus_on) VALUES
  (1, 'Tote', 'T-1', 1, 'green', 5, 'Acme', NULL, NULL, '2,4', NULL),
  (2, 'bag', NULL, 0, NULL, NULL, NULL, 3, 'x', NULL, 1);
)SQL";

// The same tables with their columns in another order, as an older program grew them.
const char* const SHUFFLED = R"SQL(
CREATE TABLE stickers (label_builder_data TEXT DEFAULT NULL, local_only INTEGER DEFAULT 0, notes TEXT DEFAULT '',
  brands TEXT DEFAULT '', image_path TEXT, folder_id INTEGER DEFAULT NULL, tags TEXT DEFAULT '', locked INTEGER DEFAULT 0,
  quantity INTEGER, printer TEXT, name TEXT, id INTEGER PRIMARY KEY AUTOINCREMENT, edits TEXT DEFAULT '{}',
  bonus_qty INTEGER DEFAULT 1, orientation TEXT DEFAULT 'portrait', qty_presets TEXT DEFAULT NULL,
  bonus_on INTEGER DEFAULT 0);
CREATE TABLE kits (bonus_on INTEGER DEFAULT 0, qty_presets TEXT DEFAULT NULL, notes TEXT DEFAULT '',
  bonus_qty INTEGER DEFAULT 1, brands TEXT DEFAULT '', folder_id INTEGER DEFAULT NULL, tags TEXT DEFAULT '',
  locked INTEGER DEFAULT 0, barcode TEXT UNIQUE, name TEXT, id INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE folders (local_only INTEGER DEFAULT 0, sort_order INTEGER DEFAULT 0, type TEXT DEFAULT 'sticker',
  parent_id INTEGER DEFAULT NULL, name TEXT NOT NULL, id INTEGER PRIMARY KEY AUTOINCREMENT);
)SQL";

// What one database yields, kept so that two can be compared. The shapes hold only keys, nesting
// and open marks, so the row texts and values are collected separately.
struct Drawn {
  QString stickers;
  QString kits;
  QStringList texts;
  DesignBarcodeIndex index;
};

// Takes no path: it reads whichever database the program currently points to. The last argument of
// the sticker tree answers whether an image is missing, and here it goes by the path's beginning,
// so the marks do not depend on the disk.
Drawn draw_everything() {
  Drawn d;
  const StickerListData data = read_sticker_list();
  d.index = data.barcode_index;
  const TreeNodes st = build_sticker_tree(data.rows, StickerSort::NameAz, _get_folders(FOLDER_TYPE_STICKER), {}, false,
                                          [](const QString& p) { return p.startsWith("/nowhere"); });
  const TreeNodes kt = build_kit_tree(read_kit_rows(), KitSort::NameAz, _get_folders(FOLDER_TYPE_KIT), {}, false);
  d.stickers = tavorin::test::tree_shape(st);
  d.kits = tavorin::test::tree_shape(kt);
  for (const TreeNode& n : st.nodes) d.texts << n.text + "|" + n.value;
  for (const TreeNode& n : kt.nodes) d.texts << n.text + "|" + n.value;
  return d;
}
}  // namespace

TEST(ListStore, SameTreesFromEitherColumnOrder) {
  TestEnv fresh;
  sqlite3_cli(fresh.db_path(), FIXTURE);
  // The first result must be complete before the second environment is made, because drawing reads
  // the current database.
  const Drawn a = draw_everything();

  // With false the environment brings no database, so the test makes its own. The folder comes
  // first, since sqlite3 creates a missing file but not a missing directory.
  TestEnv grown(false);
  QDir().mkpath(grown.data_dir());
  // These tables have to exist before init_db runs. The other way round, CREATE TABLE would fail
  // on tables already there, and the unusual column order would never be tested.
  sqlite3_cli(grown.db_path(), SHUFFLED);
  init_db(true);
  _migrate_existing_db();
  sqlite3_cli(grown.db_path(), FIXTURE);
  const Drawn b = draw_everything();

  // Equal results mean that the reads find their columns by name or by an explicit list and do not
  // lean on the order in the table.
  EXPECT_EQ(a.stickers, b.stickers);
  EXPECT_EQ(a.kits, b.kits);
  EXPECT_EQ(a.texts, b.texts);
  EXPECT_EQ(a.index, b.index);
  // Folder order: sort_order, then name ignoring case; the kit in a sticker folder is at the top level
  // of the kit tree, the sticker in a kit folder at the top of the regular section.
  EXPECT_EQ(a.stickers, QStringLiteral("f__private_local +\n  f_4 +\n    s_3\nf_6 +\nf_2 +\nf_1 +\n  f_3 +\n    s_1\n"
                                       "s_2\ns_4"));
  EXPECT_EQ(a.kits, QStringLiteral("f_5 +\n  k_1\nk_2"));
  // The file counts as missing, so the row gets the warning mark, and its value is the path.
  EXPECT_TRUE(a.texts.contains(QStringLiteral("  ⚠  apple   |   P2   |   ×1|/nowhere/apple.png")));
  // A sticker without an image path is not marked as missing, whether the path is NULL as here or
  // empty as for Mango below.
  EXPECT_TRUE(a.texts.contains(QStringLiteral("  🖼  Zed   |   P1   |   ×3  🔒|")));
  EXPECT_TRUE(a.texts.contains(QStringLiteral("  🖼  Mango  👁️   |   P1   |   ×2|")));
  // A NULL barcode is shown as empty text, both in the row and after "Barcode: " in its value.
  EXPECT_TRUE(a.texts.contains(QStringLiteral("  📦  bag   |   |bag  —  Barcode: ")));
  // The barcode content is indexed in lower case, "ABC-1" as "abc-1". The empty, NULL and
  // 'garbage' designs add no entry and do not make the read fail.
  EXPECT_EQ(a.index, (DesignBarcodeIndex{{1, "abc-1"}}));
}

// A database of an older version, joined: joining adds the missing columns but no table, so there is no
// folders table. Both lists load and draw every row at the top level.
TEST(ListStore, AJoinedDatabaseWithoutAFoldersTableLoadsWithoutFolders) {
  TestEnv env(false);
  QDir().mkpath(env.data_dir());
  // The tables lack columns the lists read, such as folder_id, locked and tags, so the migration
  // below must run before anything is loaded.
  sqlite3_cli(env.db_path(),
              "CREATE TABLE stickers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, image_path TEXT, printer TEXT, "
              "quantity INTEGER); "
              "CREATE TABLE kits (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, barcode TEXT UNIQUE); "
              "CREATE TABLE kit_items (id INTEGER PRIMARY KEY AUTOINCREMENT, kit_id INTEGER, sticker_id INTEGER, "
              "quantity INTEGER); "
              "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT); "
              "INSERT INTO stickers (name, image_path, printer, quantity) VALUES ('Old', '/nowhere/old.png', 'P1', 2); "
              "INSERT INTO kits (name, barcode) VALUES ('Crate', 'C-1'); "
              "INSERT INTO kit_items (kit_id, sticker_id, quantity) VALUES (1, 1, 3);");
  _migrate_existing_db();
  // Guards the premise: if the migration had made a folders table, the checks below would pass
  // without testing its absence.
  ASSERT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM sqlite_master WHERE name = 'folders'"), "0");
  EXPECT_TRUE(_get_folders(FOLDER_TYPE_STICKER).empty()) << "no folders, not a store failure";
  StickerListState stickers;
  stickers.load();
  EXPECT_EQ(tavorin::test::tree_shape(stickers.render_all({}, StickerSort::NameAz)), "s_1");
  KitListState kits;
  kits.load();
  EXPECT_EQ(tavorin::test::tree_shape(kits.render_all({}, KitSort::NameAz)), "k_1");
  // Asked after drawing, because the kit tree reads its folders when it is drawn.
  EXPECT_TRUE(kits.folders().empty());
  EXPECT_TRUE(_get_folders(FOLDER_TYPE_KIT).empty());
}

TEST(ListStore, RowsReadNullsAsTheListExpects) {
  TestEnv env;
  sqlite3_cli(env.db_path(), FIXTURE);
  const auto rows = read_sticker_list().rows;
  // The rows come by id, so rows[0] is sticker 1 and rows[3] is sticker 4. ASSERT stops the test
  // before an index could run past the end.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].tags, "red, blue");
  // QString() compares equal to an empty text, so this accepts NULL read as either.
  EXPECT_EQ(rows[0].image_path, QString());
  EXPECT_FALSE(rows[0].local_only);
  EXPECT_EQ(rows[0].folder_id, 3);
  EXPECT_FALSE(rows[1].folder_id);
  EXPECT_EQ(rows[3].printer, QString());
  const auto kits = read_kit_rows();
  ASSERT_EQ(kits.size(), 2u);
  // The stored value is NULL, which reads as a bonus quantity of 1 and not 0; kit 2 below keeps
  // its stored 3.
  EXPECT_EQ(kits[0].bonus_qty, 1);
  EXPECT_EQ(kits[0].qty_presets, (std::vector<std::int64_t>{2, 4}));
  // Unlike the text fields, a missing barcode stays apart from an empty one: the field holds no
  // value at all.
  EXPECT_FALSE(kits[1].barcode);
  EXPECT_TRUE(kits[1].bonus_on);
  EXPECT_EQ(kits[1].bonus_qty, 3);
}

TEST(TagSort, FiveOrdersOverOneCatalogRead) {
  TestEnv env;
  // Sticker 2 is inserted before sticker 1, so the expected order proves reading by id. The blank
  // between the commas of 'beta,  ,alpha' must not become a value.
  sqlite3_cli(env.db_path(),
              "INSERT INTO stickers (id, name, tags, brands) VALUES (2, 'b', 'zeta, Beta', 'Acme'),"
              " (1, 'a', 'beta,  ,alpha', 'acme, Acme'), (3, 'c', NULL, ''), (4, 'd', 'ab,beta', NULL);"
              "INSERT INTO kits (id, name, tags, brands) VALUES (1, 'k', 'kitfirst, alpha', 'Bolt'),"
              " (2, 'l', 'beta', NULL);");
  const TagCatalog tags = read_tag_catalog(TagColumn::Tags);
  // Stickers by id, then kits by id, each value left to right.
  EXPECT_EQ(tags.distinct, (QStringList{"beta", "alpha", "zeta", "Beta", "ab", "kitfirst"}));
  // "beta" is counted in stickers 1 and 4 and in kit 2, which makes 3. "Beta" in sticker 2 is
  // another value with its own count.
  EXPECT_EQ(tags.usage.value("beta"), 3);
  EXPECT_EQ(tags.usage.value("Beta"), 1);
  struct Case {
    const char* key;
    QStringList expected;
  };
  // Names compare without regard to case, and "beta" stays before "Beta" even in alpha_rev, so
  // that order is not the first one read backwards. Equal usage or length falls back to the name:
  // ab, Beta, kitfirst and zeta are used once each. An unknown key gives the alpha order.
  const Case table[] = {
      {"alpha", {"ab", "alpha", "beta", "Beta", "kitfirst", "zeta"}},
      {"alpha_rev", {"zeta", "kitfirst", "beta", "Beta", "alpha", "ab"}},
      {"creation", {"beta", "alpha", "zeta", "Beta", "ab", "kitfirst"}},
      {"usage", {"beta", "alpha", "ab", "Beta", "kitfirst", "zeta"}},
      {"length", {"ab", "beta", "Beta", "zeta", "alpha", "kitfirst"}},
      {"no such order", {"ab", "alpha", "beta", "Beta", "kitfirst", "zeta"}},
  };
  for (const Case& c : table) {
    EXPECT_EQ(all_tag_values(tags, tag_sort_order_from_key(c.key)), c.expected) << c.key;
  }
  // A name that occurs nowhere counts 0 and was never noted.
  EXPECT_EQ(_sort_tags({"new", "alpha", "Aardvark"}, TagSortOrder::Usage, tags),
            (QStringList{"alpha", "Aardvark", "new"}));
  // Values in the catalog come first, by their place in distinct: beta is first there and kitfirst
  // last. The two unknown names follow by name, not in the order given.
  EXPECT_EQ(_sort_tags({"new", "kitfirst", "Aardvark", "beta"}, TagSortOrder::Creation, tags),
            (QStringList{"beta", "kitfirst", "Aardvark", "new"}));

  const TagCatalog brands = read_tag_catalog(TagColumn::Brands);
  EXPECT_EQ(brands.distinct, (QStringList{"acme", "Acme", "Bolt"}));
  // "Acme" occurs in stickers 1 and 2 and so leads with 2; "acme" and "Bolt" have 1 each and go by
  // name.
  EXPECT_EQ(all_tag_values(brands, TagSortOrder::Usage), (QStringList{"Acme", "acme", "Bolt"}));
}

// The two columns read together, each distinct stored text turned into text once, against each column
// read alone text by text: repeated texts, empty and NULL ones, numbers, and bytes that are not UTF-8
// (two different byte strings that read as the same text).
TEST(TagSort, BothColumnsReadTogetherCountAsEachColumnReadAlone) {
  TestEnv env;
  QString sql = QStringLiteral("INSERT INTO stickers (id, name, tags, brands) VALUES ");
  // The remainders make texts repeat across rows while tags and brands vary independently. The
  // last row ends in a comma, so the text added after the loop must continue the same VALUES list.
  for (int i = 1; i <= 300; ++i)
    sql += QStringLiteral("(%1, 's', %2, %3),").arg(i).arg(i % 7 == 0 ? QStringLiteral("NULL") : QStringLiteral("'t%1, common'").arg(i % 5))
               .arg(i % 3 == 0 ? QStringLiteral("''") : QStringLiteral("'b%1'").arg(i % 4));
  // Bytes FF and FE are both invalid in UTF-8 and read as the same replacement character, so two
  // distinct stored texts must add up to one value. Kit 2 is inserted before kit 1 to show that
  // kits are read by id.
  sql += QStringLiteral("(301, 's', CAST(X'61FF62' AS TEXT), CAST(X'61FE62' AS TEXT)), (302, 's', CAST(X'61FE62' AS TEXT), 42),"
                        " (303, 's', 'common', CAST(X'61FF62' AS TEXT));"
                        "INSERT INTO kits (id, name, tags, brands) VALUES (2, 'k', 't1, kit', 'b1'), (1, 'k', 'first', NULL),"
                        " (3, 'k', CAST(X'61FF62' AS TEXT), 'b9');");
  sqlite3_cli(env.db_path(), sql);
  const TagCatalogPair both = read_tag_catalogs();
  const TagCatalog tags = read_tag_catalog(TagColumn::Tags), brands = read_tag_catalog(TagColumn::Brands);
  EXPECT_EQ(both.tags, tags);
  EXPECT_EQ(both.brands, brands);
  // Of the 300 rows, the 42 multiples of 7 have NULL tags, which leaves 258; sticker 303 adds one,
  // giving 259.
  EXPECT_EQ(tags.usage.value("common"), 300 - 300 / 7 + 1);
  EXPECT_EQ(tags.distinct.first(), "t1");
  // Kit 1 adds 'first', then kit 2 adds 'kit'. Kit 3 comes later, but its text reads the same as
  // sticker 301's, so it is no new value.
  EXPECT_EQ(tags.distinct.last(), "kit");
  // Stickers 301 and 303 store different bytes that read alike, hence 2. The literal is split so
  // that the b is not taken as a further digit of the hex escape.
  EXPECT_EQ(brands.usage.value(QString::fromUtf8("a\xEF\xBF\xBD" "b")), 2);
}

// The list read shares the texts that rows repeat; every row still reads what the row alone reads, past
// the number of distinct texts kept too: printers all different, tags from a few, brands empty, NULL,
// numbers or bytes that are not UTF-8.
TEST(StickerListRead, RowsThatShareTextsReadAsEachRowAlone) {
  TestEnv env;
  QString sql = QStringLiteral("INSERT INTO stickers (id, name, printer, tags, brands) VALUES ");
  // Printers are all different up to row 399 and then only P0 to P2, so rows are read both while
  // new texts keep coming and when they repeat. Tags and brands use other remainders, so their
  // combinations vary.
  for (int i = 1; i <= 700; ++i)
    sql += QStringLiteral("(%1, 'n%1', 'P%2', %3, %4)%5")
               .arg(i)
               .arg(i < 400 ? i : i % 3)
               .arg(i % 9 == 0 ? QStringLiteral("NULL") : QStringLiteral("'t%1, common'").arg(i % 4))
               .arg(i % 5 == 0 ? QStringLiteral("''") : i % 5 == 1 ? QStringLiteral("CAST(X'61FF' AS TEXT)") : i % 5 == 2 ? QStringLiteral("7") : QStringLiteral("'b'"))
               .arg(i == 700 ? QStringLiteral(";") : QStringLiteral(","));
  sqlite3_cli(env.db_path(), sql);
  Connection conn = get_conn();
  const std::vector<StickerListRow> rows = read_sticker_rows(conn);
  // The plain read to compare with, one row at a time. Rows are matched by position, so both reads
  // must return them in the same order, and the columns listed must be those from_row reads.
  Statement st = conn.prepare(
      "SELECT id, name, printer, quantity, locked, tags, folder_id, image_path, brands, notes, local_only FROM stickers");
  std::size_t n = 0;
  while (st.step()) {
    // ASSERT, because the index below would run past the end if the shared read returned fewer
    // rows.
    ASSERT_LT(n, rows.size());
    const StickerListRow alone = StickerListRow::from_row(st.row());
    const StickerListRow& r = rows[n++];
    EXPECT_EQ(std::tie(r.id, r.name, r.printer, r.quantity, r.locked, r.tags, r.folder_id, r.image_path, r.brands, r.notes,
                       r.local_only),
              std::tie(alone.id, alone.name, alone.printer, alone.quantity, alone.locked, alone.tags, alone.folder_id,
                       alone.image_path, alone.brands, alone.notes, alone.local_only))
        << alone.id;
  }
  // Without this count, a query that returned nothing would skip the loop and pass.
  EXPECT_EQ(n, 700u);
  // Index 698 is id 699, and 699 % 3 is 0: a repeated printer, read after 399 different ones.
  EXPECT_EQ(rows[698].printer, "P0");
  EXPECT_EQ(rows[0].brands, QString::fromUtf8("a\xEF\xBF\xBD"));
  // Id 9 is a multiple of 9, so its tags are NULL. isNull is asked for because a comparison would
  // treat NULL and empty text as equal.
  EXPECT_TRUE(rows[8].tags.isNull());
}
