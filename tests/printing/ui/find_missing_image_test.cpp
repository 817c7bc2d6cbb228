/*
 * Runs the hunt for a sticker image whose file is gone, from the button press to the stored path,
 * mostly against real files in a temporary folder tree. The fixture is itself the sticker form
 * handed to MissingImageFinder, and context() supplies the store, the pin check and the message
 * boxes through the fixture's fields. In place of a modal loop, exec_modal waits for the search
 * and then calls drive, where a test clicks the dialog's buttons. Files, form_path, sticker_id,
 * stored and drive must therefore be set before _find_missing_image() is called; what it did is
 * read from the recording fields afterwards.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/sqlite_db.h"
#include "printing/ui/find_missing_image_dialog.h"
#include "support/pin_check_fake.h"

using namespace tavorin;

namespace {

// The sticker form, the store and the boxes as the finder sees them, recording what it does.
class FinderTest : public ::testing::Test, public StickerForm {
 protected:
  // HOME points into the temporary tree during a test, so anything looked up under the home folder
  // stays away from the real one. Nothing is created under old/ here: missing is just a path until
  // a test calls file().
  void SetUp() override {
    old_home = qgetenv("HOME");
    qputenv("HOME", at("home").toUtf8());
    QDir().mkpath(at("data"));
    missing = at("old/labels/crate.png");  // its folder is gone
  }
  void TearDown() override { qputenv("HOME", old_home); }

  // Deep enough that the five folders walked up from the old one stay inside this test's folder.
  QString at(const QString& rel) const { return QDir::cleanPath(tmp.path() + "/a/b/c/d/" + rel); }
  // Makes an empty file. Its folders come first, because QFile creates a file but not the folders
  // above it. A failing ASSERT here leaves only this helper, not the test that called it.
  void file(const QString& rel) {
    QDir().mkpath(QFileInfo(at(rel)).absolutePath());
    QFile f(at(rel));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }

  // The sticker form as the finder reaches it.
  std::optional<QString> image_path() const override { return form_path; }
  void show_preview(const QString& p) override { previews << p; }
  std::optional<std::int64_t> current_sticker_id() const override { return sticker_id; }
  void set_image_path(const QString& p) override { form_path = p; }
  void reload_sticker_list() override { ++loads; }
  // These tests check nothing about the page or the edits, so the rest of the form gives fixed
  // answers and ignores what is set.
  QString printer() const override { return {}; }
  bool landscape() const override { return false; }
  ImageEdits edits() const override { return _default_edits(); }
  void set_edits(const ImageEdits&) override {}
  void schedule_autosave() override {}

  // The lambdas hold this and c.pin points at a member, so a context is usable only while the
  // fixture lives. Fields are read when a lambda runs, not when it is made, so drive can change
  // answers such as write_fails halfway through a dialog.
  MissingImageContext context() {
    MissingImageContext c;
    c.last_browse_dir = [this] { return last_browse; };
    c.set_last_browse_dir = [this](const QString& f) { last_browse = f; };
    c.data_dir = [this] { return at("data"); };
    c.pin = &pin;
    c.read_image_paths = [this] { return stored; };
    c.write_image_paths = [this](const std::vector<std::pair<std::int64_t, QString>>& w) {
      // The throw comes before push_back, so writes holds successful batches only. A write never
      // changes stored: a later read still returns the old paths.
      if (write_fails) throw DbError("database is locked", 5);
      writes.push_back(w);
    };
    c.exec_modal = [this](QDialog& d) {
      auto* dialog = static_cast<FindMissingImageDialog*>(&d);
      if (dialog->searching()) {
        // wait() runs an event loop, which lets the search deliver its result, and gives up after
        // 10 seconds. A search that has already finished is not waited for.
        QSignalSpy done(dialog, &FindMissingImageDialog::search_finished);
        EXPECT_TRUE(done.wait(10000));
      }
      if (drive) drive(*dialog);
      return dialog->result();
    };
    c.dialogs.open_file = [this](QWidget*, const QString& title, const QString& dir, const QStringList& filters) {
      // Every box goes into the one list, its parts joined by a bar, so the tests can check the
      // order of the boxes as well as their words.
      shown << "open|" + title + "|" + dir + "|" + filters.join(";;");
      return file_to_choose;
    };
    const auto note = [this](const char* kind) {
      // kind is kept as a bare pointer, which holds because the callers pass string literals.
      return [this, kind](QWidget*, const QString& t, const QString& x) { shown << QString(kind) + "|" + t + "|" + x; };
    };
    c.dialogs.warning = note("warning");
    c.dialogs.error = note("error");
    c.dialogs.information = note("information");
    c.dialogs.ask_yes_no = [this](QWidget*, const QString& t, const QString& x) {
      shown << "question|" + t + "|" + x;
      return answer_yes;
    };
    return c;
  }

  QTemporaryDir tmp;
  QByteArray old_home;
  QString missing;
  std::optional<QString> form_path;
  std::optional<std::int64_t> sticker_id;
  std::optional<QString> last_browse;
  QStringList previews, pins, shown;
  int loads = 0;
  bool pin_answer = true, answer_yes = true, write_fails = false;
  // Must stay below pins and pin_answer: members are initialised in the order they are declared,
  // and this one is built from both.
  test::RecordingPinCheck pin{pins, pin_answer};
  QString file_to_choose;
  std::vector<StickerImagePath> stored;
  std::vector<std::vector<std::pair<std::int64_t, QString>>> writes;
  std::function<void(FindMissingImageDialog&)> drive;
};

using Writes = std::vector<std::vector<std::pair<std::int64_t, QString>>>;

}  // namespace

TEST_F(FinderTest, SearchFillsTheListAndUseSelectedTakesTheFirstFound) {
  file("old/crate.png");              // the old folder's parent
  file("old/backup/CRATE.png");       // letter case differs
  file("old/backup/other.png");
  form_path = missing;
  sticker_id = 7;
  drive = [this](FindMissingImageDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Find Missing Image");
    EXPECT_EQ(d.status()->text(), "Found 2 candidate(s).");
    ASSERT_EQ(d.list()->count(), 2);
    EXPECT_EQ(d.list()->item(0)->text(), at("old/crate.png"));
    EXPECT_EQ(d.list()->item(1)->text(), at("old/backup/CRATE.png"));
    // The first row is selected without a click, which is why the use button works straight away.
    EXPECT_EQ(d.list()->currentRow(), 0);
    QTest::mouseClick(d.use_button(), Qt::LeftButton);
  };
  MissingImageFinder(*this, context())._find_missing_image();
  EXPECT_EQ(pins, QStringList{"save sticker"});
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ(writes, (Writes{{{7, at("old/crate.png")}}}));
  EXPECT_EQ(form_path, at("old/crate.png"));
  EXPECT_EQ(previews, QStringList{at("old/crate.png")});
  EXPECT_EQ(loads, 1);
}

TEST_F(FinderTest, NothingFoundNothingSelectedAndBrowsing) {
  form_path = missing;
  // The name differs from crate.png, so the search passes this file by, yet the user may still
  // choose it by hand.
  file("old/somewhere/else.png");
  last_browse = at("old/somewhere");
  file_to_choose = at("old/somewhere/else.png");
  drive = [this](FindMissingImageDialog& d) {
    EXPECT_EQ(d.status()->text(), "No matches found automatically — use Browse to locate manually.");
    QTest::mouseClick(d.use_button(), Qt::LeftButton);
    EXPECT_EQ(shown.back(), "warning|No Selection|Please select a file from the list.");
    EXPECT_TRUE(d.isVisible() || d.result() == 0);
    QTest::mouseClick(d.browse_button(), Qt::LeftButton);
  };
  MissingImageFinder(*this, context())._find_missing_image();
  // The missing folder is gone: the chooser starts in the last browse folder.
  ASSERT_GE(shown.size(), 2);
  EXPECT_TRUE(shown[1].startsWith("open|Locate the image file|" + at("old/somewhere") + "|Supported files (*.jpg "))
      << shown[1].toStdString();
  EXPECT_EQ(form_path, at("old/somewhere/else.png"));
  EXPECT_EQ(last_browse, at("old/somewhere"));
  EXPECT_TRUE(writes.empty()) << "a sticker never saved: only the form changes";
  EXPECT_TRUE(pins.isEmpty());
}

// The button is clicked twice in one dialog: first the pin is refused, then it passes and the
// store throws. After both, taken() is false and a further try is possible; the form still has the
// old path and no preview was drawn.
TEST_F(FinderTest, ARefusedPinOrAFailedWriteKeepsTheDialogOpen) {
  file("old/crate.png");
  form_path = missing;
  sticker_id = 3;
  pin_answer = false;
  drive = [this](FindMissingImageDialog& d) {
    QTest::mouseClick(d.use_button(), Qt::LeftButton);
    EXPECT_FALSE(d.taken());
    pin_answer = true;
    write_fails = true;
    QTest::mouseClick(d.use_button(), Qt::LeftButton);
    EXPECT_FALSE(d.taken());
    EXPECT_EQ(shown.back(), "error|Database Error|The image path could not be saved:\ndatabase is locked");
    d.reject();
  };
  MissingImageFinder(*this, context())._find_missing_image();
  EXPECT_EQ(form_path, missing);
  EXPECT_TRUE(previews.isEmpty());
  EXPECT_TRUE(writes.empty());
}

TEST_F(FinderTest, OtherMissingStickersUnderTheOldFolderAreRepointed) {
  file("new/labels/crate.png");
  file("new/labels/lid.png");
  file("new/labels/boxes/tape.png");
  form_path = missing;
  sticker_id = 1;
  // Choosing new/labels/crate.png maps old/labels to new/labels. Lid and Tape have files at the
  // mapped places, Tape one folder deeper. Gone has none there, and Sibling's folder merely begins
  // with the same letters as old/labels, so the offer counts 2.
  stored = {{1, "Crate", missing},
            {2, "Lid", at("old/labels/lid.png")},
            {3, "Tape", at("old/labels/boxes/tape.png")},
            {4, "Gone", at("old/labels/gone.png")},
            {5, "Sibling", at("old/labels2/lid.png")}};
  file_to_choose = at("new/labels/crate.png");
  drive = [](FindMissingImageDialog& d) { QTest::mouseClick(d.browse_button(), Qt::LeftButton); };
  MissingImageFinder(*this, context())._find_missing_image();
  // shown[0] is the file chooser; the question and the closing message follow it.
  ASSERT_EQ(shown.size(), 3);
  EXPECT_EQ(shown[1], "question|Resolve Other Missing Images|Found 2 other sticker(s) whose images can be auto-resolved "
                      "using the same folder mapping:\n\n  • Lid\n  • Tape\n\nUpdate them all now?");
  EXPECT_EQ(shown[2], "information|Done|Updated 2 sticker(s).");
  EXPECT_EQ(writes, (Writes{{{1, at("new/labels/crate.png")}},
                            {{2, at("new/labels/lid.png")}, {3, at("new/labels/boxes/tape.png")}}}));
  EXPECT_EQ(pins, QStringList{"save sticker"}) << "the gate is asked once for this road";
  // One reload follows the sticker's own new path, the other the batch for Lid and Tape.
  EXPECT_EQ(loads, 2);

  // No: nothing more is written. A new sticker: the offer still runs and asks the gate itself.
  writes.clear();
  pins.clear();
  shown.clear();
  answer_yes = false;
  MissingImageFinder finder(*this, context());
  finder._try_resolve_other_missing(missing, at("new/labels/crate.png"));
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(shown.size(), 1);
  answer_yes = true;
  sticker_id.reset();
  // The first run moved the form to the new path, so the missing one is put back before the
  // second.
  form_path = missing;
  finder._find_missing_image();
  // pins was cleared before the declined offer, so a single entry also shows that answering No
  // asked for no pin.
  EXPECT_EQ(pins, QStringList{"save sticker"});
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].size(), 3u) << "Crate itself is an other sticker now";
}

TEST_F(FinderTest, ClosingDuringTheSearchDropsItsResult) {
  form_path = QStringLiteral("/usr/no-such-image-anywhere.png");  // walks the whole of /usr to depth 4
  bool closed_while_searching = false;
  MissingImageContext c = context();
  // Replaces the waiting exec_modal: this one cancels while the search is still running and never
  // calls drive.
  c.exec_modal = [&](QDialog& d) {
    auto* dialog = static_cast<FindMissingImageDialog*>(&d);
    closed_while_searching = dialog->searching();
    QTest::mouseClick(dialog->cancel_button(), Qt::LeftButton);
    return 0;
  };
  MissingImageFinder(*this, c)._find_missing_image();
  EXPECT_TRUE(closed_while_searching);
  // qWait() processes events, so a result still on its way would be delivered during this time.
  QTest::qWait(300);  // a late result must find no dialog to fill
  EXPECT_EQ(form_path, "/usr/no-such-image-anywhere.png");
  // Without an image path the button does nothing.
  form_path.reset();
  int opened = 0;
  c.exec_modal = [&](QDialog&) { return ++opened; };
  MissingImageFinder(*this, c)._find_missing_image();
  EXPECT_EQ(opened, 0);
}
