// The load, draw and filter sequences of both lists on a real database: open states across drawings,
// the folder cache's lifetime, and the image check handed to a worker.
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>

#include "library/kit_list_state.h"
#include "library/sticker_list_state.h"
#include "library/library_tree_model.h"
#include "support/test_env.h"
#include "tree_shape.h"

using namespace tavorin;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;
using tavorin::test::tree_shape;

namespace {
const char* const STICKERS = R"SQL(
INSERT INTO folders (id, name, parent_id, type, local_only) VALUES
  (1, 'A', NULL, 'sticker', 0), (2, 'B', 1, 'sticker', 0), (3, 'C', 2, 'sticker', 0), (4, 'D', NULL, 'sticker', 0),
  (5, 'P', NULL, 'sticker', 1), (6, 'K', NULL, 'kit', 0);
INSERT INTO stickers (id, name, printer, quantity, folder_id, image_path, local_only) VALUES
  (1, 'deep one', 'P', 1, 3, '/nowhere/deep.png', 0), (2, 'other', 'P', 1, 4, NULL, 0),
  (3, 'mine', 'P', 1, 5, NULL, 1);
INSERT INTO kits (id, name, barcode, folder_id) VALUES (1, 'kit one', 'K1', 6), (2, 'kit two', NULL, NULL);
)SQL";
}  // namespace

TEST(ListState, StickerOpenStatesAcrossLoadsSearchesAndClears) {
  TestEnv env;
  sqlite3_cli(env.db_path(), STICKERS);
  StickerListState list;
  LibraryTreeModel model;
  list.load();
  model.set_tree(list.render_all(model.open_keys(), StickerSort::NameAz));
  EXPECT_EQ(tree_shape(model.tree()),
            "f__private_local +\n  f_5 +\n    s_3\nf_1 +\n  f_2 +\n    f_3 +\n      s_1\nf_4 +\n  s_2");

  // A search three folders deep opens exactly those; the private root keeps its state.
  model.set_tree(list.filter({"DEEP", {}, {}}, model.open_keys(), StickerSort::NameAz));
  EXPECT_EQ(tree_shape(model.tree()), "f__private_local +\n  f_5 -\nf_1 +\n  f_2 +\n    f_3 +\n      s_1\nf_4 -");
  EXPECT_EQ(list.stickers().size(), 1u);

  // Clearing the search draws everything with the search's open set, then the switch closes all.
  const StickerFilter cleared{"", {}, {}};
  model.set_tree(list.filter(cleared, model.open_keys(), StickerSort::NameAz));
  EXPECT_EQ(tree_shape(model.tree()),
            "f__private_local +\n  f_5 -\n    s_3\nf_1 +\n  f_2 +\n    f_3 +\n      s_1\nf_4 -\n  s_2");
  ASSERT_TRUE(collapse_after_filter(cleared.search_text, true));
  model.set_all_folders_open(false);

  // With everything closed the next drawing (a save's reload) opens every folder again.
  list.load();
  model.set_tree(list.render_all(model.open_keys(), StickerSort::NameAz));
  EXPECT_EQ(model.open_keys().size(), 6);  // five sticker folders and the root

  // A folder another PC adds starts closed among open ones, and only a load reads folders again.
  sqlite3_cli(env.db_path(), "INSERT INTO folders (id, name, parent_id, type) VALUES (7, 'New', NULL, 'sticker')");
  model.set_tree(list.filter(cleared, model.open_keys(), StickerSort::NameAz));
  EXPECT_FALSE(model.index_for_key("f_7").isValid()) << "filter runs reuse the folders of the last load";
  list.load();
  model.set_tree(list.render_all(model.open_keys(), StickerSort::NameAz));
  ASSERT_TRUE(model.index_for_key("f_7").isValid());
  EXPECT_FALSE(model.is_open(model.index_for_key("f_7")));
  EXPECT_TRUE(model.is_open(model.index_for_key("f_1")));

  EXPECT_EQ(list.find_by_name(" MINE ")->id, 3);
  EXPECT_FALSE(list.find_by_name("zzz"));
}

TEST(ListState, ImageCheckOnAWorkerShowsMissingImagesWhenTheAnswerComes) {
  TestEnv env;
  sqlite3_cli(env.db_path(), STICKERS);
  StickerListState list;
  list.load(StickerListState::ImageCheck::Worker);
  EXPECT_EQ(list.image_paths(), QStringList{"/nowhere/deep.png"});
  TreeNodes t = list.render_all({}, StickerSort::NameAz);
  auto text_of = [](const TreeNodes& tree, const QString& key) {
    for (const TreeNode& n : tree.nodes) {
      if (n.key == key) return n.text;
    }
    return QString();
  };
  EXPECT_TRUE(text_of(t, "s_1").startsWith(QStringLiteral("  🖼  "))) << "no answer yet: not marked, not tested";
  list.set_image_answers(check_images_exist(list.image_paths()));
  t = list.render_all({}, StickerSort::NameAz);
  EXPECT_TRUE(text_of(t, "s_1").startsWith(QStringLiteral("  ⚠  ")));
}

// Every node of both trees the same: place, key, text, tag and open flag.
::testing::AssertionResult same_nodes(const TreeNodes& a, const TreeNodes& b) {
  if (a.nodes.size() != b.nodes.size() || a.top != b.top) return ::testing::AssertionFailure() << "other shape";
  for (std::size_t i = 0; i < a.nodes.size(); ++i) {
    const TreeNode &x = a.nodes[i], &y = b.nodes[i];
    if (x.key != y.key || x.text != y.text || x.tag != y.tag || x.open != y.open || x.parent != y.parent ||
        x.row != y.row || x.children != y.children)
      return ::testing::AssertionFailure() << "node " << i << " (" << x.key.toStdString() << ")";
  }
  return ::testing::AssertionSuccess();
}

TEST(ListState, ImageAnswersChangeOnlyTheMarksOfTheRowsShown) {
  // Rows in nested folders, at the top level and in the private section, whose files are there, gone or
  // not set; drawn whole and filtered, while the answers are pending, and the answers then put in place.
  TestEnv env;
  const QString there = env.path("there.png");
  QFile f(there);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  sqlite3_cli(env.db_path(), QStringLiteral(R"SQL(
INSERT INTO folders (id, name, parent_id, type, local_only) VALUES
  (1, 'A', NULL, 'sticker', 0), (2, 'B', 1, 'sticker', 0), (3, 'C', NULL, 'sticker', 0), (4, 'P', NULL, 'sticker', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO stickers (id, name, printer, quantity, locked, folder_id, image_path, local_only)
SELECT i, 'row ' || i, 'P', 1, i % 7 = 0, CASE i % 5 WHEN 0 THEN NULL ELSE i % 5 END,
       CASE i % 3 WHEN 0 THEN '/nowhere/' || i || '.png' WHEN 1 THEN '%1' ELSE NULL END, i % 5 = 4 FROM n;
)SQL").arg(there));
  for (const QString& search : {QString(), QStringLiteral("row 1")}) {
    SCOPED_TRACE(search.toStdString());
    StickerListState list;
    LibraryTreeModel model;
    list.load(StickerListState::ImageCheck::Worker);
    const StickerFilter filter{search, {}, {}};
    model.set_tree(list.filter(filter, {}, StickerSort::NameAz));
    if (search.isEmpty()) model.set_open(model.index_for_key("f_2"), false);  // a search opens what it shows
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    ASSERT_TRUE(list.set_image_answers(check_images_exist(list.image_paths())));
    const int changed = model.set_row_looks(list.shown_row_looks());
    EXPECT_EQ(resets.count(), 0);
    // The same tree as drawn afresh with the answers, down to a folder closed meanwhile.
    EXPECT_TRUE(same_nodes(model.tree(), list.filter(filter, model.open_keys(), StickerSort::NameAz)));
    int marked = 0;
    for (const TreeNode& n : model.tree().nodes) marked += int(n.tag == TreeRowTag::StickerMissing);
    EXPECT_EQ(changed, marked);
    EXPECT_GT(marked, 0);
    // One signal per parent with a changed row, spanning its changed rows, in both columns.
    std::map<int, std::pair<int, int>> spans;  // parent node -> first, last changed row
    for (const TreeNode& n : model.tree().nodes) {
      if (n.tag != TreeRowTag::StickerMissing) continue;
      auto [it, fresh] = spans.try_emplace(n.parent, n.row, n.row);
      if (!fresh) it->second = {std::min(it->second.first, n.row), std::max(it->second.second, n.row)};
    }
    ASSERT_EQ(changes.count(), int(spans.size()));
    for (const QList<QVariant>& c : changes) {
      const auto from = c[0].value<QModelIndex>(), to = c[1].value<QModelIndex>();
      const QString parent_key = model.key(from.parent());
      const int parent = parent_key.isEmpty() ? -1 : model.tree_order(from.parent());
      ASSERT_TRUE(spans.count(parent)) << parent_key.toStdString();
      EXPECT_EQ(from.row(), spans[parent].first);
      EXPECT_EQ(to.row(), spans[parent].second);
      EXPECT_EQ(from.column(), 0);
      EXPECT_EQ(to.column(), 1);
    }

    // Looks that match what is shown change nothing.
    changes.clear();
    EXPECT_EQ(model.set_row_looks(list.shown_row_looks()), 0);
    EXPECT_EQ(changes.count(), 0);
  }
}

TEST(ListState, KitTreeReadsItsFoldersOnEveryDrawing) {
  TestEnv env;
  sqlite3_cli(env.db_path(), STICKERS);
  KitListState kits;
  LibraryTreeModel model;
  kits.load();
  model.set_tree(kits.render_all(model.open_keys(), KitSort::NameAz));
  EXPECT_EQ(tree_shape(model.tree()), "f_6 +\n  k_1\nk_2");
  sqlite3_cli(env.db_path(), "INSERT INTO folders (id, name, parent_id, type) VALUES (8, 'Later', 6, 'kit')");
  model.set_tree(kits.filter({"two", {}, {}}, model.open_keys(), KitSort::NameAz));
  EXPECT_EQ(tree_shape(model.tree()), "f_6 -\n  f_8 -\nk_2");
  EXPECT_TRUE(kits.shown_kit(2));
  EXPECT_FALSE(kits.shown_kit(1)) << "filtered out rows are not among the shown kits";
}
