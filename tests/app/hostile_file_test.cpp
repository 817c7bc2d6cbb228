/*
 * Drives the whole main window against databases with extreme values, a lock held elsewhere, a
 * vanished file or broken structure, and checks what it prints, says and writes. Station prepares
 * a database and a fake printer port, then opens the window on them, while a timer closes message
 * boxes and keeps their titles and texts for the checks. A table of cases feeds one test that
 * repeats the same actions for each file; the locked and vanished stores have tests of their own.
 * The start-up tests do without Station and call start_program directly, since there the start
 * itself is under test. Busy timeout, network probe and the fatal-open flag are set through free
 * functions, so they outlast a Station unless put back.
 */
#include <QAction>
// A damaged or hostile shared database in the real main window. Each file is made with the sqlite3
// CLI; the window starts on it, a sticker row is clicked, the kit is scanned and Statistics is opened.
// The program must live through it, answer at once afterwards and leave the file sound.
#include <sys/stat.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

#include "app/workbench.h"
#include "core/db.h"
#include "core/theme_manager.h"
#include "core/ui/widget_kit.h"
#include "core/ui/wrap_frame.h"
#include "library/ui/chip_editor.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/tab_parts.h"
#include "platform/printer_port.h"
#include "library/ui/sticker_manager_tab.h"
#include "printing/raster_job.h"
#include "printing/ui/kit_print_station.h"
#include "printing/ui/qty_widget.h"
#include "support/fake_printer_port.h"
#include "support/kit_fixture.h"
#include "support/answers.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

const QString INT64_MAX_TEXT = QStringLiteral("9223372036854775807");
// The Station's kit is stored with this barcode and scan_kit() sends the same one, so the two have
// to agree.
const QString BARCODE = QStringLiteral("HK1");

// n copies of one character, written by SQLite itself.
QString repeated(char c, int n) {
  // SQLite's printf repeats the x n times and replace() swaps in the wanted character: for '[' and
  // 3 the SQL yields '[[['. A megabyte of text thus needs only a short statement. The character
  // lands inside a quoted SQL literal, so it must not be a single quote.
  return QStringLiteral("replace(printf('%.*c', %1, 'x'), 'x', '%2')").arg(n).arg(QLatin1Char(c));
}

void load_palettes(const test::TestEnv& env) { _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir()); }

using test::answers_within_a_second;

// One window on one file: a sticker "s" on printer A with a real image, a locked kit (so a scan takes the
// raster road through the image loader) holding it twice.
struct Station {
  // Members are built from top to bottom: the data folder first, then the fake port and its
  // installation, then the fixture that writes to the database. The window is destroyed before any
  // of these.
  test::TestEnv env;
  test::FakePrinterPort port;
  ScopedPrinterPort use_port{port};
  test::KitFixture fx{env.db_path(), env.dir()};
  std::int64_t sticker = 0, kit = 0;
  QMainWindow window;
  StickerApp* app = nullptr;
  StickerManagerTab* stickers = nullptr;
  KitManagerTab* kits = nullptr;
  QTimer closer;
  QStringList titles, texts;

  // The rows are written before a window exists. That leaves a gap between construction and
  // start() in which a test can change the file the program will open.
  Station() {
    port.add_queue("A");
    sticker = fx.sticker("s", "A");
    kit = fx.kit("Crate", BARCODE, true, {{sticker, 2}});
    QObject::connect(&closer, &QTimer::timeout, [this] {
      // Title and text are added together, so the two lists run in parallel. The tick arrives
      // through the nested event loop of the box, which would otherwise hold up the test for good.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        titles << box->windowTitle();
        texts << box->text();
        box->done(QMessageBox::Ok);
      }
    });
    closer.start(10);
  }
  ~Station() {
    closer.stop();
    // app is still null when start() was not reached or failed early, and the delete is then a
    // no-op.
    delete app;
    reset_TM();
  }
  QString sql(const QString& text) { return sqlite3_cli(env.db_path(), text); }
  // Call this after the file has its final content. A failed ASSERT in here returns from this
  // method alone, so a caller has to ask HasFatalFailure() before it uses app, stickers or kits,
  // which may still be null.
  void start() {
    reset_TM();
    load_palettes(env);
    window.resize(1400, 900);
    app = &(new Workbench(window))->shell();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    stickers = window.findChild<StickerManagerTab*>();
    kits = window.findChild<KitManagerTab*>();
    ASSERT_TRUE(stickers && kits);
    QTest::qWait(150);
  }
  void click_sticker_row() {
    app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Stickers));
    stickers->select_key(QStringLiteral("s_%1").arg(sticker));
    QTest::qWait(50);
  }
  // The scanner's keys are tested on their own; here the finished scan goes straight to the kit road.
  void scan_kit() {
    app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
    // The kit is locked, so the scan is itself a print action. With the untouched quantity of 2
    // the fake port then holds two jobs.
    app->findChild<KitPrintStation*>()->printing().on_scan_complete(BARCODE);
    QTest::qWait(50);
  }
  void open_statistics() {
    app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Statistics));
    QTest::qWait(50);
  }
};

// One case of the table. make runs on a Station whose window is not yet open; check runs last, so
// the jobs and messages of the row click, the scan and Statistics are already recorded by then.
struct HostileFile {
  const char* what;
  std::function<void(Station&)> make;   // changes the file before the window starts
  std::function<void(Station&)> check;  // what must hold after the three actions
};

// An action that asks for too much is refused as a whole. It is not cut down to the allowed number
// of jobs, so the port must stay empty and the user must be told.
void expect_refused_jobs(Station& s) {
  EXPECT_EQ(s.port.jobs.size(), 0u) << "nothing is sent of an action over the bound";
  EXPECT_TRUE(s.titles.contains(PRINT_ERROR_TITLE)) << s.texts.join(", ").toStdString();
}

// Used for pictures that cannot be loaded. It asks only that nothing reaches the printer and
// leaves open whether a message appears.
void expect_no_jobs(Station& s) { EXPECT_EQ(s.port.jobs.size(), 0u); }

// The visible widgets of a page whose own minimum width passes limit, innermost last: what widened the window.
QString too_wide(QWidget* page, int limit) {
  QStringList out;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(page) || std::max(w->minimumSizeHint().width(), w->minimumWidth()) <= limit) continue;
    // A parent is wide because of its child, so a widget with a wide direct child is left out and
    // the child is reported in its place. With a limit of 700, a frame of 900 around a label of
    // 900 names just the label.
    bool has_wide_child = false;
    for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      has_wide_child |= c->isVisibleTo(page) && std::max(c->minimumSizeHint().width(), c->minimumWidth()) > limit;
    if (!has_wide_child)
      out << QStringLiteral("%1 %2 (%3)").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                 .arg(std::max(w->minimumSizeHint().width(), w->minimumWidth()));
  }
  return out.join(", ");
}

// Long texts elide or wrap: neither tab makes the window wider than it was made (or than the screen), and
// both trees stay inside it with room to read.
void show_both_forms(Station& s) {
  // Both forms have to be filled, since a long text widens the window only once a widget shows it.
  // The window is left on the Kits tab.
  s.click_sticker_row();
  s.app->notebook()->setCurrentWidget(s.app->page(StickerApp::Page::Kits));
  QTest::qWait(50);
  s.kits->select_key(QStringLiteral("k_%1").arg(s.kit));
  QTest::qWait(100);
}

// The narrowest the window can be with ordinary texts (the offscreen screen is narrower than that already).
// Measured before any other window is made.
int plain_minimum_width() {
  // The static runs this once and keeps the number. The first call opens a Station of its own, so
  // it must come while no other one is alive. The kit is unlocked here as it is in long_texts(),
  // so the two measurements compare the same forms.
  static const int width = [] {
    Station plain;
    plain.sql("UPDATE kits SET locked = 0");
    plain.start();
    show_both_forms(plain);
    return plain.window.minimumSizeHint().width();
  }();
  return width;
}

void expect_within_the_window(Station& s) {
  show_both_forms(s);
  // The plain minimum is part of the limit so that long texts are not blamed for width the window
  // needs with ordinary ones. With a window of 1400, a screen of 800 and a plain minimum of 1100,
  // the limit is 1400.
  const int limit = std::max({s.window.width(), s.window.screen()->availableGeometry().width(), plain_minimum_width()});
  for (QWidget* page : {s.app->page(StickerApp::Page::Stickers), s.app->page(StickerApp::Page::Kits)}) {
    s.app->notebook()->setCurrentWidget(page);
    QTest::qWait(100);
    const char* tab = page == s.app->page(StickerApp::Page::Kits) ? "kits" : "stickers";
    EXPECT_LE(s.window.width(), limit) << tab;
    // The message searches at half the limit because panes stand side by side: two of 800 already
    // need 1600, though neither passes 1400 alone.
    EXPECT_LE(s.window.minimumSizeHint().width(), limit) << tab << ": " << too_wide(page, limit / 2).toStdString();
    QTreeView* tree = page == s.app->page(StickerApp::Page::Kits) ? s.kits->tree() : s.stickers->tree();
    // The tree's corner is translated into window coordinates, since its own position is relative
    // to its parent and says nothing about the window's edge.
    const QRect r(tree->mapTo(&s.window, QPoint(0, 0)), tree->size());
    EXPECT_LE(r.right(), s.window.width()) << tab << ": the tree stays in the window";
    EXPECT_GE(r.width(), 100) << tab;
  }
}

// The name, tags, brands and notes of the sticker and the kit, n characters each; the kit opens in the form.
void long_texts(Station& s, int n) {
  // The texts have no spaces or commas, so there is no word break to wrap at and the tags and
  // brands are one huge value each. Unlocking the kit lets it open in the form.
  s.sql(QStringLiteral("UPDATE stickers SET name = %1, tags = %2, brands = %3, notes = %1; "
                       "UPDATE kits SET name = %1, tags = %2, brands = %3, notes = %1, locked = 0")
            .arg(repeated('N', n), repeated('t', n), repeated('b', n)));
}

void make_fifo(Station& s) {
  const QString fifo = s.env.path("fifo.png");
  // Opening a FIFO for reading blocks until somebody opens it for writing. Nobody does here, so a
  // loader that simply opened the path would freeze the window.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  s.sql(QStringLiteral("UPDATE stickers SET image_path = '%1'").arg(fifo));
}

const std::vector<HostileFile>& hostile_files() {
  static const std::vector<HostileFile> rows{
      {"edits nested 100,000 deep",
       [](Station& s) {
         // The value is 100,000 opening and 100,000 closing brackets, which is well-formed JSON. A
         // parser that calls itself for each level would need 100,000 stack frames for it.
         s.sql(QStringLiteral("UPDATE stickers SET edits = %1 || %2").arg(repeated('[', 100000), repeated(']', 100000)));
       },
       [](Station& s) { EXPECT_EQ(s.port.jobs.size(), 2u) << "the kit prints with the default edits"; }},
      {"a kit item's quantity of 2^63 - 1",
       [](Station& s) { s.sql("UPDATE kit_items SET quantity = " + INT64_MAX_TEXT); }, expect_refused_jobs},
      {"a kit item's quantity of 1e300", [](Station& s) { s.sql("UPDATE kit_items SET quantity = 1e300"); },
       expect_refused_jobs},
      {"100,000 items in one kit",
       [](Station& s) {
         // Counting from 2 to 100,000 adds 99,999 rows to the one item the Station already made,
         // which gives 100,000. Each new row has quantity 1 and the first has 2, so the scan asks
         // for 100,001 labels.
         s.sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                              "INSERT INTO kit_items (kit_id, sticker_id, quantity) SELECT %1, %2, 1 FROM n")
                   .arg(s.kit)
                   .arg(s.sticker));
       },
       expect_refused_jobs},
      {"image_path naming a FIFO", make_fifo, expect_no_jobs},
      {"image_path = /dev/zero", [](Station& s) { s.sql("UPDATE stickers SET image_path = '/dev/zero'"); },
       expect_no_jobs},
      {"image_path = /dev/urandom", [](Station& s) { s.sql("UPDATE stickers SET image_path = '/dev/urandom'"); },
       expect_no_jobs},
      {"preview_px_small = 99999999",
       [](Station& s) { s.sql("UPDATE settings SET value = '99999999' WHERE key = 'preview_px_small'"); },
       [](Station& s) { EXPECT_EQ(s.app->preferences().preview_sizes().at("small"), 1200); }},
      {"qty_presets with 20,000 numbers",
       [](Station& s) {
         // group_concat turns the counted rows into one comma-separated value, "1,2,3" and so on
         // up to 20000. The check expects 30 buttons from it.
         s.sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
               "UPDATE settings SET value = (SELECT group_concat(i, ',') FROM n) WHERE key = 'qty_presets'");
       },
       [](Station& s) { EXPECT_EQ(s.stickers->qty_widget()->preset_buttons().size(), 30u); }},
      {"kit_sash = 99999999",
       [](Station& s) { s.sql("UPDATE settings SET value = '99999999' WHERE key = 'kit_sash'"); },
       [](Station& s) {
         s.app->notebook()->setCurrentWidget(s.app->page(StickerApp::Page::Kits));
         QTest::qWait(100);
         const QList<int> sizes = s.kits->paned()->sizes();
         // On a narrow splitter a third of the width is enough, otherwise the fixed minimum
         // applies. value(1) gives 0 when there is no second pane, so that case fails the check
         // and does not crash.
         EXPECT_GE(sizes.value(1), std::min(LIST_PANE_KEEP_PX, s.kits->paned()->width() / 3)) << "Saved Kits stays open";
       }},
      {"a sticker's and a kit's own preset lists of 20,000 numbers",
       [](Station& s) {
         // The kit copies its list from the stickers table with a scalar subquery, which works
         // because the Station holds a single sticker.
         s.sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
               "UPDATE stickers SET qty_presets = (SELECT group_concat(i, ',') FROM n); "
               "UPDATE kits SET qty_presets = (SELECT qty_presets FROM stickers)");
       },
       [](Station& s) {
         // The sticker's list is read after the row is loaded into the form, the kit's from the
         // row its list holds. Both must have been cut to the same maximum.
         s.click_sticker_row();
         ASSERT_TRUE(s.stickers->_sticker_presets);
         EXPECT_EQ(s.stickers->_sticker_presets->size(), MAX_PRESET_BUTTONS);
         const KitListRow* kit = s.kits->list().loaded(s.kit);
         ASSERT_TRUE(kit && kit->qty_presets);
         EXPECT_EQ(kit->qty_presets->size(), MAX_PRESET_BUTTONS);
       }},
      {"a 150-character name, tag, brand and note", [](Station& s) { long_texts(s, 150); }, expect_within_the_window},
      {"a name, tag, brand and note of 1 MB", [](Station& s) { long_texts(s, 1 << 20); }, expect_within_the_window},
      {"500 presets, globally and on the sticker",
       [](Station& s) {
         // The statements run in order, so the sticker copies the 500 numbers the first UPDATE has
         // just stored.
         s.sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
               "UPDATE settings SET value = (SELECT group_concat(i, ',') FROM n) WHERE key = 'qty_presets'; "
               "UPDATE stickers SET qty_presets = (SELECT value FROM settings WHERE key = 'qty_presets')");
       },
       expect_within_the_window},
      {"two history rows of quantity 2^63 - 1",
       [](Station& s) {
         // One such quantity fits a 64-bit integer but two add up to 2^64 - 2, and SQLite's sum()
         // ends with an integer overflow error there. The rows carry the current time, so they
         // count as recent prints.
         s.sql(QStringLiteral("INSERT INTO print_history (timestamp, printer, sticker_name, quantity, source) VALUES "
                              "(strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now'), 'A', 's', %1, 'manual'), "
                              "(strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now'), 'A', 's', %1, 'manual')")
                   .arg(INT64_MAX_TEXT));
       },
       [](Station& s) { EXPECT_FALSE(s.titles.contains("Statistics Error")) << s.titles.join(", ").toStdString(); }},
      {"a bonus of 2^63 - 1, switched on",
       [](Station& s) { s.sql("UPDATE stickers SET bonus_qty = " + INT64_MAX_TEXT + ", bonus_on = 1"); },
       [](Station& s) {
         s.click_sticker_row();
         auto buttons = s.stickers->qty_widget()->preset_buttons();
         ASSERT_FALSE(buttons.empty());
         // The scan has printed before this check runs, so its jobs are taken as the starting
         // count and the press must add none.
         const std::size_t scanned = s.port.jobs.size();
         // The first preset is 1, and 1 + (2^63 - 1) would overflow. The entry must stay at 2^63 -
         // 1, and printing that quantity must then be refused.
         QTest::mousePress(buttons[0], Qt::LeftButton);
         QTest::qWait(30);
         EXPECT_EQ(s.stickers->qty_widget()->entry()->text(), INT64_MAX_TEXT) << "1 + the bonus, held at the top";
         EXPECT_EQ(s.port.jobs.size(), scanned);
         EXPECT_TRUE(s.titles.contains(PRINT_ERROR_TITLE)) << s.texts.join(", ").toStdString();
       }},
  };
  return rows;
}

TEST(HostileFile, EachFileLeavesTheWindowAliveAnsweringAndTheFileSound) {
  ASSERT_GT(plain_minimum_width(), 0);  // measured first: one window on one data folder at a time
  for (const HostileFile& row : hostile_files()) {
    SCOPED_TRACE(row.what);
    // Each case gets a new Station, so one file's damage, jobs and messages do not reach the next.
    Station s;
    row.make(s);
    s.start();
    // An ASSERT that failed in make or start() has only left that function. Going on would use
    // null pointers, so the whole test stops here.
    if (::testing::Test::HasFatalFailure()) return;
    s.click_sticker_row();
    EXPECT_TRUE(answers_within_a_second()) << "after the row click";
    s.scan_kit();
    EXPECT_TRUE(answers_within_a_second()) << "after the scan";
    s.open_statistics();
    EXPECT_TRUE(answers_within_a_second()) << "after Statistics";
    row.check(s);
    // This bound holds for the cases that print as well as for the refused ones, whatever their
    // own check looks at.
    EXPECT_LE(s.port.jobs.size(), std::size_t(MAX_JOBS_PER_PRINT_ACTION));
    EXPECT_EQ(s.sql("PRAGMA integrity_check"), "ok");
  }
}

// ---- Another PC holding the file

// The drawn button of a tab with that text.
RoundButton* button_in(QWidget* page, const QString& text) {
  // The whole text must match, including the emoji and the two spaces in "🔄  Refresh". Without a
  // match the result is null.
  for (auto* b : page->findChildren<RoundButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

void click_row(QTreeView* tree, LibraryTreeModel* model, const QString& key) {
  const QModelIndex i = model->index_for_key(key);
  ASSERT_TRUE(i.isValid()) << key.toStdString();
  // The row is scrolled into view first. The rectangle of a row outside the viewport lies outside
  // it too, and the click would miss.
  tree->scrollTo(i);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(i).center());
  QTest::qWait(30);
}

QStringList available_values(ChipEditor* editor) {
  QStringList out;
  // Only chips carry the chip_value property, which sorts out other child widgets, and hidden
  // chips are left out. The values come in child order, so the comparisons below also depend on
  // the order of the chips.
  for (QWidget* w : editor->available_frame()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisibleTo(editor) && w->property("chip_value").isValid()) out << w->property("chip_value").toString();
  return out;
}

// The file on a share (rollback journal) and another PC in the middle of a long write: every read waits the
// busy timeout and fails. Each action ends alone; the window keeps what it showed and nothing is written.
TEST(LockedStore, EachActionEndsAloneAndTheWindowKeepsWhatItShowed) {
  Station s;
  // The probe is replaced before start(), so the program takes the folder for a network share when
  // it opens the file.
  set_network_fs_probe([](const QString&) { return true; });
  // The journal mode matters: in WAL mode readers carry on beside a writer, while with a rollback
  // journal an exclusive lock shuts them out as well.
  s.sql("PRAGMA journal_mode=DELETE; UPDATE stickers SET tags = 'red', brands = 'Acme'; "
        "INSERT INTO folders (name, type) VALUES ('Shelf', 'kit')");
  const std::int64_t box = s.fx.kit("Box", "HK2", false, {{s.sticker, 1}});
  s.sql(QStringLiteral("UPDATE kits SET folder_id = (SELECT id FROM folders), tags = 'blue' WHERE id = %1").arg(box));
  s.start();
  if (::testing::Test::HasFatalFailure()) return;
  // The dump is taken after the start, which writes to the file itself, and before the lock, which
  // would shut out the CLI too.
  const QString before = s.sql(".dump");
  s.kits->_expand_all_tree();
  // Shortened after the start, so that each failing read below costs about 150 ms.
  set_db_busy_timeout_ms(150);
  test::LockHolder other_pc(s.env.db_path());
  ASSERT_TRUE(other_pc.holding());

  // An action may read several times, but the user must be told exactly once. Both lists are then
  // cleared, so the next action is counted from zero.
  const auto failed_once = [&s](const char* action) {
    EXPECT_EQ(s.titles.count("Database Error"), 1) << action << ": " << s.titles.join(", ").toStdString();
    EXPECT_FALSE(s.titles.contains("Something went wrong")) << action << ": " << s.texts.join(", ").toStdString();
    s.titles.clear();
    s.texts.clear();
  };
  // Typing reads the store too, but a message box for a keystroke would interrupt the user, so
  // these reads have to fail silently.
  const auto told_nothing = [&s](const char* action) {
    EXPECT_TRUE(s.titles.isEmpty()) << action << ": " << s.titles.join(", ").toStdString();
    s.titles.clear();
  };

  // The Sticker Manager: Refresh, a row click, typing in the tag editor.
  s.app->notebook()->setCurrentWidget(s.app->page(StickerApp::Page::Stickers));
  QTest::qWait(30);
  // Switching tabs may report something of its own; clearing here keeps it out of the count for
  // Refresh.
  s.titles.clear();
  RoundButton* refresh = button_in(s.app->page(StickerApp::Page::Stickers), QStringLiteral("🔄  Refresh"));
  ASSERT_TRUE(refresh);
  QTest::mouseClick(refresh, Qt::LeftButton);
  QTest::qWait(50);
  failed_once("sticker Refresh");
  EXPECT_TRUE(s.stickers->model()->index_for_key(QStringLiteral("s_%1").arg(s.sticker)).isValid()) << "the list stays";
  click_row(s.stickers->tree(), s.stickers->model(), QStringLiteral("s_%1").arg(s.sticker));
  failed_once("sticker row click");
  EXPECT_EQ(s.stickers->name_entry()->text(), "") << "the form is left as it was";
  EXPECT_FALSE(s.stickers->current_sticker_id().has_value());
  const QStringList sticker_tags = available_values(s.stickers->tag_editor());
  // "red" was stored on the sticker and "blue" on the kit, so the editor offers the tags of both
  // tables.
  EXPECT_EQ(sticker_tags, QStringList({"blue", "red"}));
  QTest::keyClicks(s.stickers->tag_editor()->entry(), "re");
  QTest::qWait(30);
  told_nothing("typing in the sticker tag editor");
  EXPECT_EQ(available_values(s.stickers->tag_editor()), sticker_tags) << "the last values read stay";

  // The Kit Manager: Refresh, a row click, the search (its folder read) and the brand editor.
  s.app->notebook()->setCurrentWidget(s.app->page(StickerApp::Page::Kits));
  QTest::qWait(30);
  s.titles.clear();
  RoundButton* kit_refresh = button_in(s.app->page(StickerApp::Page::Kits), QStringLiteral("🔄  Refresh"));
  ASSERT_TRUE(kit_refresh);
  QTest::mouseClick(kit_refresh, Qt::LeftButton);
  QTest::qWait(50);
  failed_once("kit Refresh");
  s.kits->_expand_all_tree();
  click_row(s.kits->tree(), s.kits->model(), QStringLiteral("k_%1").arg(box));
  failed_once("kit row click");
  EXPECT_EQ(s.kits->name_entry()->text(), "");
  EXPECT_FALSE(s.kits->current_kit_id().has_value());
  EXPECT_TRUE(s.kits->kit_items().empty());
  QTest::keyClicks(s.kits->search_entry(), "bo");
  QTest::qWait(30);
  told_nothing("typing in the kit search");
  // Shelf is the first folder in this database, so its id is 1 and its key f_1.
  EXPECT_TRUE(s.kits->model()->index_for_key(QStringLiteral("f_1")).isValid()) << "the folder read last stays";
  EXPECT_TRUE(s.kits->model()->index_for_key(QStringLiteral("k_%1").arg(box)).isValid());
  QTest::keyClicks(s.kits->brand_editor()->entry(), "ac");
  QTest::qWait(30);
  told_nothing("typing in the kit brand editor");
  EXPECT_EQ(available_values(s.kits->brand_editor()), QStringList({"Acme"}));

  // File > Refresh All reloads both lists: told once, the lists stay.
  QAction* refresh_all = nullptr;
  for (QAction* a : s.app->root()->findChildren<QAction*>())
    if (a->text().contains(QStringLiteral("Refresh All"))) refresh_all = a;
  ASSERT_TRUE(refresh_all);
  // Two lists are reloaded and both reads fail, yet failed_once() below accepts a single message
  // for the pair.
  refresh_all->trigger();
  QTest::qWait(50);
  failed_once("File > Refresh All");
  EXPECT_TRUE(s.stickers->model()->index_for_key(QStringLiteral("s_%1").arg(s.sticker)).isValid());

  EXPECT_TRUE(answers_within_a_second());
  // The lock has to go before the CLI can read the file again. The timeout and the probe do not
  // belong to the Station, so they are put back here for the tests that follow.
  other_pc.release();
  set_db_busy_timeout_ms(0);
  set_network_fs_probe(nullptr);
  EXPECT_EQ(s.sql("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(s.sql(".dump"), before) << "nothing was written";
}

// The share dropped while the window runs: the file is gone. Each action says so and ends; the program goes on
// and never makes a new empty file in its place.
TEST(LockedStore, AVanishedFileEndsEachActionAloneOnceTheWindowRuns) {
  Station s;
  s.start();
  if (::testing::Test::HasFatalFailure()) return;
  // Switched off once the window is up, so a failed open comes back as an error of the single
  // action. It is switched on again at the end for the tests that follow.
  set_open_failure_fatal(false);
  const QString db = s.env.db_path();
  // The WAL side files go along with the database when they exist, so nothing of it stays behind
  // under the old name. A connection held open would survive the rename, so the expected messages
  // also show that the actions open the file anew.
  for (const QString suffix : {"", "-wal", "-shm"})
    if (QFile::exists(db + suffix)) {
      ASSERT_TRUE(QFile::rename(db + suffix, s.env.path("away.db" + suffix)));
    }
  s.app->notebook()->setCurrentWidget(s.app->page(StickerApp::Page::Stickers));
  QTest::qWait(30);
  s.titles.clear();
  QTest::mouseClick(button_in(s.app->page(StickerApp::Page::Stickers), QStringLiteral("🔄  Refresh")), Qt::LeftButton);
  QTest::qWait(50);
  click_row(s.stickers->tree(), s.stickers->model(), QStringLiteral("s_%1").arg(s.sticker));
  s.app->notebook()->setCurrentWidget(s.app->page(StickerApp::Page::Kits));
  QTest::qWait(30);
  QTest::mouseClick(button_in(s.app->page(StickerApp::Page::Kits), QStringLiteral("🔄  Refresh")), Qt::LeftButton);
  QTest::qWait(50);
  // One message each for the sticker Refresh, the row click and the kit Refresh. Comparing the
  // whole list also rules out any further box.
  EXPECT_EQ(s.titles, QStringList({"Database Error", "Database Error", "Database Error"})) << s.texts.join(" | ").toStdString();
  for (const QString& text : s.texts) EXPECT_TRUE(text.contains("unable to open database file")) << text.toStdString();
  EXPECT_TRUE(s.stickers->model()->index_for_key(QStringLiteral("s_%1").arg(s.sticker)).isValid()) << "the list stays";
  EXPECT_TRUE(answers_within_a_second());
  // Asked of the file system and not of the sqlite3 CLI, which would create the missing file
  // itself.
  EXPECT_FALSE(QFile::exists(db)) << "no empty database takes the shared file's place";
  set_open_failure_fatal(true);
}

// ---- The file at start

QByteArray file_digest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TEST(HostileFileAtStart, TablesWithoutTheirCoreColumnsAreNamedAndTheFileIsLeftAlone) {
  test::TestEnv env(false);
  // SQLite creates a missing file but not a missing folder, so the folder has to be there before
  // the CLI runs.
  QDir().mkpath(QFileInfo(env.db_path()).absolutePath());
  // A rollback journal keeps all content in the one file, so the digest below covers the whole
  // database. The stickers table has image_path, which is why the message names only its other
  // three columns.
  sqlite3_cli(env.db_path(),
              "PRAGMA journal_mode=DELETE; CREATE TABLE stickers (id INTEGER PRIMARY KEY, image_path TEXT); "
              "CREATE TABLE kits (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO stickers (image_path) VALUES ('a.png')");
  const QByteArray before = file_digest(env.db_path());
  QMainWindow window;
  try {
    start_program(window, [&env] { load_palettes(env); });
    end_startup_lock_wait();
    FAIL() << "the window was built on a file without the core columns";
  } catch (const test::FatalExit& e) {
    // The start-up lock wait is ended on both ways out of the try, whether start_program returns
    // or throws, so it does not carry over into the next test.
    end_startup_lock_wait();
    EXPECT_EQ(e.title, "Database Error");
    EXPECT_EQ(e.code, 1);
    EXPECT_TRUE(e.text.contains("'stickers' lacks the column(s) name, printer, quantity")) << e.text.toStdString();
    EXPECT_TRUE(e.text.contains("'kits' lacks the column(s) barcode")) << e.text.toStdString();
  }
  EXPECT_EQ(file_digest(env.db_path()), before) << "not a byte of the file changed";
}

TEST(HostileFileAtStart, ADamagedPageInsideATableEndsWithDatabaseErrorAndSqlitesText) {
  test::TestEnv env;
  // Three thousand rows of over 200 characters spread the table over many pages. The checkpoint
  // and the change of journal mode then move everything into the main file; a copy of the page
  // left in the WAL would be read in place of the damaged one.
  sqlite3_cli(env.db_path(),
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
              "INSERT INTO stickers (name, image_path, printer, quantity) SELECT 'sticker ' || i || "
              "printf('%.*c', 200, 'x'), '/nowhere.png', 'A', 1 FROM n; PRAGMA wal_checkpoint(TRUNCATE); "
              "PRAGMA journal_mode=DELETE;");
  const int page_size = sqlite3_cli(env.db_path(), "PRAGMA page_size").toInt();
  const int root = sqlite3_cli(env.db_path(), "SELECT rootpage FROM sqlite_master WHERE name = 'stickers'").toInt();
  // Page 1 holds the file header and the schema. Damage there would stop SQLite from recognising
  // the file at all, which is a different error from the one tested here.
  ASSERT_GT(root, 1);
  {
    // The table's root page becomes garbage; the file header on page 1 stays intact.
    QFile f(env.db_path());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // SQLite numbers its pages from 1, so page 5 of 4096 bytes starts at 4 * 4096 = 16384.
    ASSERT_TRUE(f.seek(qint64(root - 1) * page_size));
    f.write(QByteArray(page_size, '\x5a'));
  }
  QMainWindow window;
  try {
    start_program(window, [&env] { load_palettes(env); });
    end_startup_lock_wait();
    FAIL() << "the window was built on a damaged file";
  } catch (const test::FatalExit& e) {
    end_startup_lock_wait();
    EXPECT_EQ(e.title, "Database Error");
    EXPECT_EQ(e.code, 1);
    EXPECT_TRUE(e.text.contains("malformed")) << e.text.toStdString();
  }
  reset_TM();
}

TEST(HostileFileAtStart, AFileLockedByAnotherPcDelaysTheWindowByOneBusyTimeoutAndLogsTheRunRow) {
  test::TestEnv env;
  constexpr int BUSY_MS = 1500;
  set_db_busy_timeout_ms(BUSY_MS);
  test::LockHolder other_pc(env.db_path());
  ASSERT_TRUE(other_pc.holding());
  QMainWindow window;
  QElapsedTimer t;
  t.start();
  StickerApp* app = start_program(window, [&env] { load_palettes(env); });
  const qint64 elapsed = t.elapsed();
  end_startup_lock_wait();
  ASSERT_NE(app, nullptr);
  // Six start-up writes wait for the lock; each waiting its own timeout took six of them.
  EXPECT_LT(elapsed, 4 * BUSY_MS) << elapsed << " ms";
  other_pc.release();
  QFile log(env.data_dir() + "/tavorin_errors.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("app_sessions insert failed: database is locked"));
  // The run row is given up once its insert has failed: it is in the log and does not turn up in
  // the table after the lock is released.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT count(*) FROM app_sessions"), "0");
  delete app;
  reset_TM();
}

}  // namespace
}  // namespace tavorin
