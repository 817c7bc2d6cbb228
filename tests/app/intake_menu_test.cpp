/*
 * Each test triggers a menu action on a live Workbench while a 20 ms timer plays the user. A
 * command blocks inside the modal dialog it opens; the timer ticks in that dialog's own event
 * loop, notes its title and answers it, and so control comes back to the test. Answers have to be
 * queued in paths, or set in on_review, before the command is triggered. Afterwards titles and
 * texts hold what was shown, in order, and the test compares them and the stored rows.
 */
#include "support/qt_print.h"
// The Database Tools menu's archive commands and bulk image import in the real main window: the file
// dialogs, the message boxes and the review dialog are answered as a user would answer them, and the store
// is read back with the sqlite3 CLI.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/workbench.h"
#include "core/pin_gate.h"
#include "core/settings.h"
#include "core/theme_manager.h"
#include "core/ui/menus.h"
#include "library/imported_images.h"
#include "library/library_tree_model.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/sticker_manager_tab.h"
#include "printing/bulk_review_model.h"
#include "printing/ui/bulk_import_dialog.h"
#include "support/fake_printer_port.h"
#include "support/kit_fixture.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

class IntakeMenuTest : public ::testing::Test {
 protected:
  // The window is not built here, so that a test can first put in stickers or settings that the
  // start-up has to find, as the PIN test does.
  void SetUp() override {
    port.add_queue("Zebra").add_queue("Brother");
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
  }
  void open_window() {
    window.resize(1400, 900);
    app = &(new Workbench(window))->shell();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Whatever is modal gets its answer: file dialogs the next path in line, message boxes an OK.
    QObject::connect(&answer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        titles << files->windowTitle();
        // With no answer left the dialog is cancelled, so an unplanned one can't hang the test.
        if (paths.isEmpty()) return files->reject();
        const QStringList chosen = paths.takeFirst();
        // The name field below gets bare file names, so the folder is set first; the files of one
        // answer must all lie in the folder of the first.
        files->setDirectory(QFileInfo(chosen.front()).absolutePath());
        // Several names go in quoted and parted by spaces, as in "logo.png" "wide.png"; a single
        // name goes in bare.
        QStringList quoted;
        for (const QString& p : chosen) quoted << '"' + QFileInfo(p).fileName() + '"';
        files->findChild<QLineEdit*>("fileNameEdit")
            ->setText(chosen.size() == 1 ? QFileInfo(chosen.front()).fileName() : quoted.join(' '));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(files, "accept");
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        titles << box->windowTitle();
        texts << box->text();
        box->done(QMessageBox::Ok);
      } else if (auto* review = qobject_cast<BulkImportDialog*>(modal)) {
        // The review clicks on table rows, so it waits until the dialog is visible. Emptying
        // on_review before the call makes it run once, however many ticks the dialog stays up for.
        if (on_review && review->isVisible()) std::exchange(on_review, nullptr)(*review);
      }
    });
    answer.start(20);
  }
  void TearDown() override {
    answer.stop();
    delete app;
    reset_TM();
  }
  // trigger() runs the command at once, dialogs included, so an archive command has finished and
  // its message is in texts when this returns. The text must match in full, dots included, and the
  // first match wins.
  void menu(const QString& text) {
    for (QAction* top : window.menuBar()->actions())
      for (QAction* a : top->menu()->actions())
        if (menu_item_text(a) == text) return a->trigger();
    ADD_FAILURE() << "no menu item " << text.toStdString();
  }
  void select_stickers(const QStringList& keys) {
    auto* model = static_cast<LibraryTreeModel*>(sticker_tree()->model());
    sticker_tree()->selectionModel()->clearSelection();
    for (const QString& k : keys)
      sticker_tree()->selectionModel()->select(model->index_for_key(k),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QTreeView* sticker_tree() { return window.findChild<StickerManagerTab*>()->tree(); }
  QTreeView* kits_tree() { return window.findChild<KitManagerTab*>()->tree(); }
  bool tree_has(QTreeView* tree, const QString& key) {
    return static_cast<LibraryTreeModel*>(tree->model())->index_for_key(key).isValid();
  }
  QString sql(const QString& q) { return sqlite3_cli(env.db_path(), q); }

  // The order counts: port must exist before use_port takes it, and env before fx asks for its
  // paths. Destruction runs backwards, so window goes before all of them.
  test::TestEnv env;
  test::FakePrinterPort port;
  ScopedPrinterPort use_port{port};
  test::KitFixture fx{env.db_path(), env.dir()};
  QMainWindow window;
  StickerApp* app = nullptr;
  QTimer answer;
  QList<QStringList> paths;  // what each file dialog is answered with, in order
  std::function<void(BulkImportDialog&)> on_review;
  // File dialogs add to titles only, message boxes to both, so one export leaves two titles and
  // one text.
  QStringList titles, texts;
};

TEST_F(IntakeMenuTest, ExportSelectedStickersThenImportThemBackThroughTheMenu) {
  for (int i = 1; i <= 7; ++i) fx.sticker(QStringLiteral("s%1").arg(i), "Zebra");
  open_window();
  menu("Export Selected Stickers...");
  // takeLast() also empties the lists, so the whole-list check after the export starts from
  // nothing.
  EXPECT_EQ(titles.takeLast(), "None Selected");
  EXPECT_EQ(texts.takeLast(),
            "Select one or more stickers in the list first.\n(Hold Ctrl or Shift to select multiple.)");

  select_stickers({"s_7", "s_3", "f_1"});
  const QString target = env.path("picked.tvpak");
  paths << QStringList{target};
  menu("Export Selected Stickers...");
  EXPECT_EQ(titles, QStringList({"Export Selected Stickers", "Exported"}));
  EXPECT_EQ(texts.takeLast(), "Exported 2 sticker(s) to:\n" + target);
  QString listing;
  QProcess unzip;
  unzip.start("/usr/bin/unzip", {"-Z1", target});
  unzip.waitForFinished();
  // The entries come in archive order: 3 before 7, though s_7 was selected first.
  EXPECT_EQ(QString::fromUtf8(unzip.readAllStandardOutput()), "images/3_s3.png\nimages/7_s7.png\nstickers.json\n");

  // Gone from this database, then back from the archive: both lists reload at once.
  sql("DELETE FROM stickers WHERE id IN (3, 7)");
  titles.clear();
  paths << QStringList{target};
  menu("Import Stickers...");
  EXPECT_EQ(titles, QStringList({"Import Stickers", "Imported"}));
  EXPECT_EQ(texts.takeLast(), "Imported 2 sticker(s).");
  // Ids aren't used twice: with 7 deleted the highest one left is 6, yet the first new row gets 8.
  EXPECT_EQ(sql("SELECT id, name FROM stickers WHERE id > 7 ORDER BY id"), "8|s3\n9|s7");
  EXPECT_TRUE(tree_has(sticker_tree(), "s_8"));
  EXPECT_TRUE(tree_has(sticker_tree(), "s_9"));
  // The file keeps the name it has in the archive, old id 3 included, though the row is now 8.
  EXPECT_EQ(sql("SELECT image_path FROM stickers WHERE id = 8"),
            QFileInfo(imported_images_dir_for(env.db_path())).canonicalFilePath() + "/3_s3.png");
}

TEST_F(IntakeMenuTest, KitCommandsAndTheirMessages) {
  open_window();
  menu("Export All Kits...");
  EXPECT_EQ(titles.takeLast(), "Nothing to Export");
  EXPECT_EQ(texts.takeLast(), "No kits found.");
  menu("Export Selected Kits...");
  EXPECT_EQ(texts.takeLast(), "Select one or more kits in the list first.\n(Hold Ctrl or Shift to select multiple.)");

  const auto a = fx.sticker("a", "Zebra");
  fx.kit("Crate", "C-1", false, {{a, 2}});
  const QString kits = env.path("kits.tvpak"), stickers = env.path("stickers.tvpak");
  paths << QStringList{kits} << QStringList{stickers};
  menu("Export All Kits...");
  menu("Export All Stickers...");
  EXPECT_EQ(texts.takeLast(), "Exported 1 sticker(s) to:\n" + stickers);
  EXPECT_EQ(texts.takeLast(), "Exported 1 kit(s) to:\n" + kits);

  paths << QStringList{stickers};
  menu("Import Kits...");
  EXPECT_EQ(titles.takeLast(), "Import Failed");
  EXPECT_EQ(texts.takeLast(), "This archive does not contain kit data.\nUse 'Import Stickers' for sticker archives.");
  paths << QStringList{kits};
  menu("Import Stickers...");
  EXPECT_EQ(texts.takeLast(), "Could not import archive:\nThere is no item named 'stickers.json' in the archive");

  // With duplicates allowed, the kit comes again without the barcode its twin holds.
  app->preferences().import_allow_duplicates->set(true);
  paths << QStringList{kits};
  menu("Import Kits...");
  EXPECT_EQ(texts.takeLast(), "Imported 1 kit(s).");
  // quote() tells a NULL barcode from an empty one, which the CLI would print alike.
  EXPECT_EQ(sql("SELECT id, name, quote(barcode) FROM kits ORDER BY id"), "1|Crate|'C-1'\n2|Crate|NULL");
  EXPECT_TRUE(tree_has(kits_tree(), "k_2"));
  EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "1") << "the kit's sticker exists by name and is reused";
}

TEST_F(IntakeMenuTest, BulkImportReviewedWithMouseAndKeys) {
  const QString logo = fx.dir + "/Logo.png";  // made by the fixture below
  fx.sticker("Logo", "Zebra");
  fx.sticker("other", "Brother", "portrait", "{}", {600, 200});
  sql("UPDATE stickers SET tags = 'red' WHERE name = 'other'");
  QDir().mkpath(env.path("new"));
  const QStringList files{env.path("new/logo.png"), env.path("new/Shredder_Label.png"), env.path("new/wide.png"),
                          env.path("new/broken.png")};
  QImage(200, 300, QImage::Format_RGB32).save(files[0]);
  QImage(200, 300, QImage::Format_RGB32).save(files[1]);
  // 610 x 200 is 3.05:1, near the 3:1 of 'other' (600 x 200) but not equal, so the match has to
  // allow some slack.
  QImage(610, 200, QImage::Format_RGB32).save(files[2]);
  QFile broken(files[3]);
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not an image");
  broken.close();
  open_window();
  paths << files;
  bool reviewed = false;
  on_review = [&](BulkImportDialog& d) {
    reviewed = true;
    EXPECT_EQ(d.windowTitle(), "Bulk Import — 4 Image(s)");
    EXPECT_EQ(d.import_button()->text(), "Import 4 Selected");
    BulkReviewModel* m = d.model();
    EXPECT_EQ(m->rows()[0].name, "logo (2)");
    EXPECT_EQ(m->rows()[1].printer, "Zebra") << "2:3 like Logo";
    // red is a tag of 'other', whose shape this row doesn't share, but the word occurs inside
    // Shredder; wide has that shape and ends up with no tags.
    EXPECT_EQ(m->rows()[1].tags, "red");
    EXPECT_EQ(m->rows()[2].printer, "Brother") << "3:1 like other";
    EXPECT_TRUE(QTest::qWaitFor([m] { return m->next_thumbnail(0, 3) < 0; }, 5000)) << "thumbnails arrive";
    EXPECT_EQ(m->data(m->index(3, BulkReviewModel::ThumbnailColumn)).toString(), "⚠");
    QTableView* v = d.view();
    // Leave the broken file out with a click on its check box, rename the first row by typing.
    const QRect check = v->visualRect(m->index(3, BulkReviewModel::IncludeColumn));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, check.center());
    EXPECT_EQ(d.import_button()->text(), "Import 3 Selected");
    const QRect name = v->visualRect(m->index(0, BulkReviewModel::NameColumn));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, name.center());
    QTest::qWait(50);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Logo");  // taken, ignoring case: listed as skipped
    // Enter is never pressed: the click has to take over the name still in the open editor.
    QTest::mouseClick(d.import_button(), Qt::LeftButton);
  };
  menu("Bulk Import Images...");
  // The wait keeps the event loop turning, so that the timer can answer a closing message that
  // comes after menu() has returned.
  ASSERT_TRUE(QTest::qWaitFor([&] { return texts.size() == 1; }, 10000));
  EXPECT_TRUE(reviewed);
  EXPECT_EQ(titles, QStringList({"Select Images to Bulk Import", "Import Complete"}));
  EXPECT_EQ(texts.front(), "Imported 2 sticker(s).\n\nSkipped 1 duplicate name(s):\n  • Logo");
  EXPECT_EQ(sql("SELECT name, image_path, printer, tags FROM stickers WHERE id > 2 ORDER BY id"),
            "Shredder_Label|" + files[1] + "|Zebra|red\nwide|" + files[2] + "|Brother|");
  EXPECT_TRUE(tree_has(sticker_tree(), "s_3")) << "the list reloads";
  EXPECT_EQ(app->preferences().last_browse_dir, env.path("new"));
  EXPECT_TRUE(QFileInfo::exists(files[1])) << "the files stay where they are";
  EXPECT_FALSE(QFileInfo::exists(fx.dir + "/images")) << "nothing is copied";
  (void)logo;
}

TEST_F(IntakeMenuTest, ARefusedPinStopsImportsBeforeAnyDialog) {
  save_setting("security_mode", true);
  save_setting("security_pin", _hash_pin("1234"));
  open_window();
  int pads = 0;
  // The runner stands in for the shell's modal dialogs, so the timer never gets to see a PIN pad;
  // Rejected is what a cancelled pad gives.
  app->set_modal_runner([&](QDialog&) {
    ++pads;
    return int(QDialog::Rejected);
  });
  for (const char* item : {"Import Stickers...", "Import Kits...", "Bulk Import Images..."}) menu(item);
  EXPECT_EQ(pads, 3);
  // A file dialog would have left its title here even with paths empty, since the title is noted
  // before the cancel.
  EXPECT_EQ(titles, QStringList()) << "no file dialog, no message";
}

}  // namespace
}  // namespace tavorin
