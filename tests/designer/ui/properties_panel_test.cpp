// The Properties pane driven through its real widgets on a built tab: the three views, the rows of
// every element type, the slider, colour, font and preset rows, the barcode check line and the group
// actions of several selected elements, read back from the elements' stored keys.
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "core/theme_manager.h"
#include "designer/barcode_symbols.h"
#include "designer/element_geometry.h"
#include "designer/element_values.h"
#include "designer/font_preset_choices.h"
#include "designer/label_prefs.h"
#include "designer/designer_test_util.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/properties_panel.h"
#include "support/test_env.h"
#include "designer/ui/panel_fixture.h"

namespace tavorin::test {
namespace {

// Every view fits the pane: no row is cut off at its right edge, in either mode.
TEST_F(PanelFixture, EveryViewFitsThePaneAndIsSeenInBothModes) {
  const char* types[] = {"text", "barcode128", "upca", "qrcode", "line_h", "line_v", "box", "circle", "grid", "image"};
  std::vector<ojson> es;
  // One element of each type, with ids such as e_text and e_line_h that the loops below rebuild
  // from the type name.
  for (const char* t : types) es.push_back(elem((std::string("e_") + t).c_str(), t));
  ojson d = {{"label_settings", {{"width_dots", 812}, {"height_dots", 1218}, {"dpi", 203}}}, {"elements", es}};
  ASSERT_TRUE(tab->load_design_json(QString::fromStdString(d.dump())));
  // Pictures are written only when this variable names a folder; without it the test checks widths
  // alone.
  const QString shots = qEnvironmentVariable("TAVORIN_PANEL_SHOTS");
  for (const char* mode : {"light", "dark"}) {
    if (QString(mode) != TM().mode()) TM().toggle();
    for (const char* t : types) {
      select(QString("e_") + t);
      QScrollArea* area = tab->properties_scroll();
      // The width the view needs at least, against the width the scroll area can show; a larger
      // need would cut rows off at the right.
      EXPECT_LE(view()->minimumSizeHint().width(), area->viewport()->width()) << t;
      if (!shots.isEmpty()) {
        // One picture per viewport height until the view is covered: a view 1900 high in a
        // viewport of 800 gives pages 0, 1 and 2. The scroll bar clamps the last position, so the
        // last picture may overlap the one before.
        for (int page = 0; page * area->viewport()->height() < view()->height(); ++page) {
          area->verticalScrollBar()->setValue(page * area->viewport()->height());
          settle();
          area->grab().save(QString("%1/%2_%3_%4.png").arg(shots, mode, t).arg(page));
        }
      }
    }
  }
  // The theme manager outlives the tab, so light mode is put back for the tests that follow.
  if (TM().mode() != "light") TM().toggle();
}


// One colour scheme per pane: after a change of mode, the next view and the pane's frame around it
// (its heading and margins) show the same colours.
TEST_F(PanelFixture, ThePaneAndItsViewShareOneSchemeInEitherMode) {
  load({elem("e_b", "box")});
  QWidget* pane = tab->frame()->findChild<QWidget*>("properties_pane");
  ASSERT_NE(pane, nullptr);
  auto* heading = pane->findChild<QLabel*>("properties_heading");
  ASSERT_NE(heading, nullptr);
  // Dark comes first so that the second pass also checks the way back to light.
  for (const char* mode : {"dark", "light"}) {
    if (QString(mode) != TM().mode()) TM().toggle();
    select("e_b");
    settle();
    // The mask drops the alpha byte, leaving only red, green and blue to compare with the grabbed
    // pixels.
    const QRgb bg = QColor(TM().bg_panel()).rgb() & 0xffffff;
    // Pixel (1, 1) lies in the margin, clear of the rows, so it shows the background colour alone.
    EXPECT_EQ(pane->grab().toImage().pixel(1, 1) & 0xffffff, bg) << mode << ": the pane's margin";
    EXPECT_EQ(tab->properties_panel()->grab().toImage().pixel(1, 1) & 0xffffff, bg) << mode << ": the view's margin";
    // A style sheet may spell hex digits in either case, hence the comparison without regard to
    // case.
    EXPECT_TRUE(heading->styleSheet().contains(TM().fg(), Qt::CaseInsensitive)) << mode << ": " << heading->styleSheet().toStdString();
  }
  if (TM().mode() != "light") TM().toggle();
}

// The captions of each type's view, top to bottom (units, the angle's labels and the check line left out).
TEST_F(PanelFixture, EachTypeShowsItsRowsInOrder) {
  // The runs of captions shared by several types are written once; text has its own order, with
  // Color before X.
  const QString xy = "X: | Y: | Align to label:";
  const QString end = "Color: | Rotation:";
  // The last case is a type the pane has no special rows for: its heading is the raw type name and
  // only position, alignment, colour and rotation are offered.
  const std::vector<std::pair<const char*, QString>> cases = {
      {"text", "Text | Content: | Font: | Style: | Favorite fonts: | Font size: | Width: | Wrap text: | Alignment: | "
               "V. Align: | Color: | X: | Y: | Align to label: | Rotation:"},
      {"barcode128", "Barcode | Barcode data: | HR font: | HR style: | HR font size: | Quick-pick: | " + xy +
                         " | Bar height: | Bar width: | Text gap: | " + end},
      {"upca", "UPC-A | UPC-A (12 digits): | HR font: | HR style: | HR font size: | Quick-pick: | " + xy +
                   " | Bar height: | Bar width: | Text gap: | " + end},
      {"qrcode", "QR Code | QR data: | " + xy + " | Size: | " + end},
      {"line_h", "Horizontal Line | " + xy + " | Length: | Thickness: | " + end},
      {"line_v", "Vertical Line | " + xy + " | Length: | Thickness: | " + end},
      {"box", "Box / Border | " + xy + " | Width: | Height: | Thickness: | Corner radius: | Fill color: | " + end},
      {"circle", "Circle / Ellipse | " + xy + " | Width: | Height: | Thickness: | Fill color: | " + end},
      {"grid", "Grid | " + xy + " | Width: | Height: | Thickness: | Rows: | Columns: | Corner radius: | Fill color: | " + end},
      {"image", "Image | " + xy + " | File: | Width: | Height: | " + end},
      {"future_kind", "future_kind | " + xy + " | " + end},
  };
  for (const auto& [type, want] : cases) {
    // Built without elem(), so only the id, type and position are stored. The rows must therefore
    // appear even when the keys they show are missing.
    ojson e = {{"id", "e_1"}, {"type", type}, {"x", 5}, {"y", 5}};
    load({e});
    select("e_1");
    QStringList got;
    // The check line is skipped by comparing with its current text, since that text depends on the
    // content and has no fixed caption.
    for (const QString& l : labels())
      if (l != "dots" && l != "Angle" && l != "°" && !(row<QLabel>("check_line") && l == row<QLabel>("check_line")->text()))
        got << l;
    EXPECT_EQ(got.join(" | ").toStdString(), want.toStdString()) << type;
    EXPECT_NE(button("🗑 Delete Element"), nullptr) << type;
    EXPECT_NE(button("⤒"), nullptr) << type;
  }
}

TEST_F(PanelFixture, TheViewFollowsTheSelectionOnTheCanvas) {
  // The boxes lie far apart, so a click at (150, 150) can hit only e_a and one at (550, 750) only
  // e_b.
  load({elem("e_a", "box", {{"x", 100}, {"y", 100}}), elem("e_b", "box", {{"x", 500}, {"y", 700}})});
  DesignCanvas* c = tab->canvas();
  auto click = [&](QPointF dots, Qt::KeyboardModifiers mods = {}) {
    // Positions are given in label dots and turned into widget pixels by the canvas itself, so the
    // clicks do not depend on the zoom.
    QTest::mouseClick(c, Qt::LeftButton, mods, c->_d2p(dots.x(), dots.y()));
    settle();
  };
  click({150, 150});
  ASSERT_NE(row<QLabel>("prop_heading"), nullptr);
  EXPECT_EQ(row<QLabel>("prop_heading")->text(), "Box / Border");
  QTest::qWait(QApplication::doubleClickInterval() + 50);  // no double-click of the two presses
  click({550, 750}, Qt::ControlModifier);
  ASSERT_NE(row<QLabel>("multi_select_title"), nullptr);
  EXPECT_EQ(row<QLabel>("multi_select_title")->text(), "2 items selected");
  EXPECT_NE(button("🗑 Delete 2 Elements"), nullptr);
  // The view for several elements registers no property rows, so nothing can write a single
  // element's key from it.
  EXPECT_EQ(tab->properties_panel()->rows().size(), 0u);
  click({550, 750}, Qt::ControlModifier);  // e_b leaves the selection: e_a alone
  ASSERT_NE(row<QLabel>("prop_heading"), nullptr);
  EXPECT_EQ(row<QLabel>("prop_heading")->text(), "Box / Border");
  EXPECT_EQ(tab->properties_panel()->shown_element(), "e_a");
  // No element lies under (780, 40), so this click clears the selection.
  click({780, 40});
  EXPECT_NE(row<QLabel>("no_selection_text"), nullptr);
  // With nothing selected there is no content row left to point to.
  EXPECT_EQ(tab->properties_panel()->content_var(), nullptr);
  // Only the view on screen is left in the pane.
  EXPECT_EQ(tab->properties_panel()->findChildren<QWidget*>("prop_view", Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(PanelFixture, AnotherElementsViewStartsAtItsTopARebuiltOneStaysWhereItWas) {
  load({elem("e_t", "text"), elem("e_b", "barcode128", {{"y", 500}})});
  select("e_t");
  QScrollBar* bar = tab->properties_scroll()->verticalScrollBar();
  // The view must be taller than the viewport; with a maximum of 0 the checks below would pass
  // without proving anything.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  // Rebuilds the view for the same element, which has to keep the scroll position.
  tab->_refresh_props();
  settle();
  EXPECT_EQ(bar->value(), bar->maximum());
  select("e_b");
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(PanelFixture, ASliderRowCommitsClampedAndRoundedAndADragIsOneUndoStep) {
  // The x of -5000 lies outside the row's range, which starts at minus the label width of 812.
  load({elem("e_b", "box", {{"x", -5000}, {"thickness", 4}})});
  select("e_b");
  auto* x = row<QLineEdit>("x");
  auto* x_slider = row<QSlider>("x_slider");
  EXPECT_EQ(x->text(), "-812.0");
  EXPECT_EQ(x_slider->value(), -812);
  EXPECT_EQ(el("e_b")["x"], -5000);  // shown clamped, not written back

  // Order matters, as the cases edit the same element one after another. Halves go to the even
  // number: 7.5 is stored as 8 and 6.5 as 6, while the entry keeps the typed fraction. Thickness
  // is held between 1 and 50. Text that is no number falls back to the stored value: "4,5" leaves
  // x at 6 from the case before and shows 6.0, not the 6.5 shown until then.
  struct Case {
    const char* key;
    const char* typed;
    ojson stored;
    const char* shown;
  } cases[] = {
      {"x", "7.6", 8, "7.6"},          {"x", "7.5", 8, "7.5"},           {"x", "6.5", 6, "6.5"},
      {"thickness", "900", 50, "50.0"}, {"thickness", "-3", 1, "1.0"},    {"width", "abc", 200, "200.0"},
      {"height", "", 100, "100.0"},     {"x", "4,5", 6, "6.0"},
  };
  for (const Case& c : cases) {
    // The row is looked up anew for each case and not kept in a variable.
    type_into(row<QLineEdit>(c.key), c.typed);
    EXPECT_EQ(el("e_b")[c.key], c.stored) << c.key << " " << c.typed;
    EXPECT_EQ(row<QLineEdit>(c.key)->text(), c.shown) << c.key << " " << c.typed;
  }
  // The slider follows the entry: the last thickness typed was -3, which was clamped to 1.
  EXPECT_EQ(row<QSlider>("thickness_slider")->value(), 1);

  // A drag of the slider applies every step and is one undo step.
  tab->history().clear();
  auto* w = row<QSlider>("width_slider");
  // Sixty value changes, from 201 to 260, must share one undo step.
  for (int v = 201; v <= 260; ++v) w->setValue(v);
  EXPECT_EQ(el("e_b")["width"], 260);
  EXPECT_EQ(row<QLineEdit>("width")->text(), "260.0");
  EXPECT_EQ(tab->history()._history.size(), 1u);
  // Leaving an entry commits too, even without a change: X (focused last) and then Height.
  row<QLineEdit>("height")->setFocus();
  // Height commits on losing the focus here. The three steps counted below are the drag, X and
  // Height; Width still has the focus and has not committed.
  row<QLineEdit>("width")->setFocus();
  settle();
  EXPECT_EQ(tab->history()._history.size(), 3u);
  EXPECT_EQ(el("e_b")["height"], 100);
  // Scrolling over a slider scrolls the pane; it never edits the element.
  QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
  // One wheel notch downwards, sent straight to the slider, which would change its value if it
  // handled the wheel in Qt's usual way.
  QApplication::sendEvent(w, &wheel);
  EXPECT_EQ(el("e_b")["width"], 260);
}

TEST_F(PanelFixture, ARetiredViewWritesNothingIntoTheNextElement) {
  load({elem("e_a", "box", {{"x", 100}}), elem("e_b", "box", {{"x", 500}, {"y", 700}})});
  select("e_a");
  auto* x = row<QLineEdit>("x");
  x->setFocus();
  x->selectAll();
  // No Return follows, so 333 stands in the entry but is not yet committed.
  QTest::keyClicks(x, "333");
  // Choosing another element takes the focus from the half-typed entry: it commits to its own element.
  QTest::mouseClick(tab->canvas(), Qt::LeftButton, {}, tab->canvas()->_d2p(550, 750));
  settle();
  // The commit happens while the selection is changing, so both elements are checked: e_a takes
  // the value and e_b keeps its own x.
  EXPECT_EQ(el("e_a")["x"], 333);
  EXPECT_EQ(el("e_b")["x"], 500);
  // A view rebuilt while one of its entries has the focus writes nothing anywhere.
  row<QLineEdit>("y")->setFocus();
  QTest::keyClicks(row<QLineEdit>("y"), "9");
  // The selection moves in the session first, without a change of focus. The view of e_b is then
  // torn down with a half-typed y while e_a is already selected, so a late commit could reach
  // either element; both must keep their y.
  tab->session().select_only("e_a");
  tab->_update_selection_panel();
  settle();
  EXPECT_EQ(el("e_b")["y"], 700);
  EXPECT_EQ(el("e_a")["y"], 100);
}

TEST_F(PanelFixture, ColourAndFillRowsWriteUpperCaseWithoutAnUndoStepOfTheirOwn) {
  load({elem("e_b", "box", {{"color", "#dbdbdb"}})});
  select("e_b");
  auto* colour = row<QComboBox>("color");
  // The stored colour is in lower case, yet it is matched to its preset name.
  EXPECT_EQ(colour->currentText(), "Light Gray");
  tab->history().clear();
  choose(colour, "Charcoal");
  EXPECT_EQ(el("e_b")["color"], "#494949");
  colour_answer = QColor("#a1b2c3");
  choose(colour, "Custom...");
  // QColor has no memory of how it was written; the row stores the hex digits in upper case.
  EXPECT_EQ(el("e_b")["color"], "#A1B2C3");
  EXPECT_EQ(colour_titles.back(), "Pick Color");
  // An empty answer cancels the chooser. White is chosen first so that the test can see both the
  // stored colour and the shown name return to it.
  colour_answer.reset();
  choose(colour, "White");
  choose(colour, "Custom...");  // cancelled
  EXPECT_EQ(el("e_b")["color"], "#FFFFFF");
  EXPECT_EQ(colour->currentText(), "White");
  // Covers the whole run above: three applied colours and one cancelled choice left no step.
  EXPECT_TRUE(tab->history()._history.empty());

  auto* fill = row<QComboBox>("fill_color");
  EXPECT_EQ(fill->currentText(), "No fill");
  choose(fill, "Black");
  EXPECT_EQ(el("e_b")["fill_color"], "#000000");
  choose(fill, "No fill");
  // Checked before the value is read, because operator[] on a missing key would create a null
  // entry and the next check would pass anyway. No fill is stored as an explicit null; the key is
  // not removed.
  ASSERT_TRUE(el("e_b").contains("fill_color"));
  EXPECT_TRUE(el("e_b")["fill_color"].is_null());
  colour_answer = QColor("#00ff7f");
  choose(fill, "Custom...");
  EXPECT_EQ(el("e_b")["fill_color"], "#00FF7F");
  EXPECT_EQ(colour_titles.back(), "Pick Fill Color");
  colour_answer.reset();
  choose(fill, "Custom...");
  EXPECT_EQ(fill->currentText(), "Custom...");  // the fill is no gray preset
  EXPECT_EQ(el("e_b")["fill_color"], "#00FF7F");
}

TEST_F(PanelFixture, TextRowsStyleFontAndPresets) {
  // Set before the element is selected, so the view is built with these three names on its preset
  // buttons.
  tab->font_presets() = {"Oswald", "Roboto Condensed", "Anton"};
  load({elem("e_t", "text", {{"font", "Anton"}, {"font_bold", true}})});
  select("e_t");
  auto* font = row<QComboBox>("font");
  EXPECT_EQ(font->currentText(), "Anton");
  // Opened, the box lists the families of this computer sorted without regard to case, and still
  // shows the element's family, which is none of them here.
  font->showPopup();
  const QStringList families = preset_font_families();
  // The element's own family takes one extra place only when this computer does not have it.
  EXPECT_EQ(font->count(), families.size() + (families.contains("Anton") ? 0 : 1));
  EXPECT_EQ(font->currentText(), "Anton");
  font->hidePopup();
  // The second family in the list, since which fonts are installed differs between computers.
  choose(font, families.value(1));
  EXPECT_EQ(el("e_t")["font"], families.value(1).toStdString());
  auto* bold = row<QPushButton>("font_bold");
  // The toggle buttons tell their state through the look property, which the style reads; they are
  // compared by it here.
  EXPECT_EQ(bold->property("look").toString(), "active");
  bold->click();
  EXPECT_EQ(el("e_t")["font_bold"], false);
  EXPECT_EQ(bold->property("look").toString(), "plain");
  row<QPushButton>("font_strikethrough")->click();
  EXPECT_EQ(el("e_t")["font_strikethrough"], true);

  row<QCheckBox>("wrap")->click();
  EXPECT_EQ(el("e_t")["wrap"], true);
  button("⬜⬜⬛")->click();
  EXPECT_EQ(el("e_t")["text_align"], "right");
  // The three alignment buttons exclude each other: switching one to active must set the others
  // back to plain.
  EXPECT_EQ(button("⬜⬜⬛")->property("look").toString(), "active");
  EXPECT_EQ(button("⬛⬜⬜")->property("look").toString(), "plain");
  EXPECT_EQ(button("Mid")->property("look").toString(), "active");  // shown while missing
  button("Bot")->click();
  EXPECT_EQ(el("e_t")["text_valign"], "bottom");

  // The preset buttons: short captions with the whole name in the tooltip; a press sets the font.
  auto* second = row<QPushButton>("preset_1");
  // The caption keeps the first nine characters, "Roboto Co", and ends in an ellipsis.
  EXPECT_EQ(second->text(), "Roboto Co…");
  second->click();
  EXPECT_EQ(el("e_t")["font"], "Roboto Condensed");
  EXPECT_EQ(row<QComboBox>("font")->currentText(), "Roboto Condensed");

  // Right-click: assign the element's font to the slot, saved, and the pane rebuilt with it.
  el("e_t")["font"] = "Anton";
  // The signal is emitted directly in place of a right mouse press. The element's font was just
  // changed behind the pane's back, so the caption checked below shows that the menu reads the
  // stored element when it opens, not the font box, which still says Roboto Condensed.
  emit row<QPushButton>("preset_0")->customContextMenuRequested(QPoint(2, 2));
  auto* menu = row<QPushButton>("preset_0")->findChild<QMenu*>("preset_menu");
  ASSERT_NE(menu, nullptr);
  // The assign action, a separator and the settings entry are there at least; the settings entry
  // is found from the back, as others may stand between.
  ASSERT_GE(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[0]->text(), "Assign \"Anton\" to this slot");
  EXPECT_TRUE(menu->actions()[1]->isSeparator());
  EXPECT_EQ(menu->actions().back()->text(), "Font Preset Settings…");
  menu->actions()[0]->trigger();
  settle();
  EXPECT_EQ(tab->font_presets().value(0), "Anton");
  // Loads the stored preferences again, so the assignment must have been saved and not only kept
  // in the tab.
  EXPECT_EQ(_load_font_presets().value(0), "Anton");
  // The old button went with the rebuilt view, so it has to be found again.
  EXPECT_EQ(row<QPushButton>("preset_0")->text(), "Anton");
}

// Wrap is written however the box changes: a click, the space bar, or an assistive tool's Toggle,
// which changes the box without a click; building the view writes nothing.
TEST_F(PanelFixture, WrapIsWrittenByEveryRoadThatTicksTheBox) {
  load({elem("e_t", "text", {{"content", "Hello"}, {"wrap", false}})});
  select("e_t");
  // Counted after the view is built, so any step made by building it does not blur the count
  // below.
  const std::size_t steps = tab->history()._history.size();
  auto* wrap = row<QCheckBox>("wrap");
  ASSERT_FALSE(wrap->isChecked());
  QAccessible::setActive(true);
  // Qt keeps and owns this interface, so the test must not delete it.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(wrap);
  ASSERT_TRUE(a && a->actionInterface());
  ASSERT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  // Each road flips the box once, so the stored value goes true, false, true and ends ticked. A
  // row listening only to clicks would miss the first road.
  const std::function<void()> roads[] = {
      [&] { a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction()); },
      [&] {
        wrap->setFocus();
        QTest::keyClick(wrap, Qt::Key_Space);
      },
      [&] { wrap->click(); },
  };
  bool expected = false;
  for (const auto& road : roads) {
    road();
    settle();
    expected = !expected;
    EXPECT_EQ(wrap->isChecked(), expected);
    EXPECT_EQ(el("e_t")["wrap"], expected);
  }
  // Three changes in a row of the same property are merged into a single step.
  EXPECT_EQ(tab->history()._history.size(), steps + 1) << "one property, one undo step";
  // A view built for the element shows its value and writes nothing back.
  select("e_t");
  EXPECT_EQ(row<QCheckBox>("wrap")->isChecked(), expected);
  EXPECT_EQ(tab->history()._history.size(), steps + 1);
}

TEST_F(PanelFixture, TheCheckLineFollowsEveryEditOfTheBarcode) {
  load({elem("e_c", "barcode128", {{"content", "AB"}})});
  select("e_c");
  auto* line = row<QLabel>("check_line");
  // The check line starts from the stored content, before any edit.
  EXPECT_TRUE(line->text().startsWith("✓ Scannable  2 chars")) << line->text().toStdString();
  EXPECT_TRUE(line->styleSheet().contains("#228822"));
  auto* content = row<QLineEdit>("content");
  content->setFocus();
  content->end(false);
  // A key event made by hand that carries é as its text, which is what a line edit inserts.
  QKeyEvent accented(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("é"));
  QApplication::sendEvent(content, &accented);
  // Content is written with each key, without Return or a change of focus.
  EXPECT_EQ(el("e_c")["content"], "ABé");
  EXPECT_FALSE(line->text().startsWith("✓")) << line->text().toStdString();
  EXPECT_TRUE(line->styleSheet().contains("#CC3300"));
  // Typing does not rebuild the view, so the label found at the start is still the one on screen
  // and turns valid again.
  QTest::keyClick(content, Qt::Key_Backspace);
  EXPECT_TRUE(line->text().startsWith("✓ Scannable  2 chars"));
  // A narrower symbol shows the narrower module at once.
  type_into(row<QLineEdit>("bar_width"), "300");
  EXPECT_TRUE(row<QLabel>("check_line")->text().endsWith("  3.0 dots/module"))
      << row<QLabel>("check_line")->text().toStdString();

  load({elem("e_u", "upca", {{"content", "01234567890"}})});
  select("e_u");
  // The check digit of 01234567890: the digits in odd places add up to 20, times 3 is 60; those in
  // even places add up to 25; 85 needs 5 to reach the next ten.
  EXPECT_TRUE(row<QLabel>("check_line")->text().contains("check=5"));
  ASSERT_NE(tab->properties_panel()->row("upc_warn_var"), nullptr);
}

// The symbol bitmaps are kept by every input they are drawn from: after edits of every kind the
// cached drawing is the drawing made from nothing.
TEST_F(PanelFixture, EditedSymbolsAreNeverDrawnFromAStaleBitmap) {
  load({elem("e_c", "barcode128", {{"content", "TV-1"}, {"y", 50}}), elem("e_u", "upca", {{"y", 400}}),
        elem("e_q", "qrcode", {{"y", 800}})});
  const auto same_as_fresh = [&] {
    // Paints at once, so the canvas can fill the cache from the present state before the two
    // drawings are compared.
    tab->canvas()->repaint();
    // The same document drawn with the tab's cache and with none; a bitmap kept under too few
    // inputs would make the two differ.
    return render_to_pil(tab->session().doc, {}, &tab->_render_elem_cache()) == render_to_pil(tab->session().doc);
  };
  EXPECT_TRUE(same_as_fresh());
  select("e_c");
  type_into(row<QLineEdit>("bar_height"), "60");
  // Not committed with Return, since the content row writes on every key.
  type_into(row<QLineEdit>("content"), "TV-22", false);
  choose(row<QComboBox>("color"), "Gray");
  EXPECT_TRUE(same_as_fresh());
  select("e_u");
  // Gap, underline and font size change only the printed text of the symbol, so each of them has
  // to count as an input too.
  type_into(row<QLineEdit>("hr_gap"), "2");
  row<QPushButton>("hr_font_underline")->click();
  type_into(row<QLineEdit>("hr_font_size"), "30");
  EXPECT_TRUE(same_as_fresh());
  select("e_q");
  type_into(row<QLineEdit>("content"), "https://example.org", false);
  type_into(row<QLineEdit>("size"), "200");
  EXPECT_TRUE(same_as_fresh());
  // Three symbols, yet more than three bitmaps: the cache was really in use, and it holds more
  // than one drawing for an element.
  EXPECT_GT(tab->_render_elem_cache().size(), 3u);
}

TEST_F(PanelFixture, ANewImageFileKeepsTheBoxAndIsOneUndoStep) {
  // The picture's ratio of 2.5 to 1 differs from the 2 to 1 of the element's box, so a box fitted
  // to the new file would show in the width or height.
  QImage pic(50, 20, QImage::Format_RGB32);
  pic.fill(Qt::red);
  ASSERT_TRUE(pic.save(env.path("new.png")));
  load({elem("e_i", "image", {{"file_path", "old.png"}, {"width", 300}, {"height", 150}})});
  select("e_i");
  QString answer;
  QStringList filters;
  // The answer is captured by reference, so each press of the button returns whatever the test has
  // set last; an empty string means cancelled.
  tab->dialogs().open_file = [&](const QString& title, const QStringList& f) {
    EXPECT_EQ(title, "Open Image File");
    filters = f;
    return answer;
  };
  button("…")->click();  // cancelled
  EXPECT_EQ(el("e_i")["file_path"], "old.png");
  EXPECT_EQ(filters.value(0), "Image files (*.png *.jpg *.jpeg *.bmp *.gif *.tiff *.tif *.webp *.ico)");
  answer = env.path("notes.txt");
  QFile f(answer);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("no picture");
  // Closed before the button is pressed, so the text is really on disk when the tab tries to read
  // it as a picture.
  f.close();
  button("…")->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Image Error");
  EXPECT_TRUE(boxes[0].text.startsWith("Could not open image:\n"));
  // Neither the cancelled choice nor the unreadable file left a step behind.
  EXPECT_TRUE(tab->history()._history.empty());
  answer = env.path("new.png");
  button("…")->click();
  EXPECT_EQ(el("e_i")["file_path"], answer.toStdString());
  EXPECT_EQ(row<QLineEdit>("file_path")->text(), answer);
  EXPECT_EQ(el("e_i")["width"], 300);
  EXPECT_EQ(el("e_i")["height"], 150);
  // A single undo has to bring back the old path, which proves that the change was one step.
  ASSERT_TRUE(tab->history()._undo(tab->session()));
  EXPECT_EQ(el("e_i")["file_path"], "old.png");
}

TEST_F(PanelFixture, TheRotationRowAppliesEveryWriteOfItsValue) {
  load({elem("e_b", "box", {{"rotation", 30}})});
  select("e_b");
  auto* entry = row<QLineEdit>("rotation_entry");
  auto* slider = row<QSlider>("rotation_slider");
  EXPECT_EQ(entry->text(), "30");
  EXPECT_EQ(slider->value(), 30);
  entry->setFocus();
  entry->selectAll();
  // No Return is sent: the row applies the value on every key. The fraction is cut off, so 12.7
  // gives 12, unlike the slider rows, which round 7.6 to 8.
  QTest::keyClicks(entry, "12.7");
  EXPECT_EQ(el("e_b")["rotation"], 12);
  EXPECT_EQ(slider->value(), 12);
  QTest::keyClicks(entry, "x");  // not a number: nothing applied
  EXPECT_EQ(el("e_b")["rotation"], 12);
  button("270°")->click();
  EXPECT_EQ(el("e_b")["rotation"], 270);
  // A write from a button or the slider also goes back into the entry, so all three show one
  // value.
  EXPECT_EQ(entry->text(), "270");
  slider->setValue(300);
  EXPECT_EQ(el("e_b")["rotation"], 300);
  EXPECT_EQ(entry->text(), "300");
}

TEST_F(PanelFixture, AfterAResizeTheEntriesShowTheNewNumbersAndTheSlidersStay) {
  load({elem("e_b", "box", {{"x", 100}, {"y", 100}, {"width", 200}, {"height", 100}})});
  DesignCanvas* c = tab->canvas();
  // The element must be selected first, so that the press on its corner below starts a resize.
  QTest::mouseClick(c, Qt::LeftButton, {}, c->_d2p(150, 150));
  settle();
  // The corner is taken from the geometry code at the current zoom, so the press lands on it
  // whatever the scale is.
  const PxBox b = CanvasGeometry{tab->session(), c->view}._bbox_px(el("e_b"));
  const QPoint se(b.x2, b.y2);
  QTest::mousePress(c, Qt::LeftButton, {}, se);
  // Five moves in small steps, ending at (50, 30) from the corner. The events are built by hand so
  // that they carry the left button as held down.
  for (int i = 1; i <= 5; ++i) {
    QMouseEvent m(QEvent::MouseMove, QPointF(se + QPoint(10 * i, 6 * i)), c->mapToGlobal(QPointF(se + QPoint(10 * i, 6 * i))),
                  Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(c, &m);
  }
  QTest::mouseRelease(c, Qt::LeftButton, {}, se + QPoint(50, 30));
  settle();
  const double w = el("e_b")["width"].get<double>();
  // The exact width depends on the zoom, so the test only asks for growth and then compares the
  // entry with the stored number.
  ASSERT_GT(w, 200);
  EXPECT_EQ(row<QLineEdit>("width")->text(), QString::number(w, 'f', 1));
  // The slider keeps the width from before the resize; only the entry is refreshed.
  EXPECT_EQ(row<QSlider>("width_slider")->value(), 200);
  EXPECT_EQ(tab->history()._history.size(), 1u);  // the gesture's own, no other
}

TEST_F(PanelFixture, SeveralSelectedSetColourRotationAndScaleAll) {
  load({elem("e_a", "box", {{"x", 100}, {"y", 100}, {"width", 200}, {"thickness", 1}}),
        elem("e_b", "grid", {{"x", 300}, {"y", 200}, {"width", 200}, {"rows", 3}})});
  tab->session().select_exactly({"e_a", "e_b"});
  tab->_update_selection_panel();
  settle();
  // Neither element was given a colour, and a missing one is shown as Black.
  EXPECT_EQ(row<QComboBox>("color")->currentText(), "Black");
  colour_answer.reset();
  choose(row<QComboBox>("color"), "Custom...");
  // The cancelled chooser must not even write the default colour into the elements.
  EXPECT_FALSE(el("e_a").contains("color"));
  EXPECT_TRUE(tab->history()._history.empty());
  choose(row<QComboBox>("color"), "Black");  // the name shown already applies too
  EXPECT_EQ(el("e_a")["color"], "#000000");
  EXPECT_EQ(el("e_b")["color"], "#000000");
  // Both elements change within one step, so one undo restores the pair.
  EXPECT_EQ(tab->history()._history.size(), 1u);

  tab->history().clear();
  button("90°")->click();
  EXPECT_EQ(el("e_a")["rotation"], 90);
  EXPECT_EQ(el("e_b")["rotation"], 90);
  EXPECT_EQ(tab->history()._history.size(), 1u);

  auto* pct = row<QLineEdit>("scale_all");
  // Zero, negative and unreadable percentages are ignored: no element moves and the step count
  // stays at the one from the rotation.
  for (const char* bad : {"0", "-20", "abc"}) {
    pct->setText(bad);
    button("Apply")->click();
  }
  EXPECT_EQ(el("e_b")["x"], 300);
  EXPECT_EQ(tab->history()._history.size(), 1u);
  pct->setText("50");
  // Positions shrink towards the top left corner of the selection, (100, 100): the x of 300
  // becomes 100 + 200 / 2 = 200 and the y of 200 becomes 150. A width of 200 becomes 100, a
  // thickness stays at least 1, and the number of rows is a count, so it is not scaled.
  button("Apply")->click();
  EXPECT_EQ(el("e_a")["x"], 100);
  EXPECT_EQ(el("e_b")["x"], 200);
  EXPECT_EQ(el("e_b")["y"], 150);
  EXPECT_EQ(el("e_a")["width"], 100);
  EXPECT_EQ(el("e_a")["thickness"], 1);
  EXPECT_EQ(el("e_b")["rows"], 3);
  EXPECT_EQ(pct->text(), "50");
  EXPECT_EQ(tab->history()._history.size(), 2u);
}

TEST_F(PanelFixture, AlignAndLayerButtonsActOnTheSelection) {
  load({elem("e_a", "box", {{"height", 100}}), elem("e_b", "box"), elem("e_c", "text", {{"content", "Hi"}})});
  select("e_a");
  button("▼ Bottom")->click();
  // The label is 1218 dots high and the box 100, so its top comes to 1118.
  EXPECT_EQ(el("e_a")["y"], 1118);
  EXPECT_EQ(row<QLineEdit>("y")->text(), "1118.0");
  const int renders = tab->canvas()->label_bitmap.renders();
  button("⤒")->click();
  settle();
  // Forces the paint now, as the render count can only rise when the canvas draws.
  tab->canvas()->repaint();
  // The list is in drawing order: the last element lies on top and the first at the bottom.
  EXPECT_EQ(tab->session().elements.back()["id"], "e_a");
  EXPECT_GT(tab->canvas()->label_bitmap.renders(), renders);
  EXPECT_EQ(tab->properties_panel()->shown_element(), "e_a");  // the pane stays
  const std::size_t steps = tab->history()._history.size();
  button("⤒")->click();  // already on top
  // A press that changes nothing must not add an undo step.
  EXPECT_EQ(tab->history()._history.size(), steps);
  button("⤓")->click();
  EXPECT_EQ(tab->session().elements.front()["id"], "e_a");
  // One place up from the bottom: e_a, e_b, e_c becomes e_b, e_a, e_c.
  button("↑")->click();
  EXPECT_EQ(tab->session().elements[1]["id"], "e_a");
}
}  // namespace
}  // namespace tavorin::test
