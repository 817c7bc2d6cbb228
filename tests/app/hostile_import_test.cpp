// Hostile files a user hands the program, each made here: archives by Python's zipfile, FIFOs by mkfifo,
// a database holding a folder chain by the sqlite3 CLI, a few bytes of PostScript. Driven through the
// functions every road calls and, for the crash and hang cases, through the real window: the program
// lives, answers within a second, stays under 1 GB resident and changes nothing outside its own folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/workbench.h"
#include "core/db.h"
#include "core/db_switch.h"
#include "core/theme_manager.h"
#include "core/ui/sticker_app.h"
#include "designer/doc_import.h"
#include "designer/doc_import_ai.h"
#include "library/archive_import.h"
#include "library/imported_images.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/sticker_manager_tab.h"
#include "platform/document_converter.h"
#include "platform/external_program.h"
#include "platform/printer_port.h"
#include "printing/bulk_import.h"
#include "printing/image_error.h"
#include "printing/image_loader.h"
#include "printing/pdf_capture.h"
#include "printing/ui/bulk_image_import.h"
#include "printing/ui/message_box_reporter.h"
#include "support/fake_printer_port.h"
#include "support/answers.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using json = nlohmann::json;
using test::sqlite3_cli;

// The path is fixed at compile time through TAVORIN_TESTS_DIR. make_archive runs the script with
// "make", the archive's path and the path of a JSON spec.
const QString ARCHIVE_ORACLE = QStringLiteral(TAVORIN_TESTS_DIR "/library/archive_oracle.py");

// The 111-byte kind of file: PostScript that prints for ever.
const QByteArray ENDLESS_POSTSCRIPT =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n/s (xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx) def\n{ s print } loop\n";

// Reads the kernel's figure for the physical memory this process holds at the moment of the call,
// not its peak. Gives -1 when the status file cannot be opened or holds no VmRSS line.
qint64 resident_bytes() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n')) {
    // The kernel writes the figure in kB after a label and padding: from "VmRSS:   20480 kB",
    // mid(6) and trimmed() leave "20480 kB", the first word is 20480, and the result is 20971520
    // bytes.
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return -1;
}

using test::answers_within_a_second;

// QFile's destructor flushes and closes, so the bytes are in the file when this returns. A failed
// ASSERT leaves only this helper: the calling test is marked failed but runs on.
void write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// The spec is written beside the archive as "<archive>.spec.json" and stays there, so a test that
// compares folder listings must make its archives before it takes the first listing.
void make_archive(const QString& archive, const json& members) {
  const QString spec = archive + QStringLiteral(".spec.json");
  write_file(spec, QByteArray::fromStdString(members.dump()));
  QString err;
  ASSERT_EQ(test::run_program(QStringLiteral("/usr/bin/python3"), {ARCHIVE_ORACLE, QStringLiteral("make"), archive, spec},
                              nullptr, &err),
            0)
      << err.toStdString();
}

QString make_fifo(const QString& path) {
  // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. Nothing
  // holds the write end of the new FIFO, so a plain open for reading would wait without end, which
  // is what the tests rely on.
  EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
  return path;
}

// Runs `call` on a thread of its own and gives its answer, or "blocked" when it has not ended within
// two seconds. A blocked call is freed by writing to the FIFO and closing it, so the test itself ends.
QString within_two_seconds(const QString& fifo, const std::function<QString()>& call) {
  // The promise is shared and the worker holds its own copy, so it still exists if the thread is
  // detached below and sets its value after this function has returned.
  auto done = std::make_shared<std::promise<QString>>();
  std::future<QString> answer = done->get_future();
  std::thread worker([done, call] {
    // An exception that left the thread's function would end the whole test program, so a
    // std::exception becomes an answer that can be compared and printed.
    try {
      done->set_value(call());
    } catch (const std::exception& e) {
      done->set_value(QStringLiteral("threw: ") + QString::fromUtf8(e.what()));
    }
  });
  if (answer.wait_for(std::chrono::seconds(2)) == std::future_status::ready) {
    worker.join();
    return answer.get();
  }
  // Up to 100 rounds of 50 ms, about five seconds. One round may not be enough, since a call that
  // is let go can open the FIFO again and block once more.
  for (int i = 0; i < 100 && answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready; ++i) {
    // With O_NONBLOCK, opening the write end fails at once while no reader has the FIFO open.
    // Without it this thread would block as well.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      // The bytes satisfy a blocked read, and the close that follows gives the reader its end of
      // file. The write may be partial, which does not matter, so its count is ignored.
      const QByteArray junk(65536, 'j');
      [[maybe_unused]] const ssize_t n = ::write(fd, junk.constData(), size_t(junk.size()));
      ::close(fd);
    }
  }
  // Destroying a std::thread that is still joinable terminates the program, so a worker that did
  // not end even after being fed is detached instead of joined.
  if (answer.wait_for(std::chrono::seconds(1)) == std::future_status::ready) worker.join();
  else worker.detach();
  return QStringLiteral("blocked");
}

// Each case gives one road a fresh FIFO and turns its outcome into text, whether that is a return
// value, an error argument or an exception. One comparison then covers both a wrong answer and
// "blocked".
TEST(HostileInput, EveryRoadThatOpensAUsersPathRefusesAFifoAtOnce) {
  test::TestEnv env;
  struct Case {
    const char* what;
    const char* name;
    std::function<QString(const QString& fifo)> call;
    const char* expected;
  };
  // The size reader and the page count have no place for a reason in what they return, so they are
  // judged by their plain answers, "none" and "1". The other roads must give the refusal text
  // itself.
  const Case cases[] = {
      {"bulk import's size reader", "a.png",
       [](const QString& f) { return plain_image_size(f) ? QStringLiteral("a size") : QStringLiteral("none"); },
       "none"},
      {"PDF capture's page count", "a.pdf", [](const QString& f) { return QString::number(_pdf_page_count(f)); }, "1"},
      {"PDF capture's render", "a.eps",
       [](const QString& f) {
         try {
           _gs_render_page(f, 1, 72);
           return QStringLiteral("rendered");
         } catch (const ImageError& e) {
           return e.text();
         }
       },
       "This is not a regular file."},
      {"PDF capture of an image", "b.png",
       [](const QString& f) {
         try {
           _load_image_any(f, 300);
           return QStringLiteral("loaded");
         } catch (const ImageError& e) {
           // Only the last line of the message is compared, so lines that come before the reason
           // do not affect the result.
           return e.text().section('\n', -1);
         }
       },
       "This is not a regular file."},
      {"a program's input", "c.ai",
       [](const QString& f) {
         QString error;
         return stage_input(f, QDir::tempPath(), QStringLiteral("staged-fifo-test"), &error) ? QStringLiteral("copied")
                                                                                             : error;
       },
       "This is not a regular file."},
      {"Join Network Database's check", "shared.db",
       [](const QString& f) { return _verify_tavorin_db(f).message; }, "This is not a regular file."},
      {"Database Location's check", "local.db",
       [](const QString& f) { return test_open_database(f).value_or(QStringLiteral("opened")); },
       "This is not a regular file."},
      {"a sticker archive", "s.tvpak",
       [&env](const QString& f) {
         ArchiveImportOptions o;
         o.images_dir = imported_images_dir_for(env.db_path());
         try {
           import_sticker_archive(f, o);
           return QStringLiteral("imported");
         } catch (const ArchiveError& e) {
           return e.text();
         }
       },
       "This is not a regular file."},
      {"a kit archive", "k.tvpak",
       [&env](const QString& f) {
         ArchiveImportOptions o;
         o.images_dir = imported_images_dir_for(env.db_path());
         try {
           import_kit_archive(f, o);
           return QStringLiteral("imported");
         } catch (const ArchiveError& e) {
           return e.text();
         }
       },
       "This is not a regular file."},
  };
  for (const Case& c : cases) {
    // The names in the table all differ, as they must: mkfifo fails on a path that already exists.
    const QString fifo = make_fifo(env.path(QString::fromLatin1(c.name)));
    EXPECT_EQ(within_two_seconds(fifo, [&] { return c.call(fifo); }), QString::fromUtf8(c.expected)) << c.what;
  }
  // The "a program's input" case asked for a copy under this name in the temp folder. A refused
  // input must not leave even an empty one behind.
  EXPECT_FALSE(QFile::exists(QDir(QDir::tempPath()).filePath("staged-fifo-test")));
}

// `yes` never ends by itself, so only the 1500 ms limit can stop it. Both flags must be set:
// reaching the output cap cuts what is kept, and the run is still reported as timed out.
TEST(HostileInput, AProgramThatWritesWithoutEndIsCappedAndStoppedByItsTimeLimit) {
  const QString yes = find_program({QStringLiteral("yes")});
  ASSERT_FALSE(yes.isEmpty());
  const ProgramRun run = run_program_limited(yes, {}, QDir::tempPath(), 1500);
  EXPECT_TRUE(run.timed_out);
  EXPECT_TRUE(run.output_cut);
  EXPECT_LE(run.output.size(), PROGRAM_OUTPUT_MAX_BYTES);
  // `yes` prints "y" and a newline over and over, so kept output that stopped after a bare "y"
  // would fail here.
  EXPECT_TRUE(run.output.endsWith("y\n"));
  EXPECT_LT(resident_bytes(), qint64(1) << 30);
}

TEST(HostileInput, EndlessPostScriptEndsWithItsMessageOnBothRoads) {
  if (find_program({QStringLiteral("gs")}).isEmpty()) GTEST_SKIP() << "no Ghostscript";
  test::TestEnv env;
  const QString ai = env.path("loop.ai"), eps = env.path("loop.eps");
  write_file(ai, ENDLESS_POSTSCRIPT);
  write_file(eps, ENDLESS_POSTSCRIPT);
  // The designer's import: PostScript goes straight to Ghostscript, and its end is the renderers' message.
  AiRenderers renderers;
  renderers.ghostscript = {QStringLiteral("gs")};
  renderers.timeout_ms = 2500;
  QElapsedTimer t;
  t.start();
  // Stays empty when the import returns without throwing, so a silent success fails the comparison
  // below too.
  QString failure;
  try {
    _import_ai_elements(ai, 400, 300, 203, env.data_dir(), renderers);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  EXPECT_EQ(failure, AI_RENDER_FAILED_TEXT);
  // The bound is six times the 2.5 second limit. It catches a run that is never stopped without
  // depending on how fast the machine is.
  EXPECT_LT(t.elapsed(), 15000);
  EXPECT_LT(resident_bytes(), qint64(1) << 30);
  // PDF capture: the page render's time limit names itself.
  const ConversionTimeLimit limit(2500, 2500);
  try {
    _gs_render_page(eps, 1, 72);
    failure = QStringLiteral("rendered");
  } catch (const ImageError& e) {
    failure = e.text();
  }
  EXPECT_EQ(failure, QStringLiteral("Ghostscript did not finish within 2.5 seconds and was stopped."));
  EXPECT_LT(resident_bytes(), qint64(1) << 30);
}

// The real main window on the test's database, with every message box and file dialog answered.
struct Window {
  // Members are destroyed in reverse order, so use_port goes before the port it refers to, and the
  // window goes before env, whose database the program was opened on.
  test::TestEnv env;
  test::FakePrinterPort port;
  ScopedPrinterPort use_port{port};
  QMainWindow window;
  StickerApp* app = nullptr;
  Workbench* bench = nullptr;
  QTimer answerer;
  QString next_file;  // what the next file dialog is given
  QStringList titles, texts, others;

  Window() {
    port.add_queue("A");
    // A modal dialog runs its own event loop inside the call that opened it, and this timer keeps
    // firing in that loop. That is how a blocking call such as import_stickers() gets its answers
    // on the same thread.
    QObject::connect(&answerer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // QMessageBox and QFileDialog are both QDialogs, so they must be tested before the general
      // branch, which would reject them and record only a class name.
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        titles << box->windowTitle();
        texts << box->text();
        box->done(QMessageBox::Ok);
      } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        // The dialog takes what is typed into its name box, as a user would give it.
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(next_file);
        // QFileDialog declares accept() protected. Calling it by name through the meta-object gets
        // round that access rule.
        QMetaObject::invokeMethod(files, "accept");
      } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        others << QString::fromLatin1(dialog->metaObject()->className());
        dialog->reject();
      }
    });
    answerer.start(10);
  }
  // The body runs before any member is destroyed, so the application is deleted while its window,
  // port and database still exist. When start() was never called, app is null and the delete does
  // nothing.
  ~Window() {
    answerer.stop();
    delete app;
    reset_TM();
  }
  QString sql(const QString& text) { return sqlite3_cli(env.db_path(), text); }
  QString library() {
    return sql("SELECT (SELECT count(*) || ':' || ifnull(max(id), 0) FROM folders) || '|' || "
               "(SELECT group_concat(name) FROM stickers) || '|' || (SELECT group_concat(name) FROM kits)");
  }
  // Kept apart from the constructor so that a test can first fill the database through sql(); the
  // window then meets those rows while it starts.
  void start() {
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    window.resize(1400, 900);
    bench = new Workbench(window);
    app = &bench->shell();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(150);
  }
  void expect_alive(const char* what) {
    EXPECT_TRUE(window.isVisible()) << what;
    EXPECT_TRUE(answers_within_a_second()) << what;
    EXPECT_LT(resident_bytes(), qint64(1) << 30) << what;
  }
};

TEST(HostileWindow, AFileHoldingA50000FolderChainAndACycleStillOpens) {
  Window w;
  // What an earlier import left in a shared file: 50,000 levels in both trees, a ring, and rows at the bottom.
  for (const char* type : {"sticker", "kit"}) {
    // Keeps the ids of the two trees apart: sticker folders take 1 to 50000 with the ring at 60001
    // and 60002, kit folders 100001 to 150000 with the ring at 160001 and 160002.
    const int base = QString::fromLatin1(type) == "kit" ? 100000 : 0;
    // Each folder's parent is the id before it, and the first has none: with base 100000, folder
    // 100001 is a root and 100002 lies in 100001. The two ring rows name each other as parent, so
    // a walk upwards from them never meets a root.
    w.sql(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT %1 + 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1 + 50000) "
                         "INSERT INTO folders (id, name, parent_id, type) "
                         "SELECT i, 'd', CASE WHEN i = %1 + 1 THEN NULL ELSE i - 1 END, '%2' FROM c;"
                         "INSERT INTO folders (id, name, parent_id, type) VALUES (%1 + 60001, 'ring', %1 + 60002, '%2'), "
                         "(%1 + 60002, 'ring', %1 + 60001, '%2');")
              .arg(base)
              .arg(QString::fromLatin1(type)));
  }
  w.sql("INSERT INTO stickers (name, printer, folder_id) VALUES ('bottom', 'A', 50000), ('in ring', 'A', 60002);"
        "INSERT INTO kits (name, folder_id) VALUES ('bottom kit', 150000)");
  QElapsedTimer t;
  t.start();
  w.start();
  w.app->notebook()->setCurrentWidget(w.app->page(StickerApp::Page::Kits));
  QTest::qWait(100);
  w.app->notebook()->setCurrentWidget(w.app->page(StickerApp::Page::Stickers));
  QTest::qWait(100);
  w.expect_alive("after the start");
  auto* stickers = w.window.findChild<StickerManagerTab*>();
  ASSERT_TRUE(stickers);
  // This is 'bottom', the first sticker inserted, whose folder 50000 ends the chain.
  stickers->select_key(QStringLiteral("s_1"));
  QTest::qWait(50);
  w.expect_alive("after selecting the deepest row");
  EXPECT_TRUE(w.titles.isEmpty()) << w.texts.join(" / ").toStdString();
}

TEST(HostileWindow, HostileArchivesThroughTheImportMenusFailWithTheirReasonAndChangeNothing) {
  Window w;
  w.sql("INSERT INTO folders (id, name, type) VALUES (1, 'Keep', 'sticker');"
        "INSERT INTO stickers (name, printer, folder_id) VALUES ('old', 'A', 1)");
  // The path holds 50,001 names in 100,001 characters, far past the limit of 100 folders that the
  // expected reasons state.
  const json deep = (QString("d/").repeated(50000) + "d").toStdString();
  const QString sticker_archive = w.env.path("deep.tvpak"), kit_archive = w.env.path("deepkit.tvpak");
  // The nested braces build a JSON array with one member, stickers.json, whose content is an array
  // with one entry. That entry is the "Entry 1" of the expected reason.
  make_archive(sticker_archive, {{{"name", "stickers.json"}, {"json", {{{"name", "a"}, {"folder_path", deep}}}}}});
  make_archive(kit_archive,
               {{{"name", "kits.json"},
                 {"json", {{{"name", "K"}, {"items", {{{"sticker_name", "s"}, {"sticker_folder_path", deep}}}}}}}}});
  const QString fifo = make_fifo(w.env.path("pipe.tvpak"));
  w.start();
  const QString before = w.library();
  // Taken after the archives, their specs and the FIFO exist and the window has started, so only
  // what the imports add or remove can differ. QDir::System is needed for the FIFO to be listed at
  // all.
  const QStringList outside_before = QDir(w.env.dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
  struct Case {
    const char* what;
    QString file;
    bool kits;
    const char* reason;
  };
  const Case cases[] = {
      {"a sticker 50,000 folders deep", sticker_archive, false, "Entry 1: \"folder_path\" is more than 100 folders deep."},
      {"a kit's sticker 50,000 folders deep", kit_archive, true,
       "Kit entry 1, item 1: \"sticker_folder_path\" is more than 100 folders deep."},
      {"a FIFO", fifo, false, "This is not a regular file."},
  };
  for (const Case& c : cases) {
    w.titles.clear();
    w.texts.clear();
    // Must be set before the import is called, because the answerer types it into the file dialog
    // while that call is still running.
    w.next_file = c.file;
    QElapsedTimer t;
    t.start();
    if (c.kits) w.bench->import_kits();
    else w.bench->import_stickers();
    EXPECT_LT(t.elapsed(), 10000) << c.what;
    // Compares the whole list, so a second box or a success message fails as surely as a missing
    // one.
    EXPECT_EQ(w.titles, QStringList{"Import Failed"}) << c.what;
    EXPECT_EQ(w.texts.value(0), QStringLiteral("Could not import archive:\n") + c.reason) << c.what;
    EXPECT_EQ(w.library(), before) << c.what;
    w.expect_alive(c.what);
  }
  EXPECT_EQ(QDir(w.env.dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), outside_before);
}

TEST(HostileWindow, AFifoAmongTheBulkImportFilesIsListedWithoutASize) {
  Window w;
  const QString fifo = make_fifo(w.env.path("pipe.png"));
  QImage img(40, 20, QImage::Format_ARGB32);
  img.fill(Qt::red);
  const QString good = w.env.path("wide.png");
  ASSERT_TRUE(img.save(good));
  w.start();
  const QString before = w.library();
  BulkImageImport bulk(*w.app, w.app->preferences(), printer_port(), std::make_shared<MessageBoxReporter>(w.app->root()),
                       [&](QWidget*, const QString&, const QString&, const QString&) {
                         // The readable picture and the FIFO are returned as if the user had
                         // picked both, so no file dialog opens in this test.
                         return QStringList{good, fifo};
                       });
  // The import runs on the window's thread; a watchdog frees it if it sticks on the FIFO.
  std::atomic<bool> finished = false, stuck = false;
  std::thread watchdog([&] {
    // Gives the import about three seconds, 100 waits of 30 ms. Past that the run counts as stuck,
    // and the loop below opens and closes the write end until the import returns, which gives a
    // blocked reader its end of file.
    for (int i = 0; i < 100 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    while (!finished) {
      stuck = true;
      const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  bulk.bulk_import_images();
  // Must come before the join: the watchdog leaves its loops only when it sees this flag.
  finished = true;
  watchdog.join();
  EXPECT_FALSE(stuck) << "the window was stuck on the FIFO";
  EXPECT_EQ(w.others, QStringList{"tavorin::BulkImportDialog"}) << "the review dialog came up with both files";
  EXPECT_EQ(w.library(), before);
  w.expect_alive("after the bulk import");
}

}  // namespace
}  // namespace tavorin
