// The image check: one listing per folder, the same answers a per-file test gives, and the answer
// handed back to the main thread.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "library/image_exists.h"

using namespace tavorin;

namespace {
// ASSERT_TRUE leaves only this helper, so a failed open is reported but the calling test carries
// on. The file stays empty and is closed when f goes out of scope.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
}  // namespace

TEST(ImageExists, AnswersMatchAPerFileTest) {
  QTemporaryDir tmp;
  const QDir d(tmp.path());
  d.mkpath("a");
  d.mkpath("b c");
  d.mkpath("empty");
  touch(d.filePath("a/one.png"));
  touch(d.filePath("b c/Two.PNG"));
  touch(d.filePath("a/.hidden.png"));
  touch(d.filePath("a/target.png"));
  // Both links exist as directory entries, but a/gone.png is never created. QFileInfo::exists
  // follows a link to its target, so the good link counts as present and the broken one as absent,
  // which a plain list of names would not tell apart.
  QFile::link(d.filePath("a/target.png"), d.filePath("a/good-link.png"));
  QFile::link(d.filePath("a/gone.png"), d.filePath("a/broken-link.png"));
  // The expected answers come from QFileInfo and not from constants because a/ONE.png depends on
  // whether the file system ignores letter case. The list also has a folder with and without its
  // slash, a path through "..", a folder that does not exist and one path given twice.
  const QStringList paths{d.filePath("a/one.png"),       d.filePath("a/ONE.png"),        d.filePath("b c/Two.PNG"),
                          d.filePath("a/.hidden.png"),   d.filePath("a/missing.png"),    d.filePath("nofolder/x.png"),
                          d.filePath("a/good-link.png"), d.filePath("a/broken-link.png"), d.filePath("a/../a/one.png"),
                          d.filePath("a"),               d.filePath("a/"),               d.filePath("a/one.png"),
                          d.filePath("empty/x.png"),     QString()};
  const ImageExistsMap answers = check_images_exist(paths);
  // An empty path must get no entry at all. This asks contains, since value() returns false for an
  // absent key as well.
  EXPECT_FALSE(answers.contains(QString()));
  for (const QString& p : paths) {
    if (p.isEmpty()) continue;
    EXPECT_EQ(answers.value(p), QFileInfo::exists(p)) << p.toStdString();
  }
  EXPECT_TRUE(answers.value(d.filePath("a/one.png")));
  EXPECT_FALSE(answers.value(d.filePath("a/broken-link.png")));
}

TEST(ImageExists, CacheTestsUnseenPathsOnTheSpot) {
  QTemporaryDir tmp;
  const QString there = tmp.filePath("x.png");
  touch(there);
  ImageExistsCache cache;
  // The file is on disk while the stored answer says it is not, so the next check can pass only if
  // the cache answers from its map without looking at the disk.
  cache.replace({{there, false}});  // the answer of the last load stands until the next one
  EXPECT_TRUE(cache.missing(there));
  EXPECT_FALSE(cache.missing(QString()));
  const QString later = tmp.filePath("later.png");
  touch(later);
  // This path is not in the map, so the cache looks at the disk and keeps the result. The removal
  // below therefore does not change the second answer.
  EXPECT_TRUE(cache.exists(later));
  QFile::remove(later);
  EXPECT_TRUE(cache.exists(later)) << "remembered until the next load";
}

TEST(ImageExists, WorkerHandsTheAnswerToTheMainThread) {
  QTemporaryDir tmp;
  touch(tmp.filePath("y.png"));
  QObject context;
  bool delivered = false;
  QThread* seen_on = nullptr;
  // The callback writes to locals by reference, so the test has to wait for it before returning.
  // The wait below pumps events, because delivery to the main thread needs its event loop to run,
  // and gives up after 5 seconds.
  start_image_exists_check(&context, {tmp.filePath("y.png"), tmp.filePath("z.png")}, [&](ImageExistsMap m) {
    delivered = true;
    seen_on = QThread::currentThread();
    EXPECT_TRUE(m.value(tmp.filePath("y.png")));
    EXPECT_FALSE(m.value(tmp.filePath("z.png")));
  });
  QElapsedTimer t;
  t.start();
  while (!delivered && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(delivered);
  EXPECT_EQ(seen_on, QCoreApplication::instance()->thread());

  // A context that is gone gets nothing.
  bool late = false;
  // The order matters here: the context goes first, then the pool finishes its work, then events
  // are pumped. Reading late any sooner would prove nothing, as a callback could still be on its
  // way.
  auto* gone = new QObject;
  start_image_exists_check(gone, {tmp.filePath("y.png")}, [&](ImageExistsMap) { late = true; });
  delete gone;
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_FALSE(late);
}

TEST(ImageExists, WhileNewAnswersArePendingTheLastOnesShowAndOnlyAChangeAsksForARedraw) {
  ImageExistsCache cache;
  EXPECT_TRUE(cache.replace({{"/a.png", false}, {"/b.png", true}})) << "a first answer is always news";
  cache.set_pending();
  EXPECT_TRUE(cache.missing("/a.png")) << "the last load's answer stands in";
  EXPECT_FALSE(cache.missing("/new.png")) << "a path new since then counts as present, untested";
  // While pending, /new.png was shown as present and the answer now agrees, so replace returns
  // false even though the map gained a key.
  EXPECT_FALSE(cache.replace({{"/a.png", false}, {"/b.png", true}, {"/new.png", true}}))
      << "the same files: the rows drawn meanwhile are right";
  struct Case {
    const char* what;
    ImageExistsMap answers;
  } changes[] = {{"a missing file came back", {{"/a.png", true}, {"/b.png", true}}},
                 {"a present file went", {{"/a.png", false}, {"/b.png", false}}},
                 {"a new path is missing", {{"/a.png", false}, {"/b.png", true}, {"/c.png", false}}}};
  // Each case starts again from the same two answers, because replace compares with what the
  // previous case left behind. In the last case /c.png was never asked about, yet its false answer
  // still differs from the presumed "present" and calls for a redraw.
  for (const Case& c : changes) {
    cache.replace({{"/a.png", false}, {"/b.png", true}});
    cache.set_pending();
    EXPECT_TRUE(cache.replace(c.answers)) << c.what;
  }
}
