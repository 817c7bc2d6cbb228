/*
 * Checks that stickers and kits survive the way into an archive and back into a database, and that
 * a bad archive leaves nothing behind. Test rows go in as raw SQL; export tests pass them through
 * _get_stickers_for_export or _get_kits_for_export to the matching build function, while most
 * import tests start from a JSON member list that make_archive turns into a zip. The ArchiveTest
 * fixture supplies the database, the picture folder and import options with a fixed clock, so
 * second file names are predictable. Round-trip tests declare a second TestEnv after the export,
 * and from there on the import writes to that new database.
 */
#include "support/qt_print.h"
// Sticker and kit archives against oracles nobody here wrote: Python's zipfile and json read what the
// exports write, `unzip -t` tests it, the sqlite3 CLI reads what the imports store, cmp compares the
// images, and Python's zipfile makes the hostile archives.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_paths.h"
#include "core/db.h"
#include "library/archive_import.h"
#include "library/deflated_files.h"
#include "library/folder_paths.h"
#include "library/folder_record.h"
#include "library/imported_images.h"
#include "library/sticker_archive.h"
#include "support/test_env.h"

using namespace tavorin;
using tavorin::test::run_program;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;
using json = nlohmann::json;

namespace {
const QString ORACLE = QStringLiteral(TAVORIN_TESTS_DIR "/library/archive_oracle.py");
// Stands in for the current time in options(). It shows up in the names given to pictures whose
// first name is taken, such as 5_logo_1700000000.png.
constexpr long long FIXED_SECONDS = 1700000000;

// The same seed gives the same bytes, and the tests use different seeds so that swapped pictures
// are noticed. These bytes are stored under names like a.png without being a real picture, so the
// archive code has to carry them without decoding them.
QByteArray random_bytes(int n, quint32 seed) {
  QByteArray b(n, Qt::Uninitialized);
  QRandomGenerator g(seed);
  for (char& c : b) c = char(g.generate() & 0xff);
  return b;
}

// Creates the parent folders as well, and the file is flushed and closed when f goes out of scope,
// so other programs can read it after the return. A failed ASSERT leaves only this helper, not the
// test that called it.
void write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// cmp exits with 0 only for equal files; it returns 1 for a difference and 2 for trouble such as a
// missing file, so a file that was not written also counts as different.
bool same_bytes(const QString& a, const QString& b) {
  return run_program(QStringLiteral("/usr/bin/cmp"), {QStringLiteral("-s"), a, b}) == 0;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the script
// fails without output, json::parse throws and the test ends there with the script's error text
// already reported.
json inspect(const QString& archive) {
  QString out, err;
  EXPECT_EQ(run_program(QStringLiteral("/usr/bin/python3"), {ORACLE, QStringLiteral("inspect"), archive}, &out, &err),
            0)
      << err.toStdString();
  return json::parse(out.toStdString());
}

// A hostile or hand-made archive, written by Python's zipfile.
void make_archive(const QString& archive, const json& members) {
  // The member list is handed over as a file next to the archive. dump() refuses text that is not
  // valid UTF-8, which is why the members with broken bytes are given as "hex" and not as "text".
  const QString spec = archive + QStringLiteral(".spec.json");
  write_file(spec, QByteArray::fromStdString(members.dump()));
  QString err;
  ASSERT_EQ(
      run_program(QStringLiteral("/usr/bin/python3"), {ORACLE, QStringLiteral("make"), archive, spec}, nullptr, &err),
      0)
      << err.toStdString();
}

// System and Hidden bring in dangling links and dot files, so a leftover temporary file cannot go
// unseen. Subfolders are not listed, a folder that does not exist gives an empty list, and sorting
// by name lets tests compare the whole list at once.
QStringList files_in(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class ArchiveTest : public ::testing::Test {
 protected:
  QString db() const { return env.db_path(); }
  QString imported() const { return imported_images_dir_for(env.db_path()); }
  QString sql(const QString& q) { return sqlite3_cli(db(), q); }
  // The options most imports here run with: duplicates off unless asked for, pictures into the
  // folder that belongs to the test database, and a clock that stands still. Tests that need a
  // progress or before_rows hook add it to the returned copy.
  ArchiveImportOptions options(bool duplicates = false) {
    ArchiveImportOptions o;
    o.allow_duplicates = duplicates;
    o.images_dir = imported();
    o.now = [] { return FIXED_SECONDS; };
    return o;
  }
  // Returns the full path, ready to be stored as a sticker's image_path.
  QString image(const QString& name, int size, quint32 seed) {
    const QString p = pics + QLatin1Char('/') + name;
    write_file(p, random_bytes(size, seed));
    return p;
  }

  TestEnv env;
  // Initialised through env, so env has to stay declared first. Neither folder is created here:
  // pics appears with the first write_file, and out has to be made by each test that exports into
  // it.
  QString pics = env.path(QStringLiteral("pics"));
  QString out = env.path(QStringLiteral("out"));
};

// ---- export

TEST_F(ArchiveTest, StickerArchiveHasImagesFirstThenPlainAsciiJsonInAscendingId) {
  const QString a = image(QStringLiteral("a.png"), 5000, 1);
  const QString u = image(QStringLiteral("Ünïcode ✓.png"), 3000, 2);
  // Sticker 3 has NULL columns and a folder whose name holds a slash, 7 lies in a local_only
  // folder, and 8 has a missing picture and a folder id without a row. Stickers 1, 2 and 4 to 6
  // are there to show that unrequested rows stay out. Both paths go into one arg() call, so a
  // percent sign in the first is not taken for a place marker.
  sql(QStringLiteral(
          "INSERT INTO folders (id, name, parent_id, type) VALUES (1, 'Top', NULL, 'sticker'), (2, 'x/y', 1, "
          "'sticker');"
          "INSERT INTO folders (id, name, parent_id, type, local_only) VALUES (3, 'Mine', NULL, 'sticker', 1);"
          "INSERT INTO stickers (id, name, image_path, printer, quantity) VALUES (1, 'one', '', 'P', 1), "
          "(2, 'two', '', 'P', 1), (4, 'four', '', 'P', 1), (5, 'five', '', 'P', 1), (6, 'six', '', 'P', 1);"
          "INSERT INTO stickers (id, name, image_path, printer, quantity, locked, edits, tags, brands, notes, "
          "bonus_qty, "
          "orientation, folder_id) VALUES (3, 'Grüße \"3\"', '%1', NULL, 4, 1, NULL, NULL, 'Acme', 'line1\nline2', "
          "NULL, "
          "NULL, 2), (7, 'seven', '%2', 'Zebra ✓', 2, 0, '{\"scale\": 0.5}', 'red, blue', '', '', 3, 'landscape', 3),"
          "(8, 'gone', '/nowhere/x.png', 'P', 1, 0, '', '', '', '', 1, 'portrait', 99);")
          .arg(a, u));

  const QString target = out + QStringLiteral("/sel.tvpak");
  QDir().mkpath(out);
  // Asked for as 7, 3, 8; the expected entries below come back as 3, 7, 8, so the order follows
  // the id and not the request.
  const auto rows = _get_stickers_for_export(std::vector<std::int64_t>{7, 3, 8});
  // The count is of stickers, not pictures: "gone" is included although it has no image member.
  EXPECT_EQ(_build_archive(rows, target), 3);

  const json r = inspect(target);
  ASSERT_TRUE(r["crc_ok"].get<bool>());
  // A member name is the sticker id, an underscore and the picture's file name, so equal file
  // names of two stickers do not collide. The UTF-8 flag is expected only for the name that is not
  // plain ASCII.
  const json expected_members = json::parse(R"([
    {"name": "images/3_a.png", "deflated": true, "utf8_flag": false},
    {"name": "images/7_Ünïcode ✓.png", "deflated": true, "utf8_flag": true},
    {"name": "stickers.json", "deflated": true, "utf8_flag": false}])");
  EXPECT_EQ(r["members"], expected_members);
  EXPECT_TRUE(r["redump_equal"].get<bool>()) << "indent 2, ASCII with \\u escapes, Python's separators";
  EXPECT_FALSE(r["final_newline"].get<bool>());
  const json keys = json::parse(R"(["name", "printer", "quantity", "locked", "edits", "tags", "brands", "notes",
                                     "bonus_qty", "orientation", "folder_path", "image_file"])");
  // Checked apart from the entries because nlohmann compares objects without regard to key order,
  // while an array of key names is compared in sequence.
  for (const json& k : r["key_order"]) EXPECT_EQ(k, keys);
  // NULL columns leave as defaults: edits as "{}", tags as "", bonus_qty as 1 and orientation as
  // "portrait". Only a NULL printer stays null. The unreadable picture gives a null image_file and
  // folder 99 an empty path, and neither stops the export.
  const json entries = json::parse(R"([
    {"name": "Grüße \"3\"", "printer": null, "quantity": 4, "locked": 1, "edits": "{}", "tags": "", "brands": "Acme",
     "notes": "line1\nline2", "bonus_qty": 1, "orientation": "portrait", "folder_path": "Top/x/y",
     "image_file": "images/3_a.png"},
    {"name": "seven", "printer": "Zebra ✓", "quantity": 2, "locked": 0, "edits": "{\"scale\": 0.5}", "tags": "red, blue",
     "brands": "", "notes": "", "bonus_qty": 3, "orientation": "landscape", "folder_path": "Mine",
     "image_file": "images/7_Ünïcode ✓.png"},
    {"name": "gone", "printer": "P", "quantity": 1, "locked": 0, "edits": "{}", "tags": "", "brands": "", "notes": "",
     "bonus_qty": 1, "orientation": "portrait", "folder_path": "", "image_file": null}])");
  EXPECT_EQ(r["entries"], entries);

  QString unzip_out;
  EXPECT_EQ(run_program(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-t"), target}, &unzip_out), 0)
      << unzip_out.toStdString();
}

TEST_F(ArchiveTest, KitArchiveCarriesItemsInListOrderAndEachStickersOrientation) {
  const QString a = image(QStringLiteral("a.png"), 2000, 3);
  // The item ids run against the sticker ids: in kit 1, item 1 holds sticker 2 and item 3 holds
  // sticker 1. So an export sorted by sticker would fail the order checks. Sticker 3 is deleted at
  // the end, after an item was linked to it.
  sql(QStringLiteral(
          "INSERT INTO folders (id, name, parent_id, type) VALUES (1, 'Shelf', NULL, 'kit'), (2, 'Art', NULL, "
          "'sticker');"
          "INSERT INTO stickers (id, name, image_path, printer, quantity, orientation, folder_id) VALUES "
          "(1, 'a', '%1', 'P', 2, 'landscape', 2), (2, 'b', '/missing.png', NULL, 1, NULL, NULL), "
          "(3, 'deleted later', '', 'P', 1, 'portrait', NULL);"
          "INSERT INTO kits (id, name, barcode, locked, folder_id) VALUES (1, 'Crate', 'C-1', 1, 1), (2, 'Bag', NULL, "
          "0, NULL);"
          "INSERT INTO kit_items (id, kit_id, sticker_id, quantity) VALUES (1, 1, 2, 5), (2, 1, 3, 1), (3, 1, 1, 7), "
          "(4, 2, 1, NULL);"
          "DELETE FROM stickers WHERE id = 3;")
          .arg(a));
  QDir().mkpath(out);
  const QString target = out + QStringLiteral("/kits.tvpak");
  // nullopt asks for every kit, where the sticker test above passes a list of ids.
  EXPECT_EQ(_build_kit_archive(_get_kits_for_export(std::nullopt), target), 2);

  const json r = inspect(target);
  ASSERT_TRUE(r["crc_ok"].get<bool>());
  // The sticker both kits use travels once: its bytes are the same, and readers take any copy.
  EXPECT_EQ(r["members"], json::parse(R"([{"name": "images/1_a.png", "deflated": true, "utf8_flag": false},
                                           {"name": "kits.json", "deflated": true, "utf8_flag": false}])"));
  EXPECT_TRUE(r["redump_equal"].get<bool>());
  // sticker_orientation stands last, after image_file, and not beside the other sticker columns;
  // the check holds that position.
  const json item_keys = json::parse(R"(["quantity", "sticker_name", "sticker_printer", "sticker_qty", "sticker_locked",
      "sticker_edits", "sticker_tags", "sticker_brands", "sticker_notes", "sticker_bonus_qty", "sticker_folder_path",
      "image_file", "sticker_orientation"])");
  for (const json& kit : r["item_key_order"])
    for (const json& k : kit) EXPECT_EQ(k, item_keys);
  EXPECT_EQ(r["key_order"][0], json::parse(R"(["name", "barcode", "locked", "tags", "brands", "notes", "bonus_qty",
                                                "folder_path", "items"])"));
  const json& crate = r["entries"][0];
  EXPECT_EQ(crate["barcode"], "C-1");
  EXPECT_EQ(crate["folder_path"], "Shelf");
  ASSERT_EQ(crate["items"].size(), 2u) << "the item whose sticker is gone is not carried";
  EXPECT_EQ(crate["items"][0]["sticker_name"], "b");
  EXPECT_EQ(crate["items"][0]["quantity"], 5);
  EXPECT_EQ(crate["items"][0]["sticker_printer"], nullptr);
  EXPECT_EQ(crate["items"][0]["image_file"], nullptr);
  EXPECT_EQ(crate["items"][1]["sticker_name"], "a");
  EXPECT_EQ(crate["items"][1]["sticker_folder_path"], "Art");
  EXPECT_EQ(crate["items"][1]["image_file"], "images/1_a.png");
  // Read through the library's constant, so the constant and the literal key in item_keys have to
  // agree.
  EXPECT_EQ(crate["items"][1][STICKER_ORIENTATION_KEY], "landscape");
  const json& bag = r["entries"][1];
  EXPECT_EQ(bag["barcode"], nullptr);
  EXPECT_EQ(bag["folder_path"], "");
  EXPECT_EQ(bag["items"][0]["quantity"], 1) << "a NULL quantity travels as 1";
  EXPECT_EQ(bag["items"][0]["image_file"], "images/1_a.png");
}

// An export may replace the target only once the new archive is complete. Three ways of failing
// are tried: a cancel, a picture lost halfway and a target folder that does not exist.
TEST_F(ArchiveTest, AFailedOrCancelledExportLeavesTheEarlierFileAndNoTemporaryFile) {
  const QString a = image(QStringLiteral("a.bin"), 300000, 4);
  const QString b = image(QStringLiteral("b.bin"), 300000, 5);
  sql(QStringLiteral("INSERT INTO stickers (name, image_path, printer) VALUES ('a', '%1', 'P'), ('b', '%2', 'P');")
          .arg(a, b));
  const QString target = out + QStringLiteral("/old.tvpak");
  write_file(target, "the earlier archive");
  // An untouched copy for cmp to compare with. It lies in the export folder itself, so it also
  // appears in the file list checked below.
  const QString before = out + QStringLiteral("/before");
  QFile::copy(target, before);
  const auto rows = _get_stickers_for_export(std::nullopt);

  // A progress callback that returns false stops the export with ArchiveCancelled, which lets a
  // caller tell the user's own cancel from a failure.
  EXPECT_THROW(_build_archive(rows, target, [](double) { return false; }), ArchiveCancelled);
  EXPECT_TRUE(same_bytes(target, before));

  // The second image vanishes while the first is being written.
  EXPECT_THROW(_build_archive(rows, target,
                              [&](double) {
                                // Returning true keeps the export going, so the error has to come
                                // from the lost file. A picture missing from the start merely
                                // travels as null, as "gone" does in the first test; one that
                                // disappears after writing has begun fails the export.
                                QFile::remove(b);
                                return true;
                              }),
               ArchiveError);
  EXPECT_TRUE(same_bytes(target, before));
  EXPECT_EQ(files_in(out), QStringList({"before", "old.tvpak"}));

  EXPECT_THROW(_build_archive(rows, env.path("no/such/folder/x.tvpak")), ArchiveError);
  // The export does not create the target's folder, which is why the other tests call mkpath(out)
  // first.
  EXPECT_FALSE(QFileInfo::exists(env.path("no/such/folder")));
}

TEST_F(ArchiveTest, ImagesSmallAndLargeTravelByteForByte) {
  // Small images are deflated ahead on worker threads, one above the limit by libzip as it writes.
  const QString big = pics + QStringLiteral("/big.tif");
  // One byte past the limit, the smallest file that takes the other path. A run of one letter
  // keeps the archive small.
  write_file(big, QByteArray(int(DeflatedFiles::MAX_FILE_BYTES) + 1, 'x'));
  QStringList small;
  // The sizes run from 20,000 bytes for s0 to 134,000 for s38 and each file has its own seed, so a
  // picture stored under its neighbour's name would fail the byte comparison.
  for (int i = 0; i < 39; ++i) small << image(QStringLiteral("s%1.png").arg(i), 20000 + i * 3000, 100 + i);
  small << pics + QStringLiteral("/s39.png");  // plain text compresses: the sample says so
  write_file(small.back(), QByteArray("label text ").repeated(20000));
  QString rows;
  for (int i = 0; i < 40; ++i) rows += QStringLiteral("('s%1', '%2', 'P'),").arg(i).arg(small[i]);
  // Each generated row ends in a comma, so the row for the large file has to come last to close
  // the list.
  sql("INSERT INTO stickers (name, image_path, printer) VALUES " + rows + "('big', '" + big + "', 'P');");
  QDir().mkpath(out);
  const QString archive = out + QStringLiteral("/mixed.tvpak");
  ASSERT_EQ(_build_archive(_get_stickers_for_export(std::nullopt), archive), 41);
  EXPECT_TRUE(inspect(archive)["crc_ok"].get<bool>());
  TestEnv fresh;
  EXPECT_EQ(import_sticker_archive(archive, options()).imported, 41);
  const QString dir = imported_images_dir_for(fresh.db_path());
  // Ids count from 1 in the order of insertion, so s0 arrives as 1_s0.png and the large file, row
  // 41, as 41_big.tif.
  EXPECT_TRUE(same_bytes(dir + "/41_big.tif", big));
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(same_bytes(dir + QStringLiteral("/%1_s%2.png").arg(i + 1).arg(i), small[i]));
}

// ---- export, then import into a fresh database

TEST_F(ArchiveTest, StickersTravelIntoAFreshDatabaseWithTheirColumnsFoldersAndImages) {
  const QString a = image(QStringLiteral("a.png"), 70000, 6);
  const QString b = image(QStringLiteral("b é.webp"), 9000, 7);
  // The first row fills every column, including four that must stay behind: local_only,
  // qty_presets, bonus_on and label_builder_data. The second leaves most of them NULL, and the
  // third has a folder but no picture.
  sql(QStringLiteral(
          "INSERT INTO folders (id, name, parent_id, type) VALUES (1, 'Top', NULL, 'sticker'), (2, 'x/y', 1, "
          "'sticker');"
          "INSERT INTO stickers (name, image_path, printer, quantity, locked, edits, tags, brands, notes, bonus_qty, "
          "orientation, folder_id, local_only, qty_presets, bonus_on, label_builder_data) VALUES "
          "('Logo', '%1', 'Zebra', 4, 1, '{\"scale\": 0.5}', 'red', 'Acme', 'n1\nn2', 7, 'landscape', 2, 1, '1,2', 1, "
          "'{}'),"
          "('Ünï', '%2', NULL, 2, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, 0, NULL),"
          "('no image', '', 'P', 1, 0, '{}', '', '', '', 1, 'portrait', 1, 0, NULL, 0, NULL);")
          .arg(a, b));
  QDir().mkpath(out);
  const QString archive = out + QStringLiteral("/all.tvpak");
  ASSERT_EQ(_build_archive(_get_stickers_for_export(std::nullopt), archive), 3);
  // Builds each sticker's folder path from up to three levels, so one query fits both databases.
  // The old one has "Top" and "x/y", the new one "Top", "x" and "y"; both read "Top/x/y". quote()
  // keeps a NULL printer apart from an empty one.
  const QString carried = QStringLiteral(
      "SELECT s.name, quote(s.printer), s.quantity, s.locked, s.edits, s.tags, s.brands, s.notes, s.bonus_qty, "
      "s.orientation, ifnull(g.name || '/', '') || ifnull(p.name || '/', '') || ifnull(f.name, '') FROM stickers s "
      "LEFT JOIN folders f ON f.id = s.folder_id LEFT JOIN folders p ON p.id = f.parent_id "
      "LEFT JOIN folders g ON g.id = p.parent_id ORDER BY s.id");
  // Read before the second TestEnv is created, and used below as the expected text.
  const QString old_rows = sql(carried);

  TestEnv fresh;
  StickerImportResult r = import_sticker_archive(archive, options());
  EXPECT_EQ(sticker_import_message(r), "Imported 3 sticker(s).");
  // NULLs arrive as the archive's defaults; everything else as it was.
  QString expected = old_rows;
  // Changes just the second row: edits becomes {}, bonus_qty 1 and orientation portrait, while
  // tags, brands and notes turn from NULL to empty text, which prints the same. Its printer stays
  // NULL. If the row did not match, the text would stay as it was and the comparison would fail.
  expected.replace(QStringLiteral("Ünï|NULL|2|0|||||||"), QStringLiteral("Ünï|NULL|2|0|{}||||1|portrait|"));
  EXPECT_EQ(sqlite3_cli(fresh.db_path(), carried), expected);
  EXPECT_EQ(sqlite3_cli(fresh.db_path(), "SELECT id, name, ifnull(parent_id, '-'), type FROM folders ORDER BY id"),
            "1|Top|-|sticker\n2|x|1|sticker\n3|y|2|sticker")
      << "a slash in a folder name becomes a further level";
  EXPECT_EQ(sqlite3_cli(fresh.db_path(),
                        "SELECT local_only, ifnull(qty_presets, '-'), bonus_on, "
                        "ifnull(label_builder_data, '-') FROM stickers ORDER BY id"),
            "0|-|0|-\n0|-|0|-\n0|-|0|-")
      << "the private flag, own presets, bonus switch and design do not travel";
  // The importer stores the path with links resolved, so the expected one is resolved too; a
  // temporary folder reached through a link would otherwise fail the comparison.
  const QString dir = QFileInfo(imported_images_dir_for(fresh.db_path())).canonicalFilePath();
  EXPECT_EQ(sqlite3_cli(fresh.db_path(), "SELECT image_path FROM stickers ORDER BY id"),
            dir + "/1_a.png\n" + dir + "/2_b é.webp");
  EXPECT_TRUE(same_bytes(dir + "/1_a.png", a));
  EXPECT_TRUE(same_bytes(dir + "/2_b é.webp", b));
}

// Four kit items point at two stickers. The import has to create each sticker once and link it
// again wherever it recurs, keeping the order and quantity of the items.
TEST_F(ArchiveTest, KitsTravelWithTheirStickersCreatedOnceAndLinkedFromBoth) {
  const QString a = image(QStringLiteral("a.png"), 4000, 8);
  sql(QStringLiteral(
          "INSERT INTO folders (id, name, parent_id, type) VALUES (1, 'Shelf', NULL, 'kit'), (2, 'Art', NULL, "
          "'sticker');"
          "INSERT INTO stickers (id, name, image_path, printer, quantity, locked, edits, tags, orientation, folder_id) "
          "VALUES (1, 'shared', '%1', 'Zebra', 3, 1, '{\"x\": 1}', 't', 'landscape', 2), "
          "(2, 'plain', '', 'P', 1, 0, '{}', '', 'portrait', NULL);"
          "INSERT INTO kits (id, name, barcode, locked, tags, brands, notes, bonus_qty, folder_id) VALUES "
          "(1, 'Crate', 'C-1', 1, 'k', 'B', 'note', 4, 1), (2, 'Bag', NULL, 0, '', '', '', 1, NULL), "
          "(3, 'Box', NULL, 0, '', '', '', 1, NULL);"
          "INSERT INTO kit_items (kit_id, sticker_id, quantity) VALUES (1, 1, 5), (1, 2, 1), (2, 1, 2), (3, 2, 9);")
          .arg(a));
  QDir().mkpath(out);
  const QString archive = out + QStringLiteral("/kits.tvpak");
  ASSERT_EQ(_build_kit_archive(_get_kits_for_export(std::nullopt), archive), 3);

  TestEnv fresh;
  // This database already uses the barcode: the imported kit comes without one.
  sqlite3_cli(fresh.db_path(), "INSERT INTO kits (name, barcode) VALUES ('Other', 'C-1')");
  const KitImportResult r = import_kit_archive(archive, options());
  EXPECT_EQ(kit_import_message(r), "Imported 3 kit(s).");
  EXPECT_EQ(sqlite3_cli(fresh.db_path(),
                        "SELECT k.name, quote(k.barcode), k.locked, k.tags, k.brands, k.notes, k.bonus_qty, "
                        "ifnull(f.name, '') FROM kits k LEFT JOIN folders f ON f.id = k.folder_id ORDER BY k.id"),
            "Other|'C-1'|0||||1|\nCrate|NULL|1|k|B|note|4|Shelf\nBag|NULL|0||||1|\nBox|NULL|0||||1|");
  // Two rows for four items. The sticker fields come from the item records in kits.json, since a
  // kit archive has no separate sticker list.
  EXPECT_EQ(sqlite3_cli(fresh.db_path(),
                        "SELECT s.name, s.printer, s.quantity, s.locked, s.edits, s.tags, s.orientation, "
                        "ifnull(f.name, '') FROM stickers s LEFT JOIN folders f ON f.id = s.folder_id ORDER BY s.id"),
            "shared|Zebra|3|1|{\"x\": 1}|t|landscape|Art\nplain|P|1|0|{}||portrait|");
  EXPECT_EQ(sqlite3_cli(fresh.db_path(),
                        "SELECT k.name, s.name, i.quantity FROM kit_items i JOIN kits k ON "
                        "k.id = i.kit_id JOIN stickers s ON s.id = i.sticker_id ORDER BY i.id"),
            "Crate|shared|5\nCrate|plain|1\nBag|shared|2\nBox|plain|9");
  const QString dir = imported_images_dir_for(fresh.db_path());
  EXPECT_EQ(files_in(dir), QStringList{"1_a.png"}) << "the shared sticker's image is written once";
  EXPECT_TRUE(same_bytes(dir + "/1_a.png", a));
}

// ---- the same-name rule and folders

TEST_F(ArchiveTest, ASecondImportSkipsByExactNameMovesToTheArchivedFolderAndDuplicatesOnRequest) {
  const QString archive = env.path("hand.tvpak");
  make_archive(archive, json::parse(R"([
    {"name": "images/5_logo.png", "text": "LOGO BYTES"},
    {"name": "stickers.json", "json": [
      {"name": "Logo", "folder_path": "A / B", "image_file": "images/5_logo.png"},
      {"name": "Plain", "folder_path": "A"}]}])"));
  // "logo" differs from the archived "Logo" only in case, and "Plain" has the exact name but lies
  // in another folder.
  sql("INSERT INTO folders (id, name, type) VALUES (10, 'Elsewhere', 'sticker');"
      "INSERT INTO stickers (name, image_path, printer, folder_id) VALUES ('logo', '', 'P', NULL), "
      "('Plain', '', 'P', 10);");

  // Plain is counted twice, as moved and as skipped, because a skipped sticker is still put into
  // the folder its entry names. The blanks around the slash in "A / B" are not part of the folder
  // names.
  StickerImportResult r = import_sticker_archive(archive, options());
  EXPECT_EQ(sticker_import_message(r),
            "Imported 1 sticker(s).\n1 moved to their archived folder.\n"
            "1 skipped (already exist by name).")
      << "Logo does not match logo; Plain exists elsewhere and moves even though it is skipped";
  EXPECT_EQ(sql("SELECT s.name, ifnull(f.name, '-') FROM stickers s LEFT JOIN folders f ON f.id = s.folder_id "
                "ORDER BY s.id"),
            "logo|-\nPlain|A\nLogo|B");
  EXPECT_EQ(sql("SELECT count(*) FROM stickers WHERE quantity = 1 AND locked = 0 AND edits = '{}' AND tags = '' "
                "AND printer = '' AND orientation = 'portrait' AND name = 'Logo'"),
            "1")
      << "absent keys take the archive's defaults";

  // Nothing is moved this time, because both stickers already lie in their archived folders. The
  // folder count of 3 is Elsewhere, A and B, and the skipped Logo leaves no second copy of its
  // picture.
  r = import_sticker_archive(archive, options());
  EXPECT_EQ(sticker_import_message(r), "Imported 0 sticker(s).\n2 skipped (already exist by name).");
  EXPECT_EQ(sql("SELECT count(*) FROM folders"), "3") << "no folder is created twice";
  EXPECT_EQ(files_in(imported()), QStringList{"5_logo.png"});

  r = import_sticker_archive(archive, options(true));
  EXPECT_EQ(sticker_import_message(r), "Imported 2 sticker(s).");
  EXPECT_EQ(sql("SELECT count(*) FROM stickers WHERE name = 'Logo'"), "2");
  EXPECT_EQ(files_in(imported()), QStringList({"5_logo.png", "5_logo_1700000000.png"}))
      << "the image is written under a second name, never over the first";
  // The clock stands still, so the name with the time in it is taken as well, and a counter is
  // added: 5_logo_1700000000_1.png.
  r = import_sticker_archive(archive, options(true));
  EXPECT_EQ(files_in(imported()), QStringList({"5_logo.png", "5_logo_1700000000.png", "5_logo_1700000000_1.png"}));
}

TEST_F(ArchiveTest, KitImportReusesStickersByNameAndNullsClashingOrEmptyBarcodes) {
  const QString archive = env.path("kits.tvpak");
  // K1 has an empty barcode, K3 and K4 share one, and K2 lists the same new sticker twice. "Old"
  // carries no folder_path, which means the top level and not "leave it where it is".
  make_archive(archive, json::parse(R"([
    {"name": "images/9_s.png", "text": "S"},
    {"name": "kits.json", "json": [
      {"name": "K1", "barcode": "", "items": [{"sticker_name": "Existing", "sticker_folder_path": "Art", "quantity": 2}]},
      {"name": "K2", "barcode": null, "items": [{"sticker_name": "New", "image_file": "images/9_s.png"},
                                               {"sticker_name": "New", "quantity": 3}]},
      {"name": "K3", "barcode": "X-1", "folder_path": "Shelf"},
      {"name": "K4", "barcode": "X-1"},
      {"name": "Old"}]}])"));
  sql("INSERT INTO stickers (name, image_path, printer) VALUES ('Existing', '', 'P');"
      "INSERT INTO folders (id, name, type) VALUES (5, 'Shelf', 'kit');"
      "INSERT INTO kits (name, folder_id) VALUES ('Old', 5);");
  // Old moves out of Shelf to the top level and Existing moves into Art, so each adds to its own
  // line of the message. Old is also the one skipped kit.
  const KitImportResult r = import_kit_archive(archive, options());
  EXPECT_EQ(kit_import_message(r),
            "Imported 4 kit(s).\n1 kit(s) moved to their archived folder.\n"
            "1 sticker(s) moved to their archived folder.\n1 skipped (already exist by name).");
  // K3 comes first and keeps X-1; K4 then finds it taken and is stored with NULL. K1's empty
  // barcode becomes NULL too. K3 lands in the Shelf that already exists, id 5.
  EXPECT_EQ(sql("SELECT name, quote(barcode), ifnull(folder_id, '-') FROM kits ORDER BY id"),
            "Old|NULL|-\nK1|NULL|-\nK2|NULL|-\nK3|'X-1'|5\nK4|NULL|-");
  // K2's second item finds the sticker its first item has just created, so both rows link to one
  // sticker. The first item gives no quantity and gets 1.
  EXPECT_EQ(sql("SELECT k.name, s.name, i.quantity FROM kit_items i JOIN kits k ON k.id = i.kit_id "
                "JOIN stickers s ON s.id = i.sticker_id ORDER BY i.id"),
            "K1|Existing|2\nK2|New|1\nK2|New|3");
  EXPECT_EQ(sql("SELECT s.name, ifnull(f.name, '-'), s.orientation, s.image_path != '' FROM stickers s "
                "LEFT JOIN folders f ON f.id = s.folder_id ORDER BY s.id"),
            "Existing|Art|portrait|0\nNew|-|portrait|1");
}

TEST_F(ArchiveTest, EnsureFolderPathFindsExactNamesUnderTheirParentAndTakesTheLowestId) {
  // Folder 5 has the same name as folder 1 but belongs to kits and must not be matched. Folders 3
  // and 4 are twins under A, and C lies under 3 only.
  sql("INSERT INTO folders (id, name, parent_id, type) VALUES (1, 'A', NULL, 'sticker'), (2, 'a', NULL, 'sticker'),"
      "(3, 'B', 1, 'sticker'), (4, 'B', 1, 'sticker'), (5, 'A', NULL, 'kit'), (6, 'C', 3, 'sticker');");
  Connection conn = get_conn();
  in_transaction(conn, [&] {
    FolderIndex stickers(conn, QStringLiteral("sticker"));
    // An empty path and one made only of blanks and slashes both mean no folder, and nothing is
    // created for them.
    EXPECT_EQ(_ensure_folder_path(QString(), conn, stickers), std::nullopt);
    EXPECT_EQ(_ensure_folder_path(QStringLiteral(" / "), conn, stickers), std::nullopt);
    EXPECT_EQ(_ensure_folder_path(QStringLiteral("A"), conn, stickers), 1);
    // Blanks around each name are cut. A is 1, B is the lower of 3 and 4, and C under 3 is 6;
    // picking 4 instead would have created a new C.
    EXPECT_EQ(_ensure_folder_path(QStringLiteral(" A /B/ C "), conn, stickers), 6);
    EXPECT_EQ(_ensure_folder_path(QStringLiteral("a/B"), conn, stickers), 7) << "names are case-sensitive";
    // The same path again has to find folder 7, so the index must learn of folders created through
    // it or it would make another one here.
    EXPECT_EQ(_ensure_folder_path(QStringLiteral("a/B"), conn, stickers), 7);
  });
  EXPECT_EQ(sql("SELECT id, name, parent_id, type, sort_order, local_only FROM folders WHERE id > 6"),
            "7|B|2|sticker|0|0");
  // And the exporter's walk up, with a loop and a missing parent.
  const FolderMap map{{1, {"A", std::nullopt}}, {2, {"B", 1}}, {3, {"C", 99}}, {4, {"D", 5}}, {5, {"E", 4}}};
  EXPECT_EQ(_folder_id_to_path(2, map), "A/B");
  // Folder 3 names parent 99, which is not in the map, so the path simply starts at C.
  EXPECT_EQ(_folder_id_to_path(3, map), "C");
  // Folders 4 and 5 are each other's parent. The walk goes from D up to E and stops when it would
  // reach D again, so the loop ends.
  EXPECT_EQ(_folder_id_to_path(4, map), "E/D");
  EXPECT_EQ(_folder_id_to_path(42, map), "");
  EXPECT_EQ(_folder_id_to_path(std::nullopt, map), "");
}

// ---- failures keep nothing

TEST_F(ArchiveTest, AFailureInTheMiddleKeepsNoRowNoFolderAndNoImage) {
  // By the time "boom" is refused, "first" already has its row, two new folders and a picture, so
  // there is something to undo of each kind.
  const json members = json::parse(R"([
    {"name": "images/1_a.png", "text": "A"}, {"name": "images/2_b.png", "text": "B"},
    {"name": "stickers.json", "json": [
      {"name": "first", "folder_path": "New/Folder", "image_file": "images/1_a.png"},
      {"name": "boom", "folder_path": "Other", "image_file": "images/2_b.png"},
      {"name": "third"}]}])");
  const QString archive = env.path("boom.tvpak");
  make_archive(archive, members);
  // The store refuses the second row in the middle of the transaction.
  sql("CREATE TRIGGER no_boom BEFORE INSERT ON stickers WHEN NEW.name = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); "
      "END;");
  try {
    import_sticker_archive(archive, options());
    FAIL() << "the import went through";
  } catch (const DbError& e) {
    // The error arrives as DbError with the store's own text, not wrapped in an ArchiveError.
    EXPECT_EQ(e.text(), "refused");
  }
  EXPECT_EQ(sql("SELECT (SELECT count(*) FROM stickers) || ' ' || (SELECT count(*) FROM folders)"), "0 0");
  // Files are not part of the database transaction, so rolling back the rows does not remove them;
  // the importer has to delete the pictures it wrote itself.
  EXPECT_EQ(files_in(imported()), QStringList()) << "the images this import wrote are removed again";

  // A cancel while the images are unpacked, and an entry without a name, end the same way.
  EXPECT_THROW(
      {
        ArchiveImportOptions o = options();
        o.progress = [](double) { return false; };
        import_sticker_archive(archive, o);
      },
      ArchiveCancelled);
  json nameless = members;
  // Takes the name from the third entry of stickers.json, which is the third archive member, hence
  // the two indexes of 2. The message counts entries from 1.
  nameless[2]["json"][2].erase("name");
  make_archive(archive, nameless);
  // The trigger is still in place, so writing rows one by one would fail at "boom" with a DbError.
  // Getting the message about entry 3 shows that the entries are checked before rows are written.
  try {
    import_sticker_archive(archive, options());
    FAIL();
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.text(), "Entry 3 has no \"name\".");
  }
  EXPECT_EQ(sql("SELECT (SELECT count(*) FROM stickers) || ' ' || (SELECT count(*) FROM folders)"), "0 0");
  EXPECT_EQ(files_in(imported()), QStringList());
}

// Pictures are unpacked before the row transaction begins, and another program can change the
// database in between. What counts is which names exist when the rows are written, not when the
// import started.
TEST_F(ArchiveTest, AnotherPcsWriteBetweenUnpackingAndRowsIsHonoured) {
  const QString archive = env.path("race.tvpak");
  make_archive(archive, json::parse(R"([
    {"name": "images/1_a.png", "text": "A"}, {"name": "images/2_b.png", "text": "B"},
    {"name": "stickers.json", "json": [{"name": "taken meanwhile", "image_file": "images/1_a.png"},
                                       {"name": "freed meanwhile", "image_file": "images/2_b.png"}]}])"));
  sql("INSERT INTO stickers (name, image_path, printer) VALUES ('freed meanwhile', '', 'P')");
  ArchiveImportOptions o = options();
  // The hook swaps the two names: the one free at the start is now taken, and the one taken at the
  // start is now free. An importer that kept its first answer would get both wrong.
  o.before_rows = [this] {
    sql("INSERT INTO stickers (name, image_path, printer) VALUES ('taken meanwhile', '', 'P');"
        "DELETE FROM stickers WHERE name = 'freed meanwhile';");
  };
  EXPECT_EQ(sticker_import_message(import_sticker_archive(archive, o)),
            "Imported 1 sticker(s).\n1 skipped (already exist by name).");
  // "freed meanwhile" has its picture although its name was taken at the start, so a picture may
  // not be left out on the strength of that first look.
  EXPECT_EQ(sql("SELECT name, image_path = '' FROM stickers ORDER BY id"), "taken meanwhile|1\nfreed meanwhile|0");
  EXPECT_EQ(files_in(imported()), QStringList{"2_b.png"}) << "the image unpacked for the skipped entry is gone";
}

// ---- hostile archives

struct Hostile {
  const char* what;
  const char* members;            // JSON list for archive_oracle.py make
  const char* failure;            // the start of the reason, or "" when the import goes through
  const char* images;             // the files expected in imported_images afterwards, joined by "|"
  const char* content = nullptr;  // what the one written image holds
};

TEST_F(ArchiveTest, HostileArchivesNeverWriteOutsideTheFolderAndFailCleanly) {
  // A member name that ends in a usable file name is imported under that last part, inside the
  // image folder, so those cases expect sentinel.txt there. A name without one fails the whole
  // import, as do links and oversized members: the 200 MB of zeros go over the 128 MB limit. The
  // quantity 18446744073709551615 is 2^64 - 1, more than a signed 64-bit column holds.
  const Hostile cases[] = {
      {"traversal", R"([{"name": "../../sentinel.txt", "text": "evil"},
         {"name": "stickers.json", "json": [{"name": "a", "image_file": "../../sentinel.txt"}]}])",
       "", "sentinel.txt"},
      {"absolute name", R"([{"name": "/SENTINEL_PATH", "text": "evil"},
         {"name": "stickers.json", "json": [{"name": "a", "image_file": "/SENTINEL_PATH"}]}])",
       "", "sentinel.txt"},
      {"backslashes", R"([{"name": "images\\..\\..\\sentinel.txt", "text": "evil"},
         {"name": "stickers.json", "json": [{"name": "a", "image_file": "images\\..\\..\\sentinel.txt"}]}])",
       "", "sentinel.txt"},
      {"dot-dot alone", R"([{"name": "images/..", "text": "evil"},
         {"name": "stickers.json", "json": [{"name": "a", "image_file": "images/.."}]}])",
       "The archive member \"images/..\" is not a plain image file.", ""},
      {"trailing slash", R"([{"name": "images/", "text": ""},
         {"name": "stickers.json", "json": [{"name": "a", "image_file": "images/"}]}])",
       "The archive member \"images/\" is not a plain image file.", ""},
      {"control character", R"([{"name": "images/a\tb.png", "text": "x"},
         {"name": "stickers.json", "json": [{"name": "a", "image_file": "images/a\tb.png"}]}])",
       "The archive member \"images/a?b.png\" is not a plain image file.", ""},
      {"symbolic link member", R"([{"name": "images/1_link.png", "text": "SENTINEL_PATH", "symlink": true},
         {"name": "stickers.json", "json": [{"name": "a", "image_file": "images/1_link.png"}]}])",
       "The archive member \"images/1_link.png\" is not a plain image file.", ""},
      {"zip bomb", R"([{"name": "images/1_big.png", "zeros": 209715200},
         {"name": "stickers.json", "json": [{"name": "a", "image_file": "images/1_big.png"}]}])",
       "The member images/1_big.png is larger than 128 MB.", ""},
      {"duplicate member names",
       R"([{"name": "images/1_a.png", "text": "first"}, {"name": "images/1_a.png", "text": "second"},
         {"name": "stickers.json", "json": [{"name": "a", "image_file": "images/1_a.png"}]}])",
       "", "1_a.png", "first"},
      {"not an array", R"([{"name": "stickers.json", "json": {"name": "a"}}])",
       "stickers.json does not hold a list of entries.", ""},
      {"entry not an object", R"([{"name": "stickers.json", "json": ["a"]}])", "Entry 1 is not an object.", ""},
      {"wrong type", R"([{"name": "stickers.json", "json": [{"name": "a", "quantity": "many"}]}])",
       "Entry 1: \"quantity\" is not a whole number.", ""},
      {"number too large", R"([{"name": "stickers.json", "json": [{"name": "a", "quantity": 18446744073709551615}]}])",
       "Entry 1: \"quantity\" is not a whole number.", ""},
      {"invalid JSON", R"([{"name": "stickers.json", "raw": "[{\"name\": "}])",
       "stickers.json is not valid JSON: ", ""},
      {"invalid UTF-8", R"([{"name": "stickers.json", "hex": "5b7b226e616d65223a2022ff227d5d"}])",
       "stickers.json is not valid JSON: ", ""},
      {"no sticker data", R"([{"name": "kits.json", "json": []}])",
       "There is no item named 'stickers.json' in the archive", ""},
  };
  const QString sentinel = env.path("sentinel.txt");
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the same state: the sentinel rewritten, the image folder gone and no
    // rows, so one case cannot hide the effect of another.
    write_file(sentinel, "keep me");
    QDir(imported()).removeRecursively();
    sql("DELETE FROM stickers; DELETE FROM folders;");
    QString spec = QString::fromUtf8(c.members);
    // mid(1) cuts the leading slash, since the absolute-name case already writes its own in front
    // of SENTINEL_PATH.
    spec.replace(QStringLiteral("SENTINEL_PATH"), sentinel.mid(1));
    const QString archive = env.path("hostile.tvpak");
    make_archive(archive, json::parse(spec.toStdString()));
    QString failure;
    try {
      import_sticker_archive(archive, options());
    } catch (const ArchiveError& e) {
      failure = e.text();
    }
    // An empty failure text marks a case that has to import its one sticker. Otherwise only the
    // start of the message is compared, because the JSON cases go on with the parser's own
    // wording.
    if (*c.failure) {
      EXPECT_TRUE(failure.startsWith(QString::fromUtf8(c.failure))) << failure.toStdString();
      EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "0");
    } else {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "1");
    }
    // Checked for failed cases too, where the folder must be empty or absent; both read as an
    // empty string.
    EXPECT_EQ(files_in(imported()).join('|'), QString::fromUtf8(c.images));
    // Set only for the duplicate member names, where the first of the two members has to win.
    if (c.content) {
      QFile written(imported() + QLatin1Char('/') + QString::fromUtf8(c.images));
      ASSERT_TRUE(written.open(QIODevice::ReadOnly));
      EXPECT_EQ(written.readAll(), c.content);
    }
    QFile s(sentinel);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    EXPECT_EQ(s.readAll(), "keep me") << "the file outside the folder is unchanged";
    // Looks for any second file with "sentinel" in its name beside the original, such as a copy
    // written under a changed name.
    EXPECT_EQ(files_in(env.dir()).filter("sentinel").join('|'), "sentinel.txt");
  }
}

TEST_F(ArchiveTest, DeepFolderPathsAndNulBytesFailWithTheirReasonAndWriteNothing) {
  // 50,001 levels in about 100,000 characters, which has to be refused with a message before any
  // folder is made. The path of exactly FOLDER_MAX_DEPTH names is the deepest one still accepted.
  const QString deep = QString("d/").repeated(50000) + "d";
  const QString hundred = QStringList(FOLDER_MAX_DEPTH, QStringLiteral("e")).join('/');
  struct Case {
    const char* what;
    bool kits;
    json members;
    const char* failure;  // empty: imported
  };
  const json deep_path = deep.toStdString();
  // nlohmann reads a braced list of pairs that each start with a string as an object, and other
  // lists as an array, so the nesting of the braces decides the shape of these members.
  const Case cases[] = {
      {"a sticker 50,000 folders deep", false,
       {{{"name", "stickers.json"}, {"json", {{{"name", "a"}, {"folder_path", deep_path}}}}}},
       "Entry 1: \"folder_path\" is more than 100 folders deep."},
      {"a kit 50,000 folders deep", true,
       {{{"name", "kits.json"}, {"json", {{{"name", "K"}, {"folder_path", deep_path}}}}}},
       "Kit entry 1: \"folder_path\" is more than 100 folders deep."},
      {"a kit's sticker 50,000 folders deep", true,
       {{{"name", "kits.json"},
         {"json", {{{"name", "K"}, {"items", {{{"sticker_name", "s"}, {"sticker_folder_path", deep_path}}}}}}}}},
       "Kit entry 1, item 1: \"sticker_folder_path\" is more than 100 folders deep."},
      {"the second entry too deep, the first fine", false,
       {{{"name", "stickers.json"},
         {"json", {{{"name", "a"}, {"folder_path", "x/y"}}, {{"name", "b"}, {"folder_path", deep_path}}}}}},
       "Entry 2: \"folder_path\" is more than 100 folders deep."},
      {"JSON, a NUL, then more", false,
       {{{"name", "stickers.json"}, {"hex", "5b7b226e616d65223a202261227d5d00" "5b7b226e616d65223a202262227d5d"}}},
       "stickers.json is not valid JSON: it holds a NUL byte."},
      {"exactly as deep as allowed", false,
       {{{"name", "stickers.json"}, {"json", {{{"name", "a"}, {"folder_path", hundred.toStdString()}}}}}}, ""},
  };
  sql("INSERT INTO folders (id, name, type) VALUES (1, 'Keep', 'sticker'), (2, 'Keep', 'kit');"
      "INSERT INTO stickers (name, folder_id) VALUES ('old', 1); INSERT INTO kits (name, folder_id) VALUES ('oldk', 2);");
  // The three tables become one string to compare. Each needs at least one row, which the inserts
  // above provide: group_concat over no rows is NULL, and joining NULL makes the whole string
  // NULL, so a change could pass unseen. ifnull does the same service for folders without a
  // parent.
  const QString everything = "SELECT (SELECT group_concat(id || name || ifnull(parent_id, '-')) FROM folders) || '|' || "
                             "(SELECT group_concat(name) FROM stickers) || '|' || (SELECT group_concat(name) FROM kits)";
  const QString before = sql(everything);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString archive = env.path("deep.tvpak");
    make_archive(archive, c.members);
    QString failure;
    try {
      if (c.kits) import_kit_archive(archive, options());
      else import_sticker_archive(archive, options());
    } catch (const ArchiveError& e) {
      failure = e.text();
    }
    EXPECT_EQ(failure, QString::fromUtf8(c.failure));
    if (*c.failure) {
      // Also covers the case whose first entry is fine: its folders x and y must not appear.
      // before is taken once, so the case that imports has to stay last in the list.
      EXPECT_EQ(sql(everything), before);
    } else {
      // The 100 nested folders share the name e, so counting that name counts the levels.
      EXPECT_EQ(sql("SELECT count(*) FROM folders WHERE name = 'e'"), "100");
    }
  }
}

TEST_F(ArchiveTest, ControlCharactersInNamesTagsBrandsAndFoldersAreDropped) {
  // Python writes the JSON escapes as the raw characters; the notes keep their line breaks.
  const json entry = json::parse(R"({"name": "a\u0000b\u0007", "tags": "red\u0000, blue\u001b",
      "brands": "Ac\u001fme\u007f", "folder_path": "To\u0000p/S\u0085ub", "printer": "Zebra\u0000",
      "notes": "line 1\nline 2"})");
  make_archive(env.path("ctl.tvpak"), {{{"name", "stickers.json"}, {"json", {entry}}}});
  import_sticker_archive(env.path("ctl.tvpak"), options());
  // SQLite's length() stops at the first NUL, so 2 together with "ab" shows that the NUL is gone
  // and the text after it was kept. The notes are 6 + 1 + 6 = 13 characters, with the line break
  // still there.
  EXPECT_EQ(sql("SELECT length(name), name, tags, brands, printer, length(notes) FROM stickers"),
            "2|ab|red, blue|Acme|Zebra|13");
  EXPECT_EQ(sql("SELECT group_concat(name, '>') FROM (SELECT name FROM folders ORDER BY id)"), "Top>Sub");
  const json kit = json::parse(R"({"name": "K\u0001it", "barcode": "HK\u00001", "tags": "t\u0002",
      "brands": "b\u0003", "folder_path": "Sh\u0004elf",
      "items": [{"sticker_name": "s\u0005t", "sticker_folder_path": "Bi\u0006n"}]})");
  make_archive(env.path("ctlk.tvpak"), {{{"name", "kits.json"}, {"json", {kit}}}});
  import_kit_archive(env.path("ctlk.tvpak"), options());
  EXPECT_EQ(sql("SELECT name, barcode, tags, brands FROM kits"), "Kit|HK1|t|b");
  // The sticker import above took sticker id 1 and folder ids 1 and 2, so the kit's sticker is
  // number 2 and its folders come after 2.
  EXPECT_EQ(sql("SELECT name FROM stickers WHERE id = 2"), "st");
  EXPECT_EQ(sql("SELECT group_concat(name, ' ') FROM (SELECT name FROM folders WHERE id > 2 ORDER BY id)"), "Shelf Bin");
}

// The first two names the importer would choose are already links in the image folder. It has to
// pass over both and write to a third name, without changing or creating what the links point to.
TEST_F(ArchiveTest, ALinkPlantedInTheFolderIsNeverFollowed) {
  const QString sentinel = env.path("sentinel.txt");
  write_file(sentinel, "keep me");
  QDir().mkpath(imported());
  ASSERT_TRUE(QFile::link(sentinel, imported() + "/1_a.png"));
  // An existence check that follows links reports a dangling one as absent, so the importer has to
  // notice the link itself. Opening this name for writing would create the file "nowhere" outside
  // the folder.
  ASSERT_TRUE(QFile::link(env.path("nowhere"), imported() + "/1_a_1700000000.png")) << "a dangling link";
  const QString archive = env.path("a.tvpak");
  make_archive(archive, json::parse(R"([{"name": "images/1_a.png", "text": "new bytes"},
      {"name": "stickers.json", "json": [{"name": "a", "image_file": "images/1_a.png"}]}])"));
  import_sticker_archive(archive, options());
  EXPECT_EQ(sql("SELECT image_path FROM stickers"),
            QFileInfo(imported()).canonicalFilePath() + "/1_a_1700000000_1.png");
  QFile s(sentinel);
  ASSERT_TRUE(s.open(QIODevice::ReadOnly));
  EXPECT_EQ(s.readAll(), "keep me");
  EXPECT_FALSE(QFileInfo::exists(env.path("nowhere")));
}

TEST_F(ArchiveTest, KitImportOfAStickerArchiveAndFilesThatAreNoArchive) {
  const QString archive = env.path("stickers.tvpak");
  make_archive(archive, json::parse(R"([{"name": "stickers.json", "json": []}])"));
  // An intact zip without kits.json has its own exception type, so a caller can tell a sticker
  // archive from a damaged file.
  EXPECT_THROW(import_kit_archive(archive, options()), KitDataMissing);
  const QString text = env.path("plain.tvpak");
  write_file(text, "just text");
  try {
    import_sticker_archive(text, options());
    FAIL();
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.text(), "Not a zip archive");
  }
  // A path with no file behind it is reported as an ArchiveError as well, so callers need not
  // check for the file first.
  EXPECT_THROW(import_sticker_archive(env.path("missing.tvpak"), options()), ArchiveError);
}

TEST(MemberNames, ReducedToTheirLastComponentOrRefused) {
  // nullptr marks a name that is refused. Slash and backslash both separate, and only the last
  // part counts, so "images/" is left with nothing. Only the exact names "." and ".." are special:
  // "..png" is an ordinary file name.
  const std::pair<const char*, const char*> cases[] = {
      {"images/3_a.png", "3_a.png"},
      {"../../x.png", "x.png"},
      {"/etc/passwd", "passwd"},
      {"a\\b\\c.png", "c.png"},
      {"images\\..", nullptr},
      {"..", nullptr},
      {".", nullptr},
      {"", nullptr},
      {"images/", nullptr},
      {"a\tb.png", nullptr},
      {"a\x7f.png", nullptr},
      {"..png", "..png"},
  };
  for (const auto& [member, file] : cases) {
    SCOPED_TRACE(member);
    const auto got = member_file_name(QString::fromUtf8(member));
    if (file)
      EXPECT_EQ(got, QString::fromUtf8(file));
    else
      EXPECT_EQ(got, std::nullopt);
  }
  EXPECT_EQ(member_file_name(QStringLiteral("a\u0085b")), std::nullopt) << "C1 controls too";
  // The suffix goes before the last extension only, so a.tar.gz becomes a.tar_9.gz. Leading dots
  // do not begin an extension, so .hidden and ..x get the suffix at the end. This is how a taken
  // 5_logo.png becomes 5_logo_1700000000.png.
  const std::pair<const char*, const char*> names[] = {{"5_logo.png", "5_logo_9.png"},
                                                       {"a.tar.gz", "a.tar_9.gz"},
                                                       {".hidden", ".hidden_9"},
                                                       {"plain", "plain_9"},
                                                       {"..x", "..x_9"}};
  for (const auto& [in, expected] : names) EXPECT_EQ(insert_before_extension(in, "9"), expected);
}

}  // namespace
