// The saved-sticker tree, its search, sort and pills, and the chip editors, through the real tab.
#include <QComboBox>
#include <QLineEdit>

#include "core/db.h"
#include "core/ui/widget_kit.h"
#include "core/ui/wrap_frame.h"
#include "library/ui/chip_editor.h"
#include "sticker_tab_fixture.h"

namespace tavorin::test {
namespace {

class StickerListTabTest : public StickerTabTest {
 protected:
  // Two regular folders (one inside the other), one private folder, and stickers in and out of them.
  void make_library() {
    // Folder 4 holds kits and must not show up in the sticker tree. The ids are given by hand
    // because the stickers below name them.
    sql("INSERT INTO folders (id, name, parent_id, type, sort_order, local_only) VALUES "
        "(1, 'Shipping', NULL, 'sticker', 0, 0), (2, 'Fragile', 1, 'sticker', 0, 0), "
        "(3, 'Drafts', NULL, 'sticker', 1, 1), (4, 'Kits only', NULL, 'kit', 0, 0)");
    // The tests address these rows as s_1 to s_5, so the order of the calls matters. "Secret" is
    // private in a regular folder, "Draft one" sits in a private one, and the folder of "Orphan"
    // doesn't exist.
    insert_sticker("Deep glass", "folder_id, brands, tags", "2, 'Acme', 'sale, new'");
    insert_sticker("Loose box", "brands, tags", "'acme', 'Sale'");
    insert_sticker("Secret", "folder_id, local_only, brands", "1, 1, 'Acme, Northwind'");
    insert_sticker("Draft one", "folder_id, local_only, notes", "3, 1, 'crate notes'");
    insert_sticker("Orphan", "folder_id", "99");
  }
  // Hidden pills are left out and nested frames are not searched.
  QList<PillButton*> pills(QWidget* frame) {
    QList<PillButton*> out;
    for (auto* p : frame->findChildren<PillButton*>(Qt::FindDirectChildrenOnly))
      if (!p->isHidden()) out << p;
    return out;
  }
};

// "Secret" leaves its regular folder 1 and stands directly below the private root, while "Draft
// one" stays in its private folder 3. "Orphan" falls back to the top level, so a folder id that
// leads nowhere hides no row.
TEST_F(StickerListTabTest, TreeShowsFoldersThePrivateSectionAndEveryRow) {
  make_library();
  build();
  tab->_expand_all_tree();
  EXPECT_EQ(keys(), QStringList({"f__private_local", "  f_3", "    s_4", "  s_3", "f_1", "  f_2", "    s_1", "s_2",
                                 "s_5"}));
  const QModelIndex glass = tab->model()->index_for_key("s_1");
  EXPECT_EQ(glass.data().toString(), QStringLiteral("  🖼  Deep glass   |   %1   |   ×1").arg(QUEUE));
  EXPECT_EQ(glass.data(LibraryTreeModel::ValueRole).toString(), image);
  EXPECT_EQ(tab->model()->index_for_key("s_3").data().toString(),
            QStringLiteral("  🖼  Secret  👁️   |   %1   |   ×1").arg(QUEUE));
}

TEST_F(StickerListTabTest, SearchFiltersOnlyAfter150msAndOpensTheFoldersOfTheMatches) {
  make_library();
  build();
  tab->_collapse_all_tree();
  // keys() walks the model and not the open rows, so collapsing the tree doesn't change this
  // count. A filter that ran too early would show as a smaller number.
  const int all = int(keys().size());
  QTest::keyClicks(tab->search_entry(), QStringLiteral("GLASS"));
  QTest::qWait(60);
  EXPECT_EQ(int(keys().size()), all) << "filtered before the 150 ms pause";
  QTest::qWait(200);
  // Every folder stays listed; only the folders holding the match open.
  EXPECT_EQ(keys(), QStringList({"f__private_local", "  f_3", "f_1", "  f_2", "    s_1"}));
  EXPECT_TRUE(tab->tree()->isExpanded(tab->model()->index_for_key("f_2")));
  EXPECT_TRUE(tab->tree()->isExpanded(tab->model()->index_for_key("f_1")));
  EXPECT_FALSE(tab->tree()->isExpanded(tab->model()->index_for_key("f_3")));
  // Notes match too; a trailing blank is part of the query.
  tab->search_entry()->setText(QStringLiteral("crate"));
  QTest::qWait(200);
  EXPECT_TRUE(tab->model()->index_for_key("s_4").isValid());
  EXPECT_FALSE(tab->model()->index_for_key("s_1").isValid());
  tab->search_entry()->setText(QStringLiteral("orphan "));
  QTest::qWait(200);
  // The query keeps its last blank and the name "Orphan" has none after it, so the row doesn't
  // match.
  EXPECT_FALSE(tab->model()->index_for_key("s_5").isValid());
  // The clear button empties the search; with tree_collapse_on_clear on every folder ends closed.
  QTest::mouseClick(tab->search_entry()->parentWidget()->findChild<QWidget*>("clear_search"), Qt::LeftButton);
  QTest::qWait(250);
  EXPECT_TRUE(tab->search_entry()->text().isEmpty());
  EXPECT_EQ(int(keys().size()), all);
  EXPECT_FALSE(tab->tree()->isExpanded(tab->model()->index_for_key("f_1")));
}

TEST_F(StickerListTabTest, BrandAndTagPillsFilterWithExactCaseAndKeepAGoneValue) {
  make_library();
  build();
  QWidget* brands = tab->_sticker_brand_btn_frame;
  QStringList names;
  for (auto* p : pills(brands)) names << p->text();
  // Rows 1 and 3 both carry "Acme" and share one pill, "acme" of row 2 gets its own, and "Acme,
  // Northwind" is split into two values.
  EXPECT_EQ(names, QStringList({"Acme", "acme", "Northwind"}));
  PillButton* acme = nullptr;
  for (auto* p : pills(brands))
    if (p->text() == "Acme") acme = p;
  ASSERT_TRUE(acme);
  QTest::mouseClick(acme, Qt::LeftButton);
  QTest::qWait(250);
  EXPECT_EQ(tab->_active_sticker_brands, QSet<QString>{"Acme"});
  EXPECT_TRUE(tab->model()->index_for_key("s_1").isValid());
  EXPECT_TRUE(tab->model()->index_for_key("s_3").isValid());
  EXPECT_FALSE(tab->model()->index_for_key("s_2").isValid()) << "'acme' is not 'Acme'";
  // A tag pill on top: both must hold.
  tab->_toggle_sticker_tag("new");
  QTest::qWait(250);
  EXPECT_TRUE(tab->model()->index_for_key("s_1").isValid());
  // Row 3 passes the brand filter but has no tags, so the tag filter drops it.
  EXPECT_FALSE(tab->model()->index_for_key("s_3").isValid());
  // The value disappears from every row: its pill stays so it can be switched off.
  sql("UPDATE stickers SET tags = ''");
  tab->load_stickers();
  settle();
  QStringList tag_pills;
  // The star marks an active pill. "sale" and "Sale" are gone with their values; "new" is left
  // only because it is still switched on.
  for (auto* p : pills(tab->_sticker_tag_btn_frame)) tag_pills << p->text() + (p->active() ? "*" : "");
  EXPECT_EQ(tag_pills, QStringList({"new*"}));
  tab->_clear_sticker_tag_filters();
  tab->_clear_sticker_brand_filters();
  QTest::qWait(250);
  EXPECT_TRUE(tab->model()->index_for_key("s_2").isValid());
  const auto labels = tab->_sticker_tag_btn_frame->findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  // With the filter off as well, nothing keeps the pill of the gone tag, and the frame shows its
  // hint.
  EXPECT_EQ(labels.last()->text(), "No tags yet");
}

TEST_F(StickerListTabTest, SortChooserStoresItsKeyAndReordersTheRows) {
  insert_sticker("b", "quantity", "1");
  insert_sticker("a", "locked", "1");
  insert_sticker("c", "locked", "1");
  build();
  // The rows b, a, c have the ids 1, 2, 3: by name that gives 2, 1, 3, and newest first 3, 2, 1.
  EXPECT_EQ(keys(), QStringList({"s_2", "s_1", "s_3"}));
  QComboBox* sort = tab->sort_box();
  EXPECT_EQ(sort->currentText(), "Name A → Z");
  const int newest = sort->findData("newest");
  sort->setCurrentIndex(newest);
  // setCurrentIndex() doesn't emit activated(), which Qt sends for a user's choice, so the test
  // emits it by hand.
  emit sort->activated(newest);
  QTest::qWait(250);
  EXPECT_EQ(keys(), QStringList({"s_3", "s_2", "s_1"}));
  EXPECT_EQ(sql("SELECT value FROM settings WHERE key = 'sticker_sort'"), "newest");
}

// The choice takes effect in the tree even though storing it fails: the rows come newest first,
// one error box is shown and the settings table still has name_az.
TEST_F(StickerListTabTest, ASortChosenWhileAnotherPcWritesHoldsForThisRunAndSaysItWasNotKept) {
  insert_sticker("b", "quantity", "1");
  insert_sticker("a", "locked", "1");
  insert_sticker("c", "locked", "1");
  build();
  set_db_busy_timeout_ms(150);
  LockHolder other_pc(env.db_path());
  ASSERT_TRUE(other_pc.holding());
  QComboBox* sort = tab->sort_box();
  const int newest = sort->findData("newest");
  sort->setCurrentIndex(newest);
  emit sort->activated(newest);
  QTest::qWait(250);
  // The lock goes before the table is read, since it could keep the CLI waiting too.
  other_pc.release();
  set_db_busy_timeout_ms(0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Database Error");
  EXPECT_EQ(keys(), QStringList({"s_3", "s_2", "s_1"}));
  EXPECT_EQ(sql("SELECT value FROM settings WHERE key = 'sticker_sort'"), "name_az");
}

TEST_F(StickerListTabTest, ChipEditorAddsTogglesAndRemovesExactValues) {
  insert_sticker("Jar", "tags", "'Gift, sale'");
  build();
  ChipEditor* tags = tab->tag_editor();
  // The typed text is split at commas, trimmed and rid of empty parts, so these characters give
  // the single value "new tag".
  QTest::keyClicks(tags->entry(), QStringLiteral("  ,new tag , "));
  QTest::keyClick(tags->entry(), Qt::Key_Return);
  EXPECT_EQ(tab->tag_var()->get(), "new tag");
  EXPECT_TRUE(tags->entry()->text().isEmpty());
  // Other letter case is another value; the same value is not added twice.
  tags->entry()->setText("GIFT");
  tags->add_typed();
  tags->entry()->setText("new tag");
  tags->add_typed();
  EXPECT_EQ(tab->tag_var()->get(), "new tag, GIFT");
  // Updates of the pill rows that are still queued get their turn here, before the pills are
  // looked up.
  QApplication::processEvents();
  // A click on an available value appends it; a click on an applied chip removes it.
  for (auto* p : tags->available_frame()->findChildren<PillButton*>())
    if (!p->isHidden() && p->text() == "sale") QTest::mouseClick(p, Qt::LeftButton);
  EXPECT_EQ(tab->tag_var()->get(), "new tag, GIFT, sale");
  QApplication::processEvents();
  // A chip's caption is its value plus a cross, unlike the bare value on an available pill.
  for (auto* p : tags->chips_frame()->findChildren<PillButton*>())
    if (!p->isHidden() && p->text() == "GIFT  ×") QTest::mouseClick(p, Qt::LeftButton);
  EXPECT_EQ(tab->tag_var()->get(), "new tag, sale");
  // Master toggle: chip-only for a list with values.
  tab->_apply_sticker_master(true);
  EXPECT_TRUE(tags->minimal());
  EXPECT_FALSE(tags->entry()->isVisible());
  tab->_apply_sticker_master(false);
  EXPECT_FALSE(tags->minimal());
  // fill_form() sets name, image and printer and leaves the tags alone, so the save stores what
  // the chips built up.
  fill_form("Box");
  tab->save_sticker();
  EXPECT_EQ(sql("SELECT tags FROM stickers WHERE name = 'Box'"), "new tag, sale");
}

}  // namespace
}  // namespace tavorin::test
