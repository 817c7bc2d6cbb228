// The designer tab's commands as a user reaches them: keys typed into the window with the focus on
// the canvas, the Name field or another control, the canvas menu, the ZPL box and its Copy button,
// and undo over runs of real edits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include "core/theme_manager.h"
#include "designer/element_values.h"
#include "designer/label_prefs.h"
#include "designer/label_zpl.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/properties_panel.h"
#include "designer/ui/tab_probe.h"
#include "designer/ui/test_print_dialog.h"
#include "support/test_env.h"

namespace tavorin::test {
namespace {

// A message from any of the three dialogs. They share one recorder here, because these tests
// mostly check that no message came up.
struct Box {
  QString title, text;
};

// The tab on the first page of a notebook, so that it can be hidden behind another page as in the
// main window.
class DesignerCommands : public ::testing::Test {
 protected:
  TestEnv env{false};
  QTabWidget window;
  // Created without a parent; addTab() hands both pages to the notebook, which then deletes them.
  // The tab is declared after the window and so is destroyed before the page it is built on.
  QWidget* frame = new QWidget;
  QWidget* other_page = new QWidget;
  QPushButton* other_button = new QPushButton("Other", other_page);
  std::unique_ptr<LabelBuilderTab> tab;
  std::vector<Box> boxes;

  void SetUp() override {
    set_designer_bridge(nullptr);
    LabelBuilderTab::element_clipboard() = ojson::array();
    QGuiApplication::clipboard()->clear();
    // A push button's default focus policy depends on the style, so it is set here for the test
    // that moves the focus to the other page.
    other_button->setFocusPolicy(Qt::StrongFocus);
    window.addTab(frame, "Label Builder");
    window.addTab(other_page, "Other");
    window.resize(1400, 900);
    tab = std::make_unique<LabelBuilderTab>(frame, nullptr, nullptr, TM(), env.dir());
    tab->dialogs().info = tab->dialogs().warning = tab->dialogs().error = [this](const QString& t, const QString& x) {
      boxes.push_back({t, x});
    };
    // The text lies 400 dots below the bottom of the box, so a click near the corner of one cannot
    // hit the other.
    const ojson design = {
        {"label_settings", {{"width_dots", 812}, {"height_dots", 1218}, {"dpi", 203}}},
        {"elements",
         {{{"id", "e_a"}, {"type", "box"}, {"x", 100}, {"y", 100}, {"width", 200}, {"height", 100}},
          {{"id", "e_b"}, {"type", "text"}, {"x", 100}, {"y", 600}, {"content", "Lot 4711"}, {"font", "Roboto"}}}},
    };
    ASSERT_TRUE(tab->load_design_json(QString::fromStdString(design.dump())));
    window.show();
    window.activateWindow();
    // Qt gives keyboard focus to widgets of the active window, so the tests that type keys must
    // not start before the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  void TearDown() override {
    // Closes dialogs that are still open, for instance after a failed check, before the tab they
    // belong to is destroyed.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w)) w->close();
    tab.reset();
    LabelBuilderTab::element_clipboard() = ojson::array();
    set_designer_bridge(core_designer_bridge());
  }

  QLineEdit* name_entry() { return frame->findChild<QLineEdit*>("design_name_entry"); }
  ojson& el(const char* id) { return *tab->session()._get_elem(id); }
  double num(const char* id, const char* key) { return el(id)[key].get<double>(); }
  // Selects with a real click, 5 dots inside the element's top-left corner, so the canvas has to
  // find the element under the pointer. The element must be the topmost one at that point.
  void select(const char* id) {
    QTest::mouseClick(tab->canvas(), Qt::LeftButton, {}, tab->canvas()->_d2p(num(id, "x") + 5, num(id, "y") + 5));
    ASSERT_EQ(tab->session()._sel_id, QString(id));
  }
  void focus(QWidget* w) {
    if (!window.isActiveWindow()) {  // a menu that was open took the activation
      window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    w->setFocus();
    QCoreApplication::processEvents();
    // A hidden widget or one in an inactive window does not become the focus widget; checking it
    // here keeps later keys from going to the wrong place unnoticed.
    ASSERT_EQ(QApplication::focusWidget(), w);
  }
  // A key typed into the window, delivered as the system delivers it: to whatever has the focus.
  void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
    // The key goes to the native window and not to a chosen widget, so shortcuts and text fields
    // compete for it as in real use. windowHandle() is there because SetUp() has shown the window.
    QTest::keyClick(window.windowHandle(), k, m);
    QCoreApplication::processEvents();
  }
  QString zpl() { return tab->zpl_box()->toPlainText(); }
  TestPrintDialog* print_dialog() { return frame->findChild<TestPrintDialog*>(); }
  // Closing alone could leave the dialog as a child of the frame, where print_dialog() would still
  // find it. Deleting it makes the next lookup start from none.
  void close_print_dialog() {
    if (TestPrintDialog* d = print_dialog()) {
      d->close();
      delete d;
    }
  }
};

TEST_F(DesignerCommands, ArrowsNudgeOnTheCanvasAndOneUndoTakesTheRunBack) {
  select("e_a");
  focus(tab->canvas());
  // An arrow moves by 1 dot and with Shift by 10, so 30 steps right and one down take the box from
  // (100, 100) to (130, 110).
  for (int i = 0; i < 30; ++i) key(Qt::Key_Right);
  key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(num("e_a", "x"), 130);
  EXPECT_EQ(num("e_a", "y"), 110);
  EXPECT_TRUE(zpl().contains("^FO130,110^GB200,100,"));
  // One undo takes back all 31 key presses, although they differ in direction and step.
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(num("e_a", "x"), 100);
  EXPECT_EQ(num("e_a", "y"), 100);
  EXPECT_TRUE(zpl().contains("^FO100,100^GB200,100,"));
  key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(num("e_a", "x"), 130);
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // nothing left to redo
  EXPECT_EQ(num("e_a", "x"), 130);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DesignerCommands, WindowKeysStepAsideForTextFieldsExceptUndoCopyAndPaste) {
  select("e_a");
  focus(tab->canvas());
  // Leaves one step in the history for the undo that is later typed in the Name field.
  key(Qt::Key_Right);
  ASSERT_EQ(num("e_a", "x"), 101);

  // The Name field keeps its own editing keys; undo, copy and paste still act on the design.
  focus(name_entry());
  key(Qt::Key_Right);
  // Selects the last letter, which Backspace then removes. Had the window taken these keys, the
  // box would have moved by 10 dots and then been deleted; its x of 101 and the two elements show
  // that it did not.
  key(Qt::Key_Left, Qt::ShiftModifier);
  key(Qt::Key_Backspace);
  EXPECT_EQ(name_entry()->text(), "Untitled Labe");
  EXPECT_EQ(num("e_a", "x"), 101);
  EXPECT_EQ(tab->session().elements.size(), 2u);
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(num("e_a", "x"), 100);
  EXPECT_EQ(name_entry()->text(), "Untitled Labe");  // the field did not undo its own edit
  key(Qt::Key_C, Qt::ControlModifier);
  // Copying fills two places: the system clipboard with the tag followed by JSON, and the tab's
  // own element clipboard checked next.
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("__lb_elements__[{\"id\": \"e_a\""));
  ASSERT_EQ(LabelBuilderTab::element_clipboard().size(), 1u);
  key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(tab->session().elements.size(), 3u);
  const QString pasted = elem_id(tab->session().elements[2]);
  EXPECT_EQ(tab->session()._sel_id, pasted);
  // The undo has put the box back at x 100, so the pasted copy lies 20 dots further on at 120.
  EXPECT_EQ(num(pasted.toUtf8().constData(), "x"), 120);
  EXPECT_EQ(name_entry()->text(), "Untitled Labe");
  key(Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(print_dialog(), nullptr);

  // A control of the tab that takes no text (as the panel's check boxes): the window's nudge, delete
  // and print act.
  auto* check = new QCheckBox("Wrap", tab->properties_panel());
  // A child added to a parent that is already visible stays hidden until it is shown, and a hidden
  // widget cannot take the focus.
  check->show();
  focus(check);
  key(Qt::Key_Up, Qt::ShiftModifier);
  // The pasted box was at y 120, and Shift+Up takes it up by 10.
  EXPECT_EQ(num(pasted.toUtf8().constData(), "y"), 110);
  key(Qt::Key_Delete);
  EXPECT_EQ(tab->session().elements.size(), 2u);
  EXPECT_TRUE(tab->session()._sel_ids.isEmpty());
  key(Qt::Key_P, Qt::ControlModifier);
  EXPECT_NE(print_dialog(), nullptr);
  close_print_dialog();

  // While the inline editor is open its entry keeps the arrows, Delete, copy and paste.
  select("e_b");
  auto* entry = new QLineEdit("Lot 4711", tab->canvas());
  entry->show();
  // Registers a hand-made field as the open inline editor for e_b, which is how the tab knows that
  // the keys belong to the entry.
  TabProbe::put_inline_entry(*tab, entry, QStringLiteral("e_b"));
  const ojson elements_before = tab->session().elements;
  focus(entry);
  key(Qt::Key_Home);
  // Selects the "L". Copy puts it on the system clipboard, Delete removes it, and Paste at the end
  // turns "ot 4711" into "ot 4711L".
  key(Qt::Key_Right, Qt::ShiftModifier);
  key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "L");
  key(Qt::Key_Delete);
  key(Qt::Key_End);
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(entry->text(), "ot 4711L");
  EXPECT_EQ(tab->session().elements, elements_before);
  // The tab's own clipboard still holds the box copied from the Name field, so Ctrl+C in the entry
  // did not reach the design.
  ASSERT_EQ(LabelBuilderTab::element_clipboard().size(), 1u);
  EXPECT_EQ(LabelBuilderTab::element_clipboard()[0]["id"], "e_a");
  // The tab has to let go of the entry before it is deleted, or it would keep a pointer to a
  // destroyed widget.
  TabProbe::put_inline_entry(*tab, nullptr, QString());
  delete entry;

  // On another page of the window none of these keys touches the design.
  select("e_b");
  const ojson before = tab->session().elements;
  // The number of undo steps is compared as well, since a command could add a step and still leave
  // the elements equal.
  const std::size_t steps = tab->history()._history.size();
  window.setCurrentIndex(1);
  focus(other_button);
  for (Qt::Key k : {Qt::Key_Right, Qt::Key_Delete, Qt::Key_Backspace}) key(k);
  for (Qt::Key k : {Qt::Key_Z, Qt::Key_Y, Qt::Key_V, Qt::Key_P}) key(k, Qt::ControlModifier);
  EXPECT_EQ(tab->session().elements, before);
  EXPECT_EQ(tab->history()._history.size(), steps);
  EXPECT_EQ(print_dialog(), nullptr);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DesignerCommands, SixtyEditsThenFiftyUndosAndNoFurther) {
  select("e_a");
  // Each duplicate becomes the selection and is the source of the next one, so the offsets add up:
  // the last box is at 100 + 60 * 20 = 1300, beyond the label's 812 dots. The two original
  // elements make 62 in all.
  for (int i = 0; i < 60; ++i) tab->_duplicate_selected();
  ASSERT_EQ(tab->session().elements.size(), 62u);
  EXPECT_EQ(num(elem_id(tab->session().elements.back()).toUtf8().constData(), "x"), 100 + 60 * 20);
  focus(tab->canvas());
  // The history holds 50 steps, so the 51st undo changes nothing: 62 - 50 leaves 12 elements,
  // which are the text, the first box and ten copies.
  for (int i = 0; i < 51; ++i) key(Qt::Key_Z, Qt::ControlModifier);
  // Back to the state before the 11th edit, with its selection.
  ASSERT_EQ(tab->session().elements.size(), 12u);
  EXPECT_EQ(tab->session()._sel_id, elem_id(tab->session().elements.back()));
  EXPECT_EQ(zpl().count("^GB200,100,"), 11);
  // Two different shortcuts for redo, each bringing back one box: from 12 elements to 14, and from
  // 11 boxes in the ZPL to 13.
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  key(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(tab->session().elements.size(), 14u);
  EXPECT_EQ(zpl().count("^GB200,100,"), 13);
}

TEST_F(DesignerCommands, TheCanvasMenuAndTheDeleteKeyAct) {
  auto menu_item = [&](const char* id, const QString& text) {
    // The menu opens on the press, so no release is needed. The press also selects the element
    // under the pointer, which the chosen action then works on.
    QTest::mousePress(tab->canvas(), Qt::RightButton, {}, tab->canvas()->_d2p(num(id, "x") + 5, num(id, "y") + 5));
    QMenu* menu = tab->canvas()->context_menu;
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
      if (a->text() == text) {
        ASSERT_TRUE(a->isEnabled()) << text.toStdString();
        a->trigger();
      }
    menu->close();
    QCoreApplication::processEvents();
  };
  menu_item("e_a", "Copy");
  ASSERT_EQ(LabelBuilderTab::element_clipboard().size(), 1u);
  // The press selects the text, yet the paste brings a box: it takes what was copied, whatever is
  // selected.
  menu_item("e_b", "Paste");
  ASSERT_EQ(tab->session().elements.size(), 3u);
  // Kept as a std::string so that the pointer from c_str() stays valid through the calls below.
  const std::string copy_id = elem_id(tab->session().elements[2]).toStdString();
  EXPECT_EQ(num(copy_id.c_str(), "x"), 120);
  EXPECT_EQ(tab->session()._sel_id, QString::fromStdString(copy_id));
  menu_item(copy_id.c_str(), "Duplicate");
  ASSERT_EQ(tab->session().elements.size(), 4u);
  // The copy at 120 was duplicated, so the new box is at 140.
  EXPECT_EQ(tab->session().elements[3]["x"], 140);
  EXPECT_EQ(zpl().count("^GB200,100,"), 3);
  // The press lands at x 125, left of the newest box at 140 but inside both the copy and e_a. The
  // copy lies on top and is the one deleted.
  menu_item(copy_id.c_str(), "Delete");
  EXPECT_EQ(tab->session().elements.size(), 3u);
  EXPECT_EQ(tab->session()._get_elem(QString::fromStdString(copy_id)), nullptr);
  EXPECT_EQ(zpl().count("^GB200,100,"), 2);

  // Delete and BackSpace on the canvas.
  select("e_b");
  focus(tab->canvas());
  key(Qt::Key_Delete);
  EXPECT_EQ(tab->session()._get_elem("e_b"), nullptr);
  select("e_a");
  key(Qt::Key_Backspace);
  // The box left over is the duplicate made from the menu; the text and the first box are gone.
  EXPECT_EQ(tab->session().elements.size(), 1u);
  EXPECT_TRUE(frame->findChild<QWidget*>("no_selection_text") != nullptr);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DesignerCommands, TheSystemClipboardPastesOnlyTaggedTextAndOnlyWhenTheTabHasNone) {
  select("e_a");
  focus(tab->canvas());
  QGuiApplication::clipboard()->setText("hello from another program");
  key(Qt::Key_V, Qt::ControlModifier);
  // Text without the tag is ignored and brings up no message.
  EXPECT_EQ(tab->session().elements.size(), 2u);
  QGuiApplication::clipboard()->setText(
      QStringLiteral("__lb_elements__[{\"id\": \"e_x\", \"type\": \"circle\", \"x\": 500, "
                     "\"y\": 700, \"note\": \"\\u00e9\"}]"));
  key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(tab->session().elements.size(), 3u);
  // The reference is used up before the next paste, because growing the array may move its
  // elements.
  const ojson& c = tab->session().elements[2];
  EXPECT_EQ(c["type"], "circle");
  EXPECT_EQ(c["x"], 520);
  EXPECT_EQ(c["y"], 720);
  EXPECT_EQ(c["note"], "é");
  // A pasted element gets a new id, even though nothing in this design uses the one it came with.
  EXPECT_NE(c["id"], "e_x");
  // Within the program the tab's own clipboard wins over what the system clipboard holds.
  select("e_a");
  key(Qt::Key_C, Qt::ControlModifier);
  QGuiApplication::clipboard()->setText(QStringLiteral("__lb_elements__[{\"type\": \"grid\"}]"));
  key(Qt::Key_V, Qt::ControlModifier);
  // Both clipboards hold something here: the tab's own a box, the system's a grid. The fourth
  // element being a box shows which one was used.
  ASSERT_EQ(tab->session().elements.size(), 4u);
  EXPECT_EQ(tab->session().elements[3]["type"], "box");
}

// Every command leaves the ZPL box showing the design as it now is; a layer move alone keeps the
// old field order until the next edit or the Refresh button.
TEST_F(DesignerCommands, TheZplBoxFollowsEveryCommand) {
  // Generates the ZPL afresh from the present design, as the measure for what the box should show.
  auto current = [this] { return QString::fromStdString(generate_zpl(tab->session().doc)); };
  ASSERT_EQ(zpl(), current());
  select("e_a");
  const QString old_order = zpl();
  tab->_layer_bring_to_front();
  EXPECT_EQ(zpl(), old_order);
  // The design itself has changed order. Without this check, the unchanged text in the box could
  // also mean that the layer move did nothing.
  EXPECT_NE(current(), old_order);
  select("e_b");  // a change of selection is no edit
  EXPECT_EQ(zpl(), old_order);
  tab->_nudge_selected(1, 0);
  EXPECT_EQ(zpl(), current());
  tab->_layer_send_to_back();
  frame->findChild<QPushButton*>("↻ Refresh")->click();
  EXPECT_EQ(zpl(), current());

  // The commands below run in this order on one design and build on each other: paste selects the
  // copy that delete removes, undo brings it back and redo removes it again.
  select("e_a");
  const struct {
    const char* what;
    std::function<void()> command;
  } commands[] = {
      {"nudge", [this] { tab->_nudge_selected(7, 3); }},
      {"property", [this] { tab->_apply_prop("width", 260, true); }},
      {"align", [this] { tab->_align_to_label("right"); }},
      {"duplicate", [this] { tab->_duplicate_selected(); }},
      {"copy and paste", [this] { tab->_copy_selected(), tab->_paste_elements(); }},
      {"delete", [this] { tab->_delete_selected(); }},
      {"undo", [this] { tab->_undo(); }},
      {"redo", [this] { tab->_redo(); }},
      {"orientation", [this] { tab->_toggle_orientation(); }},
      {"undo of the orientation", [this] { tab->_undo(); }},
      {"add", [this] { tab->_add_element("line_h"); }},
      {"drag",
       [this] {
         // The position is worked out when the command runs, since e_b has been moved by then.
         const QPoint from = tab->canvas()->_d2p(num("e_b", "x") + 5, num("e_b", "y") + 5);
         QTest::mousePress(tab->canvas(), Qt::LeftButton, {}, from);
         QTest::mouseMove(tab->canvas(), from + QPoint(25, 10));
         QTest::mouseRelease(tab->canvas(), Qt::LeftButton, {}, from + QPoint(25, 10));
       }},
      {"new", [this] { tab->_cmd_new_label(); }},
  };
  // The last command asks before it discards a design that has elements, and SetUp() installs no
  // answer for that question.
  tab->dialogs().ask_yes_no = [](const QString&, const QString&) { return true; };
  for (const auto& c : commands) {
    const QString before = zpl();
    c.command();
    QCoreApplication::processEvents();
    EXPECT_EQ(zpl(), current()) << c.what;
    // The text must also differ from the one before; otherwise a command that did nothing would
    // pass the first check.
    EXPECT_NE(zpl(), before) << c.what;
  }

}

TEST_F(DesignerCommands, CopyZplTakesTheBoxTextAndRefreshRebuildsIt) {
  tab->zpl_box()->setPlainText("stale");
  frame->findChild<QPushButton*>("↻ Refresh")->click();
  EXPECT_TRUE(zpl().startsWith("^XA\n^PW812\n^LL1218\n^MNN\n^FO100,100^GB200,100,"));
  EXPECT_TRUE(zpl().endsWith("^FS\n^XZ"));
  // Blank space is put around the ZPL to show that Copy takes what the box holds and trims both
  // ends, without touching the box itself.
  tab->zpl_box()->setPlainText("  \n" + zpl() + "\n\n");
  frame->findChild<QPushButton*>("📋 Copy ZPL")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), zpl().trimmed());
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("^XA"));
}

}  // namespace
}  // namespace tavorin::test
