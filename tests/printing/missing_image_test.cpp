/*
 * Checks how a lost sticker image is searched for and how its new place is applied to other
 * stickers. A stored path is split into name and folder, search roots are put in order, the roots
 * are walked for files of that name, and the old and new paths then give a folder mapping for the
 * rest. The root and walk tests use real files in a temporary tree, while the remap tests use
 * plain path strings with a set as the existence check.
 */
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "printing/missing_image_remap.h"
#include "printing/missing_image_search.h"

using namespace tavorin;

namespace {

// Gives each test its own temporary folder, which QTemporaryDir deletes with the fixture. Tests
// name files by relative path, and at() turns that into the cleaned absolute form the results are
// compared with.
class SearchTree : public ::testing::Test {
 protected:
  QString at(const QString& rel) const { return QDir::cleanPath(tmp.path() + "/" + rel); }
  void file(const QString& rel) {
    QDir().mkpath(QFileInfo(at(rel)).absolutePath());
    QFile f(at(rel));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  void folder(const QString& rel) { ASSERT_TRUE(QDir().mkpath(at(rel))); }
  QTemporaryDir tmp;
};

}  // namespace

TEST(MissingImagePaths, NameAndFolderFromEitherSeparator) {
  struct Case {
    QString path, name, folder;
  } cases[] = {
      {"/srv/labels/crate.png", "crate.png", "/srv/labels"},
      {"C:\\Labels\\Boxes\\crate.png", "crate.png", "C:/Labels/Boxes"},
      {"\\\\server\\share\\crate.png", "crate.png", "//server/share"},
      {"/crate.png", "crate.png", "/"},
      {"crate.png", "crate.png", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stored_path_file_name(c.path), c.name) << c.path.toStdString();
    EXPECT_EQ(stored_path_folder(c.path), c.folder) << c.path.toStdString();
  }
}

TEST_F(SearchTree, RootsInOrderEachOnce) {
  folder("browse");
  folder("data");
  folder("home/Pictures");
  folder("home/Documents");  // no Desktop
  MissingImageSearchInput in;
  // Nothing under a/ is created, so the parents are listed whether or not they exist. The walk up
  // gives five folders, from a/b/c/d/e/f to a/b, and stops before a.
  in.missing_path = at("a/b/c/d/e/f/crate.png");
  in.last_browse_dir = at("browse");
  in.data_dir = at("data");
  in.home_dir = at("home");
  EXPECT_EQ(missing_image_search_roots(in),
            (QStringList{at("browse"), at("a/b/c/d/e/f"), at("a/b/c/d/e"), at("a/b/c/d"), at("a/b/c"), at("a/b"),
                         at("data"), at("home/Pictures"), at("home/Documents")}));
  // A last browse folder that no longer exists is left out; one that repeats a parent is taken once.
  in.last_browse_dir = at("gone");
  EXPECT_EQ(missing_image_search_roots(in).front(), at("a/b/c/d/e/f"));
  in.last_browse_dir = at("a/b");
  in.missing_path = at("a/b/crate.png");
  const QStringList roots = missing_image_search_roots(in);
  EXPECT_EQ(roots.mid(0, 2), (QStringList{at("a/b"), at("a")}));
  EXPECT_EQ(roots.count(at("a/b")), 1);
  // Near the top of the drive the walk up stops early.
  in.missing_path = "/crate.png";
  in.last_browse_dir.reset();
  EXPECT_EQ(missing_image_search_roots(in).mid(0, 2), (QStringList{"/", at("data")}));
  in.missing_path = "/srv/crate.png";
  EXPECT_EQ(missing_image_search_roots(in).mid(0, 3), (QStringList{"/srv", "/", at("data")}));
}

TEST_F(SearchTree, FindsByNameIgnoringCaseInWalkOrder) {
  file("near/crate.png");
  file("near/sub/Crate.PNG");      // letter case differs
  file("near/a/b/c/d/crate.png");  // depth 4: read
  file("near/a/b/c/d/e/crate.png");  // depth 5: not read
  file("near/other.png");
  file("far/crate.png");
  // near/sub is both inside near and a root of its own, yet its file is listed once, at its first
  // place. A folder's own file comes before those in its sub-folders, a before sub, and the roots
  // keep the order given.
  const QStringList found = _auto_search_image("crate.png", {at("near"), at("far"), at("near/sub")});
  EXPECT_EQ(found, (QStringList{at("near/crate.png"), at("near/a/b/c/d/crate.png"), at("near/sub/Crate.PNG"),
                                at("far/crate.png")}))
      << found.join("\n").toStdString();
}

TEST_F(SearchTree, StopsAtThirtyAndNeverLoopsThroughLinks) {
  // Forty matching files, f00 to f39, exceed the cap, so the size shows the cap and not the number
  // of files.
  for (int i = 0; i < 40; ++i) file(QStringLiteral("many/f%1/crate.png").arg(i, 2, 10, QLatin1Char('0')));
  EXPECT_EQ(_auto_search_image("crate.png", {at("many")}).size(), MISSING_SEARCH_MAX_HITS);

  file("loop/crate.png");
  ASSERT_TRUE(QFile::link(at("loop"), at("loop/again")));
  ASSERT_TRUE(QFile::link(at("loop/crate.png"), at("loop/alias.png")));
  // The link again points back to loop, so following it would find crate.png a second time.
  // alias.png leads to the same picture under another name, so it is no match here but is the
  // match in the next check.
  EXPECT_EQ(_auto_search_image("crate.png", {at("loop")}), QStringList{at("loop/crate.png")});
  EXPECT_EQ(_auto_search_image("ALIAS.png", {at("loop")}), QStringList{at("loop/alias.png")}) << "a linked file counts";

  MissingImageSearchProgress progress;
  // Set before the search starts, so the walk must look at the flag before it collects its first
  // hit.
  progress.cancel = true;
  EXPECT_TRUE(_auto_search_image("crate.png", {at("many")}, &progress).isEmpty());
  MissingImageSearchProgress counted;
  _auto_search_image("nothing.png", {at("loop"), at("missing-root")}, &counted);
  // loop is the one folder counted: the link inside it and the root that does not exist add
  // nothing.
  EXPECT_EQ(counted.folders_read.load(), 1);
}

TEST(MissingImageSearch, SkipsKernelFileSystems) {
  // /proc/self/status lies one level down: found if /proc were walked.
  EXPECT_TRUE(_auto_search_image("status", {"/proc"}).isEmpty());
  EXPECT_TRUE(_auto_search_image("uevent", {"/sys"}).isEmpty());
}

TEST(MissingImageRemap, OtherStickersUnderTheOldFolder) {
  const QSet<QString> on_disk{"/B/lab/one.png",       "/B/lab/two.png", "/B/lab/sub/three.png", "/B/lab2/four.png",
                              "/A/lab/five.png",      "/B/lab/five.png", "/B/lab/seven.png",    "/B/lab/eight.png",
                              "/B/lab/deep/x/nine.png"};
  // Stands in for the disk: a sticker counts as missing when its stored path is not in the set,
  // and is offered a new path when that one is.
  const auto exists = [&](const QString& p) { return on_disk.contains(p); };
  const std::vector<StickerImagePath> others{
      {2, "Two", "/A/lab/two.png"},              // taken
      {3, "Three", "/A/lab/sub/three.png"},      // sub-folders carry over
      {4, "Four", "/A/lab2/four.png"},           // a sibling whose name begins with the folder's name
      {5, "Five", "/A/lab/five.png"},            // not missing
      {6, "Six", "/A/lab/six.png"},              // nothing at the new place
      {7, "Seven", "/a/LAB/seven.png"},          // folders compare case-folded
      {8, "Eight", "/A/lab//./eight.png"},       // an untidy stored path
      {9, "Nine", "/A/lab/deep/x/nine.png"},
      {10, "Ten", ""},
  };
  // The pair maps /A/lab to /B/lab, so /A/lab/sub/three.png becomes /B/lab/sub/three.png. The set
  // also holds /B/lab2/four.png, which a bare prefix match would offer for /A/lab2/four.png; the
  // match has to end at a folder boundary.
  const auto remaps = remap_other_missing("/A/lab/one.png", "/B/lab/one.png", others, exists);
  std::vector<std::pair<std::int64_t, QString>> got;
  for (const auto& r : remaps) got.emplace_back(r.id, r.new_path);
  EXPECT_EQ(got, (std::vector<std::pair<std::int64_t, QString>>{{2, "/B/lab/two.png"},
                                                                 {3, "/B/lab/sub/three.png"},
                                                                 {7, "/B/lab/seven.png"},
                                                                 {8, "/B/lab/eight.png"},
                                                                 {9, "/B/lab/deep/x/nine.png"}}));
  // A path from a Windows PC.
  const auto from_windows = remap_other_missing("C:\\A\\lab\\one.png", "/B/lab/one.png",
                                                {{11, "Win", "C:\\A\\lab\\two.png"}}, exists);
  ASSERT_EQ(from_windows.size(), 1u);
  EXPECT_EQ(from_windows[0].new_path, "/B/lab/two.png");
  // The file reappeared in its own folder: nothing to offer.
  EXPECT_TRUE(remap_other_missing("/A/lab/one.png", "/a/Lab/one.png", others, exists).empty());
}

TEST(MissingImageRemap, QuestionListsTwelveNamesAndCountsTheRest) {
  std::vector<ImageRemap> remaps;
  for (int i = 1; i <= 14; ++i) remaps.push_back({i, QStringLiteral("Sticker %1").arg(i), "/x"});
  const QString text = remap_question_text(remaps);
  QStringList names;
  for (int i = 1; i <= 12; ++i) names << QStringLiteral("  • Sticker %1").arg(i);
  EXPECT_EQ(text, "Found 14 other sticker(s) whose images can be auto-resolved using the same folder mapping:\n\n" +
                      names.join("\n") + "\n  … and 2 more\n\nUpdate them all now?");
  // With one entry left there is no closing count line. The name itself holds %1, which a later
  // arg() call on text that already contains the name would replace.
  remaps.resize(1);
  remaps[0].name = "100% %1 cotton";
  EXPECT_EQ(remap_question_text(remaps),
            "Found 1 other sticker(s) whose images can be auto-resolved using the same folder mapping:\n\n"
            "  • 100% %1 cotton\n\nUpdate them all now?");
}
