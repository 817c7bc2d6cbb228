// The designer and the sticker library meeting in the real main window: a label made in the designer
// becomes a sticker row, reopens with the pencil, updates its row, and prints dot for dot.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/workbench.h"
#include "core/pin_gate.h"
#include "core/settings.h"
#include "core/theme_manager.h"
#include "designer/ui/label_builder_tab.h"
#include "library/ui/sticker_manager_tab.h"
#include "platform/cups_printer_port.h"
#include "platform/printer_port.h"
#include "support/cupsd_harness.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::CupsdHarness;
using test::sqlite3_cli;

// One message the user would have seen. Both the designer's message hooks and the closer timer
// write to the same list, so a test can ask for a title without knowing which way it came.
struct Shown {
  QString title, text;
};

// What zbarimg reads in a picture, one "TYPE:content" line per symbol.
QByteArray zbar_read(const QImage& img) {
  // zbarimg is a separate program, so the picture goes to it through a PNG, which is lossless and
  // keeps each dot. If the program cannot start or finds no symbol, the result is empty and the
  // callers' contains() checks fail.
  QTemporaryDir dir;
  const QString path = dir.filePath("read.png");
  img.save(path);
  QProcess p;
  p.start("zbarimg", {"-q", "--nodbus", path});
  p.waitForFinished(30000);
  return p.readAllStandardOutput();
}

class DesignerHandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp skips the test body but still runs TearDown, where app may then be
    // null; deleting a null pointer does nothing.
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    window.resize(1400, 900);
    app = &(new Workbench(window))->shell();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    designer = window.findChild<LabelBuilderTab*>();
    stickers = window.findChild<StickerManagerTab*>();
    ASSERT_TRUE(designer && stickers);
    DesignerDialogs& boxes = designer->dialogs();
    // The three hooks share one recorder, so a designer message is noted at once and opens no box.
    boxes.info = boxes.warning = boxes.error = [this](const QString& t, const QString& x) { shown.push_back({t, x}); };
    // Message boxes of the sticker form are real: note each and close it.
    connect_closer();
    QTest::qWait(300);
  }
  void TearDown() override {
    // The timer stops before the window's contents are deleted, so no tick can look for a message
    // box halfway through the teardown.
    closer.stop();
    delete app;
    reset_TM();
  }
  void connect_closer() {
    // A modal box blocks its caller, but its nested event loop still delivers timer ticks. That is
    // how the box gets closed while the test itself waits inside the call that opened it.
    QObject::connect(&closer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown.push_back({box->windowTitle(), box->text()});
        box->done(QMessageBox::Ok);
      }
    });
    closer.start(10);
  }
  // A label with a Code 128 and a QR code, named, handed off with the designer's own button.
  void design_label(const QString& name) {
    // The design is emptied first because the lines below address the elements by index: the Code
    // 128 must be 0 and the QR code 1. Their positions, 60/80 and 420/700, keep the two symbols
    // apart on the label.
    designer->session().elements = ojson::array();
    designer->_add_element("barcode128");
    designer->_add_element("qrcode");
    designer->session().elements[0]["content"] = "TV-4711";
    designer->session().elements[0]["x"] = 60;
    designer->session().elements[0]["y"] = 80;
    designer->session().elements[1]["content"] = "https://example.com/lot/9";
    designer->session().elements[1]["x"] = 420;
    designer->session().elements[1]["y"] = 700;
    designer->design_name()->set(name);
  }
  void hand_off() {
    designer->save_to_sticker_button()->click();
    QTest::qWait(150);  // the fill runs on the next turn of the event loop
  }
  // The sqlite3 CLI reads through its own connection, so the tests see what the program has
  // committed and not what its window holds in memory.
  QString sql(const QString& q) { return sqlite3_cli(env.db_path(), q); }
  bool shown_title(const QString& t) const {
    return std::any_of(shown.begin(), shown.end(), [&](const Shown& s) { return s.title == t; });
  }

  // The order of these members matters. The port is built from the cupsd harness's socket path,
  // and destruction runs backwards, so the window is gone before the printer port, the print
  // server and the data folder.
  test::TestEnv env;
  CupsdHarness cupsd;
  CupsPrinterPort port{cupsd.socket_path()};
  ScopedPrinterPort use_port{port};
  QMainWindow window;
  StickerApp* app = nullptr;
  LabelBuilderTab* designer = nullptr;
  StickerManagerTab* stickers = nullptr;
  std::vector<Shown> shown;
  QTimer closer;
};

// The first hand-off has no printer to save with, so it fills the form and stores nothing. The
// second starts from a linked design and writes to the row without a call to save_sticker().
TEST_F(DesignerHandoffTest, ANewLabelWaitsForAPrinterThenStoresItsDesignAndUpdatesTheSameRow) {
  design_label("Lot 9 shelf");
  hand_off();
  EXPECT_EQ(app->notebook()->currentWidget(), app->page(StickerApp::Page::Stickers));
  ASSERT_TRUE(shown_title("Select a Printer"));
  EXPECT_EQ(shown.back().text, "Label \"Lot 9 shelf\" is ready.\n\nPlease select a printer, then click  \U0001F4BE Save Sticker  to add it to the list.");
  EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "0") << "nothing stored without a printer";
  EXPECT_EQ(stickers->name_entry()->text(), "Lot 9 shelf");

  stickers->printer_var->set(CupsdHarness::LABEL_QUEUE);
  ASSERT_TRUE(stickers->save_sticker());
  // The three values come back as one line, such as 1|Lot 9 shelf|/path/Lot_9_shelf_x.png. The
  // last section runs to the end of the line, so a path that itself contains a bar would stay
  // whole.
  const QString row = sql("SELECT id || '|' || name || '|' || image_path FROM stickers");
  const QString id = row.section('|', 0, 0);
  const QString png = row.section('|', 2);
  EXPECT_EQ(row.section('|', 1, 1), "Lot 9 shelf");
  EXPECT_TRUE(png.startsWith(env.data_dir() + "/label_builder_images/Lot_9_shelf_")) << png.toStdString();
  const QString stored = sql("SELECT label_builder_data FROM stickers");
  const ojson design = ojson::parse(stored.toStdString());
  EXPECT_EQ(design["elements"], designer->session().elements);
  stickers->select_key("s_" + id);
  QTest::qWait(50);
  EXPECT_TRUE(stickers->pencil()->isVisibleTo(app->page(StickerApp::Page::Stickers))) << "a loaded sticker with a design shows the pencil";

  // The pencil reopens the design linked to its sticker; the next hand-off updates that row.
  designer->session().elements = ojson::array();
  // The design was emptied just above, so the elements compared below can only have come from the
  // stored JSON. The sticker id passed along with it is what turns the next hand-off into an
  // update.
  stickers->_edit_in_label_builder([this](const QString& j, std::optional<std::int64_t> sid, std::optional<QString> n) {
    return designer->load_design_json(j, sid, n);
  });
  EXPECT_EQ(app->notebook()->currentWidget(), app->page(StickerApp::Page::LabelBuilder));
  EXPECT_EQ(designer->session().elements, design["elements"]);
  EXPECT_EQ(designer->editing_sticker_id(), id.toLongLong());
  EXPECT_EQ(designer->save_to_sticker_button()->text(), "\U0001F4BE Update Sticker");
  designer->session().elements[0]["content"] = "TV-4712";
  hand_off();
  EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "1");
  EXPECT_EQ(sql("SELECT id FROM stickers"), id) << "an update keeps the sticker id";
  const QString png2 = sql("SELECT image_path FROM stickers");
  EXPECT_NE(png2, png) << "each hand-off writes a new picture";
  // The update points the row at a new file and leaves the earlier picture on disk.
  EXPECT_TRUE(QFileInfo::exists(png) && QFileInfo::exists(png2));
  EXPECT_TRUE(sql("SELECT label_builder_data FROM stickers").contains("TV-4712"));
  EXPECT_EQ(sql("SELECT printer FROM stickers"), CupsdHarness::LABEL_QUEUE) << "the stored row's printer is kept";
}

TEST_F(DesignerHandoffTest, AStickerFromTheDesignerPrintsDotForDotAndScans) {
  design_label("Print me");
  hand_off();
  stickers->printer_var->set(CupsdHarness::LABEL_QUEUE);
  ASSERT_TRUE(stickers->save_sticker());
  // The hand-off has already put "Select a Printer" in the list; clearing it leaves the messages
  // of the print alone.
  shown.clear();
  stickers->print_sticker();
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 1)) << cupsd.error_log_tail().toStdString();
  EXPECT_FALSE(shown_title("Print Error"));
  const QImage printed = test::decode_zpl_graphic(cupsd.output(CupsdHarness::LABEL_QUEUE), 812);
  ASSERT_FALSE(printed.isNull());
  const QByteArray read = zbar_read(printed);
  EXPECT_TRUE(read.contains("CODE-128:TV-4711")) << read.toStdString();
  EXPECT_TRUE(read.contains("QR-Code:https://example.com/lot/9")) << read.toStdString();
  // The label is made at the printer's own dots, so every black or white dot of the picture prints as it is
  // (only the anti-aliased grey edges of the human-readable text are left to the dithering).
  const QImage made = QImage(sql("SELECT image_path FROM stickers")).convertToFormat(QImage::Format_Grayscale8);
  // This has to be an ASSERT, because the loop below reads both pictures at the same coordinates
  // and a smaller one would be read outside its bounds.
  ASSERT_EQ(made.size(), printed.size());
  int differ = 0;
  const QImage dots = printed.convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < made.height(); ++y)
    for (int x = 0; x < made.width(); ++x) {
      const int v = qGray(made.pixel(x, y));
      // Pure black must come out dark and pure white light; grey values are skipped. A made 0
      // against a printed 255 gives true != false and counts one, 0 against 0 counts none, and a
      // made 120 is not compared.
      if (v == 0 || v == 255) differ += (v == 0) != (qGray(dots.pixel(x, y)) < 128);
    }
  EXPECT_EQ(differ, 0);
}

TEST_F(DesignerHandoffTest, ADeletedLinkedStickerIsSavedAsANewOneAfterAWarning) {
  design_label("Gone soon");
  hand_off();
  stickers->printer_var->set(CupsdHarness::LABEL_QUEUE);
  ASSERT_TRUE(stickers->save_sticker());
  const QString old_id = sql("SELECT id FROM stickers");
  // Loading with the old id links the designer to that sticker, so the hand-off after the DELETE
  // tries to update a row that is no longer there.
  ASSERT_TRUE(designer->load_design_json(sql("SELECT label_builder_data FROM stickers"), old_id.toLongLong(), QString("Gone soon")));
  sql("DELETE FROM stickers");  // another PC
  save_setting("sticker_clear_on_enter", false);
  app->preferences().sticker_clear_on_enter->set(false);
  shown.clear();
  hand_off();
  EXPECT_TRUE(shown_title("Sticker Not Found"));
  EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "1") << "the update was not lost";
  // In an emptied table SQLite numbers from 1 again unless the column is AUTOINCREMENT, so this
  // also checks that the id of a deleted sticker is not given out a second time.
  EXPECT_NE(sql("SELECT id FROM stickers"), old_id);
  EXPECT_EQ(sql("SELECT name FROM stickers"), "Gone soon");
}

TEST_F(DesignerHandoffTest, ARefusedPinLeavesTheFilledFormUnsaved) {
  app->preferences().sticker_clear_on_enter->set(false);
  // With the printer chosen beforehand, the hand-off does not stop to ask for one and gets as far
  // as the PIN.
  stickers->printer_var->set(CupsdHarness::LABEL_QUEUE);
  save_setting("security_pin", _hash_pin("1357"));
  app->preferences().security_mode->set(true);
  int pads = 0;
  // The runner stands in for showing the dialog: it counts the request and answers as if the user
  // had cancelled. A count of 1 also shows that a refusal does not bring up the pad again.
  app->set_modal_runner([&](QDialog&) {
    ++pads;
    return int(QDialog::Rejected);
  });
  design_label("Guarded");
  hand_off();
  EXPECT_EQ(pads, 1);
  EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "0");
  EXPECT_EQ(stickers->name_entry()->text(), "Guarded");
  EXPECT_TRUE(stickers->image_path() && QFileInfo::exists(*stickers->image_path()));
}

}  // namespace
}  // namespace tavorin
