// The size bar driven through its widgets: units, the free-text W and H fields with their messages,
// resolution changes with the rescale and its undo, orientation, presets and Start from Printer.
#include <QAbstractSpinBox>
#include <gtest/gtest.h>

#include "designer/label_prefs.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/panel_fixture.h"
#include "support/fake_printer_port.h"

namespace tavorin::test {
namespace {

// Adds access to the bar's widgets, which lie outside the properties view and are therefore
// searched from the frame.
class SizeBar : public PanelFixture {
 protected:
  template <class T = QWidget>
  T* bar(const QString& name) {
    return frame.findChild<T*>(name);
  }
  QString w_text() { return bar<QAbstractSpinBox>("_width_spin")->text(); }
  QString h_text() { return bar<QAbstractSpinBox>("_height_spin")->text(); }
  // Return makes the bar apply the typed size, so a message can already be recorded when this
  // comes back.
  void type_field(const char* name, const QString& text) {
    auto* f = bar<QAbstractSpinBox>(name);
    f->setFocus();
    f->selectAll();
    QTest::keyClicks(f, text);
    QTest::keyClick(f, Qt::Key_Return);
    settle();
  }
  void apply() {
    bar<QPushButton>("✓ Apply")->click();
    settle();
  }
  // Width, height and resolution as the session holds them, compared as one value so that a
  // partial change shows.
  std::tuple<std::int64_t, std::int64_t, std::int64_t> dots() {
    return {tab->session()._label_w, tab->session()._label_h, tab->session()._label_dpi};
  }
};

TEST_F(SizeBar, AResolutionChangeRescalesAndOneUndoBringsTheOldResolutionBack) {
  load({elem("e_b", "box", {{"x", 203}, {"y", 0}, {"width", 100}, {"thickness", 1}})});
  select("e_b");
  choose(bar<QComboBox>("_dpi_cb"), "300");
  EXPECT_EQ(dots(), std::make_tuple(812, 1218, 203));  // nothing until applied
  // The label stays 4 by 6 inches: 812 dots at 203 become 1200 at 300. The box follows with the
  // factor 300 / 203: a width of 100 gives 147.8, stored as 148, and a thickness of 1 gives 1.48,
  // stored as 1.
  apply();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(dots(), std::make_tuple(1200, 1800, 300));
  EXPECT_EQ(el("e_b")["width"], 148);
  EXPECT_EQ(el("e_b")["x"], 300);
  EXPECT_EQ(el("e_b")["y"], 0);
  EXPECT_EQ(el("e_b")["thickness"], 1);
  EXPECT_EQ(w_text(), "4.0000");
  EXPECT_EQ(row<QLineEdit>("x")->text(), "300.0");  // the rows show the rescaled numbers
  EXPECT_EQ(tab->history()._history.size(), 1u);

  // The undo of the commands (and the redraw after it) brings back the dots and the resolution.
  tab->history()._undo(tab->session());
  tab->after_edit();
  settle();
  EXPECT_EQ(dots(), std::make_tuple(812, 1218, 203));
  EXPECT_EQ(el("e_b")["width"], 100);
  EXPECT_EQ(bar<QComboBox>("_dpi_cb")->currentText(), "203");
  EXPECT_EQ(w_text(), "4.0000");
  EXPECT_EQ(tab->canvas()->view.label_w, 812);
  tab->history()._redo(tab->session());
  tab->after_edit();
  // The redo carries the resolution along as well, not only the elements.
  EXPECT_EQ(dots(), std::make_tuple(1200, 1800, 300));
  EXPECT_EQ(bar<QComboBox>("_dpi_cb")->currentText(), "300");
}

TEST_F(SizeBar, UnitsChangeTheDisplayNeverTheDots) {
  // Runs on the tab's starting label, without a load: 812 dots at 203 dpi are 4 inches, or 101.6
  // mm.
  choose(bar<QComboBox>("_uom_cb"), "mm");
  EXPECT_EQ(w_text(), "101.6000");
  EXPECT_EQ(h_text(), "152.4000");
  EXPECT_EQ(bar<QLabel>("_uom_label")->text(), "mm");
  choose(bar<QComboBox>("_uom_cb"), "cm");
  EXPECT_EQ(w_text(), "10.1600");
  EXPECT_EQ(dots(), std::make_tuple(812, 1218, 203));
  // One arrow step (0.001 cm) changes no dot count: the field shows its old value after the apply.
  QTest::keyClick(bar<QAbstractSpinBox>("_width_spin"), Qt::Key_Up);
  settle();
  EXPECT_EQ(dots(), std::make_tuple(812, 1218, 203));
  EXPECT_EQ(w_text(), "10.1600");
  type_field("_width_spin", "5.08");
  // 5.08 cm are 2 inches, so 2 times 203 dots.
  EXPECT_EQ(dots(), std::make_tuple(406, 1218, 203));
  EXPECT_TRUE(tab->history()._history.empty());  // a size alone is no undo step
}

TEST_F(SizeBar, WhateverIsTypedReachesItsMessageAndChangesNothing) {
  // A comma is not read as a decimal point, and inf is refused as no number. A custom resolution
  // must be a whole number above zero, so 250.5 is refused like 0 and -300.
  struct Case {
    const char* w;
    const char* dpi_box;
    const char* custom;
    const char* title;
    const char* text;
  } cases[] = {
      {"4,5", "203", "", "Invalid Size", "Width and height must be numbers."},
      {"four", "203", "", "Invalid Size", "Width and height must be numbers."},
      {"inf", "203", "", "Invalid Size", "Width and height must be numbers."},
      {"0", "203", "", "Invalid Size", "Width and height must be greater than zero."},
      {"-2", "203", "", "Invalid Size", "Width and height must be greater than zero."},
      {"4", "Custom", "250.5", "Invalid DPI", "Enter a valid DPI number (e.g. 203 or 300)."},
      {"4", "Custom", "0", "Invalid DPI", "Enter a valid DPI number (e.g. 203 or 300)."},
      {"4", "Custom", "-300", "Invalid DPI", "Enter a valid DPI number (e.g. 203 or 300)."},
  };
  load({elem("e_b", "box", {{"x", 203}})});
  for (const Case& c : cases) {
    boxes.clear();
    choose(bar<QComboBox>("_dpi_cb"), c.dpi_box);
    bar<QLineEdit>("_custom_dpi_entry")->setText(c.custom);
    // setText does not emit textEdited, which Qt keeps for typing, so the bar is told by hand.
    emit bar<QLineEdit>("_custom_dpi_entry")->textEdited(c.custom);
    type_field("_width_spin", c.w);
    ASSERT_FALSE(boxes.empty()) << c.w << " " << c.custom;
    // Only the first message is compared; the list is emptied before each case.
    EXPECT_EQ(boxes[0].title, c.title) << c.w << " " << c.custom;
    EXPECT_EQ(boxes[0].text, c.text) << c.w << " " << c.custom;
    EXPECT_EQ(dots(), std::make_tuple(812, 1218, 203)) << c.w;
    EXPECT_EQ(el("e_b")["x"], 203) << c.w;
  }
  // Leaving a field with something that cannot apply says nothing.
  boxes.clear();
  bar<QAbstractSpinBox>("_width_spin")->setFocus();
  // The custom resolution is still -300 from the last case. Moving the focus tries the same values
  // as Return did, but without a message.
  bar<QAbstractSpinBox>("_height_spin")->setFocus();
  settle();
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(bar<QLineEdit>("_custom_dpi_entry")->isVisible());
  choose(bar<QComboBox>("_dpi_cb"), "203");
  // The entry for a custom resolution is shown only while Custom is chosen.
  EXPECT_FALSE(bar<QLineEdit>("_custom_dpi_entry")->isVisible());
}

TEST_F(SizeBar, OrientationAndPresets) {
  load({elem("e_b", "box", {{"x", 203}})});
  tab->orientation_button()->click();
  // Width and height change places and the resolution stays, so the width field reads 1218 / 203 =
  // 6 inches.
  EXPECT_EQ(dots(), std::make_tuple(1218, 812, 203));
  EXPECT_EQ(tab->orientation_button()->text(), "↔ Landscape");
  EXPECT_TRUE(tab->orientation_button()->styleSheet().contains(TM().warn()));
  EXPECT_EQ(w_text(), "6.0000");
  tab->orientation_button()->click();
  EXPECT_EQ(dots(), std::make_tuple(812, 1218, 203));
  EXPECT_EQ(tab->orientation_button()->text(), "↕ Portrait");
  EXPECT_TRUE(tab->orientation_button()->styleSheet().contains(TM().info()));

  // Turned to landscape again, so that the preset has to bring the label and the button back to
  // portrait.
  tab->orientation_button()->click();
  choose(bar<QComboBox>("_preset_cb"), QString::fromUtf8("4\" × 6\"  (300 dpi)"));
  EXPECT_EQ(dots(), std::make_tuple(1200, 1800, 300));
  EXPECT_EQ(el("e_b")["x"], 203);  // a preset keeps the dots of the elements
  EXPECT_EQ(tab->orientation_button()->text(), "↕ Portrait");
  EXPECT_EQ(bar<QComboBox>("_dpi_cb")->currentText(), "300");
  EXPECT_TRUE(tab->history()._history.empty());
  // Choosing Custom is no size of its own and leaves the label as it was.
  choose(bar<QComboBox>("_preset_cb"), "Custom");
  EXPECT_EQ(dots(), std::make_tuple(1200, 1800, 300));
}

TEST_F(SizeBar, StartFromPrinterTakesItsPageAndResolution) {
  FakePrinterPort port;
  // Page width and height in dots, then the resolution: 4 by 6 inches at 600 dpi. Broken reports a
  // height of 0, and Gone is never added, so reading it fails.
  port.add_queue("Fine", {2400, 3600, 600, 600});
  port.add_queue("Broken", {812, 0, 203, 203});
  ScopedPrinterPort scoped(port);
  auto* cb = bar<QComboBox>("_printer_from_cb");
  cb->addItems({"Fine", "Broken", "Gone"});
  load({elem("e_b", "box", {{"x", 203}, {"width", 100}})});

  choose(cb, "Broken");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Printer Error");
  EXPECT_EQ(boxes[0].text, "Printer \"Broken\" returned unusable dimensions (812×0 @ 203 dpi).");
  choose(cb, "Gone");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[1].text.startsWith("Could not read dimensions from \"Gone\":\n"));
  EXPECT_EQ(dots(), std::make_tuple(812, 1218, 203));
  // The box returns to its placeholder after every choice, failed or not, so the same printer can
  // be chosen again.
  EXPECT_EQ(cb->currentText(), "— select printer —");

  choose(cb, "Fine");
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(dots(), std::make_tuple(2400, 3600, 600));
  // Unlike a preset, this rescales the elements: 203 dots at 203 dpi become 600, and a width of
  // 100 becomes 295.6, stored as 296.
  EXPECT_EQ(el("e_b")["x"], 600);
  EXPECT_EQ(el("e_b")["width"], 296);
  // 600 is not offered in the resolution box, so it goes to Custom and the number into the entry
  // beside it.
  EXPECT_EQ(bar<QComboBox>("_dpi_cb")->currentText(), "Custom");
  EXPECT_EQ(bar<QLineEdit>("_custom_dpi_entry")->text(), "600");
  EXPECT_TRUE(bar<QLineEdit>("_custom_dpi_entry")->isVisible());
  EXPECT_EQ(bar<QComboBox>("_preset_cb")->currentText(), "Custom");
  EXPECT_EQ(cb->currentText(), "— select printer —");
  // The printer is also remembered as the test printer; the two failed choices came earlier and do
  // not show here.
  EXPECT_EQ(_load_test_printer(), "Fine");
  EXPECT_EQ(tab->history()._history.size(), 1u);
}

}  // namespace
}  // namespace tavorin::test
