/*
 * Drives the image editor with simulated mouse and keyboard input and checks the edit record, the
 * controls and the drawn canvas against each other. FakeForm holds the state of the sticker form
 * and FakeFormView passes the editor's calls on to it, so a test sets up form, calls open() and
 * later reads back what the editor changed. The editor works on its own copy of the edits, which
 * reaches the form on Apply, while Reset puts the defaults there at once. Closed editors linger
 * until deferred deletions run, so the helpers run those explicitly.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "printing/ui/image_editor_dialog.h"
#include "support/fake_printer_port.h"

using namespace tavorin;
using namespace tavorin::test;

namespace {

// The sticker form as the editor sees it, recording what the editor does to it.
struct FakeForm {
  std::optional<QString> image_path;
  QString printer;
  bool landscape = false;
  ImageEdits edits = _default_edits();
  QStringList previews;
  int autosaves = 0;

};

// The fake as the editor reaches it.
struct FakeFormView : StickerForm {
  // Keeps a reference, so a change a test makes to form is seen the next time the editor asks.
  explicit FakeFormView(FakeForm& form) : f(form) {}
  std::optional<QString> image_path() const override { return f.image_path; }
  void show_preview(const QString& p) override { f.previews << p; }
  QString printer() const override { return f.printer; }
  bool landscape() const override { return f.landscape; }
  ImageEdits edits() const override { return f.edits; }
  void set_edits(const ImageEdits& e) override { f.edits = e; }
  void schedule_autosave() override { ++f.autosaves; }
  std::optional<std::int64_t> current_sticker_id() const override { return std::nullopt; }
  void set_image_path(const QString& p) override { f.image_path = p; }
  void reload_sticker_list() override {}
  FakeForm& f;
};

class ImageEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port.add_queue(QStringLiteral("Zebra_4x6"), {812, 1218, 203, 203});
    image = tmp.filePath(QStringLiteral("crate.png"));
    // A square, plain red picture: on the 850 x 1100 page it fills the width at scale 1.0, and its
    // colour is easy to find again on the canvas.
    QImage img(300, 300, QImage::Format_ARGB32);
    img.fill(0xffff0000);
    ASSERT_TRUE(img.save(image));
    form.image_path = image;
    parent.resize(200, 200);
  }
  void TearDown() override {
    // Deletes leftover editors while all the fixture members their context refers to still exist.
    // findChildren() returns a list of its own, so deleting children during the loop does not
    // disturb it.
    for (auto* d : parent.findChildren<ImageEditorDialog*>()) delete d;
  }

  ImageEditorContext context() {
    ImageEditorContext c;
    c.parent = &parent;
    c.port = &port;
    c.import_dpi = [] { return 300; };
    c.dialogs.warning = [this](QWidget*, const QString& t, const QString& x) { shown << t + "|" + x; };
    c.dialogs.choose_color = [this](QWidget*, const QString& title, const QColor& initial) {
      // The log keeps the colour the chooser was opened with. An unset colour_answer stands for a
      // cancelled chooser.
      shown << title + "|" + initial.name();
      return colour_answer;
    };
    return c;
  }

  // Returns null when the editor refuses to open. The wait is checked with EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  ImageEditorDialog* open() {
    ImageEditorDialog* d = open_image_editor(form_view, context());
    if (d) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
    }
    return d;
  }

  // The editors still open (a closed one is deleted on the next turn of the event loop).
  std::vector<ImageEditorDialog*> open_editors() {
    // deleteLater() normally takes effect in a running event loop, which a test body lacks, so the
    // pending deletions are sent by hand. Pointers to closed editors may dangle after this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<ImageEditorDialog*> out;
    for (auto* d : parent.findChildren<ImageEditorDialog*>())
      if (d->isVisible()) out.push_back(d);
    return out;
  }

  // A left-button drag on the canvas in one-pixel steps, as a hand would make it.
  static void drag(QWidget* canvas, QPoint from, QPoint to) {
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    const QPoint d = to - from;
    // One step per pixel along the longer axis. From (5, 5) to (200, 150) that is 195 steps, and
    // step 98 lands on (103, 78). With from equal to to there are no steps, so nothing is divided
    // by zero and only a press and a release remain.
    const int steps = std::max(std::abs(d.x()), std::abs(d.y()));
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(canvas, from + d * i / steps);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
  }

  // Double-clicking the label opens a line edit over the value; Return or the loss of focus ends
  // it. A failed ASSERT leaves only this helper, so the calling test goes on.
  static void type_into_label(SliderValueLabel* label, const QString& text, bool with_return = true) {
    QTest::mouseDClick(label, Qt::LeftButton);
    QLineEdit* entry = label->entry();
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->hasSelectedText());
    QTest::keyClicks(entry, text);  // replaces the selected value
    if (with_return) QTest::keyClick(entry, Qt::Key_Return);
    else entry->clearFocus();
    // Removes the finished entry now, so the next call starts from a label without one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QTemporaryDir tmp;
  FakePrinterPort port;
  FakeForm form;
  FakeFormView form_view{form};
  // Declared after port, form and form_view, so it is destroyed, along with any child editors,
  // before them.
  QWidget parent;
  QString image;
  QStringList shown;
  std::optional<QColor> colour_answer;
};

// Reads the button's style sheet as text, not its pixels. Rewording that style, even by a space
// after the colon, would make these checks fail.
bool highlighted(QPushButton* b) { return b->styleSheet().contains(QStringLiteral("color:white")); }

}  // namespace

TEST_F(ImageEditorTest, OpensOnTheFormsPageOrWarnsWithoutAnImage) {
  form.image_path.reset();
  EXPECT_EQ(open(), nullptr);
  EXPECT_EQ(shown, QStringList{"No Image|Please select an image first."});

  form.image_path = image;
  // Without a printer, or with a queue the port does not know, the page is 850 x 1100; a known
  // queue gives its own size. Landscape swaps the two sides.
  struct Case {
    QString printer;
    bool landscape;
    QSize page;
  } cases[] = {
      {"", false, {850, 1100}},          {"", true, {1100, 850}},
      {"Zebra_4x6", false, {812, 1218}}, {"Zebra_4x6", true, {1218, 812}},
      {"Gone_Queue", false, {850, 1100}},
  };
  for (const Case& c : cases) {
    form.printer = c.printer;
    form.landscape = c.landscape;
    ImageEditorDialog* d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(QSize(d->page_canvas().W, d->page_canvas().H), c.page) << c.printer.toStdString() << c.landscape;
    d->reject();
  }
  form.edits.scale = 1.25;
  form.edits.rotation = 30;
  form.edits.text_size = 12;
  form.edits.text_font = "Georgia";
  ImageEditorDialog* d = open();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("🎨 Image Editor"));
  EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(d->canvas()->size(), QSize(540, 400));
  // Scale is kept as a factor and shown in percent, 1.25 as 125%, while rotation and text size are
  // shown as stored.
  EXPECT_EQ(d->scale_label()->text(), "125%");
  EXPECT_EQ(d->rotation_label()->text(), "30°");
  EXPECT_EQ(d->size_label()->text(), "12%");
  EXPECT_EQ(d->font_box()->currentText(), "Georgia");
  EXPECT_EQ(d->font_box()->count(), 11);
  // Only the four values above were changed, so the alignments are still the defaults: image
  // centred, caption at the bottom.
  EXPECT_TRUE(highlighted(d->snap_button("align_h", "center")));
  EXPECT_TRUE(highlighted(d->snap_button("text_align_v", "bottom")));
  EXPECT_FALSE(highlighted(d->snap_button("align_h", "left")));
}

TEST_F(ImageEditorTest, MouseDragMovesTheImageAndSnapButtonsTakeOverAgain) {
  ImageEditorDialog* d = open();
  ASSERT_TRUE(d);
  const EditorCanvas c = d->page_canvas();
  // A press on empty canvas fixes the centred place.
  QTest::mouseClick(d->canvas(), Qt::LeftButton, {}, QPoint(5, 5));
  // Until a position is fixed both fields are unset and the alignment places the image. They must
  // be checked before they are dereferenced below.
  ASSERT_TRUE(d->edits().pos_x && d->edits().pos_y);
  EXPECT_NEAR(*d->edits().pos_x, 0.0, 1e-12);
  // Positions are fractions of the page measured to the image's top-left corner. The image is 850
  // high on a page of 1100, so it starts at 125 / 1100 = 0.1136.
  EXPECT_NEAR(*d->edits().pos_y, (1100 - 850) / 2.0 / 1100, 1e-12);
  EXPECT_EQ(d->edits().align_h, "center") << "a press alone changes no alignment";

  const QPointF start(*d->edits().pos_x, *d->edits().pos_y);
  const QPoint grab = d->shapes().image->center().toPoint();
  // Written out instead of using drag(), because the cursor has to be looked at between press and
  // release.
  QTest::mousePress(d->canvas(), Qt::LeftButton, {}, grab);
  EXPECT_EQ(d->canvas()->cursor().shape(), Qt::SizeAllCursor);
  for (int i = 1; i <= 40; ++i) QTest::mouseMove(d->canvas(), grab + QPoint(i, i / 2));
  QTest::mouseRelease(d->canvas(), Qt::LeftButton, {}, grab + QPoint(40, 20));
  EXPECT_EQ(d->canvas()->cursor().shape(), Qt::ArrowCursor);
  // Canvas pixels become page fractions through the displayed page size. The page is about 278.18
  // pixels wide and 360 high, so 40 across adds 0.1438 and 20 down adds 0.0556.
  EXPECT_NEAR(*d->edits().pos_x, start.x() + 40 / (c.W * c.s), 1e-12);
  EXPECT_NEAR(*d->edits().pos_y, start.y() + 20 / (c.H * c.s), 1e-12);
  EXPECT_EQ(d->edits().align_h, "left");
  EXPECT_EQ(d->edits().align_v, "top");
  EXPECT_TRUE(highlighted(d->snap_button("align_h", "center"))) << "a drag does not restyle the snap buttons";
  // The canvas shows the moved image where the rectangle says.
  const QRectF r = *d->shapes().image;
  // Samples a point 6 pixels inside the left edge at mid-height. The mask drops the alpha byte,
  // leaving the red from SetUp.
  EXPECT_EQ(d->canvas()->picture().pixel(int(r.left()) + 6, int(r.center().y())) & 0xffffff, 0xff0000u);

  QTest::mouseClick(d->snap_button("align_h", "center"), Qt::LeftButton);
  // A horizontal snap clears the vertical position too, so from here both directions follow the
  // alignment again.
  EXPECT_FALSE(d->edits().pos_x);
  EXPECT_FALSE(d->edits().pos_y);
  QTest::mouseClick(d->snap_button("align_v", "bottom"), Qt::LeftButton);
  EXPECT_EQ(d->edits().align_v, "bottom");
  EXPECT_TRUE(highlighted(d->snap_button("align_v", "bottom")));
  EXPECT_FALSE(highlighted(d->snap_button("align_v", "top")));
  EXPECT_NEAR(d->shapes().image->bottom(), c.y0 + c.disp_h, 1e-9);
}

TEST_F(ImageEditorTest, CornerDragScalesAndTheScaleControlsFollow) {
  ImageEditorDialog* d = open();
  ASSERT_TRUE(d);
  const QRectF r = *d->shapes().image;  // 278.18 canvas pixels wide at scale 1.0
  const QPoint corner = r.bottomRight().toPoint();
  QTest::mousePress(d->canvas(), Qt::LeftButton, {}, corner);
  EXPECT_EQ(d->canvas()->cursor().shape(), Qt::SizeFDiagCursor);
  for (int i = 1; i <= 139; ++i) QTest::mouseMove(d->canvas(), corner + QPoint(i, 0));
  QTest::mouseRelease(d->canvas(), Qt::LeftButton, {}, corner + QPoint(139, 0));
  // The press point was rounded to a whole pixel; the scale follows the pixels moved.
  EXPECT_NEAR(d->edits().scale, 1.0 + 139 / r.width(), 1e-9);
  // 139 / 278.18 = 0.49968, so the record holds 1.49968 while the slider and label round it to
  // 150.
  EXPECT_EQ(d->scale_slider()->value(), 150);
  EXPECT_EQ(d->scale_label()->text(), "150%");
  // The corner opposite the dragged one stays fixed, here the top-left.
  EXPECT_NEAR(d->shapes().image->left(), r.left(), 1e-9);
  EXPECT_NEAR(d->shapes().image->top(), r.top(), 1e-9);

  // A left-hand corner dragged far to the right: the smallest scale, about the bottom-right corner.
  const QRectF now = *d->shapes().image;
  // The image is now about 417 pixels wide, so 500 pixels is more than its whole width and the
  // scale stops at its lower limit instead of turning negative.
  drag(d->canvas(), now.topLeft().toPoint(), now.topLeft().toPoint() + QPoint(500, 0));
  EXPECT_DOUBLE_EQ(d->edits().scale, 0.05);
  EXPECT_EQ(d->scale_label()->text(), "5%");
  EXPECT_NEAR(d->shapes().image->right(), now.right(), 1e-9);
  EXPECT_NEAR(d->shapes().image->bottom(), now.bottom(), 1e-9);
}

TEST_F(ImageEditorTest, ValueLabelsTakeTypedWholeNumbers) {
  ImageEditorDialog* d = open();
  ASSERT_TRUE(d);
  type_into_label(d->scale_label(), "900");
  // Typed numbers outside the range are brought to its nearest end: 900 becomes 500%, and below,
  // -20 becomes 0 degrees and a text size of 1 becomes 2.
  EXPECT_DOUBLE_EQ(d->edits().scale, 5.0);
  EXPECT_EQ(d->scale_slider()->value(), 500);
  EXPECT_EQ(d->scale_label()->text(), "500%");
  EXPECT_FALSE(d->scale_label()->entry());

  // Text that is no whole number is dropped and the label shows the old value again; 12.5 is not
  // rounded to 12 or 13.
  type_into_label(d->scale_label(), "abc");
  EXPECT_DOUBLE_EQ(d->edits().scale, 5.0);
  EXPECT_EQ(d->scale_label()->text(), "500%");
  type_into_label(d->scale_label(), "12.5");
  EXPECT_DOUBLE_EQ(d->edits().scale, 5.0) << "not a whole number";

  type_into_label(d->rotation_label(), "45", false);  // leaving the entry applies it too
  EXPECT_EQ(d->edits().rotation, 45);
  EXPECT_EQ(d->rotation_label()->text(), "45°");
  type_into_label(d->rotation_label(), "-20");
  EXPECT_EQ(d->edits().rotation, 0);
  type_into_label(d->size_label(), "1");
  EXPECT_EQ(d->edits().text_size, 2);
  EXPECT_EQ(d->size_label()->text(), "2%");

  // After a corner drag the scale is between whole percents; typing the shown value applies it.
  type_into_label(d->scale_label(), "100");
  const QPoint corner = d->shapes().image->bottomRight().toPoint();
  // Seven pixels give 1 + 7 / 278.18 = 1.0252, shown as 103. Typing 103 has to set exactly 1.03,
  // although the slider already stands there and QSlider emits no valueChanged for an unchanged
  // value.
  drag(d->canvas(), corner, corner + QPoint(7, 0));
  const int shown_value = d->scale_slider()->value();
  EXPECT_NE(d->edits().scale, shown_value / 100.0);
  type_into_label(d->scale_label(), QString::number(shown_value));
  EXPECT_DOUBLE_EQ(d->edits().scale, shown_value / 100.0);
}

TEST_F(ImageEditorTest, CaptionControlsEditTheRecord) {
  ImageEditorDialog* d = open();
  ASSERT_TRUE(d);
  // There is no caption shape, and so nothing to drag, while the text is empty.
  EXPECT_FALSE(d->shapes().caption);
  QTest::keyClicks(d->text_entry(), "Fragile");
  EXPECT_EQ(d->edits().text, "Fragile");
  ASSERT_TRUE(d->shapes().caption);
  // Emitting activated by hand imitates a pick from the list. The box itself is left without a
  // current entry, so the font has to come from the index the signal carries.
  d->font_box()->setCurrentIndex(-1);
  d->font_box()->activated(d->font_box()->findText("Impact"));
  EXPECT_EQ(d->edits().text_font, "Impact");
  d->size_slider()->setValue(20);
  EXPECT_EQ(d->edits().text_size, 20);
  EXPECT_EQ(d->size_label()->text(), "20%");

  QTest::mouseClick(d->colour_button(), Qt::LeftButton);  // cancelled
  EXPECT_EQ(d->edits().text_color, "#000000");
  colour_answer = QColor(0xff, 0x00, 0x00);
  QTest::mouseClick(d->colour_button(), Qt::LeftButton);
  EXPECT_EQ(d->edits().text_color, "#ff0000");
  // The cancelled first try left the colour alone, so the second chooser also opened on black.
  EXPECT_EQ(shown.back(), "Text Color|#000000");
  EXPECT_TRUE(d->colour_swatch()->styleSheet().contains("#ff0000"));

  // The caption is dragged by its box; the snap buttons put it back on its alignment.
  const QRectF cap = *d->shapes().caption;
  drag(d->canvas(), cap.center().toPoint(), cap.center().toPoint() + QPoint(0, -30));
  ASSERT_TRUE(d->edits().text_pos_x && d->edits().text_pos_y);
  EXPECT_NEAR(d->shapes().caption->top(), cap.top() - 30, 1e-6);
  EXPECT_NEAR(d->shapes().caption->left(), cap.left(), 1e-6);
  QTest::mouseClick(d->snap_button("text_align_h", "left"), Qt::LeftButton);
  EXPECT_FALSE(d->edits().text_pos_x);
  EXPECT_EQ(d->edits().text_align_h, "left");
  // Left alignment leaves a margin of 10 page units, about 3.3 canvas pixels at this page's
  // display factor of roughly 0.327.
  EXPECT_NEAR(d->shapes().caption->left(), d->page_canvas().x0 + 10 * d->page_canvas().s, 1e-9);
}

TEST_F(ImageEditorTest, ApplyResetAndCancel) {
  ImageEditorDialog* d = open();
  ASSERT_TRUE(d);
  type_into_label(d->scale_label(), "80");
  QTest::mouseClick(d->cancel_button(), Qt::LeftButton);
  EXPECT_EQ(form.edits, _default_edits()) << "Cancel drops the working copy";
  EXPECT_TRUE(open_editors().empty());

  d = open();
  type_into_label(d->scale_label(), "80");
  QTest::keyClicks(d->text_entry(), "Keep dry");
  // Copied before Apply, because the click closes the editor and d must not be used afterwards.
  const ImageEdits worked = d->edits();
  QTest::mouseClick(d->apply_button(), Qt::LeftButton);
  EXPECT_EQ(form.edits, worked);
  EXPECT_EQ(form.previews, QStringList{image});
  EXPECT_EQ(form.autosaves, 1);
  EXPECT_TRUE(open_editors().empty());

  // Reset: the form has the defaults at once, its preview is drawn again and a new editor opens on them.
  d = open();
  QTest::mouseClick(d->reset_button(), Qt::LeftButton);
  EXPECT_EQ(form.edits, _default_edits());
  EXPECT_EQ(form.previews.size(), 2);
  // The new editor was opened by the reset itself, not by open(), so it has to be looked up among
  // the parent's children. The lookup may delete the old editor; the check below compares only the
  // address in d.
  auto editors = open_editors();
  ASSERT_EQ(editors.size(), 1u);
  EXPECT_NE(editors[0], d);
  EXPECT_EQ(editors[0]->edits(), _default_edits());
  EXPECT_EQ(editors[0]->scale_label()->text(), "100%");
  EXPECT_TRUE(editors[0]->text_entry()->text().isEmpty());
  QTest::mouseClick(editors[0]->cancel_button(), Qt::LeftButton);
  EXPECT_EQ(form.edits, _default_edits()) << "Reset then Cancel keeps the defaults";
  // Still the one from Apply: neither Reset nor Cancel schedules an autosave.
  EXPECT_EQ(form.autosaves, 1);
}

TEST_F(ImageEditorTest, AnImageThatDoesNotLoadLeavesThePositionAlone) {
  const QString broken = tmp.filePath(QStringLiteral("broken.png"));
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Starts like a PNG but has no image data, so the file exists and can be read yet cannot be
  // decoded.
  f.write("\x89PNG\r\n\x1a\n not really");
  f.close();
  form.image_path = broken;
  ImageEditorDialog* d = open();
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->image_loaded());
  const EditorCanvas c = d->page_canvas();
  // The middle of the page is plain white, where a loaded image would have been drawn.
  EXPECT_EQ(d->canvas()->picture().pixel(c.x0 + c.disp_w / 2, c.y0 + c.disp_h / 2), 0xffffffffu);
  drag(d->canvas(), QPoint(5, 5), QPoint(200, 150));   // the placeholder
  drag(d->canvas(), QPoint(10, 10), QPoint(100, 10));  // its corner
  // Neither drag leaves a trace: with no image loaded there is no size to turn pixels into a
  // position or a scale.
  EXPECT_FALSE(d->edits().pos_x);
  EXPECT_FALSE(d->edits().pos_y);
  EXPECT_DOUBLE_EQ(d->edits().scale, 1.0);
  // The caption and the rotation do not need the image, so they are still edited and Apply hands
  // them to the form, with the position left unset.
  QTest::keyClicks(d->text_entry(), "Still editable");
  type_into_label(d->rotation_label(), "90");
  QTest::mouseClick(d->apply_button(), Qt::LeftButton);
  EXPECT_EQ(form.edits.text, "Still editable");
  EXPECT_EQ(form.edits.rotation, 90);
  EXPECT_FALSE(form.edits.pos_x);
}
