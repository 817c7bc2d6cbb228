// The image tools in the real main window: the sticker form's "🎨" opens the editor on the form's
// own edits, and what the editor applies is what the form saves.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QListWidget>
#include <QSignalSpy>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/workbench.h"
#include "core/theme_manager.h"
#include "library/tree_item_id.h"
#include "library/ui/sticker_manager_tab.h"
#include "printing/ui/find_missing_image_dialog.h"
#include "printing/ui/image_editor_dialog.h"
#include "printing/ui/pdf_capture_dialog.h"
#include "../printing/pdf_fixtures.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

// GoogleTest builds a new fixture for each test, so each starts with its own database folder,
// window and picture. env is declared before window and is therefore destroyed after it.
class ImageToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    image = env.path("crate.png");
    QImage img(200, 100, QImage::Format_ARGB32);
    img.fill(0xff2040c0);
    ASSERT_TRUE(img.save(image));
    window.resize(1400, 900);
    app = &(new Workbench(window))->shell();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    tab = window.findChild<StickerManagerTab*>();
    ASSERT_TRUE(tab);
    QTest::qWait(200);
  }
  // Runs while window and env still exist, and also after a SetUp that stopped early, when app is
  // still null and the delete does nothing.
  void TearDown() override {
    delete app;
    reset_TM();
  }

  // Takes the first button in the window whose text matches exactly. A missing one is recorded as
  // a failure and gives null.
  QPushButton* button(const QString& text) {
    for (auto* b : window.findChildren<QPushButton*>())
      if (b->text() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }

  // The click returns with the editor still open, so the test can work on it directly without a
  // timer. Gives null when no editor came up.
  ImageEditorDialog* open_editor() {
    QTest::mouseClick(button("🎨"), Qt::LeftButton);
    auto* d = window.findChild<ImageEditorDialog*>();
    if (d) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
    }
    return d;
  }

  QString sql(const QString& s) { return sqlite3_cli(env.db_path(), s); }

  test::TestEnv env;
  QMainWindow window;
  StickerApp* app = nullptr;
  StickerManagerTab* tab = nullptr;
  QString image;
};

TEST_F(ImageToolsTest, TheEditorAppliesToTheFormAndTheFormSavesIt) {
  // Without an image the form's button warns.
  bool warned = false;
  // Scheduled before the click, because the click does not return until the warning box is closed.
  // The box is closed whatever it says, so a wrong text fails the test and does not hang it.
  QTimer::singleShot(50, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      warned = box->windowTitle() == "No Image" && box->text() == "Please select an image first.";
      box->done(QMessageBox::Ok);
    }
  });
  QTest::mouseClick(button("🎨"), Qt::LeftButton);
  EXPECT_TRUE(warned);

  tab->name_entry()->setText("Crate");
  tab->take_image(image, "Crate");
  tab->orientation_var()->set("landscape");
  ImageEditorDialog* d = open_editor();
  ASSERT_TRUE(d);
  EXPECT_EQ(QSize(d->page_canvas().W, d->page_canvas().H), QSize(1100, 850)) << "no printer: 850 x 1100, turned";
  const QPoint grab = d->shapes().image->center().toPoint();
  QTest::mousePress(d->canvas(), Qt::LeftButton, {}, grab);
  // Thirty moves of one pixel to the left, as a real drag would send them, with the release at the
  // last position.
  for (int i = 1; i <= 30; ++i) QTest::mouseMove(d->canvas(), grab + QPoint(-i, 0));
  QTest::mouseRelease(d->canvas(), Qt::LeftButton, {}, grab + QPoint(-30, 0));
  // Copied before Apply is clicked, so the form can be compared with what the editor held at that
  // moment.
  const ImageEdits applied = d->edits();
  ASSERT_TRUE(applied.pos_x);
  const QPixmap before = tab->preview_label()->pixmap();
  QTest::mouseClick(d->apply_button(), Qt::LeftButton);
  EXPECT_EQ(tab->edits(), applied);
  EXPECT_NE(tab->preview_label()->pixmap().toImage(), before.toImage()) << "the preview is drawn again";

  // The form stores the applied record; the CLI reads it back.
  tab->printer_var->set("Any_Queue");
  ASSERT_TRUE(tab->save_sticker());
  // The CLI prints the two columns joined by "|", so a stored row splits into exactly two parts.
  const QStringList stored =
      sql("SELECT json_extract(edits, '$.pos_x'), json_extract(edits, '$.align_h') FROM stickers").split('|');
  ASSERT_EQ(stored.size(), 2);
  // The number has been through JSON and printed text, so it is compared within a tiny tolerance
  // and not bit for bit.
  EXPECT_NEAR(stored[0].toDouble(), *applied.pos_x, 1e-12);
  EXPECT_EQ(stored[1], "left");
}

TEST_F(ImageToolsTest, FindingAMissingImageRepointsTheStickerAndItsNeighbours) {
  // Deep enough that the folders walked up from the old one stay inside this test's folder.
  const QString old_dir = env.path("w/x/y/old/labels"), new_dir = env.path("w/x/y/new/labels");
  QDir().mkpath(new_dir + "/boxes");
  for (const char* f : {"/crate.png", "/lid.png", "/boxes/tape.png"}) ASSERT_TRUE(QFile::copy(image, new_dir + f));
  const auto insert = [this](const QString& name, const QString& path) {
    // Both values go into one arg() call, which fills the markers in a single pass. A "%2" inside
    // the name would not be taken for the second marker.
    sql(QString("INSERT INTO stickers (name, image_path, printer, quantity) VALUES ('%1', '%2', 'Q', 1)").arg(name, path));
  };
  insert("Crate", old_dir + "/crate.png");
  insert("Lid", old_dir + "/lid.png");
  insert("Tape", old_dir + "/boxes/tape.png");
  // "labels2" only begins like the old folder's name. A repair that compared paths as bare text,
  // without the separator, would turn this one into new/labels2/lid.png; the test expects it
  // unchanged.
  insert("Sibling", env.path("w/x/y/old/labels2/lid.png"));
  // The rows were written by the CLI behind the program's back, so the list has to be read again
  // before one can be selected.
  tab->load_stickers();
  tab->select_key(sticker_key(1));
  tab->_on_sticker_tree_select();
  ASSERT_TRUE(tab->find_button()->isVisible()) << "a missing image offers Find";

  QStringList boxes;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes << box->windowTitle() + "|" + box->text();
      // Answers Yes where the box offers it, which accepts the repair of the neighbours, and Ok on
      // boxes that only inform.
      box->done(box->standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
    }
  });
  closer.start(20);
  // The runner stands in for exec(): the finder is worked by hand and its result() returned as the
  // dialog's code. Other dialogs run as usual.
  app->set_modal_runner([&](QDialog& d) {
    auto* finder = qobject_cast<FindMissingImageDialog*>(&d);
    if (!finder) return d.exec();
    // Waits only while the search is still going. If it had already ended, the signal would not
    // come again and the wait would fail after ten seconds.
    if (finder->searching()) {
      EXPECT_TRUE(QSignalSpy(finder, &FindMissingImageDialog::search_finished).wait(10000));
    }
    EXPECT_EQ(finder->list()->currentItem()->text(), new_dir + "/crate.png");
    QTest::mouseClick(finder->use_button(), Qt::LeftButton);
    return d.result();
  });
  QTest::mouseClick(tab->find_button(), Qt::LeftButton);
  closer.stop();

  EXPECT_EQ(sql("SELECT name || '=' || image_path FROM stickers ORDER BY id").split('\n'),
            (QStringList{"Crate=" + new_dir + "/crate.png", "Lid=" + new_dir + "/lid.png",
                         "Tape=" + new_dir + "/boxes/tape.png", "Sibling=" + env.path("w/x/y/old/labels2/lid.png")}));
  ASSERT_EQ(boxes.size(), 2) << boxes.join("\n").toStdString();
  // The two are Lid and Tape: Crate is the sticker being repaired and Sibling lies outside the old
  // folder.
  EXPECT_TRUE(boxes[0].startsWith("Resolve Other Missing Images|Found 2 other sticker(s)"));
  EXPECT_EQ(boxes[1], "Done|Updated 2 sticker(s).");
  EXPECT_EQ(*tab->image_path(), new_dir + "/crate.png");
  EXPECT_EQ(tab->image_name_label()->text(), "crate.png");
  EXPECT_FALSE(tab->find_button()->isVisible());
  EXPECT_FALSE(tab->preview_label()->pixmap().isNull());
}

TEST_F(ImageToolsTest, CaptureFromTheMenuAddsAStickerWhosePngLiesBesideTheDatabase) {
  const QString pdf = env.path("scans/delivery note.pdf");
  QDir().mkpath(env.path("scans"));
  ASSERT_TRUE(test::write_coloured_pages(pdf, 2));
  QAction* item = nullptr;
  for (QAction* a : window.menuBar()->findChildren<QAction*>())
    if (a->text().endsWith("PDF / Image Capture...")) item = a;
  ASSERT_TRUE(item);

  QStringList boxes;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
      // As a user would: the full path typed into the name box, then Return.
      auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
      // The dialog may be active before it is shown. Returning leaves it for the next tick, 20 ms
      // later.
      if (!name || !chooser->isVisible()) return;
      boxes << "chooser|" + chooser->windowTitle();
      name->setFocus();
      name->setText(pdf);
      QTest::keyClick(name, Qt::Key_Return);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      boxes << box->windowTitle() + "|" + box->text();
      box->done(QMessageBox::Ok);
    }
  });
  closer.start(20);
  // The capture dialog is shown and not executed, so the test itself waits for the render, drags
  // and clicks. The save dialog gets a Return key in its name field.
  app->set_modal_runner([&](QDialog& d) {
    if (auto* capture = qobject_cast<CaptureDialog*>(&d)) {
      d.show();
      EXPECT_TRUE(QSignalSpy(capture, &CaptureDialog::rendered).wait(10000));
      QWidget* view = capture->canvas()->viewport();
      QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 5));
      // Eight steps of (10, 5) from (10, 5) end at (90, 45), a selection 80 pixels wide and 40
      // high on the screen.
      for (int i = 1; i <= 8; ++i) QTest::mouseMove(view, QPoint(10 + 10 * i, 5 + 5 * i));
      QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(90, 45));
      QTest::mouseClick(capture->capture_button(), Qt::LeftButton);
      return d.result();
    }
    if (auto* save = qobject_cast<CaptureSaveDialog*>(&d)) {
      EXPECT_EQ(save->name_entry()->text(), "delivery note (captured)");
      QTest::keyClick(save->name_entry(), Qt::Key_Return);
      return d.result();
    }
    return d.exec();
  });
  app->preferences().set_import_dpi(600);  // the page is larger than the canvas: it is shown shrunk
  // Does not return until the whole chain has run: file chooser, capture, save dialog and the
  // closing message. The timer and the runner must therefore both be in place before it.
  item->trigger();
  closer.stop();

  ASSERT_EQ(boxes.size(), 2) << boxes.join("\n").toStdString();
  EXPECT_EQ(boxes[0], "chooser|Open File for Capture");
  EXPECT_EQ(boxes[1], "Sticker Added|'delivery note (captured)' has been added to your sticker library.");
  const QString png = QFileInfo(env.db_path()).absolutePath() + "/images/delivery note (captured).png";
  EXPECT_EQ(sql("SELECT name, image_path, quantity, locked, edits, notes, bonus_qty, bonus_on, orientation, "
                "local_only, folder_id IS NULL, label_builder_data IS NULL, qty_presets IS NULL FROM stickers"),
            "delivery note (captured)|" + png + "|1|0|{}||1|0|portrait|0|1|1|1");
  // The cut-out keeps the render's resolution: 80 x 40 screen pixels of the fitted page at 600 dpi.
  QProcess py;
  // Reads the PNG with Pillow, so the file is judged by a library other than the one that wrote
  // it. The pixel must be opaque red.
  py.start("/usr/bin/python3", {"-c", "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                      "print(im.mode, im.getpixel((3, 3)))", png});
  ASSERT_TRUE(py.waitForFinished(30000));
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), "RGBA (255, 0, 0, 255)");
  // The page is shown shrunk, so 80 screen pixels cover more than 80 pixels of the render. A cut
  // taken from the screen would be no wider than 80.
  EXPECT_GT(QImage(png).width(), 80) << "cut from the full-resolution page, not from the screen";
  EXPECT_EQ(*app->preferences().last_browse_dir, env.path("scans"));
  EXPECT_TRUE(tab->model()->index_for_key(sticker_key(1)).isValid()) << "the list was read again";
}

}  // namespace
}  // namespace tavorin
