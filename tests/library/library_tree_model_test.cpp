// The item model over a built tree: structure as a view walks it, open flags, keys and row looks.
#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

#include "library/library_tree_model.h"
#include "library/tree_item_id.h"
#include "library/tree_rows.h"
#include "tree_shape.h"

using namespace tavorin;

namespace {
// Feeds a small built tree to LibraryTreeModel and checks what a view would get from it.
// sample_tree makes three folders and four stickers: s_1 lies in f_2 inside f_1, s_2 in the
// private folder f_3, and s_3 and s_4 at the top level. Tests find rows by key through
// index_for_key, then change open flags, tags and styles and read the result back.
TreeNodes sample_tree() {
  const std::vector<FolderRecord> folders{test::folder(1, {}), test::folder(2, 1), test::folder(3, {}, true)};
  std::vector<StickerListRow> rows(4);
  for (int i = 0; i < 4; ++i) {
    rows[i].id = i + 1;
    rows[i].name = QStringLiteral("S%1").arg(i + 1);
    rows[i].image_path = QStringLiteral("/img/%1.png").arg(i + 1);
  }
  rows[0].folder_id = 2;
  rows[1].folder_id = 3;
  rows[1].local_only = true;
  return build_sticker_tree(rows, StickerSort::Oldest, folders, {"f_1"}, false, [](const QString&) { return false; });
}
}  // namespace

TEST(LibraryTreeModel, StructureOpenFlagsAndKeys) {
  LibraryTreeModel model;
  // The tester is attached before set_tree so that it also watches the change of tree; in Fatal
  // mode a broken model rule stops the run.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.set_tree(sample_tree());
  ASSERT_EQ(model.rowCount(), 4);  // private root, f_1, s_3, s_4
  ASSERT_EQ(model.columnCount(), 2);
  const QModelIndex root = model.index(0, 0);
  EXPECT_EQ(model.key(root), PRIVATE_ROOT_KEY);
  const QModelIndex s2 = model.index_for_key("s_2");
  // The parent of s_2 is f_3, and the parent of that is the private root.
  EXPECT_EQ(s2.parent().parent(), root);
  EXPECT_TRUE(model.in_private_section(s2));
  EXPECT_FALSE(model.in_private_section(model.index_for_key("s_1")));
  // Ancestors run from the nearest folder outwards and leave out the row itself.
  EXPECT_EQ(model.ancestors(model.index_for_key("s_1")),
            (QModelIndexList{model.index_for_key("f_2"), model.index_for_key("f_1")}));
  EXPECT_EQ(model.data(model.index_for_key("s_1").siblingAtColumn(1)).toString(), "/img/1.png");
  EXPECT_EQ(model.data(model.index_for_key("s_1"), Qt::ToolTipRole).toString(), "/img/1.png");
  EXPECT_FALSE(model.data(model.index_for_key("f_1"), Qt::ToolTipRole).isValid());
  EXPECT_EQ(model.rowCount(model.index_for_key("s_1")), 0);
  // Children hang from column 0 alone, as Qt's tree models do by convention; asked through column
  // 1, even a folder with children reports none.
  EXPECT_EQ(model.rowCount(model.index_for_key("f_1").siblingAtColumn(1)), 0);

  EXPECT_EQ(model.open_keys(), (QSet<QString>{"f_1"}));
  EXPECT_EQ(model.open_indexes(), (QModelIndexList{model.index_for_key("f_1")}));
  model.set_open(model.index_for_key("f_2"), true);
  model.set_open(model.index_for_key("s_1"), true);  // not a folder row: ignored
  EXPECT_EQ(model.open_keys(), (QSet<QString>{"f_1", "f_2"}));
  // The result covers folders that were already open as well: f_1 and f_2 were open before the
  // call and are still counted.
  EXPECT_EQ(model.set_all_folders_open(true).size(), 4);  // f_1, f_2, f_3 and the private root
  EXPECT_EQ(model.open_keys(), (QSet<QString>{"f_1", "f_2", "f_3", "f__private_local"}));
  model.set_all_folders_open(false);
  EXPECT_TRUE(model.open_keys().isEmpty());
}

TEST(LibraryTreeModel, TagsAndStylesReachTheView) {
  LibraryTreeModel model;
  model.set_tree(sample_tree());
  TreeRowStyle folder_style;
  folder_style.foreground = QColor("#336699");
  QFont bold;
  bold.setBold(true);
  folder_style.font = bold;
  model.set_tag_style(TreeRowTag::Folder, folder_style);
  TreeRowStyle drag;
  drag.background = QColor("#BBDEFB");
  model.set_tag_style(TreeRowTag::DragTarget, drag);
  const QModelIndex f1 = model.index_for_key("f_1");
  EXPECT_EQ(model.data(f1, Qt::ForegroundRole).value<QColor>(), QColor("#336699"));
  EXPECT_TRUE(model.data(f1, Qt::FontRole).value<QFont>().bold());
  int changed = 0;
  // Connected after the styles are set, so the count covers just the set_tag call below.
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
  // A row has one tag at a time. The drag colour replaces the folder look until the Folder tag is
  // put back.
  model.set_tag(f1, TreeRowTag::DragTarget);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(model.data(f1, Qt::BackgroundRole).value<QColor>(), QColor("#BBDEFB"));
  model.set_tag(f1, TreeRowTag::Folder);
  EXPECT_EQ(model.tag(f1), TreeRowTag::Folder);
  EXPECT_EQ(model.data(f1).toString(), QStringLiteral("  📁  F1"));
}
