// Sticker rows as the form stores them, read back by the sqlite3 CLI and from either column order.
#include <QDir>
#include <gtest/gtest.h>

#include "core/db.h"
#include "library/sticker_record.h"
#include "support/test_env.h"

using namespace tavorin;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;

namespace {
// Checks that sticker rows survive the trip from form fields to SQLite and back, and how loading,
// updating, deleting and the save checks treat edge cases. A database test sets up a TestEnv,
// writes through write_sticker or raw SQL, then compares what read_sticker returns with what the
// sqlite3 CLI prints, so a mistake shared by the writer and the reader still shows. sample()
// supplies a filled set of fields that tests copy and change one at a time.
StickerFields sample() {
  StickerFields f;
  f.name = "Box label";
  f.image_path = "/labels/box.png";
  f.printer = "Zebra ZD420 ";  // stored unchanged, not trimmed
  f.quantity = 3;
  f.locked = true;
  f.edits = "{\"scale\": 1.0}";
  f.tags = "fragile,red";
  f.brands = "Acme";
  f.notes = "line one\nline two";
  f.bonus_qty = 100;
  f.orientation = "landscape";
  f.local_only = true;
  f.qty_presets = std::vector<std::int64_t>{2, 5, 10};
  f.bonus_on = true;
  f.label_builder_data = QString("{\"elements\": []}");
  return f;
}
}  // namespace

TEST(StickerRecord, WriteThenReadEveryColumnByName) {
  TestEnv env;
  const auto id = write_sticker(sample(), std::nullopt);
  ASSERT_TRUE(id);
  // The brackets make the printer's trailing space visible in the CLI output. notes holds a line
  // break and would split the row, so it is checked through read_sticker below.
  EXPECT_EQ(sqlite3_cli(env.db_path(),
                        "SELECT name, image_path, '['||printer||']', quantity, locked, edits, tags, brands, bonus_qty,"
                        " orientation, local_only, qty_presets, bonus_on, label_builder_data, coalesce(folder_id,'null')"
                        " FROM stickers"),
            "Box label|/labels/box.png|[Zebra ZD420 ]|3|1|{\"scale\": 1.0}|fragile,red|Acme|100|landscape|1|2,5,10|1|"
            "{\"elements\": []}|null");
  const StickerRecord r = read_sticker(*id).value();
  EXPECT_EQ(r.notes, "line one\nline two");
  EXPECT_EQ(r.qty_presets, (std::vector<std::int64_t>{2, 5, 10}));
  EXPECT_TRUE(r.local_only);
  EXPECT_EQ(r.printer, "Zebra ZD420 ");

  // No own list and no design are stored as NULL.
  StickerFields f = sample();
  f.qty_presets.reset();
  // An empty string has to end up as NULL just like an unset value, so that "no design" has a
  // single stored form.
  f.label_builder_data = QString("");
  ASSERT_EQ(write_sticker(f, id), id);
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT qty_presets IS NULL, label_builder_data IS NULL FROM stickers"), "1|1");
}

TEST(StickerRecord, LegacyColumnOrderReadsTheSameRecord) {
  TestEnv env(false);
  // SQLite does not create missing folders, so the data folder must exist before the CLI can
  // create the database file in it.
  QDir().mkpath(env.data_dir());
  // Grown by an older program: bonus_on and label_builder_data came last.
  sqlite3_cli(env.db_path(),
              "CREATE TABLE stickers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, image_path TEXT, printer TEXT,"
              " quantity INTEGER, locked INTEGER DEFAULT 0, edits TEXT DEFAULT '{}', tags TEXT DEFAULT '',"
              " folder_id INTEGER DEFAULT NULL, brands TEXT DEFAULT '', notes TEXT DEFAULT '', bonus_qty INTEGER DEFAULT 1,"
              " orientation TEXT DEFAULT 'portrait', local_only INTEGER DEFAULT 0, qty_presets TEXT DEFAULT NULL,"
              " bonus_on INTEGER DEFAULT 0, label_builder_data TEXT DEFAULT NULL);");
  init_db(true);
  _migrate_existing_db();
  const auto legacy_id = write_sticker(sample(), std::nullopt).value();
  const StickerRecord legacy = read_sticker(legacy_id).value();

  // The same sample goes into a second database with the current schema. A reader that took
  // columns by position instead of by name could fit only one of the two orders, and the
  // comparisons below would differ.
  TestEnv fresh;
  const StickerRecord modern = read_sticker(write_sticker(sample(), std::nullopt).value()).value();
  EXPECT_EQ(legacy.name, modern.name);
  EXPECT_EQ(legacy.bonus_on, modern.bonus_on);
  EXPECT_EQ(legacy.label_builder_data, modern.label_builder_data);
  EXPECT_EQ(legacy.orientation, modern.orientation);
  EXPECT_EQ(legacy.qty_presets, modern.qty_presets);
  EXPECT_EQ(legacy.edits, modern.edits);
}

TEST(StickerRecord, LoadRulesForNullsAndOddValues) {
  TestEnv env;
  sqlite3_cli(env.db_path(), "INSERT INTO stickers (id, name, image_path, printer, quantity, tags, brands, notes,"
                             " bonus_qty, orientation, qty_presets, label_builder_data)"
                             " VALUES (5, 'n', '/x.png', 'P', 2, NULL, NULL, NULL, 0, '', ' 5, abc, 007 ,,9x,99999999999999999999', '')");
  const StickerRecord r = read_sticker(5).value();
  EXPECT_EQ(r.tags, "");
  EXPECT_EQ(r.brands, "");
  // Neither 0 nor '' is NULL, so the fallbacks to 1 and portrait must also cover values that are
  // present but unusable.
  EXPECT_EQ(r.bonus_qty, 1);
  EXPECT_EQ(r.orientation, "portrait");
  // Traced part by part: " 5" gives 5, "abc" is dropped, " 007 " gives 7, the empty part and "9x"
  // are dropped, and the twenty-digit number does not fit in 64 bits.
  EXPECT_EQ(r.qty_presets, (std::vector<std::int64_t>{5, 7}));
  EXPECT_FALSE(r.label_builder_data.has_value());
  EXPECT_FALSE(read_sticker(6).has_value());
  // Text without one usable number means no own list at all, not an empty list.
  EXPECT_FALSE(parse_own_presets(QString(" , x")).has_value());
}

TEST(StickerRecord, UpdateOfARowAnotherPcDeletedIsNotASuccess) {
  TestEnv env;
  const auto id = write_sticker(sample(), std::nullopt).value();
  sqlite3_cli(env.db_path(), QStringLiteral("DELETE FROM stickers WHERE id=%1").arg(id));
  // An UPDATE that matches no row is not an error in SQLite, so write_sticker has to notice the
  // missing row itself. The count of 0 below shows that it does not insert the sticker again
  // either.
  EXPECT_FALSE(write_sticker(sample(), id).has_value());
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM stickers"), "0");
}

TEST(StickerRecord, DeleteTakesItsKitItemsAndToggleFlipsEachRow) {
  TestEnv env;
  const auto a = write_sticker(sample(), std::nullopt).value();
  StickerFields regular = sample();
  regular.local_only = false;
  const auto b = write_sticker(regular, std::nullopt).value();
  const auto c = write_sticker(regular, std::nullopt).value();
  sqlite3_cli(env.db_path(), QStringLiteral("INSERT INTO kit_items (kit_id, sticker_id, quantity) VALUES (1, %1, 2), (1, %2, 1);"
                                            "UPDATE stickers SET local_only = NULL WHERE id = %3;").arg(a).arg(b).arg(c));
  // a goes from 1 to 0, b from 0 to 1, and c from NULL to 1, so NULL counts as off. The unknown id
  // 999 must not disturb the others.
  toggle_sticker_local_only({a, b, c, 999});
  // group_concat skips NULL, so a c that stayed NULL would print "0,1" instead of three values.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT group_concat(local_only) FROM (SELECT local_only FROM stickers ORDER BY id)"),
            "0,1,1");
  delete_sticker_row(a);
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT group_concat(sticker_id) FROM kit_items"), QString::number(b));
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM stickers"), "2");
}

TEST(StickerRecord, SaveProblems) {
  const std::vector<NamedId> loaded{{1, "Box label"}, {2, "Pallet"}};
  StickerFields f = sample();
  EXPECT_FALSE(sticker_save_problem(f, loaded, 1)) << "its own name, its own id";
  f.name = "BOX LABEL";
  EXPECT_FALSE(sticker_save_problem(f, loaded, 1)) << "its own name in other case";
  const auto dup = sticker_save_problem(f, loaded, std::nullopt);
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->title, "Duplicate Name");
  EXPECT_EQ(dup->text, "A sticker named \"BOX LABEL\" already exists.\nPlease choose a unique name.");
  // Sticker 2 may not take sticker 1's name; a match is excused only when it is the edited
  // sticker's own id.
  EXPECT_TRUE(sticker_save_problem(f, loaded, 2));
  // Pointers to members let the loop blank one required field at a time, each on a fresh sample.
  for (auto clear : {&StickerFields::name, &StickerFields::image_path, &StickerFields::printer}) {
    StickerFields g = sample();
    g.*clear = "";
    const auto p = sticker_save_problem(g, loaded, std::nullopt);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, "Missing Info");
    EXPECT_EQ(p->text, "Please fill in all fields and select an image.");
  }
}
