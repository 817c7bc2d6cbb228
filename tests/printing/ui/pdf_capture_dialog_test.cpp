/*
 * Drives the capture dialog, the save dialog and the menu command with mouse and key events, then
 * checks pixels, label texts and stored files. The fixture writes a three-page PDF and a picture
 * into a temporary folder and swaps the message and file dialogs for recorders that append lines
 * to one shared list. Tests of the capture dialog get it from open(), which returns after the
 * first render, and select by dragging. Tests of saving and of the menu command give PdfCapture a
 * context of lambdas, whose exec_modal acts on the dialog directly instead of running it.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>

#include "../pdf_fixtures.h"
#include "core/sqlite_db.h"
#include "printing/pdf_capture.h"
#include "printing/ui/pdf_capture_dialog.h"
#include "support/fake_printer_port.h"
#include "support/pin_check_fake.h"

using namespace tavorin;
using namespace tavorin::test;

namespace {

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = tmp.filePath("labels.pdf");
    // The tests rely on pages of 144×72 px at 72 dpi, coloured red, green and blue in that order,
    // so one pixel tells which page was rendered.
    ASSERT_TRUE(write_coloured_pages(pdf, 3));
    picture = tmp.filePath("photo.png");
    QImage img(400, 300, QImage::Format_ARGB32);
    // Each pixel carries its own position, red for x and green for y, both modulo 256: (100, 50)
    // becomes the colour (100, 50, 128). A cut can thus be checked for its exact place as well as
    // its size.
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) img.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    ASSERT_TRUE(img.save(picture));
  }

  ToolDialogs recording() {
    ToolDialogs d;
    // Builds one recorder per kind; each adds "kind|title|text" to shown and returns at once, so
    // no box blocks a test.
    const auto note = [this](const char* kind) {
      return [this, kind](QWidget*, const QString& t, const QString& x) { shown << QString(kind) + "|" + t + "|" + x; };
    };
    d.warning = note("warning");
    d.error = note("error");
    d.information = note("information");
    // Answers with file_to_open, which is empty until a test sets it; empty stands for a cancelled
    // choice.
    d.open_file = [this](QWidget*, const QString& title, const QString& dir, const QStringList& filters) {
      shown << "open|" + title + "|" + dir + "|" + filters.join(";;");
      return file_to_open;
    };
    return d;
  }

  // A capture dialog shown and its first render waited for.
  std::unique_ptr<CaptureDialog> open(const QString& path, int dpi = 72) {
    CaptureDialog::Setup s;
    s.path = path;
    s.import_dpi = dpi;
    s.dialogs = recording();
    auto d = std::make_unique<CaptureDialog>(nullptr, s);
    d->show();
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and does not compile
    // in a function that returns the dialog.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    QSignalSpy done(d.get(), &CaptureDialog::rendered);
    EXPECT_TRUE(done.wait(10000));
    return d;
  }

  // Moves in ten steps, as a hand would, so the dialog sees moves with the button down: from (80,
  // 40) to (160, 120) the fifth is at (120, 80). The points are in viewport pixels, not in page
  // pixels.
  static void drag(QWidget* viewport, QPoint from, QPoint to) {
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(viewport, from + (to - from) * i / 10);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
  }

  QTemporaryDir tmp;
  QString pdf, picture, file_to_open;
  QStringList shown;
};

}  // namespace

TEST_F(CaptureTest, ADocumentOpensOnPageOneFittedAndPagesAndResolutionChange) {
  auto d = open(pdf, 72);
  EXPECT_EQ(d->windowTitle(), "PDF / Image Capture");
  EXPECT_TRUE(d->document_mode());
  EXPECT_TRUE(d->page_box()->isVisible());
  EXPECT_EQ(d->page_count_label()->text(), "of 3");
  EXPECT_EQ(d->page_box()->maximum(), 3);
  EXPECT_EQ(d->image().size(), QSize(144, 72));
  EXPECT_EQ(d->image().pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_DOUBLE_EQ(d->scale(), 1.0) << "a page smaller than the canvas keeps 100 %";
  EXPECT_EQ(d->zoom_label()->text(), "100%");
  EXPECT_EQ(d->status()->text(), "144×72 px  |  100%  |  Click and drag to select a region");

  // One zoom step multiplies by 1.25, and one step out divides by it.
  QTest::mouseClick(d->zoom_in_button(), Qt::LeftButton);
  EXPECT_EQ(d->zoom_label()->text(), "125%");
  // The arrow to page 2 keeps the zoom.
  QTest::keyClick(d->page_box(), Qt::Key_Up);
  EXPECT_EQ(d->page(), 2);
  EXPECT_EQ(d->image().pixel(10, 10), qRgb(0, 255, 0));
  EXPECT_EQ(d->zoom_label()->text(), "125%");
  // Beyond the last page the box stays on it.
  QTest::keyClick(d->page_box(), Qt::Key_Up);
  QTest::keyClick(d->page_box(), Qt::Key_Up);
  EXPECT_EQ(d->page(), 3);
  EXPECT_EQ(d->page_box()->value(), 3);
  EXPECT_EQ(d->image().pixel(10, 10), qRgb(0, 0, 255));
  // A typed page beyond the last one is limited to it, and a typed page within goes there.
  for (const auto& [typed, page] : {std::pair{"9", 3}, std::pair{"1", 1}, std::pair{"9", 3}, std::pair{"0", 1}}) {
    // Selected first, so the typed digit replaces the old number instead of joining it. The second
    // "9" brings the box back to page 3, so that "0" ending on page 1 is a real move.
    d->page_box()->selectAll();
    QTest::keyClicks(d->page_box(), typed);
    QTest::keyClick(d->page_box(), Qt::Key_Return);
    EXPECT_EQ(d->page(), page) << typed;
    EXPECT_EQ(d->page_box()->value(), page) << typed;
    EXPECT_EQ(d->page_box()->text(), QString::number(page)) << typed;
  }
  // A new resolution re-renders the same page at the same zoom, so it shows larger.
  d->dpi_box()->setValue(144);
  // Unlike the first render, this one has to be finished when the click returns, as the next lines
  // read its result without a wait.
  QTest::mouseClick(d->rerender_button(), Qt::LeftButton);
  EXPECT_EQ(d->image().size(), QSize(288, 144));
  EXPECT_EQ(d->zoom_label()->text(), "125%");
  // 288×144 px times 1.25: the zoom applies to rendered pixels, not to the size on paper.
  EXPECT_EQ(d->canvas()->display_size(), QSize(360, 180));
  QTest::mouseClick(d->fit_button(), Qt::LeftButton);
  EXPECT_EQ(d->zoom_label()->text(), "100%");
}

TEST_F(CaptureTest, ADraggedRectangleCutsTheFullResolutionPage) {
  auto d = open(picture);
  EXPECT_FALSE(d->document_mode());
  EXPECT_FALSE(d->page_box()->isVisible());
  EXPECT_FALSE(d->dpi_box()->isVisible());
  // 1 / 1.25 = 0.8, so the 400×300 picture is shown as 320×240 and view and page pixels differ
  // from here on.
  QTest::mouseClick(d->zoom_out_button(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(d->scale(), 0.8);
  QWidget* view = d->canvas()->viewport();
  EXPECT_FALSE(d->capture_button()->isEnabled());
  // 90 px tall but 2 px wide: one short side is enough to refuse the selection.
  drag(view, QPoint(10, 10), QPoint(12, 100));
  EXPECT_EQ(d->status()->text(), "Selection too small — click and drag a larger area.");
  EXPECT_FALSE(d->capture_button()->isEnabled());
  drag(view, QPoint(80, 40), QPoint(160, 120));
  ASSERT_TRUE(d->selection());
  // View pixels are divided by 0.8: (80, 40) becomes (100, 50) and (160, 120) becomes (200, 150),
  // which leaves 100×100 page pixels.
  EXPECT_EQ(*d->selection(), QRect(100, 50, 100, 100));
  EXPECT_EQ(d->status()->text(), "Selected 100×100 px  |  Click 'Capture Selection' to create a sticker");
  EXPECT_TRUE(d->capture_button()->isEnabled());
  // A new press drops the selection.
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(d->selection());
  EXPECT_FALSE(d->capture_button()->isEnabled());
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, 5));
  // The same two corners dragged backwards must give the same rectangle, not one of negative size.
  drag(view, QPoint(160, 120), QPoint(80, 40));
  QTest::mouseClick(d->capture_button(), Qt::LeftButton);
  ASSERT_TRUE(d->cut());
  EXPECT_EQ(d->cut()->size(), QSize(100, 100));
  // The corner colours are those of (100, 50) and (199, 149) in the picture, so the cut comes from
  // the full-size page and not from the view at 80 %.
  EXPECT_EQ(d->cut()->pixel(0, 0), qRgb(100, 50, 128));
  EXPECT_EQ(d->cut()->pixel(99, 99), qRgb(199, 149, 128));
  EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(CaptureTest, ZoomedFarInOnlyTheVisiblePartIsResampledAndTheWheelScrolls) {
  auto d = open(pdf, 300);  // 600 x 300 at 300 dpi
  // 1.25 to the 11th power is already above 10, so 20 clicks run into the 1000 % limit.
  for (int i = 0; i < 20; ++i) QTest::mouseClick(d->zoom_in_button(), Qt::LeftButton);
  EXPECT_EQ(d->zoom_label()->text(), "1000%");
  EXPECT_EQ(d->canvas()->display_size(), QSize(6000, 3000));
  // Paints at once, so that resampled_region() speaks of this zoom and not of an earlier paint.
  d->canvas()->viewport()->repaint();
  const QSize view = d->canvas()->viewport()->size();
  // The work per paint is bounded by the viewport, however large the 6000×3000 display size grows.
  EXPECT_LE(d->canvas()->resampled_region().width(), view.width());
  EXPECT_LE(d->canvas()->resampled_region().height(), view.height());
  QScrollBar* v = d->canvas()->verticalScrollBar();
  QScrollBar* h = d->canvas()->horizontalScrollBar();
  const QPoint centre = d->canvas()->viewport()->rect().center();
  // A wheel notch is 120 units, so -240 is two notches down, and each moves the bar by one single
  // step.
  QWheelEvent down(centre, d->canvas()->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -240), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(d->canvas()->viewport(), &down);
  EXPECT_EQ(v->value(), 2 * v->singleStep());
  // With Shift the same vertical wheel movement goes to the horizontal bar.
  QWheelEvent right(centre, d->canvas()->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::ShiftModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(d->canvas()->viewport(), &right);
  EXPECT_EQ(h->value(), h->singleStep());
  // A drag in the scrolled view selects in page pixels.
  drag(d->canvas()->viewport(), QPoint(10, 10), QPoint(60, 110));
  ASSERT_TRUE(d->selection());
  // At 1000 % ten view pixels make one page pixel, and the scroll offset is added before dividing.
  // The drag of 50×100 view pixels therefore selects 5×10 page pixels wherever the view stands.
  EXPECT_EQ(d->selection()->topLeft(), QPoint((h->value() + 10) / 10, (v->value() + 10) / 10));
  EXPECT_EQ(d->selection()->size(), QSize(5, 10));
  // From 10 down to 0.05 takes 24 divisions by 1.25, so 40 clicks reach the lower limit of 5 %.
  for (int i = 0; i < 40; ++i) QTest::mouseClick(d->zoom_out_button(), Qt::LeftButton);
  EXPECT_EQ(d->zoom_label()->text(), "5%");
}

TEST_F(CaptureTest, RenderFailuresSaySoAndKeepThePreviousPage) {
  const QString broken = tmp.filePath("broken.png");
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  f.close();
  // open() waits for rendered, so that signal has to come after a failed render as well.
  auto d = open(broken);
  EXPECT_TRUE(d->status()->text().startsWith("Error: Could not open image:\nbroken.png"));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith("error|Render Error|Could not open image:\nbroken.png"));
  QTest::mouseClick(d->zoom_in_button(), Qt::LeftButton);  // nothing to zoom
  EXPECT_TRUE(d->zoom_label()->text().isEmpty());

  auto doc = open(pdf, 72);
  QFile::remove(pdf);
  // Drops the error of the broken picture, so the count below is about the removed document alone.
  shown.clear();
  QTest::mouseClick(doc->rerender_button(), Qt::LeftButton);
  EXPECT_TRUE(doc->status()->text().startsWith("Error: "));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith("error|Render Error|"));
  EXPECT_EQ(doc->image().size(), QSize(144, 72)) << "the previous page stays";
}

TEST_F(CaptureTest, SaveDialogNamesAndStoresTheSticker) {
  const QString images = tmp.filePath("share/images");
  std::vector<std::pair<CapturedSticker, QString>> inserted;
  QStringList pins;
  // Flipped by drive while the save dialog is open, to make the PIN check refuse or the insert
  // fail at a chosen attempt.
  bool pin_answer = true, insert_fails = false;
  test::RecordingPinCheck pin{pins, pin_answer};
  test::FakePrinterPort printers;
  printers.add_queue("Zebra_4x6").add_queue("Office");
  int reloads = 0;
  CaptureContext c;
  c.dialogs = recording();
  c.port = &printers;
  c.shared_images_dir = [&] { return images; };
  c.pin = &pin;
  c.insert_sticker = [&](const CapturedSticker& s, const QString& path) {
    if (insert_fails) throw DbError("disk I/O error", 10);
    inserted.emplace_back(s, path);
  };
  c.library_changed = [&] { ++reloads; };
  // A fixed clock makes the number in the second file's name predictable.
  c.unix_seconds = [] { return qint64(1700000000); };
  QImage cut(500, 100, QImage::Format_ARGB32);
  cut.fill(qRgb(0, 0, 200));
  std::function<void(CaptureSaveDialog&)> drive;
  // Holds drive by reference, so giving drive a new script changes what the next dialog goes
  // through. The cast needs each dialog run from this context to be a CaptureSaveDialog. The
  // result is whatever the script's clicks left in the dialog.
  c.exec_modal = [&](QDialog& d) {
    auto& dialog = static_cast<CaptureSaveDialog&>(d);
    drive(dialog);
    return d.result();
  };

  drive = [&](CaptureSaveDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Save Captured Region as Sticker");
    EXPECT_EQ(d.size(), QSize(480, 500));
    EXPECT_EQ(d.size_label()->text(), "500×100 px");
    // The width decides: 400 / 500 = 0.8 is smaller than 220 / 100, so 500×100 becomes 400×80.
    EXPECT_EQ(d.thumbnail()->pixmap().size(), QSize(400, 80)) << "shrunk to fit 400 x 220";
    // Proposed from the file name without its extension, and selected so that typing replaces it.
    EXPECT_EQ(d.name_entry()->text(), "labels (captured)");
    EXPECT_EQ(d.name_entry()->selectedText(), "labels (captured)");
    EXPECT_EQ(d.printer_box()->currentText(), "Zebra_4x6");
    // Blanks count as no name, since the name is trimmed before it is checked.
    d.name_entry()->setText("   ");
    QTest::mouseClick(d.save_button(), Qt::LeftButton);
    EXPECT_EQ(shown.back(), "warning|Name Required|Please enter a name for the sticker.");
    d.name_entry()->setText("  Pallet: A/B  ");
    d.printer_box()->setCurrentIndex(1);
    QTest::keyClicks(d.tags_entry(), " fragile ");
    QTest::keyClicks(d.brands_entry(), "Acme");
    pin_answer = false;
    QTest::keyClick(d.brands_entry(), Qt::Key_Return);
    // Even the folder is missing, so the PIN must be asked before the first write.
    EXPECT_FALSE(QDir(images).exists()) << "a refused PIN writes nothing";
    pin_answer = true;
    insert_fails = true;
    QTest::keyClick(d.brands_entry(), Qt::Key_Return);
    EXPECT_EQ(shown.back(), "error|Database Error|The sticker could not be saved:\ndisk I/O error");
    // The insert is given the path of the picture, and when it throws, no picture may be left
    // behind in the folder.
    EXPECT_TRUE(QDir(images).entryList(QDir::Files).isEmpty()) << "no file without its row";
    insert_fails = false;
    QTest::keyClick(d.brands_entry(), Qt::Key_Return);  // Return anywhere saves
  };
  PdfCapture(c)._show_capture_save_dialog(cut, pdf);
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(inserted[0].first.name, "Pallet: A/B");
  EXPECT_EQ(inserted[0].first.printer, "Office");
  EXPECT_EQ(inserted[0].first.tags, "fragile");
  EXPECT_EQ(inserted[0].first.brands, "Acme");
  // The file name has "_" for ":" and "/" while blanks stay; the sticker itself keeps the name as
  // typed.
  EXPECT_EQ(inserted[0].second, images + "/Pallet_ A_B.png");
  EXPECT_EQ(QImage(inserted[0].second).size(), QSize(500, 100));
  // One reload after four attempts: the three that saved nothing must not announce a change.
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(shown.back(), "information|Sticker Added|'Pallet: A/B' has been added to your sticker library.");
  // Three questions for four attempts: the blank name was turned down before the PIN was asked.
  EXPECT_EQ(pins, (QStringList{"save sticker", "save sticker", "save sticker"}));

  // The same name again: a second sticker and a second file.
  drive = [](CaptureSaveDialog& d) {
    d.name_entry()->setText("Pallet: A/B");
    QTest::mouseClick(d.save_button(), Qt::LeftButton);
  };
  PdfCapture(c)._show_capture_save_dialog(cut, pdf);
  ASSERT_EQ(inserted.size(), 2u);
  // The plain name is taken by the first sticker, so the time is appended and the earlier file is
  // not overwritten.
  EXPECT_EQ(inserted[1].second, images + "/Pallet_ A_B_1700000000.png");
  // A folder that cannot hold the file: "Save Error", and the dialog stays.
  QDir(images).removeRecursively();
  // A plain file at the folder's path blocks both creating the folder and writing into it, without
  // relying on access rights.
  QFile blocker(images);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  drive = [&](CaptureSaveDialog& d) {
    QTest::mouseClick(d.save_button(), Qt::LeftButton);
    EXPECT_TRUE(shown.back().startsWith("error|Save Error|Could not save image:\n")) << shown.back().toStdString();
    EXPECT_TRUE(d.isVisible() || d.result() != QDialog::Accepted);
  };
  PdfCapture(c)._show_capture_save_dialog(cut, pdf);
  // The picture comes first: if it cannot be stored, no row is inserted.
  EXPECT_EQ(inserted.size(), 2u);
}

TEST_F(CaptureTest, TheMenuCommandPicksTheFileAndRemembersItsFolder) {
  CaptureContext c;
  c.dialogs = recording();
  std::optional<QString> last = QStringLiteral("/srv/scans");
  c.last_browse_dir = [&] { return last; };
  c.set_last_browse_dir = [&](const QString& f) { last = f; };
  int opened = 0;
  // Counts the dialog without running it; 0 is QDialog::Rejected.
  c.exec_modal = [&](QDialog& d) {
    ++opened;
    EXPECT_TRUE(qobject_cast<CaptureDialog*>(&d));
    return 0;
  };
  PdfCapture(c).pdf_image_capture();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0], "open|Open File for Capture|/srv/scans|"
                      "Supported files (*.pdf *.eps *.ai *.png *.jpg *.jpeg *.bmp *.tif *.tiff *.gif *.webp *.psd);;"
                      "PDF / Vector (*.pdf *.eps *.ai);;"
                      "Image files (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.gif *.webp *.psd);;All files (*)");
  EXPECT_EQ(opened, 0) << "no file chosen: nothing opens";
  file_to_open = pdf;
  PdfCapture(c).pdf_image_capture();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(last, tmp.path());
}
