// Folders and moves against real databases: every result is read back with the sqlite3 CLI, cycles of
// parents are written with it, and two real processes move folders at the same time.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "core/db.h"
#include "library/folder_paths.h"
#include "library/folder_record.h"
#include "library/tree_item_id.h"
#include "library/tree_moves.h"
#include "support/child_process.h"
#include "support/test_env.h"

using namespace tavorin;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;

namespace {

// Sticker folders 1 Shipping > 2 Fragile > 3 Glass, 4 Drafts (private); kit folder 5 Shelf > 6 Top.
// Stickers: 1 in 2, 2 in 1, 3 loose, 4 private in 4, 5 private loose. Kits: 1 in 5, 2 in 6, 3 loose.
const char* const LIBRARY = R"SQL(
INSERT INTO folders (id, name, parent_id, type, sort_order, local_only) VALUES
  (1, 'Shipping', NULL, 'sticker', 0, 0), (2, 'Fragile', 1, 'sticker', 0, 0), (3, 'Glass', 2, 'sticker', 0, 0),
  (4, 'Drafts', NULL, 'sticker', 0, 1), (5, 'Shelf', NULL, 'kit', 0, 0), (6, 'Top', 5, 'kit', 0, 0);
INSERT INTO stickers (id, name, folder_id, local_only) VALUES
  (1, 'a', 2, 0), (2, 'b', 1, 0), (3, 'c', NULL, 0), (4, 'd', 4, 1), (5, 'e', NULL, 1);
INSERT INTO kits (id, name, folder_id) VALUES (1, 'K1', 5), (2, 'K2', 6), (3, 'K3', NULL);
)SQL";

class FolderMoves : public ::testing::Test {
 protected:
  void SetUp() override { sql(LIBRARY); }
  QString sql(const QString& s) { return sqlite3_cli(env.db_path(), s); }
  // "id:folder" of every sticker (or kit), in id order; an empty folder for NULL.
  QString items(const char* table) {
    return sql(QStringLiteral("SELECT group_concat(id || ':' || ifnull(folder_id, ''), ' ') FROM (SELECT * FROM %1 "
                              "ORDER BY id)")
                   .arg(table));
  }
  QString parents() {
    return sql("SELECT group_concat(id || ':' || ifnull(parent_id, ''), ' ') FROM (SELECT * FROM folders ORDER BY id)");
  }
  TestEnv env;
};

TEST_F(FolderMoves, AddRenameAndDeleteKeepEverythingThatWasInside) {
  // A name is stored trimmed with sort_order 0; an empty one writes nothing.
  const auto id = insert_folder(QStringLiteral("  Bins  "), 4, FOLDER_TYPE_STICKER, true);
  ASSERT_TRUE(id);
  EXPECT_EQ(sql(QStringLiteral("SELECT name, parent_id, type, sort_order, local_only FROM folders WHERE id = %1").arg(*id)),
            "Bins|4|sticker|0|1");
  EXPECT_FALSE(insert_folder(QStringLiteral("   "), std::nullopt, FOLDER_TYPE_KIT, false));
  EXPECT_EQ(sql("SELECT count(*) FROM folders"), "7");
  EXPECT_TRUE(rename_folder_row(*id, QStringLiteral(" Crates ")));
  EXPECT_FALSE(rename_folder_row(*id, QStringLiteral("  ")));
  EXPECT_FALSE(rename_folder_row(999, QStringLiteral("Gone")));
  EXPECT_EQ(folder_name(*id), QStringLiteral("Crates"));
  EXPECT_FALSE(folder_name(999));

  // A nested folder: its sticker and its child folder move up one level; the kits are left alone.
  delete_folder_row(2, FOLDER_TYPE_STICKER);
  EXPECT_EQ(items("stickers"), "1:1 2:1 3: 4:4 5:");
  EXPECT_EQ(sql("SELECT parent_id FROM folders WHERE id = 3"), "1");
  // A top-level folder: to the top level. A private one: to the top of the section, still private.
  delete_folder_row(1, FOLDER_TYPE_STICKER);
  EXPECT_EQ(items("stickers"), "1: 2: 3: 4:4 5:");
  EXPECT_EQ(sql("SELECT ifnull(parent_id, 'top') FROM folders WHERE id = 3"), "top");
  delete_folder_row(4, FOLDER_TYPE_STICKER);
  EXPECT_EQ(sql("SELECT folder_id IS NULL, local_only FROM stickers WHERE id = 4"), "1|1");
  EXPECT_EQ(sql(QStringLiteral("SELECT ifnull(parent_id, 'top') FROM folders WHERE id = %1").arg(*id)), "top");
  // A kit folder moves kits, never the stickers that happen to name the same id.
  sql("UPDATE stickers SET folder_id = 5 WHERE id = 3");
  delete_folder_row(5, FOLDER_TYPE_KIT);
  EXPECT_EQ(items("kits"), "1: 2:6 3:");
  EXPECT_EQ(sql("SELECT folder_id FROM stickers WHERE id = 3"), "5");
  EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "5");
}

TEST_F(FolderMoves, DeletingAFolderOfAStoredCycleLeavesNoFolderInsideItself) {
  sql("UPDATE folders SET parent_id = 2 WHERE id = 1");  // 1 > 2 > 1, with 3 inside 2
  delete_folder_row(1, FOLDER_TYPE_STICKER);
  // Its parent (2) was also inside it: 2 goes to the top rather than becoming its own parent.
  EXPECT_EQ(parents(), "2: 3:2 4: 5: 6:5");
  EXPECT_EQ(items("stickers"), "1:2 2:2 3: 4:4 5:");
}

TEST_F(FolderMoves, TheDestinationFollowsTheTarget) {
  Connection conn = get_conn();
  struct Case {
    QString target;
    std::optional<std::int64_t> destination;
  } cases[] = {{PRIVATE_ROOT_KEY, std::nullopt}, {"f_3", 3},         {"f_99", 99},      {"s_1", 2},
               {"s_3", std::nullopt},            {"s_99", std::nullopt}, {"k_2", 6},    {"k_3", std::nullopt},
               {"", std::nullopt},               {"junk", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(move_destination(conn, c.target), c.destination) << c.target.toStdString();
}

TEST_F(FolderMoves, DropsMoveItemsAndFoldersByTheTable) {
  struct Case {
    const char* what;
    QStringList dragged;
    QString target;
    QString stickers, folders;
  } cases[] = {
      {"stickers onto a sticker row join its folder", {"s_3", "s_2"}, "s_1", "1:2 2:2 3:2 4:4 5:", "1: 2:1 3:2 4: 5: 6:5"},
      {"onto a top-level sticker they leave their folders", {"s_1", "s_2"}, "s_3", "1: 2: 3: 4:4 5:", "1: 2:1 3:2 4: 5: 6:5"},
      {"a folder into its own subfolder stays", {"f_1"}, "f_3", "1:2 2:1 3: 4:4 5:", "1: 2:1 3:2 4: 5: 6:5"},
      {"a folder onto itself stays", {"f_2"}, "f_2", "1:2 2:1 3: 4:4 5:", "1: 2:1 3:2 4: 5: 6:5"},
      {"a folder onto a sticker row stays", {"f_3"}, "s_2", "1:2 2:1 3: 4:4 5:", "1: 2:1 3:2 4: 5: 6:5"},
      {"a folder onto empty space goes to the top", {"f_3"}, "", "1:2 2:1 3: 4:4 5:", "1: 2:1 3: 4: 5: 6:5"},
      {"a refused folder does not stop the sticker dragged with it", {"f_1", "s_3"}, "f_2", "1:2 2:1 3:2 4:4 5:",
       "1: 2:1 3:2 4: 5: 6:5"},
      {"private stickers onto the private root leave their folder", {"s_4", PRIVATE_ROOT_KEY}, PRIVATE_ROOT_KEY,
       "1:2 2:1 3: 4: 5:", "1: 2:1 3:2 4: 5: 6:5"},
      {"a gone sticker changes nothing", {"s_99", "s_3"}, "f_3", "1:2 2:1 3:3 4:4 5:", "1: 2:1 3:2 4: 5: 6:5"},
  };
  for (const Case& c : cases) {
    sql("DELETE FROM folders; DELETE FROM stickers; DELETE FROM kits;");
    sql(LIBRARY);
    _move_tree_items(c.dragged, c.target);
    EXPECT_EQ(items("stickers"), c.stickers) << c.what;
    EXPECT_EQ(parents(), c.folders) << c.what;
    // A move never changes local_only.
    EXPECT_EQ(sql("SELECT group_concat(local_only, '') FROM (SELECT * FROM stickers ORDER BY id)"), "00011") << c.what;
  }
  // Kits take the destination too.
  _move_tree_items({"k_1", "k_3"}, "f_6");
  EXPECT_EQ(items("kits"), "1:6 2:6 3:6");
  _move_tree_items({"k_2"}, "");
  EXPECT_EQ(items("kits"), "1:6 2: 3:6");
}

TEST_F(FolderMoves, ACycleOfParentsInTheFileNeitherHangsTheTestNorTheMove) {
  sql("UPDATE folders SET parent_id = 2 WHERE id = 1");  // 1 > 2 > 1, made by someone else
  Connection conn = get_conn();
  EXPECT_FALSE(_is_folder_ancestor(conn, 1, 3));
  EXPECT_TRUE(_is_folder_ancestor(conn, 1, 2));
  EXPECT_TRUE(_is_folder_ancestor(conn, 3, 1));
  EXPECT_TRUE(_is_folder_ancestor(conn, 4, 4));
  sql("UPDATE folders SET parent_id = 6 WHERE id = 6");  // and a folder that is its own parent
  EXPECT_FALSE(_is_folder_ancestor(conn, 6, 5));
  // Drop Drafts (4) into 1: it joins the cycle's member; dropping 1 onto 4 is then refused.
  _move_tree_items({"f_4"}, "f_1");
  EXPECT_EQ(sql("SELECT parent_id FROM folders WHERE id = 4"), "1");
  _move_tree_items({"f_1"}, "f_4");
  EXPECT_EQ(sql("SELECT parent_id FROM folders WHERE id = 1"), "2");
}

TEST_F(FolderMoves, NoRoadMakesAFolderDeeperThanTheBound) {
  // Sticker folders 101 > 102 > ... > 200: FOLDER_MAX_DEPTH levels.
  ASSERT_EQ(FOLDER_MAX_DEPTH, 100);
  sql("WITH RECURSIVE c(i) AS (SELECT 101 UNION ALL SELECT i + 1 FROM c WHERE i < 200) "
      "INSERT INTO folders (id, name, parent_id, type) "
      "SELECT i, 'L' || i, CASE WHEN i = 101 THEN NULL ELSE i - 1 END, 'sticker' FROM c");
  const QString before = parents();
  Connection conn = get_conn();
  EXPECT_EQ(folder_depth(conn, 200), 100);
  EXPECT_EQ(folder_height(conn, 101), 100);
  EXPECT_EQ(folder_height(conn, 1), 3);

  // Add Subfolder: below level 99 is fine, below level 100 is refused with its reason.
  EXPECT_TRUE(insert_folder("ok", 199, FOLDER_TYPE_STICKER, false));
  sql("DELETE FROM folders WHERE name = 'ok'");
  try {
    insert_folder("deep", 200, FOLDER_TYPE_STICKER, false);
    FAIL() << "a folder at level 101";
  } catch (const FolderTooDeep& e) {
    EXPECT_EQ(e.text(), "Folders can be nested at most 100 levels deep.");
  }
  // Drag and drop: Shipping > Fragile > Glass spans 3 levels.
  EXPECT_THROW(_move_tree_items({"f_1"}, "f_198"), FolderTooDeep);
  EXPECT_THROW(_move_tree_items({"s_3", "f_1"}, "f_198"), FolderTooDeep);
  EXPECT_EQ(parents(), before) << "nothing was written";
  EXPECT_EQ(sql("SELECT ifnull(folder_id, '') FROM stickers WHERE id = 3"), "") << "not even the sticker";
  _move_tree_items({"f_1"}, "f_197");
  EXPECT_EQ(sql("SELECT parent_id FROM folders WHERE id = 1"), "197");
  _move_tree_items({"f_1"}, "");
  // Archive paths: 100 names make 100 folders, 101 make none.
  const QString hundred = QStringList(100, QStringLiteral("d")).join('/');
  in_transaction(conn, [&] {
    FolderIndex index(conn, FOLDER_TYPE_KIT);
    EXPECT_THROW(_ensure_folder_path(hundred + "/d", conn, index), FolderTooDeep);
    EXPECT_TRUE(_ensure_folder_path(hundred, conn, index));
  });
  EXPECT_EQ(sql("SELECT count(*) FROM folders WHERE type = 'kit'"), "102");
  EXPECT_EQ(folder_path_depth(" / a//b /  / c/"), 3);
}

TEST_F(FolderMoves, DepthWalksEndOnCyclesAndLongChains) {
  sql("UPDATE folders SET parent_id = 3 WHERE id = 1");  // 1 > 2 > 3 > 1
  sql("WITH RECURSIVE c(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM c WHERE i < 51000) "
      "INSERT INTO folders (id, name, parent_id, type) "
      "SELECT i, 'd', CASE WHEN i = 1001 THEN NULL ELSE i - 1 END, 'sticker' FROM c");
  Connection conn = get_conn();
  EXPECT_EQ(folder_depth(conn, 3), 3);
  EXPECT_EQ(folder_height(conn, 1), 3);
  EXPECT_EQ(folder_depth(conn, 51000), FOLDER_MAX_DEPTH + 1);
  EXPECT_EQ(folder_depth(conn, 999999), 0);
  EXPECT_THROW(_move_tree_items({"f_4"}, "f_51000"), FolderTooDeep);
  EXPECT_EQ(sql("SELECT ifnull(parent_id, '') FROM folders WHERE id = 4"), "");
}

TEST_F(FolderMoves, SetItemsFolderMovesManyIdsInOneGo) {
  sql("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 1299) "
      "INSERT INTO stickers (id, name, folder_id, local_only) SELECT i, 'x' || i, NULL, i % 2 FROM n");
  std::vector<std::int64_t> ids;
  for (std::int64_t i = 100; i < 1300; ++i) ids.push_back(i);
  _set_items_folder(ids, 3, ListKind::Sticker);
  EXPECT_EQ(sql("SELECT count(*) FROM stickers WHERE folder_id = 3"), "1200");
  EXPECT_EQ(sql("SELECT sum(local_only) FROM stickers WHERE id >= 100"), "600") << "local_only is not changed";
  _set_items_folder({1, 2}, std::nullopt, ListKind::Sticker);
  EXPECT_EQ(items("kits"), "1:5 2:6 3:");
  EXPECT_EQ(sql("SELECT count(*) FROM stickers WHERE id IN (1, 2) AND folder_id IS NULL"), "2");
  _set_items_folder({1, 3}, 5, ListKind::Kit);
  EXPECT_EQ(items("kits"), "1:5 2:6 3:5");
}

// A child that drops folder `a` onto folder `b` again and again, each drop its own transaction.
TV_CHILD(move_folder_repeatedly) {
  // args: database, dragged folder id, target folder id, times
  paths().DB_PATH = args.value(0);
  for (int i = 0; i < args.value(3).toInt(); ++i) {
    _move_tree_items({folder_key(args.value(1).toLongLong())}, folder_key(args.value(2).toLongLong()));
    _move_tree_items({folder_key(args.value(1).toLongLong())}, QString());
  }
  return 0;
}

TEST_F(FolderMoves, TwoPcsMovingTwoFoldersIntoEachOtherNeverMakeACycle) {
  // Two top-level folders; one PC keeps dropping A into B, the other B into A. Were the ancestor test read
  // outside the move's transaction, both could see "no cycle" and write one.
  sql("INSERT INTO folders (id, name, parent_id, type) VALUES (10, 'A', NULL, 'sticker'), (11, 'B', NULL, 'sticker')");
  constexpr int kTimes = 60;
  QProcess a, b;
  for (auto [p, from, to] : {std::tuple{&a, "10", "11"}, std::tuple{&b, "11", "10"}})
    p->start(QCoreApplication::applicationFilePath(),
             {tavorin::test::kChildFlag, "move_folder_repeatedly", env.db_path(), from, to, QString::number(kTimes)});
  // Meanwhile this process checks the file for a cycle between the two.
  int cycles = 0;
  QElapsedTimer limit;
  limit.start();
  while ((a.state() != QProcess::NotRunning || b.state() != QProcess::NotRunning) && limit.elapsed() < 120000) {
    cycles += sql("SELECT count(*) FROM folders x JOIN folders y ON x.parent_id = y.id AND y.parent_id = x.id").toInt();
    a.waitForFinished(5);
    b.waitForFinished(5);
  }
  EXPECT_EQ(a.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
  EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
  EXPECT_EQ(cycles, 0);
  EXPECT_EQ(sql("SELECT count(*) FROM folders x JOIN folders y ON x.parent_id = y.id AND y.parent_id = x.id"), "0");
}

}  // namespace
