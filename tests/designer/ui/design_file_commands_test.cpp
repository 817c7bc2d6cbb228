// New Label, Save .tvlbl and Open .tvlbl through the tab's buttons: the file read back by python3,
// the "Saved" popup and its setting read with the sqlite3 CLI, and what each command does to the
// sticker link and the undo history.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/theme_manager.h"
#include "designer/designer_test_util.h"
#include "designer/handoff_oracles.h"
#include "designer/label_prefs.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/save_confirm_dialog.h"
#include "designer/ui/tab_probe.h"
#include "support/test_env.h"

namespace tavorin::test {
namespace {

// One message the tab raised through its info, warning or error dialog. kind holds the name bound
// to that dialog in SetUp(), so a test can tell an error from a plain notice.
struct Box {
  QString kind, title, text;
};

// The popup's texts and tick mark, copied out while it is on screen, because the tests compare
// them after the dialog has been closed.
struct Popup {
  QString title, heading, path;
  bool ticked = false;
};

// What python3 finds in a design file: the marker from the end, the JPEG before it, the JSON after.
const char* const PY_READ = R"(
import io, json, sys
from PIL import Image
raw = open(sys.argv[1], 'rb').read()
i = raw.rindex(b'\x00TVLBL\x00')
jpeg, tail = raw[:i], raw[i + 7:].decode('utf-8')
im = Image.open(io.BytesIO(jpeg)); im.load()
d = json.loads(tail)
out = {'soi_eoi': jpeg[:2] == b'\xff\xd8' and jpeg[-2:] == b'\xff\xd9', 'jpeg': [im.format, im.size[0], im.size[1]],
       'same_text': json.dumps(d, indent=2, ensure_ascii=False) == tail, 'name': d['meta']['name'],
       'types': [e['type'] for e in d['elements']], 'label': d['label_settings']}
sys.stdout.buffer.write(json.dumps(out, ensure_ascii=False).encode('utf-8'))
)";

// The file and message dialogs are replaced by functions that answer from the members below, while
// the "Saved" popup is the real one. It is modal, so a test cannot reach it with a statement after
// the click. The watcher timer finds it from the event loop and hands it to on_popup.
class DesignFileCommands : public ::testing::Test {
 protected:
  TestEnv env;  // a real database: the popup's setting lives in its settings table
  QWidget frame;
  std::unique_ptr<LabelBuilderTab> tab;
  std::vector<Box> boxes;
  // Each question is kept as "title|text", so one comparison covers both parts and the number of
  // questions asked.
  std::vector<QString> questions;
  bool answer_yes = true;
  // The paths the stubbed file dialogs return. A test sets them before it clicks the button, since
  // the stubs do not wait for anything.
  QString save_answer, open_answer;
  QStringList save_request;
  // What to do with the "Saved" popup when it shows; every popup seen is noted.
  std::function<void(SaveConfirmDialog*)> on_popup;
  // One entry for each watcher tick that finds the popup visible. on_popup therefore has to close
  // the dialog it is given; a popup still open 20 ms later would be noted a second time and upset
  // the counts.
  std::vector<Popup> popups;
  QTimer watcher;

  void SetUp() override {
    set_designer_bridge(core_designer_bridge());
    // The element clipboard is static and outlives the tab, so it is emptied here and again in
    // TearDown(). Otherwise a copy made in one test could be pasted in the next.
    LabelBuilderTab::element_clipboard() = ojson::array();
    frame.resize(1400, 900);
    tab = std::make_unique<LabelBuilderTab>(&frame, nullptr, nullptr, TM(), env.dir());
    // Builds a recorder for one kind of dialog. The inner lambda keeps the bare pointer, which
    // stays valid because the callers pass string literals.
    auto rec = [this](const char* kind) {
      return [this, kind](const QString& t, const QString& x) { boxes.push_back({kind, t, x}); };
    };
    tab->dialogs().info = rec("info");
    tab->dialogs().warning = rec("warning");
    tab->dialogs().error = rec("error");
    tab->dialogs().ask_yes_no = [this](const QString& t, const QString& x) {
      questions.push_back(t + "|" + x);
      return answer_yes;
    };
    // Keeps the title, the suggested name, the suffix and then the filters in one flat list, so a
    // test can check the whole request with one comparison.
    tab->dialogs().save_file = [this](const QString& title, const QString& name, const QString& suffix,
                                      const QStringList& filters) {
      save_request = QStringList{title, name, suffix} + filters;
      return save_answer;
    };
    tab->dialogs().open_file = [this](const QString&, const QStringList&) { return open_answer; };
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [this] {
      // The cast gives null when there is no modal widget or when it is some other dialog, and
      // then the tick does nothing.
      auto* dlg = qobject_cast<SaveConfirmDialog*>(QApplication::activeModalWidget());
      if (!dlg || !dlg->isVisible()) return;
      // The entry is made before on_popup runs, so ticked is the state in which the popup
      // appeared. A tick mark set by the callback does not show up in it.
      popups.push_back({dlg->windowTitle(), dlg->findChildren<QLabel*>().value(0)->text(), dlg->path_label->text(),
                        dlg->dont_show->isChecked()});
      if (on_popup) on_popup(dlg);
    });
    watcher.start();
    frame.show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The timer is stopped first, because on_popup may still hold references to variables of a
    // test body that has already ended.
    watcher.stop();
    tab.reset();
    LabelBuilderTab::element_clipboard() = ojson::array();
    set_designer_bridge(core_designer_bridge());
  }

  // The lookup goes by object name, not by the visible text, so it relies on the buttons carrying
  // their caption as their name. A failed ASSERT_NE leaves this helper only; the calling test goes
  // on.
  void click(const char* caption) {
    auto* b = frame.findChild<QPushButton*>(QString::fromUtf8(caption));
    ASSERT_NE(b, nullptr) << caption;
    b->click();
    QCoreApplication::processEvents();
  }
  // Reads the table through the separate sqlite3 program, so the result shows what was really
  // stored in the database and not a value held in memory.
  QString setting() {
    return sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key = 'show_save_confirm'");
  }
  void load_shelf_label(std::optional<std::int64_t> sticker = std::nullopt) {
    // A label of 406 x 203 dots at 203 dpi, which is 2 x 1 inches. The black box takes up the left
    // part and the text starts at x 220, so their pixels can be counted apart. The accented
    // letters and the additional "plugin" key are there to be found again after saving, opening
    // and pasting.
    const ojson design = {
        {"version", "1.0"},
        {"label_settings", {{"width_dots", 406}, {"height_dots", 203}, {"dpi", 203}}},
        {"elements",
         {{{"id", "e_box"}, {"type", "box"}, {"x", 0}, {"y", 0}, {"width", 200}, {"height", 200},
           {"fill_color", "#000000"}},
          {{"id", "e_txt"}, {"type", "text"}, {"x", 220}, {"y", 20}, {"content", "Größe ✓"}, {"font", "Roboto"},
           {"font_size", 30}, {"plugin", {{"kept", true}}}}}},
        {"meta", {{"name", "Étiquette ✓"}}},
    };
    ASSERT_TRUE(tab->load_design_json(QString::fromStdString(design.dump()), sticker, QString("Linked")));
  }
};

// Behind the popup the canvas shows the whole label, not only the selected element.
TEST_F(DesignFileCommands, TheCanvasShowsEveryElementWhileThePopupIsOpen) {
  load_shelf_label();
  tab->session().select_exactly({"e_txt"});
  tab->after_edit();
  QCoreApplication::processEvents();
  save_answer = env.path("shelf.tvlbl");
  // Counts the dark pixels in a rectangle given in label dots, both edges included. The contains()
  // test comes first in the &&, so pixel() is not called for a point outside the picture.
  auto ink = [this](double x1, double y1, double x2, double y2) {
    const QImage shot = tab->canvas()->grab().toImage();
    const QPoint a = tab->canvas()->_d2p(x1, y1), b = tab->canvas()->_d2p(x2, y2);
    int n = 0;
    for (int y = a.y(); y <= b.y(); ++y)
      for (int x = a.x(); x <= b.x(); ++x) n += shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 60;
    return n;
  };
  const int box_before = ink(10, 10, 190, 190), text_before = ink(220, 20, 400, 60);
  // The lower bounds give the later comparison its meaning: on a blank canvas both counts would be
  // 0 before and during the popup, and equal counts would prove nothing.
  ASSERT_GT(box_before, 100);
  ASSERT_GT(text_before, 10);
  // No count can be -1, so the comparisons at the end also fail if the popup callback never ran.
  int box_during = -1, text_during = -1;
  on_popup = [&](SaveConfirmDialog* d) {
    box_during = ink(10, 10, 190, 190);
    text_during = ink(220, 20, 400, 60);
    d->ok();
  };
  click("💾 Save .tvlbl");
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(box_during, box_before) << "the element that is not selected";
  EXPECT_EQ(text_during, text_before) << "the selected element";
}

TEST_F(DesignFileCommands, SaveWritesAPictureAndTheDesignAndThePopupCanBeTurnedOff) {
  load_shelf_label();
  save_answer = env.path("shelf.tvlbl");
  // Closed through its frame the popup saves nothing.
  on_popup = [](SaveConfirmDialog* d) { d->close(); };
  click("💾 Save .tvlbl");
  // The design's name is suggested without an ending; the suffix is passed on its own.
  EXPECT_EQ(save_request,
            (QStringList{"Save Label Design", "Étiquette ✓", "tvlbl", "Tavorin Label (*.tvlbl)", "All files (*)"}));
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, "Saved");
  EXPECT_EQ(popups[0].heading, "✓  Design saved:");
  EXPECT_EQ(popups[0].path, save_answer);
  EXPECT_FALSE(popups[0].ticked);
  // For a missing row sqlite3 would print nothing, so "1" also shows that the setting is present
  // in the table.
  EXPECT_EQ(setting(), "1");
  EXPECT_TRUE(boxes.empty());

  // The script splits the file at the last marker, which is 7 bytes long: a zero byte, five
  // letters and another zero byte. What comes before must be a whole JPEG, and what follows must
  // be the JSON.
  const QString read = run_python(PY_READ, {save_answer});
  const ojson r = ojson::parse(read.toStdString());
  EXPECT_EQ(r["soi_eoi"], true);
  // The picture keeps the label's 2 to 1 shape: 406 x 203 dots become 480 x 240 pixels.
  EXPECT_EQ(r["jpeg"], ojson::parse(R"(["JPEG", 480, 240])"));
  // True only if Python, writing the parsed design with an indent of 2 and unescaped letters, gets
  // exactly the text in the file.
  EXPECT_EQ(r["same_text"], true);
  EXPECT_EQ(r["name"], "Étiquette ✓");
  EXPECT_EQ(r["types"], ojson::parse(R"(["box", "text"])"));
  EXPECT_EQ(r["label"]["width_dots"], 406);

  // Ticked and left with Escape, the popup is off for good, in the shared settings.
  on_popup = [](SaveConfirmDialog* d) {
    d->dont_show->setChecked(true);
    // Escape comes after the tick, so this way of leaving the dialog has a changed check box to
    // store.
    QTest::keyClick(d, Qt::Key_Escape);
  };
  click("💾 Save .tvlbl");
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(setting(), "0");
  on_popup = [](SaveConfirmDialog* d) { d->ok(); };
  click("💾 Save .tvlbl");
  // The count stays at 2 after the third save. Had a popup come up all the same, the callback
  // would have closed it and the count would be 3, so the test fails here and does not hang.
  EXPECT_EQ(popups.size(), 2u);
  EXPECT_TRUE(QFile::exists(save_answer));

  // Cancel writes nothing; a folder that is not there gives the error box and no popup.
  save_answer.clear();
  click("💾 Save .tvlbl");
  save_answer = env.path("missing/shelf.tvlbl");
  click("💾 Save .tvlbl");
  // One box after two clicks: the cancelled save reported nothing, and the message comes from the
  // missing folder.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "error");
  EXPECT_EQ(boxes[0].title, "Save Error");
  EXPECT_TRUE(boxes[0].text.contains("missing/shelf.tvlbl")) << boxes[0].text.toStdString();
}

TEST_F(DesignFileCommands, OpenLoadsWhatSaveWroteAndForgetsTheLinkOnlyOnSuccess) {
  // Switches the popup off beforehand. This test sets no on_popup, so nothing would close the
  // dialog if it appeared.
  _lb_save_setting(SHOW_SAVE_CONFIRM_KEY, QStringLiteral("0"));
  load_shelf_label(42);
  // This is a copy, so it keeps the saved state while the session's own elements are replaced
  // further down.
  const ojson saved_elements = tab->session().elements;
  save_answer = env.path("shelf.tvlbl");
  click("💾 Save .tvlbl");
  ASSERT_TRUE(boxes.empty());
  EXPECT_TRUE(popups.empty());
  EXPECT_EQ(tab->save_to_sticker_button()->text(), "💾 Update Sticker");  // saving keeps the link

  // Failed opens keep the design and the link.
  QFile junk(env.path("junk.tvlbl"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // Starts with the two bytes that open a JPEG but has no marker and no design after them.
  junk.write("\xff\xd8 not a design");
  junk.close();
  QFile trailing(env.path("trailing.tvlbl"));
  ASSERT_TRUE(trailing.open(QIODevice::WriteOnly));
  // The first part is valid JSON by itself; the words after it must make the whole file fail to
  // load.
  trailing.write(R"({"elements": []} and more)");
  trailing.close();
  for (const char* bad : {"junk.tvlbl", "trailing.tvlbl", "absent.tvlbl"}) {
    // Emptied in each round, so that the count of 1 belongs to the file being tried.
    boxes.clear();
    open_answer = env.path(bad);
    click("📂 Open .tvlbl");
    ASSERT_EQ(boxes.size(), 1u) << bad;
    EXPECT_EQ(boxes[0].title, "Open Error");
    EXPECT_FALSE(boxes[0].text.isEmpty());
  }
  EXPECT_EQ(tab->session().elements, saved_elements);
  EXPECT_EQ(tab->editing_sticker_id(), 42);

  // A design opened from the file: the same elements, name and size; no undo back to before.
  click("✚ New Label");
  ASSERT_TRUE(tab->session().elements.empty());
  // Puts a different element on the label, so the comparison after opening shows that the file's
  // elements replace what is there and are not added to it.
  tab->_add_element("qrcode");
  boxes.clear();
  open_answer = save_answer;
  click("📂 Open .tvlbl");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(tab->session().elements, saved_elements);
  EXPECT_EQ(tab->design_name()->get(), "Étiquette ✓");
  EXPECT_EQ(tab->session()._label_w, 406);
  EXPECT_TRUE(tab->history()._history.empty());
  EXPECT_FALSE(tab->editing_sticker_id().has_value());
  EXPECT_EQ(tab->save_to_sticker_button()->text(), "📤 Load to Sticker Mgr");
  // In ZPL ^PW and ^LL give the label's width and length, ^FO the position of a field. The box is
  // drawn by ^GB with a border of 200 dots on a side of 200, which makes it solid black.
  EXPECT_TRUE(tab->zpl_box()->toPlainText().startsWith("^XA\n^PW406\n^LL203\n^MNN\n^FO0,0^GB200,200,200,B,0^FS"));

  // A legacy file of the JSON alone opens too.
  QFile legacy(env.path("legacy.tvlbl"));
  ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
  // Without label settings or a marker, this file holds just the elements and the name.
  legacy.write(R"({"elements": [{"id": "e_1", "type": "line_h", "x": 5, "y": 6}], "meta": {"name": "Old"}})");
  legacy.close();
  open_answer = legacy.fileName();
  click("📂 Open .tvlbl");
  EXPECT_TRUE(boxes.empty());
  ASSERT_EQ(tab->session().elements.size(), 1u);
  EXPECT_EQ(tab->design_name()->get(), "Old");
}

TEST_F(DesignFileCommands, NewLabelAsksOnlyWhenThereIsADesignAndCannotBeUndone) {
  load_shelf_label(7);
  tab->canvas()->_do_zoom(1.25);
  // The level is read back from the view after zooming, so the later check compares with what the
  // canvas really uses.
  const double zoom = tab->canvas()->view._zoom_level;
  tab->session().select_exactly({"e_box", "e_txt"});
  tab->_copy_selected();
  // Copying puts two elements on the clipboard and duplicating takes the design from two elements
  // to four. The refused New must leave all four.
  tab->_duplicate_selected();

  answer_yes = false;
  click("✚ New Label");
  ASSERT_EQ(questions, std::vector<QString>{"New Label|Discard the current design and start a new label?"});
  EXPECT_EQ(tab->session().elements.size(), 4u);
  EXPECT_EQ(tab->editing_sticker_id(), 7);

  answer_yes = true;
  click("✚ New Label");
  EXPECT_TRUE(tab->session().elements.empty());
  EXPECT_TRUE(tab->session()._sel_ids.isEmpty());
  EXPECT_EQ(tab->design_name()->get(), "Untitled Label");
  EXPECT_FALSE(tab->editing_sticker_id().has_value());
  EXPECT_EQ(tab->save_to_sticker_button()->text(), "📤 Load to Sticker Mgr");
  EXPECT_TRUE(tab->history()._history.empty());
  EXPECT_TRUE(tab->history()._redo_stack.empty());
  EXPECT_EQ(tab->session()._label_w, 406);  // size, resolution and zoom stay
  EXPECT_EQ(tab->session()._label_h, 203);
  EXPECT_EQ(tab->canvas()->view._zoom_level, zoom);
  // With no elements, the header and the closing ^XZ are all that remains.
  EXPECT_EQ(tab->zpl_box()->toPlainText(), "^XA\n^PW406\n^LL203\n^MNN\n^XZ");
  tab->_undo();
  EXPECT_TRUE(tab->session().elements.empty());

  // The copied elements survive New and come back 20 dots down and right.
  tab->_paste_elements();
  // The clipboard holds the two elements copied before the duplication, so two come back: the box
  // from x 0 to 20 and the text from 220 to 240.
  ASSERT_EQ(tab->session().elements.size(), 2u);
  EXPECT_EQ(tab->session().elements[0]["x"], 20);
  EXPECT_EQ(tab->session().elements[1]["x"], 240);
  EXPECT_EQ(tab->session().elements[1]["plugin"]["kept"], true);

  // An empty design is reset without a question, the name and the link with it.
  tab->session().elements = ojson::array();
  // The elements were emptied directly in the session, so name and link are still set when New is
  // clicked, and their reset can be seen.
  tab->design_name()->set("Typed");
  TabProbe::link_sticker(*tab, 9);
  // Drops the questions from the earlier clicks, so the list shows whether this one asks.
  questions.clear();
  click("✚ New Label");
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(tab->design_name()->get(), "Untitled Label");
  EXPECT_FALSE(tab->editing_sticker_id().has_value());
}

}  // namespace
}  // namespace tavorin::test
