/*
 * Checks bulk import from chosen paths to stored sticker rows, going around the tested code to
 * prepare and inspect the database. The fixture's helpers create files and stickers, and propose()
 * then reads the library afresh, so stickers must be inserted before it is called. Import tests
 * pass hand-written rows to insert_bulk_stickers and compare the result, the message and the
 * table. The voting rules, the message text and the review model are also exercised directly with
 * values built in memory.
 */
#include "support/qt_print.h"
// Bulk image import: the proposals (names, printer votes, tags and brands) on a real library written with
// the sqlite3 CLI and images made by ImageMagick, and the import read back with the sqlite3 CLI.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/db.h"
#include "image_oracle.h"
#include "printing/bulk_import.h"
#include "printing/bulk_review_model.h"
#include "support/test_env.h"

using namespace tavorin;
using tavorin::test::run_bytes;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;

namespace {

class BulkImportTest : public ::testing::Test {
 protected:
  // An image of w x h made by ImageMagick, in the format its name says.
  QString picture(const QString& name, int w, int h) {
    const QString path = env.path(name);
    // The size setting has to come before xc:, because ImageMagick applies it to the canvas
    // created after it.
    run_bytes(test::CONVERT,
              {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(w).arg(h), QStringLiteral("xc:#3366cc"), path});
    return path;
  }
  QString text_file(const QString& name, const QByteArray& bytes) {
    const QString path = env.path(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  // Omitted texts are stored as empty strings, not NULL, since they land between the quotes. All
  // five values are substituted in one arg() call, so a percent sign in one is not taken for a
  // placeholder. The order of calls is the sticker order that ties depend on.
  void sticker(const QString& name, const QString& image, const QString& printer, const QString& tags = {},
               const QString& brands = {}) {
    sqlite3_cli(env.db_path(), QStringLiteral("INSERT INTO stickers (name, image_path, printer, tags, brands) VALUES "
                                              "('%1', '%2', '%3', '%4', '%5')")
                                   .arg(name, image, printer, tags, brands));
  }
  std::vector<BulkProposal> propose(const QStringList& files, const QStringList& installed = {}) {
    return build_proposals(files, read_bulk_library(), installed, plain_image_size);
  }

  // GoogleTest builds a new fixture object for each test, so each one gets its own TestEnv.
  TestEnv env;
};

TEST_F(BulkImportTest, ThePlainDecoderReadsSizesFromHeadersAndGivesNoneForPageFormats) {
  // Width and height differ in every row but the GIF's, so swapped dimensions would be noticed.
  const struct {
    const char* name;
    int w, h;
  } rasters[] = {{"a.png", 30, 20}, {"b.jpg", 17, 40},  {"c.psd", 64, 48}, {"d.tif", 5, 9},
                 {"e.gif", 12, 12}, {"f.webp", 80, 20}, {"g.bmp", 7, 3},   {"h.tga", 21, 13}};
  for (const auto& r : rasters) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(plain_image_size(picture(QString::fromLatin1(r.name), r.w, r.h)), QSize(r.w, r.h));
  }
  // A picture with the wrong extension is read by its content.
  const QString png = picture(QStringLiteral("real.png"), 10, 30);
  QFile::copy(png, env.path("named.jpg"));
  EXPECT_EQ(plain_image_size(env.path("named.jpg")), QSize(10, 30));
  // The SVG states a width and height, yet no size is expected: page formats give none even when
  // they declare one. A missing size later means no ratio vote.
  const QString pdf = text_file(QStringLiteral("p.pdf"), "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n");
  const QString svg =
      text_file(QStringLiteral("s.svg"), "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='5'/>");
  for (const QString& none :
       {pdf, svg, text_file("empty.png", ""), text_file("junk.png", "not an image at all"), env.path("missing.png")})
    EXPECT_EQ(plain_image_size(none), std::nullopt) << none.toStdString();
}

TEST_F(BulkImportTest, NamesAreMadeUniqueIgnoringCaseAcrossTheLibraryAndTheBatch) {
  sticker(QStringLiteral("Logo"), QString(), QString());
  sticker(QStringLiteral("logo (2)x"), QString(), QString());
  // None of these files exists; a name needs only the path. "logo" clashes with "Logo" and becomes
  // "logo (2)", which is free because "logo (2)x" is another name. The next takes (3), and "LOGO"
  // takes (4) in its own case. Only the last suffix is dropped, and ".hidden" has none to drop.
  const auto rows = propose({env.path("dir1/logo.png"), env.path("dir2/logo.jpg"), env.path("LOGO.gif"),
                             env.path("other.v2.png"), env.path(".hidden")});
  QStringList names;
  for (const auto& r : rows) names << r.name;
  EXPECT_EQ(names, QStringList({"logo (2)", "logo (3)", "LOGO (4)", "other.v2", ".hidden"}));
  EXPECT_EQ(rows[0].path, env.path("dir1/logo.png")) << "the chosen path, as chosen";
}

TEST_F(BulkImportTest, ThePrinterFollowsTheRatioVotesElseTheMostPopularPrinter) {
  // Three 2:3 stickers on Zebra, one wide one on Wide, and Square used most of all without readable images.
  for (int i = 0; i < 3; ++i)
    sticker(QStringLiteral("z%1").arg(i), picture(QStringLiteral("z%1.png").arg(i), 200, 300), "Zebra");
  sticker("w", picture("w.png", 400, 100), "Wide");
  // The image is never created, so these five stickers count towards popularity but supply no
  // ratio to vote with.
  for (int i = 0; i < 5; ++i) sticker(QStringLiteral("s%1").arg(i), env.path("gone.png"), "Square");
  sticker("no printer", picture("np.png", 400, 100), "");
  const QString pdf = text_file("label.pdf", "%PDF-1.4\n");
  // Popularity stands at Square 5, Zebra 3, Wide 1, so the three files without a vote get Square.
  // The tolerance lies between the 12.5 % that still votes and the 17.5 % that does not. The
  // installed printer is not used while stickers name printers.
  const auto rows = propose({picture("near.png", 70, 100),   // 0.70 vs 0.667: 5 % off, Zebra
                             picture("wide.png", 350, 100),  // 3.5 vs 4.0: 12.5 % off, Wide
                             picture("edge.png", 330, 100),  // 3.3 vs 4.0: 17.5 % off, no vote
                             pdf, text_file("broken.png", "x")},
                            {"Installed A"});
  QStringList printers;
  for (const auto& r : rows) printers << r.printer;
  EXPECT_EQ(printers, QStringList({"Zebra", "Wide", "Square", "Square", "Square"}));
}

TEST_F(BulkImportTest, VotesAndPopularityBreakTiesByTheEarliestSticker) {
  // For ratio 1.0 the entry at 1.05 is close enough to vote, giving A and B two each. B wins by
  // its place in the list, although A comes first alphabetically.
  const std::vector<RatioReference> refs{{1.0, "B"}, {1.0, "A"}, {1.05, "A"}, {1.0, "B"}, {2.0, "C"}};
  EXPECT_EQ(best_printer(1.0, refs, "P"), "B") << "two votes each: B voted first";
  EXPECT_EQ(best_printer(2.0, refs, "P"), "C");
  EXPECT_EQ(best_printer(5.0, refs, "P"), "P");
  EXPECT_EQ(best_printer(std::nullopt, refs, "P"), "P");
  EXPECT_EQ(best_printer(1.0, {}, "P"), "P");

  BulkLibrary lib;
  // The list order settles the tie between First and Second. Installed printers matter only once
  // the counts are empty, and then the first one is taken.
  lib.printer_counts = {{"First", 2}, {"Second", 2}, {"Third", 1}};
  EXPECT_EQ(most_popular_printer(lib, {"Installed"}), "First");
  lib.printer_counts.clear();
  EXPECT_EQ(most_popular_printer(lib, {"Installed", "Other"}), "Installed");
  EXPECT_EQ(most_popular_printer(lib, {}), "");
  // A guess is kept if it is in the list and otherwise replaced by the first entry; with an empty
  // list it stays as it is.
  EXPECT_EQ(dropdown_printer("Zebra", {"A", "Zebra"}), "Zebra");
  EXPECT_EQ(dropdown_printer("Gone", {"A", "Zebra"}), "A");
  EXPECT_EQ(dropdown_printer("Gone", {}), "Gone");
}

TEST_F(BulkImportTest, KnownTagsAndBrandsAreFoundAsPartsOfTheFileName) {
  // The stored text is split at commas, trimmed, and its empty parts dropped, leaving "red" and
  // "Blue". Matching ignores case and word limits, so "red" is found inside "Shredder".
  sticker("a", "", "P", "red, Blue ,, ", "Acme");
  // Kits add to the known tags and brands as stickers do.
  sqlite3_cli(env.db_path(), "INSERT INTO kits (name, tags, brands) VALUES ('k', 'Zeta,alpha', 'Bolt')");
  const auto rows =
      propose({env.path("Shredder_Label.png"), env.path("zeta-ALPHA_blue acmebolt.png"), env.path("plain.png")});
  EXPECT_EQ(rows[0].tags, "red");
  // Tags keep their stored spelling, not the file name's, and capitals sort before small letters,
  // which puts "Zeta" ahead of "alpha".
  EXPECT_EQ(rows[1].tags, "Blue, Zeta, alpha") << "sorted by plain character order";
  EXPECT_EQ(rows[1].brands, "Acme, Bolt");
  EXPECT_EQ(rows[2].tags, "");
  EXPECT_EQ(rows[2].printer, "P");
}

TEST_F(BulkImportTest, WithNoStickersAndNoPrintersEveryRowProposesNoPrinter) {
  // The first picture has a ratio but no sticker to compare it with, and the second path has no
  // file; both end with an empty printer.
  const auto rows = propose({picture("a.png", 10, 10), env.path("b.pdf")});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].printer, "");
  EXPECT_EQ(rows[1].printer, "");
  EXPECT_EQ(propose({env.path("c.png")}, {"Only"})[0].printer, "Only");
}

TEST_F(BulkImportTest, TheImportStoresTheIncludedRowsOnceByNameAndPointsAtTheChosenFiles) {
  // This sticker gets id 1, which the query below leaves out with id > 1.
  sticker("Taken", "", "P");
  // Texts are trimmed before names are compared, so "  First  " is stored as "First" and blocks
  // "first". Excluded and nameless rows are not reported as skipped, and an empty printer does not
  // stop a row from being stored.
  const std::vector<BulkRow> rows{
      {true, "  First  ", " Zebra ", " red ", "Acme ", "/pics/1.png"},
      {true, "first", "Zebra", "", "", "/pics/2.png"},  // the same name as the row above, ignoring case
      {false, "Excluded", "Zebra", "", "", "/pics/3.png"},
      {true, "   ", "Zebra", "", "", "/pics/4.png"},  // no name: passed over without a trace
      {true, "TAKEN", "Zebra", "", "", "/pics/5.png"},
      {true, "Second", "", "", "", "/pics/6.png"},
  };
  const BulkImportResult r = insert_bulk_stickers(rows);
  EXPECT_EQ(bulk_import_message(r), "Imported 2 sticker(s).\n\nSkipped 2 duplicate name(s):\n  • first\n  • TAKEN");
  // ifnull prints NULL as "-", which tells the three unset columns from those holding an empty
  // string. Columns that a row does not carry show the values a new sticker starts with.
  EXPECT_EQ(sqlite3_cli(env.db_path(),
                        "SELECT name, image_path, printer, quantity, locked, edits, tags, brands, notes, bonus_qty, "
                        "bonus_on, orientation, local_only, ifnull(folder_id, '-'), ifnull(qty_presets, '-'), "
                        "ifnull(label_builder_data, '-') FROM stickers WHERE id > 1 ORDER BY id"),
            "First|/pics/1.png|Zebra|1|0|{}|red|Acme||1|0|portrait|0|-|-|-\n"
            "Second|/pics/6.png||1|0|{}||||1|0|portrait|0|-|-|-");
}

TEST_F(BulkImportTest, FifteenSkippedNamesListTwelveAndSayHowManyMore) {
  BulkImportResult r;
  // Twelve names are listed and 15 - 12 = 3 are only counted, so n13 must not appear.
  for (int i = 1; i <= 15; ++i) r.skipped << QStringLiteral("n%1").arg(i);
  const QString text = bulk_import_message(r);
  EXPECT_TRUE(text.startsWith("Imported 0 sticker(s).\n\nSkipped 15 duplicate name(s):\n  • n1\n"));
  EXPECT_TRUE(text.endsWith("  • n11\n  • n12\n  … and 3 more"));
  EXPECT_FALSE(text.contains("n13"));
}

TEST_F(BulkImportTest, AStoreFailureStoresNothingOfTheImport) {
  // RAISE(ABORT) undoes only the failing statement, so "a", inserted before "b", can vanish only
  // if the whole import is one transaction that rolls back.
  sqlite3_cli(env.db_path(),
              "CREATE TRIGGER no_b BEFORE INSERT ON stickers WHEN NEW.name = 'b' BEGIN "
              "SELECT RAISE(ABORT, 'refused'); END;");
  EXPECT_THROW(insert_bulk_stickers({{true, "a", "", "", "", "/a.png"}, {true, "b", "", "", "", "/b.png"}}), DbError);
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM stickers"), "0");
}

TEST(BulkReviewModel, IncludeSwitchesCountAndThePrinterStaysAmongTheInstalledOnes) {
  std::vector<BulkProposal> proposals{
      {"/a.png", "a", "Gone", "", ""}, {"/b.png", "b", "Zebra", "t", "x"}, {"/c.png", "c", "", "", ""}};
  BulkReviewModel model(proposals, {"Zebra", "Other"}, {});
  std::vector<int> counts;
  // Connected after construction, so only later changes are recorded: unchecking one row gives 2,
  // then clearing and setting all give 0 and 3. Each bulk switch signals once, not once per row,
  // and edits to names or printers do not signal.
  QObject::connect(&model, &BulkReviewModel::included_count_changed, [&](int n) { counts.push_back(n); });
  EXPECT_EQ(model.included_count(), 3);
  EXPECT_EQ(model.rows()[0].printer, "Zebra") << "a guess that is not installed shows the first printer";
  EXPECT_TRUE(model.setData(model.index(1, BulkReviewModel::IncludeColumn), Qt::Unchecked, Qt::CheckStateRole));
  // "Typed" is not an installed printer, so the edit is refused and the row keeps its value;
  // "Other" is accepted.
  EXPECT_FALSE(model.setData(model.index(1, BulkReviewModel::PrinterColumn), "Typed", Qt::EditRole));
  EXPECT_TRUE(model.setData(model.index(1, BulkReviewModel::PrinterColumn), "Other", Qt::EditRole));
  EXPECT_TRUE(model.setData(model.index(2, BulkReviewModel::NameColumn), "renamed", Qt::EditRole));
  model.set_all_included(false);
  model.set_all_included(true);
  EXPECT_EQ(counts, std::vector<int>({2, 0, 3}));
  EXPECT_EQ(model.rows()[1].printer, "Other");
  EXPECT_EQ(model.rows()[2].name, "renamed");
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "✓");

  // Thumbnails: the rows in view first, then the rest in order; a file that cannot be decoded shows "⚠".
  EXPECT_EQ(model.next_thumbnail(2, 2), 2);
  // A null image counts as an answer: the row shows the sign and is not offered again, so the next
  // request moves on to row 0. Once all three rows are answered the result is -1.
  model.set_thumbnail(2, QImage());
  EXPECT_EQ(model.data(model.index(2, BulkReviewModel::ThumbnailColumn)).toString(), "⚠");
  EXPECT_EQ(model.next_thumbnail(2, 2), 0);
  model.set_thumbnail(0, QImage(4, 4, QImage::Format_ARGB32));
  model.set_thumbnail(1, QImage(4, 4, QImage::Format_ARGB32));
  EXPECT_EQ(model.next_thumbnail(0, 2), -1);
}

TEST_F(BulkImportTest, ThumbnailsFitFortyPixelsAndAreNeverEnlarged) {
  // The longer side is brought down to 40 with the ratio kept: 400 x 100 shrinks tenfold to 40 x
  // 10, and 30 x 300 gives 30 * 40 / 300 = 4 across. A PDF yields a null image, which the review
  // model shows as the warning sign.
  EXPECT_EQ(bulk_thumbnail(picture("big.png", 400, 100)).size(), QSize(40, 10));
  EXPECT_EQ(bulk_thumbnail(picture("tall.jpg", 30, 300)).size(), QSize(4, 40));
  EXPECT_EQ(bulk_thumbnail(picture("small.png", 12, 7)).size(), QSize(12, 7));
  EXPECT_TRUE(bulk_thumbnail(text_file("doc.pdf", "%PDF-1.4\n")).isNull());
}

}  // namespace
