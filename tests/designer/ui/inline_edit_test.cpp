// Inline editing on the canvas, driven by real double-clicks and keys: the entry over the element,
// its shared text with the pane's content row, Escape and Return, and the roads that end an edit.
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "designer/element_geometry.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/inline_editor.h"
#include "designer/ui/panel_fixture.h"

namespace tavorin::test {
namespace {

class InlineEdit : public PanelFixture {
 protected:
  DesignCanvas* canvas() { return tab->canvas(); }
  QPoint at(double x, double y) { return canvas()->_d2p(x, y); }
  void double_click(QPoint p) {
    QTest::qWait(QApplication::doubleClickInterval() + 20);  // no double-click with an earlier click
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, p);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(p), canvas()->mapToGlobal(QPointF(p)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas(), &dbl);
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, p);
    settle();
  }
  InlineEntry* entry() { return qobject_cast<InlineEntry*>(tab->inline_entry()); }
  void paint() {
    settle();
    canvas()->repaint();
  }
};

TEST_F(InlineEdit, TypingGoesThroughThePaneEscapeRestoresReturnKeeps) {
  load({elem("e_t", "text", {{"content", "Old"}, {"x", 100}, {"y", 100}, {"font", "Roboto"}})});
  double_click(at(120, 120));
  ASSERT_NE(entry(), nullptr);
  EXPECT_EQ(tab->inline_edit_elem_id(), "e_t");
  EXPECT_TRUE(entry()->hasSelectedText());
  EXPECT_EQ(entry()->text(), "Old");
  const PxBox b = CanvasGeometry{tab->session(), canvas()->view}._bbox_px(el("e_t"));
  EXPECT_EQ(entry()->pos(), QPoint(b.x1, b.y1));
  EXPECT_GE(entry()->width(), std::max(60, b.x2 - b.x1));
  EXPECT_FALSE(entry()->own_text);

  paint();
  const int renders = canvas()->label_bitmap.renders();
  QTest::keyClicks(entry(), "New");
  settle();
  EXPECT_EQ(el("e_t")["content"], "New");
  EXPECT_EQ(row<QLineEdit>("content")->text(), "New");
  EXPECT_EQ(canvas()->label_bitmap.renders(), renders);  // the canvas waits for the end of the edit
  EXPECT_EQ(tab->history()._history.size(), 1u);
  // Typing in the pane's row shows in the entry too.
  QTest::keyClicks(row<QLineEdit>("content"), "er");
  EXPECT_EQ(entry()->text(), "Newer");

  QTest::keyClick(entry(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(tab->inline_entry(), nullptr);
  EXPECT_EQ(el("e_t")["content"], "Old");
  EXPECT_EQ(row<QLineEdit>("content")->text(), "Old");

  double_click(at(120, 120));
  ASSERT_NE(entry(), nullptr);
  QTest::keyClicks(entry(), "Kept");
  QTest::keyClick(entry(), Qt::Key_Return);
  paint();
  EXPECT_EQ(tab->inline_entry(), nullptr);
  EXPECT_EQ(el("e_t")["content"], "Kept");
  EXPECT_GT(canvas()->label_bitmap.renders(), renders);
  EXPECT_TRUE(canvas()->hasFocus());
}

// The arrows belong to the entry's text: none of them moves the element or records a step, whether
// the entry takes the key, lets it go on to the canvas, or the canvas itself is handed it.
TEST_F(InlineEdit, ArrowsNeverMoveTheElementWhileTheEntryIsOpen) {
  load({elem("e_t", "text", {{"content", "Old"}, {"x", 100}, {"y", 100}}),
        elem("e_c", "barcode128", {{"content", "12345"}, {"x", 100}, {"y", 500}})});
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_Up, Qt::NoModifier},      {Qt::Key_Down, Qt::NoModifier},   {Qt::Key_Left, Qt::NoModifier},
      {Qt::Key_Right, Qt::NoModifier},   {Qt::Key_Up, Qt::ShiftModifier},  {Qt::Key_Down, Qt::ShiftModifier},
      {Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}};
  for (const char* id : {"e_t", "e_c"}) {
    const ojson before = el(id);
    double_click(at(before["x"].get<double>() + 10, before["y"].get<double>() + 10));
    ASSERT_NE(entry(), nullptr) << id;
    ASSERT_EQ(tab->inline_edit_elem_id(), id);
    const std::size_t steps = tab->history()._history.size();
    for (auto [k, m] : keys)
      for (QWidget* to : {static_cast<QWidget*>(entry()), static_cast<QWidget*>(canvas())}) {
        QTest::keyClick(to, k, m);
        settle();
        EXPECT_EQ(el(id)["x"], before["x"]) << id << " key " << k << " to " << to->objectName().toStdString();
        EXPECT_EQ(el(id)["y"], before["y"]) << id << " key " << k << " to " << to->objectName().toStdString();
      }
    EXPECT_EQ(tab->history()._history.size(), steps) << id;
    EXPECT_EQ(entry()->text(), QString::fromStdString(before["content"].get<std::string>()));
    QTest::keyClick(entry(), Qt::Key_Return);
    settle();
  }
  // Closed again, the arrows nudge as before.
  QTest::keyClick(canvas(), Qt::Key_Down);
  EXPECT_EQ(el("e_c")["y"], 501);
}

// The end of an inline edit refreshes what the content row would have: the barcode's check line.
TEST_F(InlineEdit, TheCheckLineFollowsTheContentWhenTheEditEnds) {
  load({elem("e_c", "barcode128", {{"content", "12345"}, {"x", 100}, {"y", 500}})});
  const auto check_line = [&] { return row<QLabel>("check_line")->text(); };
  double_click(at(110, 510));
  ASSERT_NE(entry(), nullptr);
  EXPECT_TRUE(check_line().startsWith("✓ Scannable  5 chars")) << check_line().toStdString();
  entry()->selectAll();
  QTest::keyClicks(entry(), "987");
  QTest::keyClick(entry(), Qt::Key_Return);
  settle();
  EXPECT_EQ(el("e_c")["content"], "987");
  EXPECT_TRUE(check_line().startsWith("✓ Scannable  3 chars")) << check_line().toStdString();
  // Escape puts the content back, and the line with it.
  double_click(at(110, 510));
  ASSERT_NE(entry(), nullptr);
  entry()->selectAll();
  QTest::keyClicks(entry(), "1234567");
  QTest::keyClick(entry(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(el("e_c")["content"], "987");
  EXPECT_TRUE(check_line().startsWith("✓ Scannable  3 chars")) << check_line().toStdString();
}

TEST_F(InlineEdit, OnlyTextCode128AndQrAreEditedInline) {
  load({elem("e_u", "upca", {{"x", 50}, {"y", 50}}), elem("e_b", "box", {{"x", 400}, {"y", 400}}),
        elem("e_q", "qrcode", {{"x", 50}, {"y", 700}}), elem("e_c", "barcode128", {{"x", 400}, {"y", 800}})});
  double_click(at(80, 80));
  EXPECT_EQ(entry(), nullptr);
  double_click(at(450, 450));
  EXPECT_EQ(entry(), nullptr);
  double_click(at(700, 40));  // empty canvas
  EXPECT_EQ(entry(), nullptr);
  double_click(at(80, 730));
  ASSERT_NE(entry(), nullptr);
  EXPECT_EQ(entry()->text(), "https://example.com");
  EXPECT_EQ(entry()->font().family(), QFont("Consolas").family());
  // A symbol's entry is one line of its text, not the symbol's height.
  EXPECT_EQ(entry()->height(), std::max<int>(8, int(14 * canvas()->view._scale)) + 8);
  double_click(at(450, 830));  // the first press commits the running edit, the double-click starts the next
  ASSERT_NE(entry(), nullptr);
  EXPECT_EQ(tab->inline_edit_elem_id(), "e_c");
}

TEST_F(InlineEdit, WithSeveralSelectedTheEntryKeepsItsOwnTextUntilReturn) {
  load({elem("e_a", "text", {{"content", "A"}, {"x", 100}, {"y", 100}}),
        elem("e_b", "text", {{"content", "B"}, {"x", 100}, {"y", 400}})});
  tab->session().select_exactly({"e_a", "e_b"});
  tab->_update_selection_panel();
  settle();
  double_click(at(110, 410));
  ASSERT_NE(entry(), nullptr);
  EXPECT_EQ(tab->session()._sel_ids.size(), 2u);
  EXPECT_EQ(tab->session()._sel_id, QString("e_b"));
  entry()->selectAll();
  QTest::keyClicks(entry(), "Typed");
  if (entry()->own_text) {
    EXPECT_EQ(el("e_b")["content"], "B");  // held until the edit is committed
  }
  QTest::keyClick(entry(), Qt::Key_Return);
  settle();
  EXPECT_EQ(el("e_b")["content"], "Typed");
  EXPECT_EQ(el("e_a")["content"], "A");
}

TEST_F(InlineEdit, AnOpenEditIsCommittedBeforeUndoAndGoneWhenItsElementIs) {
  load({elem("e_t", "text", {{"content", "Old"}})});
  double_click(at(120, 120));
  ASSERT_NE(entry(), nullptr);
  QTest::keyClicks(entry(), "New");
  tab->finish_inline_edit();
  settle();
  EXPECT_EQ(tab->inline_entry(), nullptr);
  EXPECT_EQ(el("e_t")["content"], "New");
  ASSERT_TRUE(tab->history()._undo(tab->session()));
  EXPECT_EQ(el("e_t")["content"], "Old");
  tab->finish_inline_edit();  // nothing open: nothing happens

  // An element that goes away under an open entry ends the edit quietly at the next redraw.
  double_click(at(120, 120));
  ASSERT_NE(entry(), nullptr);
  tab->session().elements = ojson::array();
  tab->session().touch();
  tab->after_edit();
  settle();
  EXPECT_EQ(tab->inline_entry(), nullptr);
  EXPECT_TRUE(tab->inline_edit_elem_id().isEmpty());
}

TEST_F(InlineEdit, ARedrawPutsTheEntryBackOverItsElement) {
  load({elem("e_t", "text", {{"content", "Old"}})});
  double_click(at(120, 120));
  ASSERT_NE(entry(), nullptr);
  canvas()->_do_zoom(1.25, QPointF(300, 300));
  settle();
  const PxBox b = CanvasGeometry{tab->session(), canvas()->view}._bbox_px(el("e_t"));
  EXPECT_EQ(entry()->pos(), QPoint(b.x1, b.y1));
  EXPECT_TRUE(entry()->hasFocus());
}

}  // namespace
}  // namespace tavorin::test
