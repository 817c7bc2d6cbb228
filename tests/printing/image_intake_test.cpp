/*
 * Checks how pictures enter the shared image folder, by paste or by copying a file, and how one is
 * picked from the clipboard. Saving creates the folder when needed, finds a free file name and
 * returns either a path or an error text. Times are passed in by the caller, so name clashes can
 * be forced here without waiting. The tests work on real files in temporary folders, and the last
 * one lowers the process's file-size limit to make writes fail late.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "image_oracle.h"
#include "printing/image_intake.h"

using namespace tavorin;
using namespace tavorin::test;

namespace {

// Replaces the content of a file that exists already. The file is flushed and closed when f goes
// out of scope, so the data can be read as soon as this returns.
void write_file(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// A file that cannot be opened reads as empty, so a missing copy fails the content comparisons
// instead of passing unnoticed.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ImageIntake, SharedFolderLiesBesideTheDatabase) {
  EXPECT_EQ(shared_images_dir_for(QStringLiteral("/srv/share/stickers.db")), QStringLiteral("/srv/share/images"));
}

TEST(ImageIntake, InsideTheSharedFolderMeansUnderItNotBesideIt) {
  QTemporaryDir tmp;
  const QString shared = tmp.filePath(QStringLiteral("images"));
  QDir().mkpath(shared);
  // Its path begins with the same letters as the shared folder's, so comparing the path texts
  // without a separator would wrongly accept files in it.
  QDir().mkpath(tmp.filePath(QStringLiteral("images2")));
  QDir().mkpath(shared + QStringLiteral("/sub"));
  for (const char* name : {"images/a.png", "images2/a.png", "images/sub/b.png", "c.png"})
    write_file(tmp.filePath(QString::fromLatin1(name)), "x");
  EXPECT_TRUE(is_inside_folder(tmp.filePath(QStringLiteral("images/a.png")), shared));
  EXPECT_TRUE(is_inside_folder(tmp.filePath(QStringLiteral("images/sub/b.png")), shared));
  // The path passes through the sibling but ends in the shared folder, so it has to be resolved
  // before it is compared.
  EXPECT_TRUE(is_inside_folder(tmp.filePath(QStringLiteral("images2/../images/a.png")), shared));
  EXPECT_FALSE(is_inside_folder(tmp.filePath(QStringLiteral("images2/a.png")), shared));  // sibling with a longer name
  EXPECT_FALSE(is_inside_folder(tmp.filePath(QStringLiteral("c.png")), shared));
  // The folder does not count as lying inside itself, and an empty path lies nowhere.
  EXPECT_FALSE(is_inside_folder(shared, shared));
  EXPECT_FALSE(is_inside_folder(QString(), shared));
  // Through a link the file is still where it really lies.
  QFile::link(shared, tmp.filePath(QStringLiteral("link")));
  EXPECT_TRUE(is_inside_folder(tmp.filePath(QStringLiteral("link/a.png")), shared));
}

TEST(ImageIntake, PastesInTheSameSecondNeverOverwrite) {
  QTemporaryDir tmp;
  const QString shared = tmp.filePath(QStringLiteral("images"));  // created on first use
  // One fixed time for all pastes, so the second and later ones meet a name that is taken.
  const QDateTime when(QDate(2024, 1, 31), QTime(14, 25, 3));
  EXPECT_EQ(paste_stamp(when), QStringLiteral("20240131_142503"));
  QStringList paths;
  for (int i = 0; i < 3; ++i) {
    // The width differs per paste, which lets the check below tell the pictures apart and notice
    // an overwritten one.
    const SavedImage s = save_pasted_image(solid(4 + i, 3, 0xff00ff00), shared, when);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    paths << QFileInfo(s.path).fileName();
    // The name shown is the final file name without its extension, so it includes any counter that
    // was added.
    EXPECT_EQ(s.name, QFileInfo(s.path).completeBaseName());
    EXPECT_EQ(QImage(s.path).width(), 4 + i);  // each file kept its own picture
  }
  EXPECT_EQ(paths, (QStringList{QStringLiteral("pasted_20240131_142503.png"), QStringLiteral("pasted_20240131_142503_1.png"),
                                QStringLiteral("pasted_20240131_142503_2.png")}));
  // Indexed images are saved as full colour.
  QImage indexed = solid(5, 5, 0xffff0000).convertToFormat(QImage::Format_Indexed8);
  const SavedImage s = save_pasted_image(indexed, shared, when);
  // The colour must come back from the saved file. This is the fourth paste with the same stamp,
  // so it also goes to a fresh name.
  EXPECT_EQ(QImage(s.path).pixel(2, 2), 0xffff0000);
}

// A copy first tries the source's own name, then adds the given number, then a counter behind
// that. The addition goes before the last extension alone, so logo.final.png becomes
// logo.final_1700000000.png and the inner dot stays.
TEST(ImageIntake, CopiesKeepTheNameThenCountUpAndKeepTimestamps) {
  QTemporaryDir tmp;
  const QString shared = tmp.filePath(QStringLiteral("images"));
  const QString src = tmp.filePath(QStringLiteral("logo.final.png"));
  write_file(src, "first");
  const QDateTime stamp(QDate(2020, 5, 6), QTime(7, 8, 9));
  {
    // Setting a file time needs an open file. The inner block closes it before the copy reads it.
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(stamp, QFileDevice::FileModificationTime);
  }
  const SavedImage a = copy_to_shared(src, shared, 1700000000);
  EXPECT_EQ(QFileInfo(a.path).fileName(), QStringLiteral("logo.final.png"));
  EXPECT_EQ(QFileInfo(a.path).lastModified(), stamp);
  // Changes the source between copies, so the contents show which copy was made when and that the
  // first was not replaced.
  write_file(src, "second");
  const SavedImage b = copy_to_shared(src, shared, 1700000000);
  const SavedImage c = copy_to_shared(src, shared, 1700000000);
  EXPECT_EQ(QFileInfo(b.path).fileName(), QStringLiteral("logo.final_1700000000.png"));
  EXPECT_EQ(QFileInfo(c.path).fileName(), QStringLiteral("logo.final_1700000000_1.png"));
  EXPECT_EQ(read_file(a.path), "first");
  EXPECT_EQ(read_file(c.path), "second");
  // The file itself under its own name in the folder is not copied again.
  EXPECT_EQ(copy_to_shared(a.path, shared, 1).path, a.path);
  // No extension, and a file that cannot be read.
  write_file(tmp.filePath(QStringLiteral("README")), "r");
  // Takes the plain name README, which forces the next copy to README_5; without an extension the
  // number simply goes at the end.
  copy_to_shared(tmp.filePath(QStringLiteral("README")), shared, 5);
  EXPECT_EQ(QFileInfo(copy_to_shared(tmp.filePath(QStringLiteral("README")), shared, 5).path).fileName(),
            QStringLiteral("README_5"));
  EXPECT_FALSE(copy_to_shared(tmp.filePath(QStringLiteral("gone.png")), shared, 5).error.isEmpty());
}

// A bitmap on the clipboard is taken directly. Otherwise the file list is walked in order, and
// entries that are not local or do not decode as an image are passed over.
TEST(ImageIntake, ClipboardBitmapFirstThenTheFirstImageFile) {
  QTemporaryDir tmp;
  write_file(tmp.filePath(QStringLiteral("notes.txt")), "text");
  // Starts with the PNG signature but holds no picture, so a check by extension or first bytes
  // would stop at it; the search must decode and move on.
  write_file(tmp.filePath(QStringLiteral("broken.png")), "\x89PNG\r\n\x1a\n garbage");
  ASSERT_TRUE(solid(7, 3, 0xff112233).save(tmp.filePath(QStringLiteral("pic.png"))));
  ASSERT_TRUE(solid(9, 9, 0xff445566).save(tmp.filePath(QStringLiteral("later.png"))));

  QMimeData bitmap;
  bitmap.setImageData(solid(2, 2, 0xffabcdef));
  EXPECT_EQ(choose_clipboard_image(&bitmap).kind, ClipboardImage::Kind::Bitmap);

  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(tmp.filePath(QStringLiteral("notes.txt"))),
                 QUrl::fromLocalFile(tmp.filePath(QStringLiteral("broken.png"))), QUrl(QStringLiteral("https://x/y.png")),
                 QUrl::fromLocalFile(tmp.filePath(QStringLiteral("pic.png"))),
                 QUrl::fromLocalFile(tmp.filePath(QStringLiteral("later.png")))});
  const ClipboardImage c = choose_clipboard_image(&files);
  EXPECT_EQ(c.kind, ClipboardImage::Kind::File);
  // The size names the winner: pic.png is 7 x 3, while the later one, also valid, is 9 x 9.
  EXPECT_EQ(c.image.size(), QSize(7, 3));

  QMimeData documents;
  documents.setUrls({QUrl::fromLocalFile(tmp.filePath(QStringLiteral("notes.txt")))});
  EXPECT_EQ(choose_clipboard_image(&documents).kind, ClipboardImage::Kind::Nothing);
  QMimeData text;
  text.setText(QStringLiteral("hello"));
  EXPECT_EQ(choose_clipboard_image(&text).kind, ClipboardImage::Kind::Nothing);
  // A null pointer is accepted and counts as an empty clipboard.
  EXPECT_EQ(choose_clipboard_image(nullptr).kind, ClipboardImage::Kind::Nothing);
}

// A disk that fills up (here: the process's file-size limit) takes the first bytes and refuses the
// rest; the refusal only shows when the buffered tail is written out. Nothing half-written may stay.
TEST(ImageIntake, AFileWhoseTailNeverReachedTheDiskIsReportedAndRemoved) {
  QTemporaryDir tmp;
  const QString shared = tmp.filePath(QStringLiteral("images"));
  ASSERT_TRUE(QDir().mkpath(shared));
  const QString src = tmp.filePath(QStringLiteral("big.bin"));
  write_file(src, QByteArray(6000, 'x'));  // fits the file's write buffer, beyond the limit below
  // Noise compresses badly, so the PNG stays larger than the 1024 bytes allowed below; a flat
  // picture would fit and the save would succeed.
  QImage noisy(40, 40, QImage::Format_RGB32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) noisy.setPixel(x, y, qRgb((x * 97 + y * 31) & 255, (x * y * 13) & 255, (x + y * 7) & 255));

  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);  // a write past the limit fails with EFBIG instead of ending the test
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit is lowered. The hard one stays, which lets the process raise the limit
  // again afterwards.
  rlimit tight = old;
  tight.rlim_cur = 1024;
  // Set after the source file is written and the folder exists, as the source would itself break
  // the limit.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const SavedImage copied = copy_to_shared(src, shared, 5);
  const SavedImage pasted = save_pasted_image(noisy, shared, QDateTime(QDate(2024, 1, 31), QTime(14, 25, 3)));
  // The limit goes back before the signal handling does, so no write can meet the tight limit with
  // the default action, which ends the process. Both are restored before the checks, so their
  // output and later tests can write normally.
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &before, nullptr);

  EXPECT_FALSE(copied.error.isEmpty());
  EXPECT_TRUE(copied.path.isEmpty());
  EXPECT_FALSE(pasted.error.isEmpty());
  EXPECT_TRUE(pasted.path.isEmpty());
  // The source lies outside this folder, so any entry here is a leftover of one of the two failed
  // saves.
  EXPECT_TRUE(QDir(shared).entryList(QDir::Files).isEmpty()) << QDir(shared).entryList(QDir::Files).join(' ').toStdString();
}
