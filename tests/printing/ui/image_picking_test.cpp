/*
 * Checks how an image reaches the sticker form, from a file chooser or the clipboard, and how its
 * preview is drawn on a label. `ScriptedDialogs` answers the chooser and the yes/no question from
 * its fields and records the messages, so no user is needed. The browse tests follow a chosen file
 * through the load check, the offer to copy it to the shared folder and the returned path and
 * name. The preview test reuses one label, so that each new state has to replace the one before.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../image_oracle.h"
#include "printing/sticker_preview.h"
#include "printing/ui/image_picking.h"
#include "printing/ui/preview_view.h"

using namespace tavorin;
using namespace tavorin::test;

namespace {

// Dialogs that answer from a script and remember what they were shown.
struct ScriptedDialogs {
  QString file_to_choose;
  bool answer_yes = true;
  QStringList shown;  // "title|text"
  QString asked_dir;
  // The callbacks refer to this object and read its fields when called, so it must outlive the
  // dialogs it returns.
  IntakeDialogs get() {
    IntakeDialogs d;
    d.choose_file = [this](QWidget*, const QString& dir, const QStringList&) {
      asked_dir = dir;
      return file_to_choose;
    };
    d.ask_yes_no = [this](QWidget*, const QString& t, const QString& x) {
      shown << t + QLatin1Char('|') + x;
      return answer_yes;
    };
    const auto note = [this](QWidget*, const QString& t, const QString& x) { shown << t + QLatin1Char('|') + x; };
    // One recorder serves the three kinds of message, so the tests tell them apart by title and
    // text.
    d.error = d.warning = d.information = note;
    return d;
  }
};

}  // namespace

TEST(BrowseImage, ChosenFileIsTestedOfferedAndRemembered) {
  QTemporaryDir tmp;
  const QString shared = tmp.filePath(QStringLiteral("db/images"));
  // Makes the desk folder alone. The shared folder db/images does not exist yet, so the copy has
  // to create it.
  QDir().mkpath(tmp.filePath(QStringLiteral("desk")));
  const QString pic = tmp.filePath(QStringLiteral("desk/Logo.png"));
  ASSERT_TRUE(solid(8, 8, 0xff0000ff).save(pic));
  ScriptedDialogs dlg;
  dlg.file_to_choose = pic;
  QString last_dir = QStringLiteral("/somewhere");

  // Yes: copied, and the name box gets the file name without its extension.
  auto pick = browse_image(nullptr, last_dir, 300, shared, dlg.get());
  ASSERT_TRUE(pick);
  EXPECT_EQ(dlg.asked_dir, QStringLiteral("/somewhere"));
  EXPECT_EQ(last_dir, tmp.filePath(QStringLiteral("desk")));
  EXPECT_EQ(pick->path, shared + QStringLiteral("/Logo.png"));
  EXPECT_EQ(pick->name, QStringLiteral("Logo"));
  ASSERT_EQ(dlg.shown.size(), 1);
  // The two-argument arg() fills both places in one pass, so a "%2" inside the first path would
  // not be taken for a marker.
  EXPECT_EQ(dlg.shown[0], QStringLiteral("Copy to Shared Folder?|Copy this image to the shared images folder so all "
                                         "networked\ncomputers can access it?\n\n  From: %1\n  To:   %2/\n\nChoose No "
                                         "to keep the original path (other PCs may not find it).")
                              .arg(pic, shared))
      << "the folder is followed by this system's separator, not a backslash";
  // A file already in the shared folder is taken as it is, without asking.
  dlg.shown.clear();
  dlg.file_to_choose = pick->path;
  EXPECT_EQ(browse_image(nullptr, last_dir, 300, shared, dlg.get())->path, pick->path);
  EXPECT_TRUE(dlg.shown.isEmpty());
  // No: the original path.
  dlg.file_to_choose = pic;
  dlg.answer_yes = false;
  // The copy from the first pass is still in the shared folder, yet a no returns the file on the
  // desk.
  EXPECT_EQ(browse_image(nullptr, last_dir, 300, shared, dlg.get())->path, pic);
  // Nothing chosen: nothing happens.
  dlg.file_to_choose.clear();
  dlg.shown.clear();
  EXPECT_FALSE(browse_image(nullptr, last_dir, 300, shared, dlg.get()));
  EXPECT_TRUE(dlg.shown.isEmpty());
}

TEST(BrowseImage, UnsupportedFileShowsTheLoadersMessage) {
  QTemporaryDir tmp;
  const QString bad = tmp.filePath(QStringLiteral("notes.png"));
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("words");
  f.close();
  ScriptedDialogs dlg;
  dlg.file_to_choose = bad;
  QString last_dir;
  EXPECT_FALSE(browse_image(nullptr, last_dir, 300, tmp.filePath(QStringLiteral("images")), dlg.get()));
  ASSERT_EQ(dlg.shown.size(), 1);
  // The message names the file without its folder. The loader's reason follows and is not
  // compared.
  EXPECT_TRUE(dlg.shown[0].startsWith(QStringLiteral("Unsupported File|Could not open image:\nnotes.png\n\n")));
  EXPECT_EQ(browse_image_filters().first().left(38), QStringLiteral("All supported files (*.jpg *.jpeg *.pn"));
  EXPECT_EQ(browse_image_filters().size(), 13);
}

TEST(BrowseImage, FailedCopyKeepsTheOriginalPath) {
  QTemporaryDir tmp;
  const QString pic = tmp.filePath(QStringLiteral("a.png"));
  ASSERT_TRUE(solid(3, 3, 0xff00ff00).save(pic));
  // The shared folder cannot be made: a file stands where it would go.
  QFile blocker(tmp.filePath(QStringLiteral("images")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ScriptedDialogs dlg;
  // The scripted answer is yes by default, so a copy is tried. Its failure is reported but does
  // not lose the pick: the original path comes back.
  EXPECT_EQ(_offer_copy_to_shared(nullptr, pic, blocker.fileName(), dlg.get()), pic);
  // Entry 0 is the question and entry 1 the failure. The reason in the middle of the failure text
  // is left open.
  ASSERT_EQ(dlg.shown.size(), 2);
  EXPECT_TRUE(dlg.shown[1].startsWith(QStringLiteral("Copy Failed|Could not copy image to shared folder:\n")));
  EXPECT_TRUE(dlg.shown[1].endsWith(QStringLiteral("\n\nUsing original path instead.")));
}

TEST(PasteImage, BitmapBecomesANewPngAndNothingGivesTheHint) {
  QTemporaryDir tmp;
  const QString shared = tmp.filePath(QStringLiteral("images"));
  ScriptedDialogs dlg;
  QMimeData bitmap;
  bitmap.setImageData(solid(6, 4, 0xff123456));
  const auto a = paste_image_from_clipboard(nullptr, shared, &bitmap, dlg.get());
  // The same bitmap is pasted twice in a row: with equal names the two picks would share one file.
  const auto b = paste_image_from_clipboard(nullptr, shared, &bitmap, dlg.get());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->path, b->path);
  EXPECT_TRUE(QFileInfo(a->path).fileName().startsWith(QStringLiteral("pasted_")));
  EXPECT_EQ(a->name, QFileInfo(a->path).completeBaseName());
  // PNG is lossless, so the exact colour must come back from the saved file.
  EXPECT_EQ(QImage(a->path).pixel(1, 1), 0xff123456);
  EXPECT_TRUE(dlg.shown.isEmpty());  // never offered for copying

  QMimeData text;
  text.setText(QStringLiteral("hello"));
  EXPECT_FALSE(paste_image_from_clipboard(nullptr, shared, &text, dlg.get()));
  ASSERT_EQ(dlg.shown.size(), 1);
  EXPECT_EQ(dlg.shown[0], QStringLiteral("No Image in Clipboard|No image was found in the clipboard.\n\nCopy an image "
                                         "from a browser or application first, then paste."));
}

TEST(ShowPreview, ThumbnailDisabledAndErrorStates) {
  const QMap<QString, int> sizes = {{QStringLiteral("small"), 160}, {QStringLiteral("large"), 685}};
  EXPECT_EQ(preview_px(sizes, QStringLiteral("large")), 685);
  EXPECT_EQ(preview_px(sizes, QStringLiteral("huge")), 160);
  EXPECT_EQ(preview_page_size(QSize(), false), QSize(850, 1100));
  // One zero side is enough to replace the whole size, not just that side.
  EXPECT_EQ(preview_page_size(QSize(812, 0), false), QSize(850, 1100));
  EXPECT_EQ(preview_page_size(QSize(812, 1218), true), QSize(1218, 812));
  // The longer side gets the limit and the other is cut, not rounded: 850 * 160 / 1100 = 123.6
  // gives 123, and 812 * 400 / 1218 = 266.7 gives 266.
  EXPECT_EQ(preview_thumb_size(QSize(850, 1100), 160), QSize(123, 160));
  EXPECT_EQ(preview_thumb_size(QSize(1218, 812), 400), QSize(400, 266));
  // 1 * 50 / 10000 would come to 0 rows; the height is kept at 1 so that there is still something
  // to draw.
  EXPECT_EQ(preview_thumb_size(QSize(10000, 1), 50), QSize(50, 1));

  QTemporaryDir tmp;
  const QString pic = tmp.filePath(QStringLiteral("p.png"));
  ASSERT_TRUE(solid(100, 50, 0xffff0000).save(pic));
  QLabel label;
  PreviewRequest r;
  r.path = pic;
  r.preview_px = 160;
  show_preview(&label, r);
  const QImage thumb = label.pixmap().toImage();
  ASSERT_EQ(thumb.size(), QSize(123, 160));
  EXPECT_EQ(thumb.pixel(0, 0) & 0xffffff, 0x888888u);      // the outline
  EXPECT_EQ(thumb.pixel(122, 159) & 0xffffff, 0x888888u);
  // At the full page width the 100 by 50 image is about 61 rows high, so centred in 160 rows it
  // starts no higher than about row 49. Row 20 is therefore bare page.
  EXPECT_EQ(thumb.pixel(60, 20) & 0xffffff, 0xffffffu);    // page above the centred image
  EXPECT_EQ(qRed(thumb.pixel(60, 80)), 255);
  EXPECT_TRUE(label.text().isEmpty());

  r.previews_enabled = false;
  // The label still holds the thumbnail, so this also shows that the old picture is removed and
  // not just covered by text.
  show_preview(&label, r);
  EXPECT_EQ(label.text(), QStringLiteral("Previews disabled"));
  EXPECT_TRUE(label.pixmap().isNull());

  r.previews_enabled = true;
  r.path = tmp.filePath(QStringLiteral("missing.png"));
  show_preview(&label, r);
  EXPECT_EQ(label.text(), QStringLiteral("Preview error"));
  r.path.clear();
  show_preview(&label, r);
  EXPECT_EQ(label.text(), QStringLiteral("Preview error"));
}
