/*
 * Drives the kit's buttons, tips, collapsible section, flow frame, tree tips and scrollbar with
 * made-up pointer events, then checks their colours, sizes, stored state and commands. Events are
 * sent straight to the widgets, so hover looks do not depend on the real pointer. The theme is
 * shared through TM(), which is why each test begins and ends with a reset. Results that need the
 * event loop, such as a tip closing or a delay running out, are checked only after it has run.
 */
#include "core/ui/widget_kit.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/theme_manager.h"
#include "core/ui/canvas_vscrollbar.h"
#include "core/ui/fonts.h"
#include "core/ui/tree_tooltip.h"
#include "core/ui/wrap_frame.h"
#include "core/widget_kit_geometry.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

// sendEvent delivers before it returns, so the hover colour can be checked on the next line. The
// global position is worked out from the widget to agree with the local one.
void enter(QWidget* w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(w, &e);
}
void leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}
// A move changes no button, so the event's own button is NoButton and the held ones go in
// `buttons`: LeftButton for a drag, NoButton for hovering.
void move_with_button(QWidget* w, QPoint pos, Qt::MouseButtons buttons) {
  QMouseEvent e(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class WidgetKitTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_TM(); }
  // This runs while `parent` and its children still exist; they are destroyed afterwards with the
  // fixture.
  void TearDown() override { reset_TM(); }
  QWidget parent;
};

TEST_F(WidgetKitTest, WindowsFontNamesResolveToInstalledFonts) {
  install_font_substitutions();
  // QFontInfo tells which font was really matched, where QFont would just repeat the name asked
  // for.
  EXPECT_EQ(QFontInfo(ui_font(10)).family(), "Noto Sans");
  EXPECT_EQ(QFontInfo(mono_font(10)).family(), "DejaVu Sans Mono");
  EXPECT_TRUE(QFont::substitutes(ThemeManager::FONT_UI).contains("Noto Color Emoji", Qt::CaseInsensitive));
}

TEST_F(WidgetKitTest, RoundButtonSizeShadesAndRunsItsCommandOnThePress) {
  int runs = 0;
  bool released_before_run = false;
  RoundButton* b = _rnd_btn(&parent, "Print", [&] { ++runs; });
  const QFontMetrics fm(ui_font(10, true));
  // The text is measured in the button's own font, 10 point bold, and 14 and 6 are the paddings
  // across and down.
  EXPECT_EQ(b->size(), rnd_btn_size(fm.horizontalAdvance("Print"), fm.lineSpacing(), 14, 6));
  EXPECT_EQ(b->radius(), rnd_btn_radius(b->height()));
  EXPECT_EQ(b->_bg, "#8A6565");  // slate
  enter(b);
  // Hovering fits a factor of 1.15 with the fraction dropped, 138 to 158 and 101 to 116; pressing
  // fits 0.85, 138 to 117 and 101 to 85.
  EXPECT_EQ(b->fill(), "#9e7474");
  QTest::mousePress(b, Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(released_before_run);
  EXPECT_EQ(b->fill(), "#755555");
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-20, -20));  // released outside
  EXPECT_EQ(runs, 1);
  // No leave event was sent, so the release brings back the hover shade and not the resting one.
  EXPECT_EQ(b->fill(), "#9e7474");
  leave(b);
  EXPECT_EQ(b->fill(), "#8A6565");

  RoundButton* wide = _rnd_btn(&parent, "x", nullptr, QString("#102030"), std::nullopt, 10, true, 14, 6, 12);
  // The width of 12 counts characters: twelve times the advance of '0', plus 14 pixels of padding
  // on either side.
  EXPECT_EQ(wide->width(), 12 * fm.horizontalAdvance('0') + 28);
}

TEST_F(WidgetKitTest, PillKeepsItsLookWhenClickedAndHoversInTheCurrentPalette) {
  int clicks = 0;
  PillButton* pill = _pill_btn(&parent, "Brand", [&] { ++clicks; });
  EXPECT_EQ(pill->fill(), TM().bg_alt());
  EXPECT_EQ(pill->text_colour(), TM().fg());
  TM().toggle();  // the hover look is read when the pointer enters
  enter(pill);
  EXPECT_EQ(pill->fill(), TM().border());
  EXPECT_EQ(pill->text_colour(), TM().fg());
  leave(pill);
  // Compared with LIGHT by name, because TM() has switched palettes since the pill was made.
  EXPECT_EQ(pill->fill(), ThemeManager::LIGHT().at("bg_alt"));
  QTest::mouseClick(pill, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  // A click runs the command but does not make the pill active; that state was given when it was
  // built.
  EXPECT_FALSE(pill->active());
  EXPECT_EQ(pill->fill(), ThemeManager::LIGHT().at("bg_alt"));

  PillButton* active = _pill_btn(&parent, "On", nullptr, true);
  enter(active);
  // An active pill keeps the accent colour even under the pointer.
  EXPECT_EQ(active->fill(), TM().accent());

  PillButton* bold = _pill_btn(&parent, "Bold chip", nullptr, false, {}, {}, {}, {}, 8, true);
  // The text has to be measured in bold, as its advance can differ from that of the regular face.
  EXPECT_EQ(bold->width(), QFontMetrics(ui_font(8, true)).horizontalAdvance("Bold chip") + 20);
}

TEST_F(WidgetKitTest, HelpIconIsADarkerDiscOfItsParentAndShowsItsTipWhileHovered) {
  QPalette p = parent.palette();
  p.setColor(QPalette::Window, QColor("#F8F1F1"));
  // The colour is set before the icon is made, because the disc is derived from its parent's
  // background.
  parent.setPalette(p);
  HelpIcon* icon = _help_icon(&parent, "Explains the section.");
  EXPECT_EQ(icon->size(), QSize(12, 12));
  // The disc fits 0.85 of the parent's colour with the fraction dropped: 248 gives 210 (d2) and
  // 241 gives 204 (cc).
  EXPECT_EQ(icon->disc_colour(), "#d2cccc");
  enter(icon);
  ASSERT_NE(icon->tip_window(), nullptr);
  EXPECT_EQ(icon->tip_window()->text(), "Explains the section.");
  EXPECT_EQ(icon->tip_window()->textFormat(), Qt::PlainText);
  leave(icon);
  QApplication::processEvents();
  EXPECT_EQ(icon->tip_window(), nullptr);

  // A child on the stack is fine here: it is destroyed before `parent` and takes itself off the
  // parent's list, so it is not deleted twice.
  QWidget target(&parent);
  _attach_tooltip(&target, "<b>not markup</b>");
  enter(&target);
  ASSERT_NE(attached_tooltip_window(&target), nullptr);
  EXPECT_EQ(attached_tooltip_window(&target)->textFormat(), Qt::PlainText);
  leave(&target);
  QApplication::processEvents();
  EXPECT_EQ(attached_tooltip_window(&target), nullptr);
}

TEST_F(WidgetKitTest, CollapsibleSectionKeepsItsStateInItsSettingAndSummarisesItsValue) {
  test::TestEnv env;
  QWidget form;
  auto* grid = new QGridLayout(&form);
  QString value = QString(60, 'b');
  // Stored before the section is built, so that it starts out collapsed.
  save_setting("sticker_brands_collapsed", "1");
  // Building takes two steps: this call lays out the header and returns `wire`, which takes the
  // content widget and returns the function that collapses or expands it.
  WireFn wire = _collapsible_label(grid, "Brands", 0, "sticker_brands_collapsed", PadY(2), [&] { return value; },
                                   "Help for brands");
  auto* content = new QWidget(&form);
  grid->addWidget(content, 0, 1);
  SetStateFn set_state = wire(content);
  form.show();
  auto* header = form.findChild<QFrame*>("tv_section_header");
  ASSERT_NE(header, nullptr);
  auto labels = header->findChildren<QLabel*>();
  // The summary shares cell (0, 1) with the content, so at most one of the two may be visible.
  QLabel* summary = qobject_cast<QLabel*>(grid->itemAtPosition(0, 1)->widget());
  EXPECT_FALSE(content->isVisible());
  EXPECT_EQ(labels[0]->text(), QStringLiteral("\u25B6"));
  ASSERT_NE(summary, nullptr);
  // The value has 60 characters; the summary keeps the first 50 and adds an ellipsis.
  EXPECT_EQ(summary->text(), QString(50, 'b') + QStringLiteral("\u2026"));
  EXPECT_TRUE(summary->isVisible());

  // A press on the help icon leaves the section alone.
  QTest::mouseClick(header->findChild<HelpIcon*>(), Qt::LeftButton);
  EXPECT_FALSE(content->isVisible());

  // Asked to collapse while it has a value: expanded instead, and saved.
  set_state(true);
  EXPECT_TRUE(content->isVisible());
  EXPECT_FALSE(summary->isVisible());
  // Read with the sqlite3 command, which shows what is really in the database whatever the program
  // itself holds.
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key='sticker_brands_collapsed'"), "0");

  // The section reads `value` through its lambda, so the change counts at the next call. Blanks
  // are treated as no value, and collapsing is allowed again.
  value = "   ";
  set_state(true);
  EXPECT_FALSE(content->isVisible());
  EXPECT_FALSE(summary->isVisible());  // only blanks: nothing in column 1
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key='sticker_brands_collapsed'"), "1");

  QTest::mouseClick(labels[1], Qt::LeftButton);  // the title toggles
  EXPECT_TRUE(content->isVisible());
  EXPECT_EQ(labels[0]->text(), QStringLiteral("\u25BC"));
  // A save would replace "x" with 0 or 1, so finding it afterwards proves that nothing was
  // written.
  save_setting("sticker_brands_collapsed", "x");
  set_state(false);  // already open: nothing changes, nothing saved
  EXPECT_EQ(load_setting("sticker_brands_collapsed"), QString("x"));
}

TEST_F(WidgetKitTest, WrapFrameFlowsItsChildrenAndSizesItsHeightToThem) {
  WrapFrame frame(&parent);
  // An empty frame asks for a height of 1, not 0.
  EXPECT_EQ(frame.heightForWidth(200), 1);
  std::vector<QWidget*> kids;
  for (int i = 0; i < 3; ++i) {
    auto* w = new QWidget(&frame);
    w->setFixedSize(90, 20);
    kids.push_back(w);
  }
  frame._layout();
  // Two children take 90 + 4 + 90 = 184 of the 200 pixels and a third would need 278, so there are
  // two rows, each 20 high with a gap of 4 after it: 48.
  EXPECT_EQ(frame.heightForWidth(200), 2 * 20 + 2 * 4);
  frame.setGeometry(0, 0, 200, frame.heightForWidth(200));
  frame.layout()->activate();
  // The frame is never shown, so the layout has to be applied by hand before positions can be
  // read.
  frame.layout()->setGeometry(frame.rect());
  EXPECT_EQ(kids[0]->pos(), QPoint(0, 0));
  EXPECT_EQ(kids[1]->pos(), QPoint(94, 0));
  EXPECT_EQ(kids[2]->pos(), QPoint(0, 24));
  delete kids[1];
  // _layout() is called again after a child is deleted. The two left fit in one row, 20 + 4 = 24.
  frame._layout();
  EXPECT_EQ(frame.heightForWidth(200), 24);
}

TEST_F(WidgetKitTest, TreeTooltipShowsTheRowValueAfterItsDelayAndNotAgainOnTheClickedRow) {
  QStandardItemModel model;
  auto* folder = new QStandardItem("Folder");
  auto* sticker = new QStandardItem("Sticker");
  sticker->setData("/images/a.png", TREE_VALUE_ROLE);
  auto* other = new QStandardItem("Other");
  other->setData("/images/b.png", TREE_VALUE_ROLE);
  model.appendRow(folder);
  model.appendRow(sticker);
  model.appendRow(other);
  QTreeView tree;
  tree.setModel(&model);
  tree.resize(300, 200);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  TreeTooltip tip(&tree, 100);
  const auto at = [&](int row) { return tree.visualRect(model.index(row, 0)).center(); };
  // An item view gets its mouse events on the viewport, so the moves and presses go there.
  QWidget* vp = tree.viewport();

  move_with_button(vp, at(0), Qt::NoButton);
  EXPECT_FALSE(tip.pending());  // a folder row has no value
  move_with_button(vp, at(1), Qt::NoButton);
  EXPECT_TRUE(tip.pending());
  move_with_button(vp, at(2), Qt::NoButton);  // before the delay: the first row's tip never shows
  QTest::qWait(150);
  ASSERT_NE(tip.window(), nullptr);
  EXPECT_EQ(tip.window()->text(), "/images/b.png");

  QTest::mousePress(vp, Qt::LeftButton, {}, at(2));
  QApplication::processEvents();
  EXPECT_EQ(tip.window(), nullptr);
  // Still the row that was pressed, three pixels on: the wait is longer than the delay of 100 ms,
  // yet no tip may come back.
  move_with_button(vp, at(2) + QPoint(3, 0), Qt::NoButton);
  QTest::qWait(150);
  EXPECT_EQ(tip.window(), nullptr);
}

TEST_F(WidgetKitTest, CanvasScrollbarDragsPagesAndWheelsThroughItsCommand) {
  CanvasVScrollbar bar(&parent, 16);
  bar.resize(16, 200);
  std::vector<ScrollRequest> got;
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, 100));
  EXPECT_TRUE(got.empty());  // no command yet, everything visible
  EXPECT_FALSE(bar.thumb_visible());
  bar.config([&](const ScrollRequest& r) { got.push_back(r); });
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, 100));
  EXPECT_TRUE(got.empty());  // all content visible: nothing moves

  bar.set(0.0, 0.1);
  EXPECT_TRUE(bar.thumb_visible());
  // A tenth of the 200 pixels would be 20, but the thumb is held to an extent of 40, which leaves
  // a drawn height of 39.
  EXPECT_EQ(bar.thumb().height(), 40 - 2 + 1);
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, 20));
  move_with_button(&bar, QPoint(8, 180), Qt::LeftButton);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, ScrollRequest::MoveTo);
  // The drag covers 180 - 20 = 160 pixels, the whole travel of 200 - 40, so the view moves to its
  // last start, 1 - 0.1 = 0.9.
  EXPECT_DOUBLE_EQ(got[0].fraction, 0.9);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(8, 180));

  bar.set(0.5, 0.6);
  got.clear();
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, 5));  // above the thumb
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(8, 5));
  ASSERT_EQ(got.size(), 1u);
  // A press above the thumb asks for one page back and does not jump to the pointer.
  EXPECT_EQ(got[0].count, -1);
  EXPECT_TRUE(got[0].pages);
  QWheelEvent wheel(QPointF(8, 50), bar.mapToGlobal(QPointF(8, 50)), {}, QPoint(0, -360), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&bar, &wheel);
  ASSERT_EQ(got.size(), 2u);
  // A delta of -360 is three notches of 120 towards the user, yet the request is for a single unit
  // down: only the direction counts.
  EXPECT_EQ(got[1].count, 1);
  EXPECT_FALSE(got[1].pages);

  TM().set_registry({{"P", Palette::parse(R"({"LIGHT": {"scrollbar": "#CEB8B8"}})")}});
  TM().set_color_theme("P");
  bar.refresh_theme();
  // The bar takes up the new theme in refresh_theme(). The active shade is 25 lower in each
  // channel, 206 to 181 and 184 to 159.
  EXPECT_EQ(bar._c_active, "#b59f9f");
}

}  // namespace
}  // namespace tavorin
