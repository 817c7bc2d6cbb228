// The image tools in the real main window: the sticker form's "🎨" opens the editor on the form's
// own edits, and what the editor applies is what the form saves.
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QSignalSpy>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/subsystems.h"
#include "core/theme_manager.h"
#include "library/tree_item_id.h"
#include "library/ui/sticker_manager_tab.h"
#include "printing/ui/find_missing_image_dialog.h"
#include "printing/ui/image_editor_dialog.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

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
    app = new StickerApp(&window, subsystem_operations());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    tab = window.findChild<StickerManagerTab*>();
    ASSERT_TRUE(tab);
    QTest::qWait(200);
  }
  void TearDown() override {
    delete app;
    reset_TM();
  }

  QPushButton* button(const QString& text) {
    for (auto* b : window.findChildren<QPushButton*>())
      if (b->text() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }

  ImageEditorDialog* open_editor() {
    QTest::mouseClick(button("🎨"), Qt::LeftButton);
    auto* d = window.findChild<ImageEditorDialog*>();
    if (d) EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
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
  QTimer::singleShot(50, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      warned = box->windowTitle() == "No Image" && box->text() == "Please select an image first.";
      box->done(QMessageBox::Ok);
    }
  });
  QTest::mouseClick(button("🎨"), Qt::LeftButton);
  EXPECT_TRUE(warned);

  app->name_entry->setText("Crate");
  tab->take_image(image, "Crate");
  app->sticker_orientation_var->set("landscape");
  ImageEditorDialog* d = open_editor();
  ASSERT_TRUE(d);
  EXPECT_EQ(QSize(d->page_canvas().W, d->page_canvas().H), QSize(1100, 850)) << "no printer: 850 x 1100, turned";
  const QPoint grab = d->shapes().image->center().toPoint();
  QTest::mousePress(d->canvas(), Qt::LeftButton, {}, grab);
  for (int i = 1; i <= 30; ++i) QTest::mouseMove(d->canvas(), grab + QPoint(-i, 0));
  QTest::mouseRelease(d->canvas(), Qt::LeftButton, {}, grab + QPoint(-30, 0));
  const ImageEdits applied = d->edits();
  ASSERT_TRUE(applied.pos_x);
  const QPixmap before = app->preview_label->pixmap();
  QTest::mouseClick(d->apply_button(), Qt::LeftButton);
  EXPECT_EQ(tab->edits(), applied);
  EXPECT_NE(app->preview_label->pixmap().toImage(), before.toImage()) << "the preview is drawn again";

  // The form stores the applied record; the CLI reads it back.
  tab->printer_var->set("Any_Queue");
  ASSERT_TRUE(tab->save_sticker());
  const QStringList stored =
      sql("SELECT json_extract(edits, '$.pos_x'), json_extract(edits, '$.align_h') FROM stickers").split('|');
  ASSERT_EQ(stored.size(), 2);
  EXPECT_NEAR(stored[0].toDouble(), *applied.pos_x, 1e-12);
  EXPECT_EQ(stored[1], "left");
}

TEST_F(ImageToolsTest, FindingAMissingImageRepointsTheStickerAndItsNeighbours) {
  // Deep enough that the folders walked up from the old one stay inside this test's folder.
  const QString old_dir = env.path("w/x/y/old/labels"), new_dir = env.path("w/x/y/new/labels");
  QDir().mkpath(new_dir + "/boxes");
  for (const QString& f : {"/crate.png", "/lid.png", "/boxes/tape.png"}) ASSERT_TRUE(QFile::copy(image, new_dir + f));
  const auto insert = [this](const QString& name, const QString& path) {
    sql(QString("INSERT INTO stickers (name, image_path, printer, quantity) VALUES ('%1', '%2', 'Q', 1)").arg(name, path));
  };
  insert("Crate", old_dir + "/crate.png");
  insert("Lid", old_dir + "/lid.png");
  insert("Tape", old_dir + "/boxes/tape.png");
  insert("Sibling", env.path("w/x/y/old/labels2/lid.png"));
  tab->load_stickers();
  tab->select_key(sticker_key(1));
  tab->_on_sticker_tree_select();
  ASSERT_TRUE(tab->find_button()->isVisible()) << "a missing image offers Find";

  QStringList boxes;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes << box->windowTitle() + "|" + box->text();
      box->done(box->standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
    }
  });
  closer.start(20);
  app->run_modal = [&](QDialog& d) {
    auto* finder = qobject_cast<FindMissingImageDialog*>(&d);
    if (!finder) return d.exec();
    if (finder->searching()) EXPECT_TRUE(QSignalSpy(finder, &FindMissingImageDialog::search_finished).wait(10000));
    EXPECT_EQ(finder->list()->currentItem()->text(), new_dir + "/crate.png");
    QTest::mouseClick(finder->use_button(), Qt::LeftButton);
    return d.result();
  };
  QTest::mouseClick(tab->find_button(), Qt::LeftButton);
  closer.stop();

  EXPECT_EQ(sql("SELECT name || '=' || image_path FROM stickers ORDER BY id").split('\n'),
            (QStringList{"Crate=" + new_dir + "/crate.png", "Lid=" + new_dir + "/lid.png",
                         "Tape=" + new_dir + "/boxes/tape.png", "Sibling=" + env.path("w/x/y/old/labels2/lid.png")}));
  ASSERT_EQ(boxes.size(), 2) << boxes.join("\n").toStdString();
  EXPECT_TRUE(boxes[0].startsWith("Resolve Other Missing Images|Found 2 other sticker(s)"));
  EXPECT_EQ(boxes[1], "Done|Updated 2 sticker(s).");
  EXPECT_EQ(*app->image_path, new_dir + "/crate.png");
  EXPECT_EQ(tab->image_name_label()->text(), "crate.png");
  EXPECT_FALSE(tab->find_button()->isVisible());
  EXPECT_FALSE(app->preview_label->pixmap().isNull());
}

}  // namespace
}  // namespace tavorin
