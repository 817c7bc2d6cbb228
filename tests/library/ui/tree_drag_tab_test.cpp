// Drag and drop and the folder buttons through the real tabs: the left button pressed, moved and released
// over the tree's viewport as a user does it, and every move read back with the sqlite3 CLI.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include "kit_tab_fixture.h"
#include "library/ui/library_list_pane.h"

namespace tavorin::test {
namespace {

class TreeDragTabTest : public KitTabTest {
 protected:
  // Regular folders 1 Shipping > 2 Fragile, private folder 3 Drafts; stickers: Glass in 2, Box loose,
  // Secret private in 3, Note private loose. Kit folder 4 Shelf with one kit, one kit loose.
  void SetUp() override {
    KitTabTest::SetUp();
    sql("INSERT INTO folders (id, name, parent_id, type, sort_order, local_only) VALUES "
        "(1, 'Shipping', NULL, 'sticker', 0, 0), (2, 'Fragile', 1, 'sticker', 0, 0), "
        "(3, 'Drafts', NULL, 'sticker', 0, 1), (4, 'Shelf', NULL, 'kit', 0, 0)");
    glass = insert_sticker("Glass", "folder_id", "2");
    box = insert_sticker("Box");
    secret = insert_sticker("Secret", "folder_id, local_only", "3, 1");
    note = insert_sticker("Note", "local_only", "1");
    shelved = insert_kit("Shelved", "'S-1'", 0, "4");
    loose = insert_kit("Loose", "'L-1'");
    build_both();
    app->preferences().autosave->set(false);
    for (LibraryListPane* p : {tab->pane(), kit->pane()})
      p->dialogs->ask_text = [this](const QString& title, const QString& prompt, const QString& text) {
        asked << QStringList{title, prompt, text}.join('|');
        return answer;
      };
    tab->_expand_all_tree();
  }

  QWidget* viewport(LibraryListPane* p) { return p->tree()->viewport(); }
  QRect rect_of(LibraryListPane* p, const QString& key) {
    const QModelIndex i = p->model()->index_for_key(key);
    EXPECT_TRUE(i.isValid()) << key.toStdString();
    return p->tree()->visualRect(i);
  }
  void press(LibraryListPane* p, QPoint at, Qt::KeyboardModifiers mods = {}) {
    QTest::mousePress(viewport(p), Qt::LeftButton, mods, at);
  }
  void move(LibraryListPane* p, QPoint to) {
    QMouseEvent e(QEvent::MouseMove, QPointF(to), viewport(p)->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(viewport(p), &e);
  }
  void release(LibraryListPane* p, QPoint at) { QTest::mouseRelease(viewport(p), Qt::LeftButton, {}, at); }
  // A whole drag from the middle of one row to the middle of another (or to a point).
  void drag(LibraryListPane* p, const QString& from, QPoint to) {
    press(p, rect_of(p, from).center());
    move(p, to);
    release(p, to);
    settle(100);
  }
  void drag(LibraryListPane* p, const QString& from, const QString& to) { drag(p, from, rect_of(p, to).center()); }
  QString folder_of(std::int64_t sticker) {
    return sql(QStringLiteral("SELECT ifnull(folder_id, 'none') FROM stickers WHERE id = %1").arg(sticker));
  }

  std::int64_t glass = 0, box = 0, secret = 0, note = 0, shelved = 0, loose = 0;
  QStringList asked;
  std::optional<QString> answer;
};

TEST_F(TreeDragTabTest, TheSlightestMovementToANeighbouringRowMovesThePressedRow) {
  LibraryListPane* p = tab->pane();
  // Box (loose) sits right below Shipping's subtree; press on its top pixel and move one pixel up.
  const QRect r = rect_of(p, sticker_key(box));
  const QModelIndex above = p->tree()->indexAt(QPoint(r.center().x(), r.top() - 1));
  ASSERT_EQ(p->model()->key(above), sticker_key(glass));
  press(p, QPoint(r.center().x(), r.top()));
  move(p, QPoint(r.center().x(), r.top() - 1));
  release(p, QPoint(r.center().x(), r.top() - 1));
  settle(100);
  EXPECT_EQ(folder_of(box), "2") << "onto a sticker row: into that sticker's folder";
  // A press and release on the same row moves nothing, even after moving away and back.
  const QRect g = rect_of(p, sticker_key(glass));
  press(p, g.center());
  move(p, rect_of(p, "f_1").center());
  move(p, g.center());
  release(p, g.center());
  settle(100);
  EXPECT_EQ(folder_of(glass), "2");
  // A press and release without any motion is a click: it loads the sticker and moves nothing.
  QTest::mouseClick(viewport(p), Qt::LeftButton, {}, rect_of(p, sticker_key(glass)).center());
  EXPECT_EQ(tab->current_sticker_id(), glass);
  EXPECT_EQ(folder_of(glass), "2");
}

TEST_F(TreeDragTabTest, OnlyTheFolderUnderThePointerLightsUpWithTheMoveCursor) {
  LibraryListPane* p = tab->pane();
  press(p, rect_of(p, sticker_key(box)).center());
  move(p, rect_of(p, "f_1").center());
  EXPECT_EQ(p->model()->tag(p->model()->index_for_key("f_1")), TreeRowTag::DragTarget);
  EXPECT_EQ(viewport(p)->cursor().shape(), Qt::SizeAllCursor);
  // The look is painted: the row's background is the drag colour.
  const QImage shot = viewport(p)->grab().toImage();
  EXPECT_EQ(shot.pixelColor(rect_of(p, "f_1").center() + QPoint(60, 0)), TM().color("drag_bg"));
  move(p, rect_of(p, sticker_key(glass)).center());
  EXPECT_EQ(p->model()->tag(p->model()->index_for_key("f_1")), TreeRowTag::Folder);
  EXPECT_EQ(p->model()->tag(p->model()->index_for_key(sticker_key(glass))), TreeRowTag::Sticker);
  EXPECT_EQ(viewport(p)->cursor().shape(), Qt::ArrowCursor);
  // While the drag runs, a change of selection loads nothing into the form.
  const auto before = tab->current_sticker_id();
  tab->select_key(sticker_key(note));
  EXPECT_EQ(tab->current_sticker_id(), before);
  release(p, rect_of(p, sticker_key(glass)).center());
  settle(100);
  EXPECT_EQ(folder_of(box), "2");
  EXPECT_EQ(viewport(p)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TreeDragTabTest, ASelectionWithAPrivateRowStaysInThePrivateSection) {
  LibraryListPane* p = tab->pane();
  // Box (regular) and Note (private) selected; pressing one of them drags both.
  tab->select_key(sticker_key(box));
  p->tree()->selectionModel()->select(p->model()->index_for_key(sticker_key(note)),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  drag(p, sticker_key(note), "f_3");
  EXPECT_EQ(folder_of(note), "3") << "the private sticker joins the private folder";
  EXPECT_EQ(folder_of(box), "none") << "the regular one never vanishes into a private folder";
  EXPECT_EQ(sql(QStringLiteral("SELECT local_only FROM stickers WHERE id = %1").arg(box)), "0");
  // The same two onto a regular folder: the drop is refused whole, the regular one stays too.
  tab->select_key(sticker_key(box));
  p->tree()->selectionModel()->select(p->model()->index_for_key(sticker_key(note)),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  drag(p, sticker_key(box), "f_2");
  EXPECT_EQ(folder_of(box), "none");
  EXPECT_EQ(folder_of(note), "3");
  // Private stickers onto the regular top level (empty space below the rows) stay where they are.
  const QRect last = rect_of(p, sticker_key(box));
  drag(p, sticker_key(secret), QPoint(last.center().x(), last.bottom() + 40));
  EXPECT_EQ(folder_of(secret), "3");
  // Onto the private root: no folder, still private.
  drag(p, sticker_key(secret), PRIVATE_ROOT_KEY);
  EXPECT_EQ(sql(QStringLiteral("SELECT ifnull(folder_id, 'none'), local_only FROM stickers WHERE id = %1").arg(secret)),
            "none|1");
  // Regular stickers onto the private root move nothing.
  drag(p, sticker_key(glass), PRIVATE_ROOT_KEY);
  EXPECT_EQ(folder_of(glass), "2");
}

TEST_F(TreeDragTabTest, AFolderNeverGoesIntoItsOwnSubtreeAndOnEmptySpaceGoesToTheTop) {
  LibraryListPane* p = tab->pane();
  drag(p, "f_1", "f_2");
  EXPECT_EQ(sql("SELECT ifnull(parent_id, 'top') FROM folders WHERE id = 1"), "top");
  drag(p, "f_1", sticker_key(box));
  EXPECT_EQ(sql("SELECT ifnull(parent_id, 'top') FROM folders WHERE id = 1"), "top") << "onto a sticker: unchanged";
  const QRect last = rect_of(p, sticker_key(box));
  drag(p, "f_2", QPoint(last.center().x(), last.bottom() + 40));
  EXPECT_EQ(sql("SELECT ifnull(parent_id, 'top') FROM folders WHERE id = 2"), "top");
  // The tree shows the move at once.
  EXPECT_FALSE(p->model()->parent(p->model()->index_for_key("f_2")).isValid());
}

TEST_F(TreeDragTabTest, KitsDropIntoFoldersAndOntoEmptySpaceAtTheTop) {
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  settle(300);
  LibraryListPane* p = kit->pane();
  kit->_expand_all_tree();
  drag(p, kit_key(loose), "f_4");
  EXPECT_EQ(sql(QStringLiteral("SELECT folder_id FROM kits WHERE id = %1").arg(loose)), "4");
  kit->_expand_all_tree();
  const QRect last = rect_of(p, kit_key(loose));
  drag(p, kit_key(shelved), QPoint(last.center().x(), last.bottom() + 60));
  EXPECT_EQ(sql(QStringLiteral("SELECT ifnull(folder_id, 'top') FROM kits WHERE id = %1").arg(shelved)), "top");
  EXPECT_TRUE(prints.empty());
}

TEST_F(TreeDragTabTest, NewFolderButtonsAskForANameAndAddAClosedTopLevelFolder) {
  const auto new_folder_button = [](QWidget* page) -> RoundButton* {
    for (auto* b : page->findChildren<RoundButton*>())
      if (b->text() == QStringLiteral("📁  New Folder")) return b;
    return nullptr;
  };
  RoundButton* sticker_button = new_folder_button(app->page(StickerApp::Page::Stickers));
  ASSERT_TRUE(sticker_button);
  // Cancel and an empty name write nothing.
  QTest::mouseClick(sticker_button, Qt::LeftButton);
  answer = "   ";
  QTest::mouseClick(sticker_button, Qt::LeftButton);
  EXPECT_EQ(sql("SELECT count(*) FROM folders"), "4");
  EXPECT_EQ(asked.front(), "New Folder|Folder name:|");
  answer = "  Bins ";
  QTest::mouseClick(sticker_button, Qt::LeftButton);
  EXPECT_EQ(sql("SELECT name || '|' || ifnull(parent_id, 'top') || '|' || type || '|' || local_only FROM folders "
                "WHERE id = 5"),
            "Bins|top|sticker|0");
  // Other folders are open: the new one starts closed.
  const QModelIndex bins = tab->model()->index_for_key("f_5");
  ASSERT_TRUE(bins.isValid());
  EXPECT_FALSE(tab->tree()->isExpanded(bins));
  EXPECT_TRUE(tab->tree()->isExpanded(tab->model()->index_for_key("f_1")));
  // The kit tree's button makes kit folders.
  answer = "Racks";
  QTest::mouseClick(new_folder_button(app->page(StickerApp::Page::Kits)), Qt::LeftButton);
  EXPECT_EQ(sql("SELECT type || '|' || local_only FROM folders WHERE name = 'Racks'"), "kit|0");
  EXPECT_TRUE(kit->model()->index_for_key("f_6").isValid());
  // Rename fills in the current name; delete moves the folder's contents up.
  answer = " Crates ";
  tab->pane()->_rename_folder(2);
  EXPECT_EQ(asked.back(), "Rename Folder|New name:|Fragile");
  EXPECT_EQ(sql("SELECT name FROM folders WHERE id = 2"), "Crates");
  tab->pane()->_delete_folder(2);
  EXPECT_EQ(folder_of(glass), "1");
  EXPECT_FALSE(tab->model()->index_for_key("f_2").isValid());
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace tavorin::test
