// The kit print roads on a fake port: where a run starts, whether it is silent, which road an item
// takes, what it records and what it says.
#include <QFile>
#include <gtest/gtest.h>

#include "printing/kit_printing.h"
#include "support/fake_printer_port.h"
#include "support/kit_fixture.h"
#include "support/recording_reporter.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

// Runs KitPrinting on a fake port that keeps its jobs in memory, so a test can see whether a label
// went out as a composed page or as the sticker's own file. Tests set preferences, start a run by
// button, quantity widget, scan or direct call, then compare the jobs with the history rows,
// messages and error log. A lambda stands in for the PIN gate: it notes the action asked for and
// answers with a flag the test controls.
const QString A = QStringLiteral("label_a");
const QString B = QStringLiteral("label_b");

// The gate's lambda reads pin_allows when it is called, and preferences are changed in mid-test
// too, so a test can alter either after the printing object has been built.
class KitPrintingTest : public ::testing::Test {
 protected:
  // B gets a smaller page than A's default, which lets a test tell whether a page was made for the
  // right printer.
  KitPrintingTest() {
    port.add_queue(A).add_queue(B, {406, 609, 203, 203});
  }
  // A composed job carries a page and a file job carries a path. Both helpers count copies, since
  // each copy is a job of its own.
  int raster_jobs() const { return int(std::count_if(port.jobs.begin(), port.jobs.end(), [](auto& j) { return !j.page.isNull(); })); }
  int file_jobs() const { return int(std::count_if(port.jobs.begin(), port.jobs.end(), [](auto& j) { return !j.file.isEmpty(); })); }
  // Gives an empty string when the log cannot be opened, so a run that logged nothing compares
  // equal to "".
  QString log() {
    QFile f(env.data_dir() + "/tavorin_errors.log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // A kit of two portrait stickers on A (2 and 3) and one on B (1).
  KitToPrint crate(bool locked = false) {
    // One run of this kit is 2 + 3 + 1 = 6 jobs and two history rows, one per printer; the tests
    // below multiply these numbers.
    const auto a1 = fx.sticker("a1", A), a2 = fx.sticker("a2", A), b1 = fx.sticker("b1", B);
    return {fx.kit("Crate", "CR-7x", locked, {{a1, 2}, {a2, 3}, {b1, 1}}), "Crate", locked};
  }

  test::TestEnv env;
  test::FakePrinterPort port;
  test::RecordingReporter messages;
  // As stored by default: no global lock, silent kit printing, no result popup.
  Preferences prefs{{}};
  QStringList pin_asked;
  bool pin_allows = true;
  KitPrinting printing{port, messages, prefs, [this](const QString& action) {
                         pin_asked << action;
                         return pin_allows;
                       }};
  test::KitFixture fx{env.db_path(), env.dir()};
};

TEST_F(KitPrintingTest, PrintQuantityTextGivesTheNumberOfRuns) {
  const KitToPrint kit = crate();
  // Surrounding spaces are accepted; zero, negative, non-numeric and empty text all count as one
  // run.
  const std::vector<std::pair<QString, int>> cases = {{"3", 3}, {" 2 ", 2}, {"0", 1}, {"-2", 1}, {"abc", 1}, {"", 1}};
  int rows = 0;
  for (const auto& [text, runs] : cases) {
    printing.print_kit(KitSelection::of(kit), text);
    rows += 2 * runs;
    EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT count(*) FROM print_history").toInt(), rows) << text.toStdString();
  }
  // The cases add up to 3 + 2 + 1 + 1 + 1 + 1 = 9 runs, so 18 rows and 54 jobs.
  EXPECT_EQ(int(port.jobs.size()), 6 * (rows / 2));
  EXPECT_TRUE(messages.messages.empty());

  // A number too large to count prints nothing and says why, as the save does.
  printing.print_kit(KitSelection::of(kit), "99999999999999999999");
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT count(*) FROM print_history").toInt(), rows);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].title, "Invalid Quantity");
}

// A silent run composes every label into a page, while a run that is not silent sends these
// portrait stickers as files. The kind of job therefore shows which rule applied.
TEST_F(KitPrintingTest, SilentRulesAndRoadsByStartPoint) {
  const KitToPrint kit = crate();
  struct Case {
    const char* what;
    bool global_lock, kit_locked, kit_silent;
    std::function<void()> start;
    int raster, file;
  };
  // Only this copy carries the lock and the stored kit stays unlocked, so the flag handed in is
  // enough to make Print Kit silent. The scans look up the stored, unlocked kit.
  KitToPrint locked = kit;
  locked.locked = true;
  const std::vector<Case> cases = {
      {"Print Kit, kit_silent_print on", false, false, true, [&] { printing.print_kit(KitSelection::of(kit), "1"); }, 6, 0},
      {"Print Kit, not silent: portrait files", false, false, false, [&] { printing.print_kit(KitSelection::of(kit), "1"); }, 0, 6},
      {"Print Kit, the kit's lock", false, true, false, [&] { printing.print_kit(KitSelection::of(locked), "1"); }, 6, 0},
      {"Print Kit, the global lock", true, false, false, [&] { printing.print_kit(KitSelection::of(kit), "1"); }, 6, 0},
      {"quantity widget: always silent", false, false, false, [&] { printing._print_kit_silent(2, KitSelection::of(kit)); }, 12, 0},
      {"scan of an unlocked kit ignores kit_silent_print", false, false, true, [&] { printing.on_scan_complete("CR-7x"); }, 0, 6},
      {"scan under the global lock", true, false, false, [&] { printing.on_scan_complete("CR-7x"); }, 6, 0},
  };
  for (const Case& c : cases) {
    // Jobs are cleared because they are counted per case. The history is left to grow, as the
    // check after the loop reads the sources of all the starts.
    port.jobs.clear();
    prefs.global_lock->set(c.global_lock);
    prefs.kit_silent_print->set(c.kit_silent);
    c.start();
    EXPECT_EQ(raster_jobs(), c.raster) << c.what;
    EXPECT_EQ(file_jobs(), c.file) << c.what;
  }
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT group_concat(source, ' ') FROM (SELECT DISTINCT source FROM print_history ORDER BY id)"),
            "kit scanner");
  // Seven starts but eight runs: the quantity widget prints the kit twice on a single question.
  EXPECT_EQ(pin_asked.size(), 7) << "each start asks the gate once";
  EXPECT_EQ(pin_asked.front(), PIN_ACTION_PRINT_KIT);
}

// Four different ways in, four questions: print_kit asks once even for two runs, and a direct call
// of _do_print_kit is gated as well.
TEST_F(KitPrintingTest, ARefusedPinPrintsNothingOnAnyRoad) {
  const KitToPrint kit = crate();
  pin_allows = false;
  printing.print_kit(KitSelection::of(kit), "2");
  printing._print_kit_silent(1, KitSelection::of(kit));
  printing._do_print_kit(kit, true);
  printing.on_scan_complete("CR-7x");
  EXPECT_TRUE(port.jobs.empty());
  EXPECT_EQ(fx.history(), "");
  EXPECT_EQ(pin_asked, QStringList(4, PIN_ACTION_PRINT_KIT));
}

TEST_F(KitPrintingTest, SelectionAndEmptyKitMessages) {
  printing.print_kit(KitSelection::none(), "1");
  printing._print_kit_silent(1, KitSelection::none());
  printing.print_kit(KitSelection::gone(), "1");  // a row the shown kits lost: no message
  // The two messages come from the two calls without a selection.
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[0].title, "None Selected");
  EXPECT_EQ(messages.messages[0].text, "Please select a kit to print.");

  messages.messages.clear();
  const KitToPrint empty{fx.kit("Bare", "", false, {}), "Bare", false};
  printing._do_print_kit(empty, true);
  EXPECT_TRUE(messages.messages.empty()) << "silent: no Empty Kit warning";
  printing._do_print_kit(empty, false);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].title, "Empty Kit");
  EXPECT_EQ(messages.messages[0].text, "Kit 'Bare' has no stickers assigned.");
  // An item whose sticker was deleted takes no part.
  const auto s = fx.sticker("soon gone", A);
  // The sticker is deleted straight from the database after the kit was stored, and the kit is
  // then reported as if it had no items.
  const KitToPrint orphan{fx.kit("Orphan", "", false, {{s, 1}}), "Orphan", false};
  test::sqlite3_cli(env.db_path(), QStringLiteral("DELETE FROM stickers WHERE id = %1").arg(s));
  printing._do_print_kit(orphan, false);
  EXPECT_EQ(messages.messages.back().text, "Kit 'Orphan' has no stickers assigned.");
  EXPECT_TRUE(port.jobs.empty());
  EXPECT_EQ(fx.history(), "");
}

// Landscape stickers are composed even when the run is not silent. The port takes two of a1's
// three copies and then refuses, so a1 does not count as a printed item, yet its two labels enter
// the total and the history. The run goes on after a failure, which gives three error lines in kit
// order.
TEST_F(KitPrintingTest, CopiesSentBeforeAFailureAreCountedAndTheResultSaysWhatFailed) {
  prefs.popup_print_result->set(true);
  const auto a1 = fx.sticker("a1", A, "landscape"), b1 = fx.sticker("b1", B, "landscape");
  const auto missing = fx.sticker("missing", B, "landscape");
  QFile::remove(fx.image_of(missing));
  const KitToPrint kit{fx.kit("Half", "", false, {{a1, 3}, {missing, 1}, {b1, 1}}), "Half", false};
  port.fail_jobs_after(2, "The printer is not responding.");
  const KitRun run = printing._do_print_kit(kit, false);

  EXPECT_EQ(run.items_printed, 0);
  EXPECT_EQ(run.total, 2);
  EXPECT_EQ(fx.history(), "label_a 2 - Half kit") << "the two labels that did print are on the roll";
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].kind, "warning");
  EXPECT_EQ(messages.messages[0].title, "Tavorin");
  EXPECT_EQ(messages.messages[0].text, "Printed 0 sticker(s) with errors:\nThe printer is not responding.\nFile not found: " +
                                           fx.image_of(missing) + "\nThe printer is not responding.");
  EXPECT_EQ(log(), "") << "shown lines are not logged";
}

TEST_F(KitPrintingTest, EachItemIsComposedOnceWithItsEditsOverTheDefaults) {
  const auto plain = fx.sticker("plain", A, "portrait", "{}");
  const auto bad = fx.sticker("bad", A, "portrait", "{not json");
  const auto small = fx.sticker("small", A, "portrait", R"({"scale": 0.2})");
  const KitToPrint kit{fx.kit("Edits", "", false, {{plain, 3}, {bad, 1}, {small, 1}}), "Edits", false};
  // Silent, so these portrait stickers are composed; sent as files they would have no pages to
  // compare.
  printing._do_print_kit(kit, true);
  ASSERT_EQ(port.jobs.size(), 5u);
  // Five copies from three items: one query before the run plus one per item makes 4, so the
  // copies of an item share one page.
  EXPECT_EQ(port.page_queries, 1 + 3) << "once for the printer before the run, then once per item, never per copy";
  EXPECT_EQ(port.jobs[0].page, port.jobs[2].page);
  EXPECT_EQ(port.jobs[3].page, port.jobs[0].page) << "unparsable edits are the defaults";
  EXPECT_NE(port.jobs[4].page, port.jobs[0].page);
  EXPECT_EQ(port.jobs[0].page.size(), QSize(812, 1218));
  EXPECT_EQ(port.jobs[0].title, fx.image_of(plain));
}

// Pages are made ahead on worker threads: an unreadable image still fails only its own item, in order.
TEST_F(KitPrintingTest, AnUnreadableImageFailsItsItemAndTheRestPrintInOrder) {
  std::vector<std::pair<std::int64_t, int>> items;
  // Captions too: their fonts are read on the workers.
  for (int i = 0; i < 6; ++i)
    items.emplace_back(fx.sticker(QStringLiteral("s%1").arg(i), i % 2 ? B : A, "portrait", R"({"text": "Box"})"), 1);
  // The file is overwritten, not removed, so it is still found and fails only when it is decoded,
  // with a different message from a missing file.
  const QString broken = fx.image_of(items[2].first);
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("not an image at all");
  f.close();
  const KitToPrint kit{fx.kit("Six", "", false, items), "Six", false};
  const KitRun run = printing._do_print_kit(kit, true);

  EXPECT_EQ(run.items_printed, 5);
  ASSERT_EQ(run.errors.size(), 1);
  EXPECT_TRUE(run.errors[0].startsWith("Could not open image:")) << run.errors[0].toStdString();
  QStringList titles;
  for (const auto& job : port.jobs) titles << job.title;
  QStringList expected;
  // Item 2 is left out and the others must keep the kit's order, whichever page was finished
  // first.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (i != 2) expected << fx.image_of(items[i].first);
  EXPECT_EQ(titles, expected);
  // Job 1 is still item 1, on B, because the broken item comes after it.
  EXPECT_EQ(port.jobs[1].page.size(), QSize(406, 609)) << "each page at its own printer's size";
}

// The scanned text differs from the stored barcode only in upper and lower case, and that is
// enough for no match.
TEST_F(KitPrintingTest, TheScanMatchesTheExactBarcodeOnly) {
  crate();
  printing.on_scan_complete("cr-7X");
  EXPECT_TRUE(port.jobs.empty());
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].title, "Scanner");
  EXPECT_EQ(messages.messages[0].text, "No kit found for barcode: cr-7X");
  prefs.global_lock->set(true);
  printing.on_scan_complete("cr-7X");
  EXPECT_EQ(messages.messages.size(), 1u) << "no message under the global lock";
  // The right barcode still prints under the global lock, so the lock held back only the message.
  printing.on_scan_complete("CR-7x");
  EXPECT_EQ(port.jobs.size(), 6u);
  EXPECT_EQ(fx.history(), "label_a 5 - Crate scanner\nlabel_b 1 - Crate scanner");
}

}  // namespace
}  // namespace tavorin
