// A damaged shared file, page by page, through the real window. A library made by the program and filled
// with the sqlite3 CLI is copied once per page with that page overwritten by seeded random bytes (and once
// per cut point, and with a damaged -wal); each copy is opened by a fresh process that comes up the way the
// program does, clicks the first row of each list and saves it, scans the kit, opens Statistics, presses each
// Refresh and lets the auto-refresh poll run. Every run must end
// alive and answering, or with exit status 1 after "Database Error"; never by a signal, never with an
// exception that reached the event loop, never with the damaged bytes written over.
#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <deque>
#include <gtest/gtest.h>

#include "app/workbench.h"
#include "core/app_paths.h"
#include "core/db.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/guarded_application.h"
#include "core/ui/message_reporters.h"
#include "core/ui/sticker_app.h"
#include "core/ui/widget_kit.h"
#include "library/library_tree_model.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/sticker_manager_tab.h"
#include "printing/ui/kit_print_station.h"
#include "support/child_process.h"
#include "support/damaged_library.h"
#include "support/fake_printer_port.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

void say(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

// Every box is answered with Return, as a user in a hurry would; its title goes to the parent.
void answer_boxes() {
  auto* closer = new QTimer(qApp);
  QObject::connect(closer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      say(QStringLiteral("BOX %1: %2").arg(box->windowTitle(), box->text().section(QLatin1Char('\n'), 0, 1).replace(QLatin1Char('\n'), QLatin1String(" | "))));
      QTest::keyClick(box, Qt::Key_Return);
    }
  });
  closer->start(5);
}

QWidget* button_named(QWidget* page, const QString& text) {
  for (auto* b : page->findChildren<RoundButton*>())
    if (b->text() == text) return b;
  for (auto* b : page->findChildren<QAbstractButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

void click(QWidget* w) {
  if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  QTest::qWait(20);
}

// The row of the record with id 1 (the first sticker, the scanned kit), or the first row when it is not shown.
void click_first_row(QTreeView* tree, LibraryTreeModel* model, const QString& key) {
  QModelIndex first = model->index_for_key(key);
  if (!first.isValid()) first = model->index(0, 0);
  if (!first.isValid()) return;
  tree->scrollTo(first);
  QTest::qWait(30);  // the expanded rows are laid out
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(first).center());
  QTest::qWait(20);
}

// Another PC (or a failing disk) overwrites one page of the file while the window runs.
void damage_page(const QString& db, int page, int page_size, quint32 seed) {
  QFile f(db);
  if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * page_size)) return;
  f.write(test::DamagedLibrary::garbage(seed, page_size));
}

// The station as main() brings it up (the printers are a fake port with the one queue the library uses), then
// the user's actions. LOCALAPPDATA points at the copy's data folder; args: the kit barcode to scan, and
// optionally page, page size and seed of a page to damage once the window is up.
TV_WINDOW_CHILD(damaged_station) {
  test::FakePrinterPort port;
  port.add_queue(QStringLiteral("A"));
  ScopedPrinterPort use_port(port);
  install_message_box_reporters();
  install_font_substitutions();
  QApplication::setFont(ui_font(10));
  answer_boxes();
  QMainWindow window;
  StickerApp* app =
      start_program(window, [] { _load_color_themes(TAVORIN_SOURCE_DIR "/resources", paths().APP_DIR); });
  window.setGeometry(window.screen()->availableGeometry());
  window.show();
  end_startup_lock_wait();
  set_open_failure_fatal(false);
  say(QStringLiteral("WINDOW"));
  QTimer::singleShot(0, [&] {
    QTest::qWait(150);
    if (args.size() >= 4) damage_page(paths().DB_PATH, args[1].toInt(), args[2].toInt(), args[3].toUInt());
    app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Stickers));
    if (auto* tab = window.findChild<StickerManagerTab*>()) {
      tab->_expand_all_tree();
      click_first_row(tab->tree(), tab->model(), QStringLiteral("s_1"));
    }
    click(button_named(app->page(StickerApp::Page::Stickers), QStringLiteral("💾  Save Sticker")));
    app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
    QTest::qWait(20);
    if (auto* tab = window.findChild<KitManagerTab*>()) {
      tab->_expand_all_tree();
      click_first_row(tab->tree(), tab->model(), QStringLiteral("k_2"));
      if (tab->name_entry() && tab->name_entry()->text().isEmpty()) {  // the click missed a moving row
        tab->select_key(QStringLiteral("k_2"));
        QTest::qWait(30);
      }
      say(QStringLiteral("KIT FORM %1").arg(tab->name_entry() ? tab->name_entry()->text() : "-"));
    }
    click(button_named(app->page(StickerApp::Page::Kits), QStringLiteral("💾  Save Kit")));
    app->findChild<KitPrintStation*>()->printing().on_scan_complete(args.value(0));
    QTest::qWait(20);
    app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Statistics));
    QTest::qWait(50);
    click(button_named(app->page(StickerApp::Page::Statistics), QStringLiteral("↻  Refresh")));
    app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Stickers));
    click(button_named(app->page(StickerApp::Page::Stickers), QStringLiteral("🔄  Refresh")));
    app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
    click(button_named(app->page(StickerApp::Page::Kits), QStringLiteral("🔄  Refresh")));
    // The auto-refresh poll, as if another PC had written since the last look.
    {
      // Only switched on for this poll: the switch's own write to the damaged file is not what is tried here.
      const QSignalBlocker quiet(app->preferences().auto_refresh);
      app->preferences().auto_refresh->set(true);
    }
    app->forget_file_stamp();
    app->_poll_db_refresh();
    QTest::qWait(20);
    // Still answering: a call posted now runs.
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    QElapsedTimer t;
    t.start();
    while (!ran && t.elapsed() < 2000) QTest::qWait(10);
    say(ran ? QStringLiteral("ALIVE") : QStringLiteral("STUCK"));
    QApplication::exit(ran ? 0 : 3);
  });
  const int rc = QApplication::exec();
  delete app;
  return rc;
}

// ---- The parent side

struct Outcome {
  QString what;
  bool crashed = false;
  bool timed_out = false;
  int code = -1;
  QString out, log;
  QByteArray damaged_before, damaged_after;  // the garbage the copy was given, before and after the run
  bool whole_file_same = true;
};

// What a run may end with; an empty text when it ended soundly.
QString fault_of(const Outcome& o) {
  if (o.timed_out) return QStringLiteral("hung");
  if (o.crashed) return QStringLiteral("ended by a signal");
  if (o.out.contains(QStringLiteral("BOX ") + UNCAUGHT_TITLE + QLatin1Char(':')) ||
      o.log.contains(QLatin1String("Unhandled error")))
    return QStringLiteral("an exception reached the event loop");
  if (o.damaged_before != o.damaged_after) return QStringLiteral("the damaged bytes were written over");
  if (o.code == 0 && o.out.contains(QLatin1String("ALIVE"))) return {};
  if (o.code == 1) {
    const QStringList boxes = o.out.split(QLatin1Char('\n')).filter(QStringLiteral("BOX "));
    if (boxes.isEmpty() || !boxes.last().startsWith(QLatin1String("BOX Database Error:")))
      return QStringLiteral("exit 1 without \"Database Error\"");
    if (!o.whole_file_same) return QStringLiteral("the file changed although start-up ended");
    return {};
  }
  return QStringLiteral("exit status %1").arg(o.code);
}

QString report(const Outcome& o) {
  return QStringLiteral("%1: %2 (exit %3)\n%4%5").arg(o.what, fault_of(o)).arg(o.code).arg(o.out.right(1500), o.log.right(1500));
}

}  // namespace
}  // namespace tavorin

namespace tavorin::test {

// A copy of the library in a data folder of its own, with one change made to it.
struct DamagedCopy {
  QString what;
  QString root;           // LOCALAPPDATA of the run
  qint64 offset = 0;      // where the damage is in the main file
  int length = 0;
  QStringList damage_after_start;  // page, page size, seed: the station damages the file once its window is up
  QByteArray expected;             // what the damaged bytes are once damaged
  QString db() const { return root + "/Tavorin/stickers.db"; }
};

QByteArray bytes_at(const QString& path, qint64 offset, int length) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(offset)) return {};
  return f.read(length);
}

QByteArray digest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

std::vector<Outcome> run_all(const std::vector<DamagedCopy>& copies, const QString& barcode, int parallel) {
  struct Running {
    const DamagedCopy* copy;
    QProcess* p;
    QElapsedTimer t;
    QByteArray before, whole;
  };
  std::vector<Outcome> outcomes;
  std::deque<const DamagedCopy*> waiting;
  for (const DamagedCopy& c : copies) waiting.push_back(&c);
  std::vector<Running> running;
  while (!waiting.empty() || !running.empty()) {
    while (!waiting.empty() && int(running.size()) < parallel) {
      const DamagedCopy* c = waiting.front();
      waiting.pop_front();
      auto* p = new QProcess;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("LOCALAPPDATA", c->root);
      env.insert("HOME", c->root);
      env.insert("XDG_DATA_HOME", c->root + "/xdg");
      env.insert("QT_QPA_PLATFORM", "offscreen");
      p->setProcessEnvironment(env);
      Running r{c, p, {}, c->expected.isEmpty() ? bytes_at(c->db(), c->offset, c->length) : c->expected, digest(c->db())};
      p->start(QCoreApplication::applicationFilePath(),
               QStringList{kChildFlag, "damaged_station", barcode} + c->damage_after_start);
      r.t.start();
      running.push_back(std::move(r));
    }
    QThread::msleep(20);
    for (auto it = running.begin(); it != running.end();) {
      QProcess* p = it->p;
      const bool done = p->state() == QProcess::NotRunning || p->waitForFinished(0);
      const bool late = !done && it->t.elapsed() > 90000;
      if (!done && !late) {
        ++it;
        continue;
      }
      Outcome o;
      o.what = it->copy->what;
      if (late) {
        o.timed_out = true;
        p->kill();
        p->waitForFinished();
      }
      o.crashed = p->exitStatus() == QProcess::CrashExit;
      o.code = p->exitCode();
      o.out = QString::fromUtf8(p->readAllStandardOutput() + p->readAllStandardError());
      QFile log(it->copy->root + "/Tavorin/tavorin_errors.log");
      if (log.open(QIODevice::ReadOnly)) o.log = QString::fromUtf8(log.readAll());
      o.damaged_before = it->before;
      o.damaged_after = bytes_at(it->copy->db(), it->copy->offset, it->copy->length);
      o.whole_file_same = !it->copy->damage_after_start.isEmpty() || digest(it->copy->db()) == it->whole;
      outcomes.push_back(o);
      delete p;
      it = running.erase(it);
    }
  }
  return outcomes;
}

void expect_every_run_sound(const std::vector<Outcome>& outcomes, std::size_t expected) {
  EXPECT_EQ(outcomes.size(), expected);
  int faults = 0, alive = 0, refused = 0, told = 0;
  const bool verbose = qEnvironmentVariableIsSet("TV_DAMAGED_VERBOSE");
  for (const Outcome& o : outcomes) {
    if (verbose) {
      std::printf("%s: exit %d\n", qPrintable(o.what), o.code);
      for (const QString& line : o.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^(BOX|KIT) "))))
        std::printf("  %s\n", qPrintable(line));
    }
    if (!fault_of(o).isEmpty()) {
      if (++faults <= 3) ADD_FAILURE() << report(o).toStdString();
      std::printf("fault: %s: %s\n", qPrintable(o.what), qPrintable(fault_of(o)));
    } else if (o.code == 0) {
      ++alive;
      told += o.out.contains(QLatin1String("BOX ")) ? 1 : 0;
    } else {
      ++refused;
    }
  }
  EXPECT_EQ(faults, 0) << "of " << outcomes.size() << " runs";
  std::printf("%zu runs: %d alive (%d of them with a message), %d ended with \"Database Error\", %d faults\n",
              outcomes.size(), alive, told, refused, faults);
}

class DamagedFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { library_ = new DamagedLibrary(); }
  static void TearDownTestSuite() {
    delete library_;
    library_ = nullptr;
  }
  static DamagedLibrary* library_;
  QTemporaryDir tmp_;
};
DamagedLibrary* DamagedFile::library_ = nullptr;

TEST_F(DamagedFile, EveryPageOverwrittenInTurnNeverCrashesTheStation) {
  ASSERT_TRUE(library_->ok()) << library_->error().toStdString();
  const int pages = library_->page_count();
  ASSERT_GT(pages, 60) << "the library spans enough pages to reach every table and index";
  std::vector<DamagedCopy> copies;
  for (int page = 1; page <= pages; ++page) {
    DamagedCopy c;
    c.what = QStringLiteral("page %1 of %2").arg(page).arg(pages);
    c.root = tmp_.filePath(QString::number(page));
    c.offset = qint64(page - 1) * library_->page_size();
    c.length = library_->page_size();
    library_->copy_with_page_garbage(c.root, page, 2700u + unsigned(page));
    copies.push_back(c);
  }
  expect_every_run_sound(run_all(copies, library_->barcode(), DamagedLibrary::parallel_runs()), copies.size());
}

// The file is sound at start and a page goes bad while the window runs: each action that meets it ends alone.
TEST_F(DamagedFile, EveryPageGoingBadWhileTheWindowRunsEndsOnlyTheActionsThatMeetIt) {
  ASSERT_TRUE(library_->ok()) << library_->error().toStdString();
  const int pages = library_->page_count();
  std::vector<DamagedCopy> copies;
  for (int page = 1; page <= pages; ++page) {
    DamagedCopy c;
    c.what = QStringLiteral("page %1 of %2 after start").arg(page).arg(pages);
    c.root = tmp_.filePath(QString::number(page));
    c.offset = qint64(page - 1) * library_->page_size();
    c.length = library_->page_size();
    const quint32 seed = 5100u + unsigned(page);
    c.damage_after_start = {QString::number(page), QString::number(library_->page_size()), QString::number(seed)};
    c.expected = DamagedLibrary::garbage(seed, c.length);
    library_->copy_sound(c.root);
    copies.push_back(c);
  }
  expect_every_run_sound(run_all(copies, library_->barcode(), DamagedLibrary::parallel_runs()), copies.size());
}

TEST_F(DamagedFile, AFileCutShortOrWithADamagedWalNeverCrashesTheStation) {
  ASSERT_TRUE(library_->ok()) << library_->error().toStdString();
  const qint64 size = qint64(library_->page_count()) * library_->page_size();
  std::vector<DamagedCopy> copies;
  // Cut points: inside the header, after the first page, in the middle of a page, one page short, one byte short.
  const qint64 cuts[] = {0, 50, 100, 4096, 4096 + 1000, size / 3, size / 2 + 777, size - 4096, size - 1};
  for (qint64 cut : cuts) {
    DamagedCopy c;
    c.what = QStringLiteral("cut at %1 of %2").arg(cut).arg(size);
    c.root = tmp_.filePath(QStringLiteral("cut%1").arg(cut));
    library_->copy_cut_short(c.root, cut);
    copies.push_back(c);
  }
  // A -wal holding the last changes: its header, a frame header, and frame pages, damaged in turn.
  const qint64 wal = library_->wal_size();
  ASSERT_GT(wal, 32 + 24 + 4096);
  const qint64 frame = 24 + library_->page_size();
  const std::pair<qint64, int> wal_damage[] = {
      {0, 32}, {32, 24}, {32 + 24, 4096}, {32 + frame, 24}, {32 + frame + 24 + 100, 500}, {wal - frame, int(frame)}, {wal / 2, 4096}};
  for (const auto& [at, n] : wal_damage) {
    DamagedCopy c;
    c.what = QStringLiteral("-wal damaged at %1 (%2 bytes) of %3").arg(at).arg(n).arg(wal);
    c.root = tmp_.filePath(QStringLiteral("wal%1").arg(at));
    library_->copy_with_wal_garbage(c.root, at, n, 900u + unsigned(at));
    copies.push_back(c);
  }
  expect_every_run_sound(run_all(copies, library_->barcode(), DamagedLibrary::parallel_runs()), copies.size());
}

// A row that reads soundly but holds garbage: every column of the tables the window reads, in turn, given each
// of a few values no form writes. Nothing read may size an allocation, a loop or a print run unchecked.
TEST_F(DamagedFile, ReadableRowsWithGarbageValuesNeverCrashTheStation) {
  ASSERT_TRUE(library_->ok()) << library_->error().toStdString();
  const QStringList values = {"9223372036854775807", "-9223372036854775808", "randomblob(300)",
                              "printf('%.*c', 200000, '9')", "printf('%.*c', 5000, '[')"};
  const std::pair<const char*, QStringList> tables[] = {
      {"stickers", {"name", "image_path", "printer", "quantity", "locked", "edits", "tags", "folder_id", "brands", "notes",
                    "bonus_qty", "bonus_on", "label_builder_data", "orientation", "local_only", "qty_presets"}},
      {"kits", {"name", "barcode", "locked", "tags", "folder_id", "brands", "bonus_qty", "bonus_on", "notes", "qty_presets"}},
      {"kit_items", {"kit_id", "sticker_id", "quantity"}},
      {"folders", {"name", "parent_id", "type", "sort_order", "local_only"}},
      {"settings", {"value"}},
      {"printer_supplies", {"roll_size", "labels_used", "reminder_threshold", "last_reset_at"}},
      {"print_history", {"timestamp", "printer", "sticker_id", "kit_id", "quantity", "success"}},
  };
  std::vector<DamagedCopy> copies;
  int n = 0;
  for (const auto& [table, columns] : tables) {
    for (const QString& column : columns) {
      for (const QString& value : values) {
        DamagedCopy c;
        c.what = QStringLiteral("%1.%2 = %3").arg(table, column, value);
        c.root = tmp_.filePath(QStringLiteral("v%1").arg(n++));
        // The first kit (the one scanned) and the rows it reaches, the first rows of the lists, and every setting.
        const QString where = QString::fromLatin1(table) == "settings" ? QString()
                              : column == "barcode"                  ? QStringLiteral(" WHERE rowid = 1")  // unique
                                                                     : QStringLiteral(" WHERE rowid <= 3");
        library_->copy_with_sql(c.root, QStringLiteral("UPDATE %1 SET %2 = %3%4").arg(table, column, value, where));
        copies.push_back(c);
      }
    }
  }
  expect_every_run_sound(run_all(copies, library_->barcode(), DamagedLibrary::parallel_runs()), copies.size());
}

// The long run: random pages and seeds, from the script in scripts/ (TV_DAMAGED_RUNS, TV_DAMAGED_SEED).
TEST_F(DamagedFile, RandomPagesAndSeeds) {
  const int runs = qEnvironmentVariableIntValue("TV_DAMAGED_RUNS");
  if (runs <= 0) GTEST_SKIP() << "set TV_DAMAGED_RUNS for the long run";
  ASSERT_TRUE(library_->ok()) << library_->error().toStdString();
  QRandomGenerator pick(quint32(qEnvironmentVariableIntValue("TV_DAMAGED_SEED")));
  std::vector<DamagedCopy> copies;
  for (int i = 0; i < runs; ++i) {
    const int page = 1 + int(pick.bounded(library_->page_count()));
    const quint32 seed = pick.generate();
    const bool while_running = pick.bounded(2) == 1;  // half the runs damage the file under the running window
    DamagedCopy c;
    c.what = QStringLiteral("run %1: page %2, seed %3%4").arg(i).arg(page).arg(seed).arg(while_running ? " after start" : "");
    c.root = tmp_.filePath(QString::number(i));
    c.offset = qint64(page - 1) * library_->page_size();
    c.length = library_->page_size();
    if (while_running) {
      c.damage_after_start = {QString::number(page), QString::number(library_->page_size()), QString::number(seed)};
      c.expected = DamagedLibrary::garbage(seed, c.length);
      library_->copy_sound(c.root);
    } else {
      library_->copy_with_page_garbage(c.root, page, seed);
    }
    copies.push_back(c);
  }
  expect_every_run_sound(run_all(copies, library_->barcode(), DamagedLibrary::parallel_runs()), copies.size());
}

}  // namespace tavorin::test
