// The lists read ahead on workers at start-up: the same rows and drawings the main thread's own reads
// give, nothing once anyone has committed since, and nothing (never a report window) when the file is
// locked, damaged or not a database. The sqlite3 CLI is the other PC.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <tuple>
#include <gtest/gtest.h>

#include "core/db.h"
#include "core/settings.h"
#include "library/folder_record.h"
#include "library/image_exists.h"
#include "library/kit_list.h"
#include "library/kit_list_state.h"
#include "library/startup_reads.h"
#include "library/sticker_list.h"
#include "library/sticker_list_state.h"
#include "library/tag_list.h"
#include "support/test_env.h"

using namespace tavorin;
using tavorin::test::FatalExit;
using tavorin::test::LockHolder;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;

namespace {

// Nested and private folders of both kinds, stickers whose images are there, gone, empty or unset, in
// folders, at the top, in a folder that is gone and in the private section; kits likewise; tags, brands
// and designs with barcodes.
QString library_sql(const QString& there) {
  return QStringLiteral(R"SQL(
INSERT INTO folders (id, name, parent_id, type, sort_order, local_only) VALUES
  (1, 'Alpha', NULL, 'sticker', 2, 0), (2, 'beta', 1, 'sticker', 0, 0), (3, 'Gamma', 2, 'sticker', 0, 0),
  (4, 'Delta', NULL, 'sticker', 1, 0), (5, 'Mine', NULL, 'sticker', 0, 1), (6, 'Deeper', 5, 'sticker', 0, 1),
  (7, 'Kits A', NULL, 'kit', 0, 0), (8, 'Kits B', 7, 'kit', 0, 0), (9, 'Kits C', NULL, 'kit', 1, 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 48)
INSERT INTO stickers (id, name, printer, quantity, locked, tags, brands, notes, folder_id, image_path, local_only,
                      label_builder_data)
SELECT i, CASE i % 4 WHEN 0 THEN 'Label ' ELSE 'label ' END || (i * 7 % 48), 'P' || (i % 3), 1 + (i * 5) % 9,
       i % 6 = 0, 'tag' || (i % 4) || ', red', 'Brand' || (i % 3), 'note ' || i,
       CASE i % 8 WHEN 0 THEN NULL WHEN 7 THEN 99 ELSE i % 8 END,
       CASE i % 4 WHEN 0 THEN '/nowhere/' || i || '.png' WHEN 1 THEN '%1' WHEN 2 THEN '' ELSE NULL END,
       i % 8 IN (5, 6) OR i % 11 = 0,
       CASE WHEN i % 5 = 0 THEN '{"elements": [{"type": "barcode128", "content": "B' || i || '"}]}' END
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 14)
INSERT INTO kits (id, name, barcode, locked, tags, brands, folder_id, notes)
SELECT i, 'Kit ' || (i * 3 % 14), CASE WHEN i % 3 THEN 'K' || (20 - i) END, i % 4 = 0, 'kt' || (i % 3), 'Brand' || (i % 2),
       CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN 7 WHEN 2 THEN 8 ELSE 9 END, 'kit note'
FROM n;
)SQL")
      .arg(there);
}

QString dump(const TreeNodes& t) {
  QStringList out;
  for (const TreeNode& n : t.nodes)
    out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
               .arg(n.key, n.text, n.value)
               .arg(int(n.tag))
               .arg(int(n.open))
               .arg(n.parent)
               .arg(n.row);
  QStringList top;
  for (int i : t.top) top << QString::number(i);
  return out.join('\n') + QStringLiteral("\ntop ") + top.join(',');
}

QString dump(const std::vector<StickerListRow>& rows) {
  QStringList out;
  for (const StickerListRow& r : rows)
    out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
               .arg(r.id)
               .arg(r.name, r.printer)
               .arg(r.quantity)
               .arg(int(r.locked))
               .arg(r.tags, r.folder_id ? QString::number(*r.folder_id) : QStringLiteral("-"), r.image_path,
                    r.brands + '|' + r.notes + '|' + QString::number(int(r.local_only)));
  return out.join('\n');
}

QString dump(const std::vector<KitListRow>& rows) {
  QStringList out;
  for (const KitListRow& r : rows)
    out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
               .arg(r.id)
               .arg(r.name, r.barcode.value_or("<null>"))
               .arg(int(r.locked))
               .arg(r.tags, r.brands, r.folder_id ? QString::number(*r.folder_id) : QStringLiteral("-"), r.notes)
               .arg(r.bonus_qty);
  return out.join('\n');
}

QString dump(const std::vector<FolderRecord>& folders) {
  QStringList out;
  for (const FolderRecord& f : folders)
    out << QStringLiteral("%1|%2|%3|%4").arg(f.id).arg(f.name).arg(f.parent_id.value_or(-1)).arg(int(f.local_only));
  return out.join('\n');
}

void set_sorts(const QString& db, const QString& sticker_key, const QString& kit_key) {
  sqlite3_cli(db, QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('sticker_sort', '%1'), "
                                 "('kit_sort', '%2')")
                      .arg(sticker_key, kit_key));
}

// The workers are done well before this on any machine; a list taken after a commit is judged by what it
// holds, so a slow worker that read after the commit still passes.
void let_workers_finish() { QThread::msleep(400); }

class StartupReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    there = env.path("there.png");
    QFile f(there);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    sqlite3_cli(env.db_path(), library_sql(there));
  }
  TestEnv env;
  QString there;
};

TEST_F(StartupReadsTest, ListsAndDrawingsEqualThePlainReadsForEverySortKey) {
  QStringList sticker_keys, kit_keys;
  for (const SortChoice& c : sticker_sort_choices()) sticker_keys << c.key;
  for (const SortChoice& c : kit_sort_choices()) kit_keys << c.key;
  sticker_keys << "no_such_sort" << "";
  kit_keys << "no_such_sort" << "";
  const int cases = int(std::max(sticker_keys.size(), kit_keys.size()));
  int with_answers = 0;
  for (int i = 0; i < cases; ++i) {
    const QString stored_skey = sticker_keys[i % sticker_keys.size()], stored_kkey = kit_keys[i % kit_keys.size()];
    // The images of the rows: as made (there, gone, empty and unset), all there, all gone, none set.
    const char* const images[] = {
        "CASE id % 4 WHEN 0 THEN '/nowhere/' || id || '.png' WHEN 1 THEN '%1' WHEN 2 THEN '' ELSE NULL END", "'%1'",
        "'/nowhere/' || id || '.png'", "CASE id % 2 WHEN 0 THEN '' ELSE NULL END"};
    const int image_case = i % 4;
    SCOPED_TRACE((stored_skey + " / " + stored_kkey + " / images " + QString::number(image_case)).toStdString());
    sqlite3_cli(env.db_path(), QStringLiteral("UPDATE stickers SET image_path = %1").arg(QString::fromLatin1(images[image_case]).arg(there)));
    set_sorts(env.db_path(), stored_skey, stored_kkey);
    // The key the sort chooser holds, as the preferences read it (an empty value reads as the default).
    const QString skey = setting_text("sticker_sort"), kkey = setting_text("kit_sort");
    StartupReads reads;
    // A window takes its time to build: the image answers of a local folder are in before the drawing.
    let_workers_finish();
    const std::optional<TagCatalogPair> catalogs = reads.take_tag_catalogs();
    reads.settle_lists();
    std::optional<StartupStickers> s = reads.take_sticker_list();
    std::optional<StartupKits> k = reads.take_kit_list();
    ASSERT_TRUE(catalogs && s && k);
    EXPECT_FALSE(reads.take_sticker_list()) << "taken once";
    EXPECT_FALSE(reads.take_kit_list()) << "taken once";
    EXPECT_FALSE(reads.take_tag_catalogs()) << "taken once";

    const TagCatalogPair plain_catalogs = read_tag_catalogs();
    EXPECT_TRUE(catalogs->tags == plain_catalogs.tags);
    EXPECT_TRUE(catalogs->brands == plain_catalogs.brands);
    const StickerListData plain = read_sticker_list();
    EXPECT_EQ(dump(s->list.rows), dump(plain.rows));
    EXPECT_TRUE(s->list.barcode_index == plain.barcode_index);
    EXPECT_EQ(s->list.barcode_index.size(), 9);
    EXPECT_EQ(dump(k->rows), dump(read_kit_rows()));

    // The drawings: what a plain load draws with the same answers (or, had none come, with them pending).
    ASSERT_TRUE(s->images && s->drawing && k->drawing);
    EXPECT_EQ(s->drawing->sort_key, skey);
    EXPECT_EQ(dump(s->drawing->folders), dump(_get_folders(FOLDER_TYPE_STICKER)));
    StickerListState plain_list;
    if (s->answers) {
      ++with_answers;
      EXPECT_EQ(*s->answers, check_images_exist(sticker_image_paths(plain.rows)));
      plain_list.load(StickerListState::ImageCheck::OnTheSpot);
    } else {
      plain_list.load(StickerListState::ImageCheck::Worker);
    }
    const QString plain_drawing = dump(plain_list.draw_all({}, skey));
    EXPECT_EQ(dump(s->drawing->nodes), plain_drawing);
    EXPECT_TRUE(plain_drawing.contains(QStringLiteral("|%1|").arg(int(TreeRowTag::FolderPrivate))));
    if (s->answers)
      EXPECT_EQ(plain_drawing.contains(QStringLiteral("|%1|").arg(int(TreeRowTag::StickerMissing))),
                image_case == 0 || image_case == 2);

    // The list the tab keeps after taking them shows the same tree and then draws as a plain one does.
    StickerListState taken;
    taken.take(std::move(s->list), StickerListState::ImageCheck::Worker);
    if (s->answers) taken.set_image_answers(*s->answers);
    taken.take_drawing(std::move(*s->drawing));
    EXPECT_EQ(dump(taken.draw_all({}, skey)), plain_drawing);
    EXPECT_EQ(dump(taken.draw_all({}, skey)), plain_drawing) << "drawn again from the rows";
    EXPECT_EQ(taken.stickers().size(), plain.rows.size());

    KitListState plain_kits;
    plain_kits.load();
    const QString plain_kit_drawing = dump(plain_kits.draw_all({}, kkey));
    EXPECT_EQ(k->drawing->sort_key, kkey);
    EXPECT_EQ(dump(k->drawing->nodes), plain_kit_drawing);
    KitListState taken_kits;
    taken_kits.take(std::move(k->rows), std::move(k->drawing));
    EXPECT_EQ(dump(taken_kits.draw_all({}, kkey)), plain_kit_drawing);
    EXPECT_EQ(taken_kits.kits().size(), 14u);
    EXPECT_EQ(dump(taken_kits.draw_all({}, kkey)), plain_kit_drawing) << "drawn again from the rows";
  }
  // A local folder answers in milliseconds: most cases drew their marks with the first drawing.
  EXPECT_GT(with_answers, 0);
}

TEST_F(StartupReadsTest, ADrawingStandsOnlyForTheSameSortNoOpenFolderAndTheAnswersItWasDrawnWith) {
  const StickerListData data = read_sticker_list();
  const ImageExistsMap answers = check_images_exist(sticker_image_paths(data.rows));
  StickerListState plain;
  plain.load(StickerListState::ImageCheck::OnTheSpot);
  struct Case {
    const char* what;
    const char* drawn_with;  // the sort key of the drawing handed over
    bool drawn_with_answers;
    bool answers_after;  // the answers come after the drawing is handed over
    const char* asked;   // the sort key draw_all is asked for
    bool folder_open_before;
  } cases[] = {
      {"the same sort", "name_az", true, false, "name_az", false},
      {"another sort", "name_az", true, false, "name_za", false},
      {"an unknown sort then a known one", "bogus", true, false, "qty_desc", false},
      {"answers after the drawing", "name_az", false, true, "name_az", false},
      {"a folder open before", "name_az", true, false, "name_az", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QSet<QString> open = c.folder_open_before ? QSet<QString>{"f_1"} : QSet<QString>{};
    StickerListState list;
    list.take(read_sticker_list(), StickerListState::ImageCheck::Worker);
    if (!c.answers_after) list.set_image_answers(answers);
    list.take_drawing(draw_loaded_stickers(data.rows, _get_folders(FOLDER_TYPE_STICKER), c.drawn_with,
                                           c.drawn_with_answers ? std::optional(answers) : std::nullopt));
    if (c.answers_after) list.set_image_answers(answers);
    EXPECT_EQ(dump(list.draw_all(open, c.asked)), dump(plain.draw_all(open, c.asked)));
  }
  // The kit list likewise for its sort key and an open folder.
  KitListState plain_kits;
  plain_kits.load();
  for (const auto& [drawn_with, asked, open] : {std::tuple{"name_az", "barcode_az", QSet<QString>{}},
                                                std::tuple{"name_az", "name_az", QSet<QString>{"f_7"}}}) {
    SCOPED_TRACE(asked);
    KitListState kits;
    const std::vector<KitListRow> rows = read_kit_rows();
    kits.take(rows, draw_loaded_kits(rows, _get_folders(FOLDER_TYPE_KIT), drawn_with));
    EXPECT_EQ(dump(kits.draw_all(open, asked)), dump(plain_kits.draw_all(open, asked)));
  }
}

TEST_F(StartupReadsTest, AnyCommitSinceTheReadDropsTheListsAndNoWriteKeepsThem) {
  struct Case {
    const char* what;
    std::function<void(const QString& db)> write;  // between the read and the settling
    bool take_before_settling;
  } cases[] = {
      {"no write", nullptr, false},
      {"another PC renames a sticker",
       [](const QString& db) { sqlite3_cli(db, "UPDATE stickers SET name = 'renamed' WHERE id = 1"); }, false},
      {"another PC adds a kit", [](const QString& db) { sqlite3_cli(db, "INSERT INTO kits (name) VALUES ('new')"); },
       false},
      {"this program saves a setting", [](const QString&) { save_setting("sticker_sort", "name_za"); }, false},
      {"a take before the window is built", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_sorts(env.db_path(), "name_az", "name_az");
    sqlite3_cli(env.db_path(), "UPDATE stickers SET name = 'label 7' WHERE id = 1; DELETE FROM kits WHERE id > 14");
    StartupReads reads;
    let_workers_finish();
    if (c.write) c.write(env.db_path());
    if (c.take_before_settling) {
      EXPECT_FALSE(reads.take_sticker_list());
      EXPECT_FALSE(reads.take_kit_list());
    }
    reads.settle_lists();
    std::optional<StartupStickers> s = reads.take_sticker_list();
    std::optional<StartupKits> k = reads.take_kit_list();
    if (!c.write) {
      EXPECT_TRUE(s && k) << "nobody wrote: the lists stand";
      continue;
    }
    // A list that stands must hold what the file holds now (a worker slow enough to read after the write).
    if (s) {
      EXPECT_EQ(dump(s->list.rows), dump(read_sticker_list().rows)) << "a list from before the commit stood";
      EXPECT_EQ(s->drawing->sort_key, setting_text("sticker_sort"));
    }
    if (k) EXPECT_EQ(dump(k->rows), dump(read_kit_rows())) << "a list from before the commit stood";
    EXPECT_FALSE(s || k) << "the workers had not read when the write came";
  }
}

TEST_F(StartupReadsTest, TagsAndBrandsTakenAfterAnotherPcsCommitGiveNothing) {
  StartupReads reads;
  let_workers_finish();
  sqlite3_cli(env.db_path(), "UPDATE stickers SET tags = 'fresh' WHERE id = 2");
  const std::optional<TagCatalogPair> catalogs = reads.take_tag_catalogs();
  if (catalogs) {
    EXPECT_TRUE(catalogs->tags == read_tag_catalogs().tags) << "catalogs from before the commit stood";
  }
  EXPECT_FALSE(catalogs);
  reads.settle_lists();
  EXPECT_FALSE(reads.take_kit_list()) << "the same worker's kit list is as old";
}

// Another connection commits at seeded random moments while the workers read a larger library: whatever
// the timing, a list that stands is the file as it is when settled, and its drawing is the plain one.
// TV_STARTUP_READS_ROUNDS sets the number of rounds (scripts/startup_reads_rounds.sh runs many).
TEST(StartupReadsRace, AListThatStandsIsTheFileAsItIsWhenSettledWhateverTheTiming) {
  TestEnv env;
  sqlite3_cli(env.db_path(), library_sql(env.path("there.png")) + QStringLiteral(R"SQL(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)
INSERT INTO stickers (name, printer, quantity, tags, brands, folder_id, image_path)
SELECT 'bulk ' || i, 'P', 1 + i % 7, 'tag' || (i % 50), 'Brand' || (i % 9), 1 + i % 6, '/nowhere/b' || (i % 40) || '.png'
FROM n;
)SQL"));
  const int env_rounds = qEnvironmentVariableIntValue("TV_STARTUP_READS_ROUNDS");
  const int rounds = env_rounds > 0 ? env_rounds : 24;
  const quint32 seed = quint32(qEnvironmentVariableIntValue("TV_STARTUP_READS_SEED")) + 1;
  QRandomGenerator random(seed);
  int stood = 0, dropped = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const int delay_us = int(random.bounded(40000));
    const int commits = int(random.bounded(4));  // none in a quarter of the rounds
    std::thread writer;
    {
      StartupReads reads;
      writer = std::thread([delay_us, commits, round] {
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        Connection conn = get_worker_conn();
        for (int i = 0; i < commits; ++i) {
          conn.exec("UPDATE stickers SET name = ? WHERE id = ?", {QStringLiteral("moved %1.%2").arg(round).arg(i), 1 + i});
          conn.exec("UPDATE kits SET name = ? WHERE id = ?", {QStringLiteral("moved %1.%2").arg(round).arg(i), 1 + i});
        }
      });
      writer.join();
      reads.settle_lists();
      std::optional<StartupStickers> s = reads.take_sticker_list();
      std::optional<StartupKits> k = reads.take_kit_list();
      if (commits == 0) {
        EXPECT_TRUE(s && k) << "nobody wrote";
      }
      if (s) {
        EXPECT_EQ(dump(s->list.rows), dump(read_sticker_list().rows));
        StickerListState plain;
        plain.load(s->answers ? StickerListState::ImageCheck::OnTheSpot : StickerListState::ImageCheck::Worker);
        EXPECT_EQ(dump(s->drawing->nodes), dump(plain.draw_all({}, s->drawing->sort_key)));
      }
      if (k) {
        EXPECT_EQ(dump(k->rows), dump(read_kit_rows()));
        KitListState plain;
        plain.load();
        EXPECT_EQ(dump(k->drawing->nodes), dump(plain.draw_all({}, k->drawing->sort_key)));
      }
      (s ? stood : dropped) += 1;
      (k ? stood : dropped) += 1;
    }
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("rounds: %d seed: %u lists stood: %d dropped: %d\n", rounds, seed - 1, stood, dropped);
  EXPECT_GT(dropped, 0);
  EXPECT_GT(stood, 0);
  QThreadPool::globalInstance()->waitForDone();
}

// A fatal reporter that notes every call (and the thread) and throws, as the real one never returns.
struct FatalRecorder {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> off_main = std::make_shared<std::atomic<bool>>(false);
  FatalRecorder() {
    set_fatal_db_reporter([calls = calls, off_main = off_main](const QString& title, const QString& text, int code) {
      ++*calls;
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) *off_main = true;
      throw FatalExit(title, text, code);
    });
  }
  ~FatalRecorder() {
    set_fatal_db_reporter([](const QString& title, const QString& text, int code) {
      throw FatalExit(title, text, code);
    });
  }
};

TEST(StartupReadsFaults, ALockedDamagedOrForeignFileGivesNothingAndReportsNothingFromAWorker) {
  enum class Fault { LockedRollback, LockedWal, NotADatabase, DamagedStickerPage, Vanished };
  struct Case {
    const char* what;
    Fault fault;
    bool stickers, kits, catalogs;  // which takes give a list
  } cases[] = {
      {"another PC holds the lock of a rollback-journal file", Fault::LockedRollback, false, false, false},
      // A WAL reader is not held up by a writer's lock, and nothing was committed: the lists are good.
      {"another PC holds the write lock of a WAL file", Fault::LockedWal, true, true, true},
      {"a file that is not a database", Fault::NotADatabase, false, false, false},
      {"the sticker table's first page is garbage", Fault::DamagedStickerPage, false, true, false},
      {"the file is gone", Fault::Vanished, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    sqlite3_cli(env.db_path(), library_sql(env.path("there.png")));
    const QString db = env.db_path();
    std::unique_ptr<LockHolder> other_pc;
    switch (c.fault) {
      case Fault::LockedRollback:
        // A share: the file is kept in rollback-journal mode, where an exclusive lock keeps readers out.
        set_network_fs_probe([](const QString&) { return true; });
        get_conn();
        ASSERT_EQ(sqlite3_cli(db, "PRAGMA journal_mode"), "delete");
        other_pc = std::make_unique<LockHolder>(db);
        ASSERT_TRUE(other_pc->holding());
        break;
      case Fault::LockedWal:
        other_pc = std::make_unique<LockHolder>(db);
        ASSERT_TRUE(other_pc->holding());
        break;
      case Fault::NotADatabase: {
        sqlite3_cli(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        QFile::remove(db + "-wal");
        QFile::remove(db + "-shm");
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(8192, 'x'));
        break;
      }
      case Fault::DamagedStickerPage: {
        sqlite3_cli(db, "PRAGMA journal_mode=delete");
        const int page_size = sqlite3_cli(db, "PRAGMA page_size").toInt();
        const int root = sqlite3_cli(db, "SELECT rootpage FROM sqlite_master WHERE name = 'stickers'").toInt();
        ASSERT_GT(root, 1);
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(root - 1) * page_size));
        f.write(QByteArray(page_size, '\x5a'));
        f.close();
        // The store's own first connection puts the file back in WAL mode, as start-up's checks do before
        // the reads begin; the workers racing to switch it would be a write between their reads.
        get_conn();
        break;
      }
      case Fault::Vanished:
        sqlite3_cli(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_TRUE(QFile::rename(db, db + ".gone"));
        QFile::remove(db + "-wal");
        QFile::remove(db + "-shm");
        break;
    }
    constexpr int BUSY_MS = 300;
    set_db_busy_timeout_ms(BUSY_MS);
    FatalRecorder fatal;
    QElapsedTimer t;
    t.start();
    {
      StartupReads reads;
      const bool catalogs = reads.take_tag_catalogs().has_value();
      reads.settle_lists();
      EXPECT_EQ(reads.take_sticker_list().has_value(), c.stickers);
      EXPECT_EQ(reads.take_kit_list().has_value(), c.kits);
      EXPECT_EQ(catalogs, c.catalogs);
    }
    // Only a guard against a hang: each worker waits out the busy timeout a few times at most.
    EXPECT_LT(t.elapsed(), 20 * BUSY_MS);
    EXPECT_EQ(*fatal.calls, 0);
    EXPECT_FALSE(*fatal.off_main);
    other_pc.reset();
    set_db_busy_timeout_ms(0);
    set_network_fs_probe(nullptr);
    QThreadPool::globalInstance()->waitForDone();
  }
}

// Holds the global pool's only thread until released, so a check started after it cannot answer before.
class PoolHold {
 public:
  PoolHold() : max_(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->start([this] { gate_.acquire(); });
  }
  void release() {
    if (!released_) gate_.release();
    released_ = true;
  }
  ~PoolHold() {
    release();
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(max_);
  }

 private:
  int max_;
  QSemaphore gate_;
  bool released_ = false;
};

void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(ImageCheckInFlight, AnswersInBeforeAreTakenLaterOnesReachTheMainThreadAndAGoneContextGetsNothing) {
  QTemporaryDir tmp;
  touch(tmp.filePath("here.png"));
  const QStringList paths{tmp.filePath("here.png"), tmp.filePath("gone.png")};
  const ImageExistsMap expected{{paths[0], true}, {paths[1], false}};

  // In before anyone asks: waited for on a worker, then taken; nothing is delivered as well.
  {
    auto check = ImageCheckInFlight::start(paths);
    std::optional<ImageExistsMap> seen;
    std::thread waiter([&] { seen = check->wait_for(10000); });
    waiter.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, expected);
    QObject context;
    bool delivered = false;
    const std::optional<ImageExistsMap> taken = check->take_or_follow(&context, [&](ImageExistsMap) { delivered = true; });
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, expected);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
  }
  // Not in yet: a wait times out, the taker follows, and the answers come once on the main thread.
  {
    PoolHold hold;
    auto check = ImageCheckInFlight::start(paths);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(check->wait_for(30));
    EXPECT_LT(t.elapsed(), 5000);
    QObject context;
    int delivered = 0;
    QThread* seen_on = nullptr;
    ImageExistsMap got;
    EXPECT_FALSE(check->take_or_follow(&context, [&](ImageExistsMap m) {
      ++delivered;
      seen_on = QThread::currentThread();
      got = std::move(m);
    }));
    hold.release();
    t.restart();
    while (delivered == 0 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(delivered, 1);
    EXPECT_EQ(seen_on, QCoreApplication::instance()->thread());
    EXPECT_EQ(got, expected);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 1);
  }
  // Followed by a context deleted before the answers come: done never runs.
  {
    PoolHold hold;
    auto check = ImageCheckInFlight::start(paths);
    bool late = false;
    auto* gone = new QObject;
    EXPECT_FALSE(check->take_or_follow(gone, [&](ImageExistsMap) { late = true; }));
    delete gone;
    hold.release();
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(late);
  }
}

}  // namespace
