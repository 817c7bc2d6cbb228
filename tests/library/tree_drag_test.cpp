// The drag state of a tree over a real model: what a press takes, which rows light up and give their look
// back, and which drops a release asks for, with the Private/Local section rule.
#include <gtest/gtest.h>

#include "library/library_tree_model.h"
#include "library/tree_drag.h"
#include "library/tree_item_id.h"
#include "library/tree_rows.h"
#include "tree_shape.h"

using namespace tavorin;

namespace {

// Regular folders 1 > 2, private folder 3; stickers 1 in 2, 2 loose, 3 private in 3, 4 private loose.
TreeNodes sample_tree() {
  const std::vector<FolderRecord> folders{test::folder(1, {}), test::folder(2, 1), test::folder(3, {}, true)};
  std::vector<StickerListRow> rows(4);
  for (int i = 0; i < 4; ++i) {
    rows[i].id = i + 1;
    rows[i].name = QStringLiteral("S%1").arg(i + 1);
    rows[i].locked = i == 1;
  }
  rows[0].folder_id = 2;
  rows[2].folder_id = 3;
  rows[2].local_only = rows[3].local_only = true;
  return build_sticker_tree(rows, StickerSort::Oldest, folders, {}, false, [](const QString&) { return false; });
}

class TreeDragTest : public ::testing::Test {
 protected:
  void SetUp() override { model.set_tree(sample_tree()); }
  TreeRowTag tag(const QString& key) { return model.tag(model.index_for_key(key)); }
  LibraryTreeModel model;
  TreeDrag drag{true};
};

TEST_F(TreeDragTest, APressTakesTheSelectionWhenItHitsASelectedRowElseTheRowAlone) {
  drag.start("s_2", {"s_1", "s_2", "f_3"});
  EXPECT_EQ(drag.drag_items, QStringList({"s_1", "s_2", "f_3"}));
  drag.start("s_4", {"s_1", "s_2"});
  EXPECT_EQ(drag.drag_items, QStringList({"s_4"}));
  EXPECT_FALSE(drag.dragging);
  drag.start("", {"s_1"});
  EXPECT_TRUE(drag.drag_items.isEmpty());
  // No drag items: motion and release do nothing at all.
  EXPECT_FALSE(drag.motion(model, "f_1"));
  EXPECT_FALSE(drag.dragging);
  EXPECT_EQ(tag("f_1"), TreeRowTag::Folder);
  EXPECT_FALSE(drag.end(model, "f_1"));
}

TEST_F(TreeDragTest, OnlyFolderRowsLightUpAndEachGetsItsOwnLookBack) {
  drag.start("s_1", {});
  // Any movement counts, even over the pressed row itself.
  EXPECT_EQ(drag.motion(model, "s_1"), TreeDrag::Pointer::Normal);
  EXPECT_TRUE(drag.dragging);
  EXPECT_EQ(drag.motion(model, "f_1"), TreeDrag::Pointer::Move);
  EXPECT_EQ(tag("f_1"), TreeRowTag::DragTarget);
  EXPECT_FALSE(drag.motion(model, "f_1")) << "the same row again changes nothing";
  EXPECT_EQ(drag.motion(model, PRIVATE_ROOT_KEY), TreeDrag::Pointer::Move);
  EXPECT_EQ(tag("f_1"), TreeRowTag::Folder);
  EXPECT_EQ(tag(PRIVATE_ROOT_KEY), TreeRowTag::DragTarget);
  EXPECT_EQ(drag.motion(model, "s_2"), TreeDrag::Pointer::Normal);
  EXPECT_EQ(tag(PRIVATE_ROOT_KEY), TreeRowTag::FolderPrivate);
  EXPECT_EQ(tag("s_2"), TreeRowTag::StickerLocked) << "sticker rows keep their colours";
  EXPECT_EQ(drag.motion(model, ""), TreeDrag::Pointer::Normal);
  EXPECT_EQ(drag.drag_target, "");
  // A dragged folder does not light up under its own pointer.
  drag.start("f_2", {"f_2"});
  EXPECT_EQ(drag.motion(model, "f_2"), TreeDrag::Pointer::Normal);
  EXPECT_EQ(tag("f_2"), TreeRowTag::Folder);
  // The release gives the look back and clears the state.
  drag.motion(model, "f_3");
  drag.end(model, "f_3");
  EXPECT_EQ(tag("f_3"), TreeRowTag::Folder);
  EXPECT_TRUE(drag.drag_items.isEmpty());
  EXPECT_FALSE(drag.dragging);
  EXPECT_TRUE(drag.drag_prev_tags.isEmpty());
}

TEST_F(TreeDragTest, ReleasesFollowThePlainClickAndSectionRulesRowByRow) {
  struct Case {
    const char* what;
    QStringList items;
    bool moved;
    QString under;
    std::optional<QStringList> drops;  // none: nothing moves
  } cases[] = {
      {"a plain click", {"s_1"}, false, "s_2", std::nullopt},
      {"back onto a dragged row", {"s_1", "s_2"}, true, "s_2", std::nullopt},
      {"regular onto a regular folder", {"s_2"}, true, "f_1", QStringList{"s_2"}},
      {"regular onto empty space", {"s_1"}, true, "", QStringList{"s_1"}},
      {"regular onto the private root", {"s_2"}, true, PRIVATE_ROOT_KEY, std::nullopt},
      {"regular onto a private sticker", {"s_2"}, true, "s_4", std::nullopt},
      {"private onto a regular folder", {"s_3"}, true, "f_2", std::nullopt},
      {"private onto empty space", {"s_4"}, true, "", std::nullopt},
      {"private onto the private root", {"s_3"}, true, PRIVATE_ROOT_KEY, QStringList{"s_3"}},
      {"private folder onto the private root", {"f_3"}, true, PRIVATE_ROOT_KEY, QStringList{"f_3"}},
      // A mixed selection counts as private: it never leaves the section, and onto a private row only its
      // private rows move.
      {"mixed onto a private folder", {"s_1", "s_4"}, true, "f_3", QStringList{"s_4"}},
      {"mixed onto a regular folder", {"s_1", "s_2", "s_4"}, true, "f_1", std::nullopt},
      {"mixed onto a regular sticker", {"s_2", "s_3"}, true, "s_1", std::nullopt},
      {"mixed onto empty space", {"f_2", "s_3"}, true, "", std::nullopt},
  };
  for (const Case& c : cases) {
    drag.start(c.items.front(), c.items);
    if (c.moved) drag.motion(model, c.under);
    const auto drop = drag.end(model, c.under);
    ASSERT_EQ(drop.has_value(), c.drops.has_value()) << c.what;
    if (!drop) continue;
    EXPECT_EQ(drop->items, *c.drops) << c.what;
    EXPECT_EQ(drop->target, c.under) << c.what;
  }
  // The kit tree has no sections: every drop that is not a click or onto a dragged row goes through.
  TreeDrag kits{false};
  kits.start("s_4", {});
  kits.motion(model, "");
  const auto drop = kits.end(model, "");
  ASSERT_TRUE(drop);
  EXPECT_EQ(drop->items, QStringList({"s_4"}));
}

}  // namespace
