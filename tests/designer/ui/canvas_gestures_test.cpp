// Each canvas gesture driven by real mouse events on the canvas of a built tab, read back from the
// elements' stored keys. Presses and releases go through QTest; moves are built by hand, because
// Qt 6.4's QTest::mouseMove sends no modifiers.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "core/theme_manager.h"
#include "designer/element_geometry.h"
#include "designer/element_values.h"
#include "designer/label_prefs.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"
#include "support/test_env.h"

namespace tavorin::test {
namespace {

class CanvasGestures : public ::testing::Test {
 protected:
  TestEnv env{false};
  QWidget frame;
  std::unique_ptr<LabelBuilderTab> tab;
  DesignCanvas* canvas = nullptr;

  void SetUp() override {
    set_designer_bridge(nullptr);
    frame.resize(1400, 900);
    tab = std::make_unique<LabelBuilderTab>(&frame, nullptr, nullptr, TM(), env.dir());
    tab->dialogs().info = tab->dialogs().warning = tab->dialogs().error = [](const QString&, const QString&) {};
    frame.show();
    QCoreApplication::processEvents();
    canvas = tab->canvas();
    // Three boxes, filled black so the canvas shows where they are, and one text.
    const ojson design = {
        {"label_settings", {{"width_dots", 812}, {"height_dots", 1218}, {"dpi", 203}}},
        {"elements",
         {box("e_a", 100, 100, 200, 100), box("e_b", 500, 700, 100, 60), box("e_c", 520, 200, 80, 80),
          {{"id", "e_t"}, {"type", "text"}, {"x", 100}, {"y", 1000}, {"content", "Hi"}, {"font", "Roboto"}, {"font_size", 60}}}},
    };
    ASSERT_TRUE(tab->load_design_json(QString::fromStdString(design.dump())));
    settle();
  }
  void TearDown() override {
    tab.reset();
    set_designer_bridge(core_designer_bridge());
  }

  static ojson box(const char* id, int x, int y, int w, int h) {
    return {{"id", id}, {"type", "box"}, {"x", x}, {"y", y}, {"width", w}, {"height", h}, {"fill_color", "#000000"}};
  }
  ojson& el(const char* id) { return *tab->session()._get_elem(id); }
  double num(const char* id, const char* key) { return el(id)[key].get<double>(); }
  QPoint px(double dx, double dy) { return canvas->_d2p(dx, dy); }
  PxBox hit_box(const char* id) { return CanvasGeometry{tab->session(), canvas->view}._bbox_px(el(id)); }
  void settle() {
    QCoreApplication::processEvents();
    canvas->repaint();
  }

  void press(QPoint at, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(canvas, b, mods, at);
  }
  void release(QPoint at, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(canvas, b, mods, at);
    settle();
  }
  void move(QPoint at, Qt::KeyboardModifiers mods = {}, Qt::MouseButtons held = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::NoButton, held, mods);
    QApplication::sendEvent(canvas, &e);
  }
  // A press, moves in steps to `to`, and the release, with the same modifiers throughout.
  void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}, int steps = 6) {
    press(from, mods);
    for (int i = 1; i <= steps; ++i) move(from + (to - from) * i / steps, mods);
    release(to, mods);
  }
  bool dark_at(QPoint p) { return qGray(canvas->grab().toImage().pixel(p)) < 60; }
  std::size_t chrome_count(const QString& tag) {
    std::size_t n = 0;
    for (const ChromeItem& i : canvas->chrome()) n += i.tag == tag;
    return n;
  }
};

TEST_F(CanvasGestures, AMoveSnapsRepaintsAndIsOneUndoStep) {
  const QPoint tl = px(100, 100), grab_at = tl + QPoint(20, 20);
  const int renders = canvas->label_bitmap.renders();
  press(grab_at);
  const QPoint first = grab_at + QPoint(2, 2);
  move(first);
  EXPECT_EQ(tab->history()._history.size(), 1u);
  // Aim the left edge 3 dots right of the label's centre line: it snaps onto it.
  const QPoint target = first + (px(409, 320) - tl);
  for (int i = 1; i <= 5; ++i) move(first + (target - first) * i / 5);
  EXPECT_TRUE(canvas->redraw_pending());
  settle();
  EXPECT_FALSE(canvas->redraw_pending());
  EXPECT_EQ(chrome_count("v_guide"), 1u);
  release(target);
  EXPECT_EQ(num("e_a", "x"), 406);
  EXPECT_NEAR(num("e_a", "y"), 320, 1.5);
  EXPECT_EQ(chrome_count("v_guide"), 0u);  // the release redraw shows no guides
  EXPECT_GT(canvas->label_bitmap.renders(), renders);
  EXPECT_TRUE(dark_at(px(500, 360)));
  EXPECT_FALSE(dark_at(px(150, 150)));
  EXPECT_EQ(tab->history()._history.size(), 1u);
  EXPECT_EQ(tab->session()._sel_id, QString("e_a"));
}

TEST_F(CanvasGestures, ShiftHoldsTheMoveOnOneAxis) {
  const QPoint start = px(550, 730);
  press(start, Qt::ShiftModifier);
  move(start + QPoint(1, 0), Qt::ShiftModifier);
  for (int i = 1; i <= 6; ++i) move(start + QPoint(1 + 12 * i, 3 * i), Qt::ShiftModifier);
  release(start + QPoint(73, 18), Qt::ShiftModifier);
  EXPECT_EQ(num("e_b", "y"), 700);
  EXPECT_GT(num("e_b", "x"), 600);
}

TEST_F(CanvasGestures, AnAltDragLeavesTheOriginalAndMovesACopy) {
  drag(px(550, 730), px(550, 730) + QPoint(80, 80), Qt::AltModifier);
  ASSERT_EQ(tab->session().elements.size(), 5u);
  const ojson& copy = tab->session().elements.back();
  EXPECT_NE(copy["id"], "e_b");
  EXPECT_GT(copy["x"].get<double>(), 540);
  EXPECT_EQ(num("e_b", "x"), 500);
  EXPECT_EQ(tab->session()._sel_ids, QSet<QString>{elem_id(copy)});
  EXPECT_EQ(tab->history()._history.size(), 1u);
}

TEST_F(CanvasGestures, ControlClicksAddAndRemoveFromTheSelection) {
  QTest::mouseClick(canvas, Qt::LeftButton, {}, px(550, 730));
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, px(560, 240));
  settle();
  EXPECT_EQ(tab->session()._sel_ids, (QSet<QString>{"e_b", "e_c"}));
  EXPECT_EQ(chrome_count("group_box"), 1u);
  ASSERT_NE(frame.findChild<QLabel*>("multi_select_title"), nullptr);
  EXPECT_EQ(frame.findChild<QLabel*>("multi_select_title")->text(), "2 items selected");
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, px(560, 240));
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, px(550, 730));
  settle();
  EXPECT_TRUE(tab->session()._sel_ids.isEmpty());
  EXPECT_NE(frame.findChild<QLabel*>("no_selection_text"), nullptr);
  EXPECT_TRUE(tab->history()._history.empty());
}

TEST_F(CanvasGestures, ResizingFromACornerWithAndWithoutControl) {
  QTest::mouseClick(canvas, Qt::LeftButton, {}, px(150, 150));
  const PxBox b = hit_box("e_a");
  const double s = canvas->view._scale;
  drag(QPoint(b.x2, b.y2), QPoint(b.x2 + 60, b.y2 + 10));
  // The size starts from the box on screen, so a dot or two of rounding is expected.
  EXPECT_NEAR(num("e_a", "width"), 200 + 60 / s, 3);
  EXPECT_NEAR(num("e_a", "height"), 100 + 10 / s, 3);
  EXPECT_EQ(num("e_a", "x"), 100);
  EXPECT_EQ(tab->history()._history.size(), 1u);
  // With Control the box keeps its new proportions, from the larger pull.
  const double ratio = num("e_a", "width") / num("e_a", "height"), w1 = num("e_a", "width");
  const PxBox c = hit_box("e_a");
  drag(QPoint(c.x2, c.y2), QPoint(c.x2 + 90, c.y2 + 5), Qt::ControlModifier);
  EXPECT_NEAR(num("e_a", "width") / num("e_a", "height"), ratio, 0.03 * ratio);
  EXPECT_NEAR(num("e_a", "width"), w1 + 90 / s, 3);
  // From the nw corner the se corner stays.
  const double right = num("e_a", "x") + num("e_a", "width"), bottom = num("e_a", "y") + num("e_a", "height");
  const PxBox d = hit_box("e_a");
  drag(QPoint(d.x1, d.y1), QPoint(d.x1 + 30, d.y1 + 20));
  EXPECT_NEAR(num("e_a", "x") + num("e_a", "width"), right, 2);
  EXPECT_NEAR(num("e_a", "y") + num("e_a", "height"), bottom, 2);
  EXPECT_EQ(tab->history()._history.size(), 3u);
}

TEST_F(CanvasGestures, AGroupResizeScalesEveryMemberAboutTheAnchor) {
  // Select e_b and e_c with a rectangle dragged to the right around both.
  drag(px(480, 180), px(640, 800));
  ASSERT_EQ(tab->session()._sel_ids, (QSet<QString>{"e_b", "e_c"}));
  // Group (500, 200) to (600, 760): pull its se handle, 6 pixels outside, down by about 50 %.
  const PxBox g = *CanvasGeometry{tab->session(), canvas->view}.group_box_px();
  const double s = canvas->view._scale;
  drag(QPoint(g.x2, g.y2), QPoint(g.x2, g.y2 + int(280 * s)));
  const double fy = (num("e_b", "y") - 200) / 500.0;
  EXPECT_NEAR(fy, 1.5, 0.05);
  EXPECT_NEAR(num("e_b", "height"), 60 * fy, 2);
  EXPECT_NEAR(num("e_c", "height"), 80 * fy, 2);
  // The anchor is the group's top-left corner (500, 200): what lies on its lines stays there.
  EXPECT_EQ(num("e_c", "y"), 200);
  EXPECT_EQ(num("e_b", "x"), 500);
  EXPECT_GT(num("e_c", "x"), 520);  // the handle lies 6 pixels out, so the width grew a little too
  EXPECT_EQ(tab->history()._history.size(), 1u);
}

TEST_F(CanvasGestures, TheGripTurnsTheElementWithDetentsInOneUndoStep) {
  QTest::mouseClick(canvas, Qt::LeftButton, {}, px(150, 150));
  const PxBox b = hit_box("e_a");
  const QPoint grip = rotation_grip(b), mid(b.cx(), b.cy());
  press(grip);
  const double r = std::hypot(grip.x() - mid.x(), grip.y() - mid.y());
  // Round to the right, ending 4 degrees short of a quarter turn: the detent catches it.
  for (double a : {-80.0, -60.0, -40.0, -20.0, -4.0}) {
    const double rad = a * M_PI / 180;
    move(mid + QPoint(int(r * std::cos(rad)), int(r * std::sin(rad))));
  }
  settle();
  EXPECT_EQ(el("e_a")["rotation"], 90);
  EXPECT_EQ(chrome_count("arc"), 1u);
  release(mid + QPoint(int(r), 0));
  EXPECT_EQ(tab->history()._history.size(), 1u);
  for (const ChromeItem& i : canvas->chrome())
    if (i.tag == "angle") {
      EXPECT_EQ(i.text, QString::fromUtf8("↻90°"));
    }
  EXPECT_EQ(chrome_count("angle"), 1u);
}

TEST_F(CanvasGestures, SelectionRectangleWindowToTheRightCrossingToTheLeft) {
  // Around e_c only, to the right: e_c alone.
  drag(px(510, 190), px(610, 290));
  EXPECT_EQ(tab->session()._sel_ids, QSet<QString>{"e_c"});
  // The same area dragged to the left, reaching into e_a's right part: both.
  press(px(650, 320));
  move(px(560, 240));
  move(px(280, 150));
  settle();
  EXPECT_EQ(chrome_count("rubber_band"), 1u);
  release(px(280, 150));
  EXPECT_EQ(tab->session()._sel_ids, (QSet<QString>{"e_a", "e_c"}));
  EXPECT_EQ(chrome_count("rubber_band"), 0u);
  EXPECT_TRUE(tab->history()._history.empty());
}

TEST_F(CanvasGestures, MiddleDragPansWithoutRenderingTheLabelAgain) {
  const int renders = canvas->label_bitmap.renders();
  const QPoint before = px(100, 100), at(300, 300);
  press(at, {}, Qt::MiddleButton);
  EXPECT_EQ(canvas->cursor().shape(), Qt::SizeAllCursor);
  for (int i = 1; i <= 5; ++i) {
    move(at + QPoint(-30 * i, 20 * i), {}, Qt::MiddleButton);
    settle();
  }
  release(at + QPoint(-150, 100), {}, Qt::MiddleButton);
  EXPECT_EQ(canvas->view._pan_x, -150);
  EXPECT_EQ(canvas->view._pan_y, 100);
  EXPECT_EQ(px(100, 100), before + QPoint(-150, 100));
  EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(canvas->label_bitmap.renders(), renders);
  EXPECT_TRUE(dark_at(px(150, 150)));
}

TEST_F(CanvasGestures, ControlWheelZoomsAboutThePointerPlainWheelDoesNothing) {
  const int renders = canvas->label_bitmap.renders();
  auto wheel = [&](QPoint at, int delta, Qt::KeyboardModifiers mods) {
    QWheelEvent e(QPointF(at), canvas->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &e);
    settle();
  };
  const QPoint at = px(550, 730);
  wheel(at, 120, {});
  EXPECT_DOUBLE_EQ(canvas->view._zoom_level, 1.0);
  const QPointF dot = canvas->view.p2d(at.x(), at.y());
  wheel(at, 120, Qt::ControlModifier);
  EXPECT_EQ(tab->zoom_label_text(), "112%");
  const QPoint now = px(dot.x(), dot.y());
  EXPECT_LE(std::abs(now.x() - at.x()), 1);
  EXPECT_LE(std::abs(now.y() - at.y()), 1);
  wheel(at, -120, Qt::ControlModifier);
  EXPECT_NEAR(canvas->view._zoom_level, 1.0, 1e-12);
  EXPECT_EQ(canvas->label_bitmap.renders(), renders);
  // Zoom All and Fit Label from the zoom bar.
  el("e_c")["x"] = 3000;
  tab->session().touch();
  frame.findChild<QPushButton*>("Zoom All")->click();
  EXPECT_LT(canvas->view._zoom_level, 0.9);
  EXPECT_GE(px(3080, 280).x(), 0);
  EXPECT_LE(px(3080, 280).x(), canvas->width());
  frame.findChild<QPushButton*>("Fit Label")->click();
  EXPECT_EQ(tab->zoom_label_text(), "100%");
  EXPECT_EQ(canvas->view._pan_x, 0);
}

TEST_F(CanvasGestures, TheRightButtonSelectsAndOffersTheElementMenu) {
  QTest::mouseClick(canvas, Qt::LeftButton, {}, px(150, 150));
  press(px(550, 730), {}, Qt::RightButton);
  EXPECT_EQ(tab->session()._sel_ids, QSet<QString>{"e_b"});
  ASSERT_NE(canvas->context_menu, nullptr);
  QStringList texts, keys;
  QList<bool> enabled;
  for (QAction* a : canvas->context_menu->actions()) {
    texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    keys << a->shortcut().toString();
    enabled << a->isEnabled();
  }
  EXPECT_EQ(texts, (QStringList{"Copy", "Paste", "-", "Duplicate", "-", "Delete"}));
  EXPECT_EQ(keys, (QStringList{"Ctrl+C", "Ctrl+V", "", "", "", "Del"}));
  EXPECT_EQ(enabled, (QList<bool>{true, false, true, true, true, true}));
  canvas->context_menu->close();
  QCoreApplication::processEvents();
  // On empty canvas the selection stays, and the menu still offers what acts on it.
  press(px(780, 1180), {}, Qt::RightButton);
  EXPECT_EQ(tab->session()._sel_ids, QSet<QString>{"e_b"});
  ASSERT_NE(canvas->context_menu, nullptr);
  EXPECT_TRUE(canvas->context_menu->actions().at(0)->isEnabled());
  canvas->context_menu->close();
}

}  // namespace
}  // namespace tavorin::test
