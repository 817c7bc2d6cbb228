// Pages kept between print actions: a second print of an unchanged sticker sends the page made before;
// a change to anything that makes the page (the stored edits, the image file, the printer's page, the
// orientation) makes it again. What "made again" must give is what a run on an empty cache sends.
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "printing/image_edits.h"
#include "printing/kit_printing.h"
#include "printing/page_cache.h"
#include "printing/raster.h"
#include "printing/sticker_printing.h"
#include "support/fake_printer_port.h"
#include "support/kit_fixture.h"
#include "support/recording_reporter.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

const QString A = QStringLiteral("label_a");
const QString B = QStringLiteral("label_b");
// Far more than the pages of the kit and sticker tests take up, so the byte limit plays no part in
// their results.
constexpr qint64 ROOM = 256ll * 1024 * 1024;
// Trusts files written a moment ago, so the tests need not wait for their images to age.
const PageCache::Limits TRUSTING{64, ROOM, 0};

// An uncompressed picture, so every version of one size has the same number of bytes.
void write_bmp(const QString& path, int bar_y) {
  QImage img(200, 300, QImage::Format_RGB32);
  img.fill(Qt::white);
  // The painter is a temporary that ends with this statement, so the image has no active painter
  // when it is saved.
  QPainter(&img).fillRect(0, bar_y, 200, 60, Qt::black);
  ASSERT_TRUE(img.save(path, "BMP"));
}

timespec mtime_of(const QString& path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_mtim;
}

class PageCacheTest : public ::testing::Test {
 protected:
  PageCacheTest() { port.add_queue(A).add_queue(B, {406, 609, 203, 203}); }

  // A sticker whose image is a BMP with its bar at the top.
  std::int64_t sticker(const QString& name, const QString& printer, const QString& orientation = "portrait") {
    const std::int64_t id = fx.sticker(name, printer, orientation);
    write_bmp(fx.image_of(id), 0);
    return id;
  }
  // The pages of one silent run, in job order.
  std::vector<QImage> run(KitPrinting& road, const KitToPrint& kit) {
    const std::size_t before = port.jobs.size();
    road._do_print_kit(kit, true);
    std::vector<QImage> out;
    for (std::size_t i = before; i < port.jobs.size(); ++i) out.push_back(port.jobs[i].page);
    return out;
  }
  std::vector<QImage> run(const KitToPrint& kit) { return run(printing, kit); }
  std::vector<QImage> run_on_empty_cache(const KitToPrint& kit) {
    PageCache empty(TRUSTING);
    KitPrinting road(port, messages, prefs, {}, empty);
    return run(road, kit);
  }

  test::TestEnv env;
  test::FakePrinterPort port;
  test::RecordingReporter messages;
  PageCache pages{TRUSTING};
  const Preferences prefs{{}};
  KitPrinting printing{port, messages, prefs, {}, pages};
  test::KitFixture fx{env.db_path(), env.dir()};
};

TEST_F(PageCacheTest, AnUnchangedKitSendsThePagesItMadeBefore) {
  const auto a1 = sticker("a1", A), b1 = sticker("b1", B, "landscape"), a2 = sticker("a2", A);
  // Copies of 2 + 1 + 1 make four jobs but three different pages: jobs 0 and 1 are a1, job 2 is b1
  // and job 3 is a2.
  const KitToPrint kit{fx.kit("Crate", "", false, {{a1, 2}, {b1, 1}, {a2, 1}}), "Crate", false};
  const std::vector<QImage> first = run(kit);
  const std::vector<QImage> second = run(kit);
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(second.size(), 4u);
  // Copies of a QImage share a cacheKey until one is altered, while a page painted again gets a
  // new key even if its pixels are equal. Comparing keys therefore shows reuse, which comparing
  // the images could not.
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(second[i].cacheKey(), first[i].cacheKey()) << "job " << i << " was made again";
  EXPECT_EQ(pages.size(), 3);
  EXPECT_EQ(second[2].size(), QSize(406, 609));
  EXPECT_EQ(second, run_on_empty_cache(kit)) << "what is kept is what would be made";
}

TEST_F(PageCacheTest, AChangeToWhatMakesAPageMakesItAgain) {
  struct Case {
    const char* what;
    std::function<void(std::int64_t sticker, const QString& image)> change;
  };
  const Case cases[] = {
      {"stored edits, changed by another program",
       [&](std::int64_t id, const QString&) {
         test::sqlite3_cli(env.db_path(), QStringLiteral("UPDATE stickers SET edits = '{\"scale\": 0.5, \"rotation\": 30}' "
                                                         "WHERE id = %1").arg(id));
       }},
      {"stored orientation", [&](std::int64_t id, const QString&) {
         test::sqlite3_cli(env.db_path(), QStringLiteral("UPDATE stickers SET orientation = 'landscape' WHERE id = %1").arg(id));
       }},
      {"image of the same size with a new modification time", [&](std::int64_t, const QString& image) {
         write_bmp(image, 200);
       }},
      {"image of the same size with its old modification time put back", [&](std::int64_t, const QString& image) {
         // With size and modification time as before, the file's status change time still tells
         // the two versions apart, since utimensat cannot set it back. UTIME_OMIT leaves the
         // access time alone.
         const timespec old = mtime_of(image);
         write_bmp(image, 120);
         const timespec times[2] = {{0, UTIME_OMIT}, old};
         ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(image).constData(), times, 0), 0);
         ASSERT_EQ(mtime_of(image).tv_nsec, old.tv_nsec);
         ASSERT_EQ(mtime_of(image).tv_sec, old.tv_sec);
       }},
      {"the printer set to 300 dpi", [&](std::int64_t, const QString&) { port.add_queue(A, {1200, 1800, 300, 300}); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives A its usual page again, so the 300 dpi case cannot carry over into a case that follows
    // it.
    port.add_queue(A);
    const auto changed = sticker(QStringLiteral("c%1").arg(n), A), kept = sticker(QStringLiteral("k%1").arg(n), B);
    ++n;
    const QString image = fx.image_of(changed);
    const KitToPrint kit{fx.kit(QStringLiteral("Kit %1").arg(n), "", false, {{changed, 1}, {kept, 1}}), "Kit", false};
    const std::vector<QImage> before = run(kit);
    ASSERT_EQ(before.size(), 2u);
    // Taken before the change: an equal size afterwards shows that the file's length is not what
    // gave the change away.
    const qint64 bytes = QFileInfo(image).size();
    c.change(changed, image);
    EXPECT_EQ(QFileInfo(image).size(), bytes);
    const std::vector<QImage> after = run(kit);
    ASSERT_EQ(after.size(), 2u);
    // Pixels are compared here, because a new cacheKey alone would not show that the change
    // reached the page.
    EXPECT_NE(after[0], before[0]) << "a stale page was printed";
    EXPECT_EQ(after[0], run_on_empty_cache(kit)[0]);
    EXPECT_EQ(after[1].cacheKey(), before[1].cacheKey()) << "the unchanged sticker keeps its page";
  }
}

// The sticker form prints the same page as the kit: one kept page serves both roads, and the form's
// unsaved edits are a page of their own.
TEST_F(PageCacheTest, TheStickerRoadSharesThePagesAndPrintsItsUnsavedEdits) {
  const auto id = sticker("s", A);
  const QString image = fx.image_of(id);
  StickerPrinting form_road(port, messages, {}, pages);
  StickerPrintForm form;
  form.image_path = image;
  form.printer = A;
  form.sticker_id = id;
  // The form brings an empty edits object, which must lead to the same page as the sticker's
  // stored edits for the kit to reuse it.
  form_road._print_sticker_silent(1, form, sticker_page(image, parse_image_edits("{}"), IMPORT_DPI_DEFAULT));
  ASSERT_EQ(port.jobs.size(), 1u);
  const KitToPrint kit{fx.kit("One", "", false, {{id, 1}}), "One", false};
  const std::vector<QImage> from_kit = run(kit);
  ASSERT_EQ(from_kit.size(), 1u);
  EXPECT_EQ(from_kit[0].cacheKey(), port.jobs[0].page.cacheKey());

  ImageEdits unsaved = _default_edits();
  unsaved.scale = 0.3;
  form_road._print_sticker_silent(1, form, sticker_page(image, unsaved, IMPORT_DPI_DEFAULT));
  // The jobs so far are 0 from the form, 1 from the kit and 2 with the unsaved scale. The run on
  // the empty cache adds job 3, the reference for job 2.
  ASSERT_EQ(port.jobs.size(), 3u);
  EXPECT_NE(port.jobs[2].page, from_kit[0]);
  PageCache empty(TRUSTING);
  StickerPrinting fresh(port, messages, {}, empty);
  fresh._print_sticker_silent(1, form, sticker_page(image, unsaved, IMPORT_DPI_DEFAULT));
  EXPECT_EQ(port.jobs[3].page, port.jobs[2].page);
  EXPECT_TRUE(messages.messages.empty());
}

// A page made ahead on a worker thread that failed fails its own item, on every run.
TEST_F(PageCacheTest, AnUnreadableImageFailsItsItemOnEveryRunAndIsNotKept) {
  // The broken sticker sits between two good ones, so the run has to go on past the failure to
  // reach the last.
  const auto good = sticker("good", A), broken = sticker("broken", B), last = sticker("last", A);
  QFile f(fx.image_of(broken));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("not an image at all");
  f.close();
  const KitToPrint kit{fx.kit("Mixed", "", false, {{good, 1}, {broken, 1}, {last, 1}}), "Mixed", false};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const KitRun run = printing._do_print_kit(kit, true);
    EXPECT_EQ(run.items_printed, 2);
    ASSERT_EQ(run.errors.size(), 1);
    EXPECT_TRUE(run.errors[0].startsWith("Could not open image:")) << run.errors[0].toStdString();
  }
  // The two good pages are kept. The failed one takes no place in the cache, even after two runs.
  EXPECT_EQ(pages.size(), 2);
}

TEST_F(PageCacheTest, AFileChangedAMomentAgoIsNotKept) {
  PageCache wary;  // the program's: a file written within two seconds may change again unseen
  KitPrinting road(port, messages, prefs, {}, wary);
  const auto id = sticker("new", A);
  const KitToPrint kit{fx.kit("New", "", false, {{id, 1}}), "New", false};
  const std::vector<QImage> first = run(road, kit);
  const std::vector<QImage> second = run(road, kit);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(wary.size(), 0);
  EXPECT_NE(second[0].cacheKey(), first[0].cacheKey());
}

// A kit longer than the pages made ahead of the one being sent: every page is the one a print of that
// sticker alone makes, in the kit's order, whether it is kept (trusted files) or not (files written a
// moment ago), with an unreadable image late in the kit failing its item only.
TEST_F(PageCacheTest, ALongKitSendsEachItemsOwnPageInOrderOnBothRoads) {
  constexpr int ITEMS = 40, BROKEN = 31;
  std::vector<std::pair<std::int64_t, int>> entries;
  std::vector<QString> paths, printers, turns;
  for (int i = 0; i < ITEMS; ++i) {
    const QString printer = i % 3 ? A : B, turn = i % 5 == 4 ? "landscape" : "portrait";
    const std::int64_t id = fx.sticker(QStringLiteral("s%1").arg(i), printer, turn);
    write_bmp(fx.image_of(id), 2 + 6 * i);  // a page of its own for each item
    entries.emplace_back(id, 1 + i % 2);
    paths.push_back(fx.image_of(id));
    printers.push_back(printer);
    turns.push_back(turn);
  }
  QFile f(paths[BROKEN]);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("not an image");
  f.close();
  const KitToPrint kit{fx.kit("Long", "", false, entries), "Long", false};

  std::vector<QImage> expected;
  for (int i = 0; i < ITEMS; ++i) {
    if (i == BROKEN) continue;
    const PrintablePage page = port.printable_page(printers[i]).page;
    const QImage alone = to_print_bitmap(
        page_for_orientation(turns[i], sticker_page(paths[i], _default_edits(), IMPORT_DPI_DEFAULT))
            .compose(page.width, page.height));
    for (int c = 0; c < 1 + i % 2; ++c) expected.push_back(alone);
  }
  PageCache wary;  // the program's own: these files are too new to keep
  KitPrinting unkept(port, messages, prefs, {}, wary);
  for (KitPrinting* road : {&printing, &unkept}) {
    const std::vector<QImage> sent = run(*road, kit);
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t j = 0; j < sent.size(); ++j) EXPECT_TRUE(sent[j] == expected[j]) << "job " << j;
  }
  EXPECT_EQ(pages.size(), ITEMS - 1);
  EXPECT_EQ(wary.size(), 0);
}

PageKey key(int n) {
  PageKey k;
  k.image_path = QStringLiteral("/labels/%1.png").arg(n);
  k.width = 812;
  k.height = 1218;
  return k;
}

QImage mono(int w, int h) {
  QImage page(w, h, QImage::Format_Mono);
  page.fill(1);
  return page;
}

TEST(PageCacheLimits, TheLeastRecentlyUsedPagesGiveWayToTheCountAndTheBytes) {
  PageCache few({3, ROOM, 0});
  for (int i = 1; i <= 3; ++i) few.insert(key(i), mono(8, 8));
  // A find() counts as a use: the order from the oldest is now 2, 3, 1, so inserting 4 drops 2.
  EXPECT_FALSE(few.find(key(1)).isNull());  // now the most recent
  few.insert(key(4), mono(8, 8));
  EXPECT_EQ(few.size(), 3);
  EXPECT_TRUE(few.find(key(2)).isNull()) << "the page used longest ago goes first";
  EXPECT_FALSE(few.find(key(1)).isNull());

  PageCache program;
  for (int i = 0; i < 70; ++i) program.insert(key(i), mono(812, 1218));
  EXPECT_EQ(program.size(), PageCache::Limits{}.max_pages);

  const qint64 label = mono(812, 1218).sizeInBytes();
  // Rows of a mono image are padded to 32 bits: 812 pixels take 104 bytes, so a page is 104 x 1218
  // = 126672 bytes and the limit is 316680. A third page would bring the total to 380016.
  PageCache small({64, 2 * label + label / 2, 0});
  for (int i = 0; i < 4; ++i) small.insert(key(i), mono(812, 1218));
  EXPECT_EQ(small.size(), 2) << "two labels' bytes fit, a third does not";
  // Three times the width takes 308 x 1218 = 375144 bytes, which is over the limit even with the
  // cache empty.
  small.insert(key(9), mono(812 * 3, 1218));
  EXPECT_TRUE(small.find(key(9)).isNull()) << "a page larger than the room is not kept";
}

}  // namespace
}  // namespace tavorin
