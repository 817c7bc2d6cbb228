// The whole start-up on a library with nested and private folders, missing images and tags: the trees the
// window shows first, drawn from the lists read ahead, are the trees a plain reload draws, and the first
// drawing already marks the missing images.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "app/workbench.h"
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include "core/db.h"
#include "core/settings.h"
#include "core/theme_manager.h"
#include "library/library_tree_model.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/sticker_manager_tab.h"
#include "support/fake_printer_port.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

const char* const LIBRARY = R"SQL(
INSERT INTO folders (id, name, parent_id, type, sort_order, local_only) VALUES
  (1, 'Alpha', NULL, 'sticker', 2, 0), (2, 'beta', 1, 'sticker', 0, 0), (3, 'Gamma', 2, 'sticker', 0, 0),
  (4, 'Delta', NULL, 'sticker', 1, 0), (5, 'Mine', NULL, 'sticker', 0, 1), (6, 'Deeper', 5, 'sticker', 0, 1),
  (7, 'Kits A', NULL, 'kit', 0, 0), (8, 'Kits B', 7, 'kit', 0, 0), (9, 'Kits C', NULL, 'kit', 1, 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO stickers (id, name, printer, quantity, locked, tags, brands, folder_id, image_path, local_only)
SELECT i, 'label ' || (i * 7 % 60), 'A', 1 + i % 9, i % 6 = 0, 'tag' || (i % 4) || ', red', 'Brand' || (i % 3),
       CASE i % 8 WHEN 0 THEN NULL WHEN 7 THEN 99 ELSE i % 8 END,
       CASE i % 3 WHEN 0 THEN '/nowhere/' || i || '.png' WHEN 1 THEN '%1' ELSE NULL END, i % 8 IN (5, 6)
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 14)
INSERT INTO kits (id, name, barcode, locked, tags, folder_id)
SELECT i, 'Kit ' || (i * 3 % 14), 'K' || i, i % 4 = 0, 'kt' || (i % 3), CASE i % 4 WHEN 0 THEN NULL ELSE 6 + i % 4 END
FROM n;
)SQL";

// open: with each row's open flag (the start-up closes every folder soon after the first drawing).
QString dump(const TreeNodes& t, bool open = true) {
  QStringList out;
  for (const TreeNode& n : t.nodes)
    out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
               .arg(n.key, n.text, n.value)
               .arg(int(n.tag))
               .arg(open ? int(n.open) : -1)
               .arg(n.parent)
               .arg(n.row);
  return out.join('\n');
}

int count_tag(const TreeNodes& t, TreeRowTag tag) {
  int n = 0;
  for (const TreeNode& node : t.nodes) n += int(node.tag == tag);
  return n;
}

TEST(StartupReadAhead, TheFirstTreesEqualAPlainReloadAndMarkMissingImagesAtOnce) {
  struct Case {
    const char* what;
    const char* kit_sash;  // nullptr: not stored
    bool on_a_share;       // the file kept in rollback-journal mode, where readers and writers take turns
    bool read_ahead_stands;
  } cases[] = {
      {"no kit sash stored", nullptr, false, true},
      {"a forgotten kit sash", "0", false, true},
      {"a file on a share", nullptr, true, true},
      // The kit tab forgets a sash too small to restore: a write of this run, so the lists are read again.
      {"a kit sash too small to restore", "80", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestEnv env;
    test::FakePrinterPort port;
    port.add_queue("A");
    ScopedPrinterPort use_port{port};
    const QString there = env.path("there.png");
    QFile f(there);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    sqlite3_cli(env.db_path(), QString::fromUtf8(LIBRARY).arg(there));
    if (c.kit_sash) save_setting("kit_sash", c.kit_sash);
    if (c.on_a_share) {
      set_network_fs_probe([](const QString&) { return true; });
      get_conn();
      ASSERT_EQ(sqlite3_cli(env.db_path(), "PRAGMA journal_mode"), "delete");
    }
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    QMainWindow window;
    window.resize(1400, 900);
    auto* bench = new Workbench(window);
    StickerApp* app = &bench->shell();
    StickerManagerTab* stickers = bench->sticker_tab();
    KitManagerTab* kits = bench->kit_tab();
    ASSERT_TRUE(stickers && kits);
    // The first drawing, before the event loop has run once.
    const TreeNodes first_stickers = stickers->model()->tree();
    const QString first_kits = dump(kits->model()->tree());
    if (c.read_ahead_stands) {
      // The worker waits a moment for a local folder's answers and draws the marks with the rows.
      EXPECT_EQ(count_tag(first_stickers, TreeRowTag::StickerMissing), 20);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(!stickers->image_check_pending(), 10000);
    QTest::qWait(300);  // past the start-up's collapse of every tree
    if (!c.read_ahead_stands) EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key = 'kit_sash'"), "0");
    const TreeNodes marked = stickers->model()->tree();
    EXPECT_EQ(count_tag(marked, TreeRowTag::StickerMissing), 20);
    EXPECT_GT(count_tag(marked, TreeRowTag::FolderPrivate), 0);

    // A plain reload of both lists (nothing read ahead is left) draws the same trees, marks included.
    stickers->load_stickers();
    kits->load_kits();
    QTRY_VERIFY_WITH_TIMEOUT(!stickers->image_check_pending(), 10000);
    QApplication::processEvents();
    const QString reloaded_stickers = dump(stickers->model()->tree());
    EXPECT_EQ(dump(marked, false), dump(stickers->model()->tree(), false));
    EXPECT_EQ(first_kits, dump(kits->model()->tree()));
    if (c.read_ahead_stands) {
      EXPECT_EQ(dump(first_stickers), reloaded_stickers) << "the first drawing was already the finished tree";
    }
    delete app;
    reset_TM();
    set_network_fs_probe(nullptr);
  }
}

// Any write while the window is built makes the read-ahead stale and the start-up read twice: no stored
// setting, however odd, may have the build write (a forgotten sash too small to restore aside).
TEST(StartupReadAhead, NoStoredSettingMakesTheBuildWrite) {
  const std::pair<const char*, const char*> stored[] = {
      {"sticker_sort", "bogus"},       {"kit_sort", "bogus"},          {"tag_sort", "bogus"},
      {"preview_size", "huge"},        {"kit_preview_size", "huge"},   {"color_theme", "No such theme"},
      {"sticker_sash", "50"},          {"sticker_sash", "99999"},      {"kit_sash", "99999"},
      {"kit_sash", "junk"},           {"sticker_master_collapsed", "1"},
      {"kit_master_collapsed", "1"},   {"sticker_tags_collapsed", "1"}, {"kit_notes_collapsed", "1"},
      {"show_preview", "0"},           {"autosave", "1"},              {"auto_refresh", "1"},
      {"qty_presets", "junk"},         {"preview_px_small", "0"},      {"import_dpi", "x"},
      {"add_kit_dialog_geo", "junk"},  {"show_bonus_btn", "0"},        {"global_lock", "1"},
  };
  for (const auto& [key, value] : stored) {
    SCOPED_TRACE(std::string(key) + " = " + value);
    test::TestEnv env;
    test::FakePrinterPort port;
    port.add_queue("A");
    ScopedPrinterPort use_port{port};
    sqlite3_cli(env.db_path(), QString::fromUtf8(LIBRARY).arg(env.path("x.png")));
    sqlite3_cli(env.db_path(), QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('%1', '%2')").arg(key, value));
    const QString settings_before = sqlite3_cli(env.db_path(), "SELECT group_concat(key || '=' || value, ';') FROM settings");
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    QMainWindow window;
    window.resize(1400, 900);
    auto* bench = new Workbench(window);
    // Every image set here is missing: the first drawing marks them only when it was the read-ahead's.
    EXPECT_EQ(count_tag(bench->sticker_tab()->model()->tree(), TreeRowTag::StickerMissing), 40);
    EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT group_concat(key || '=' || value, ';') FROM settings"), settings_before);
    delete &bench->shell();
    reset_TM();
  }
}

TEST(StartupReadAhead, AnotherPcLockingTheFileAsTheWindowIsBuiltDelaysItByOneBusyTimeoutAndReportsNothingOffTheMainThread) {
  struct Case {
    const char* what;
    bool on_a_share;
    bool lists_shown;  // a WAL reader is not held up by the lock; a rollback-journal one is
  } cases[] = {{"a local file", false, true}, {"a file on a share", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestEnv env;
    sqlite3_cli(env.db_path(), QString::fromUtf8(LIBRARY).arg(env.path("x.png")));
    if (c.on_a_share) {
      set_network_fs_probe([](const QString&) { return true; });
      get_conn();
      ASSERT_EQ(sqlite3_cli(env.db_path(), "PRAGMA journal_mode"), "delete");
    }
    // Every call of the fatal reporter is noted, and where it came from.
    std::atomic<int> fatal_calls = 0;
    std::atomic<bool> fatal_off_main = false;
    set_fatal_db_reporter([&](const QString& title, const QString& text, int code) {
      ++fatal_calls;
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) fatal_off_main = true;
      throw test::FatalExit(title, text, code);
    });
    constexpr int BUSY_MS = 1500;
    set_db_busy_timeout_ms(BUSY_MS);
    std::unique_ptr<test::LockHolder> other_pc;
    QMainWindow window;
    QElapsedTimer t;
    StickerApp* app = nullptr;
    try {
      // The lock is taken once the file has passed its start-up checks, just before the window is built.
      app = start_program(window, [&] {
        _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
        other_pc = std::make_unique<test::LockHolder>(env.db_path());
        t.start();
      });
    } catch (const test::FatalExit& e) {
      ADD_FAILURE() << e.text.toStdString();
    }
    const qint64 elapsed = t.elapsed();
    end_startup_lock_wait();
    ASSERT_TRUE(other_pc && other_pc->holding());
    ASSERT_NE(app, nullptr);
    // Only a guard against waiting once per worker or per read: all of them share one timeout.
    EXPECT_LT(elapsed, 3 * BUSY_MS) << elapsed << " ms";
    EXPECT_EQ(fatal_calls, 0);
    EXPECT_FALSE(fatal_off_main);
    auto* stickers = app->findChild<StickerManagerTab*>();
    auto* kits = app->findChild<KitManagerTab*>();
    ASSERT_TRUE(stickers && kits);
    EXPECT_EQ(stickers->model()->index_for_key("s_1").isValid(), c.lists_shown);
    EXPECT_EQ(kits->model()->index_for_key("k_1").isValid(), c.lists_shown);
    // Once the other PC lets go, a refresh reads and shows both.
    other_pc.reset();
    set_db_busy_timeout_ms(0);
    stickers->load_stickers();
    kits->load_kits();
    EXPECT_TRUE(stickers->model()->index_for_key("s_1").isValid());
    EXPECT_TRUE(kits->model()->index_for_key("k_1").isValid());
    QTRY_VERIFY_WITH_TIMEOUT(!stickers->image_check_pending(), 10000);
    delete app;
    reset_TM();
    set_network_fs_probe(nullptr);
    set_fatal_db_reporter([](const QString& title, const QString& text, int code) {
      throw test::FatalExit(title, text, code);
    });
  }
}

}  // namespace
}  // namespace tavorin
