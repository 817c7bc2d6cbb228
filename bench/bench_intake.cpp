// The speed targets of bulk image import and the archives: the review of 5,000 generated images (header
// reads only), the export of 1,000 stickers with 1 MB images against a plain copy of the same bytes, and
// the import of that archive into a library of 20,000 with the time the database stays locked.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sys/resource.h>

#include "core/app_paths.h"
#include "core/db.h"
#include "core/startup.h"
#include "core/theme_manager.h"
#include "library/archive_import.h"
#include "library/imported_images.h"
#include "library/sticker_archive.h"
#include "printing/bulk_import.h"
#include "printing/ui/bulk_import_dialog.h"

using namespace tavorin;

namespace {
// Times three jobs on one shared library: proposing and showing a bulk review, exporting an
// archive, and importing it again. library() sets up the program in a temporary folder on first
// use; review_files() and export_set() then add their files and rows once and hand back the same
// lists later. The benchmarks depend on their order: the import renames the rows called 'export
// N', the very names exported_rows() looks for, so the export has to be timed before it. The plain
// copy handles the same images as the export and serves as its yardstick.
constexpr int REVIEW_FILES = 5000;
constexpr int EXPORT_STICKERS = 1000;
constexpr int IMAGE_BYTES = 1024 * 1024;
constexpr int LIBRARY_STICKERS = 20000;

// ru_maxrss is in kB on Linux and is a high-water mark: it does not fall when memory is given
// back.
long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct Library {
  QTemporaryDir tmp;
  QStringList review_files;
  QString archive;

  Library() {
    qputenv("LOCALAPPDATA", QFile::encodeName(tmp.path()));
    prepare_program();
  }
  // Opens a connection for this one call and runs the whole fill in a single transaction, so
  // thousands of inserts are not committed one by one.
  void write(const std::function<void(Connection&)>& fill) {
    Connection conn = get_conn();
    in_transaction(conn, [&] { fill(conn); });
  }
};

Library& library() {
  static Library lib;
  return lib;
}

// 5,000 PNG and JPEG files of varied shapes, and 300 stickers on three printers whose images vote.
const QStringList& review_files() {
  Library& lib = library();
  // A filled list means the files and rows exist already; a second pass would insert the 300
  // stickers twice.
  if (!lib.review_files.isEmpty()) return lib.review_files;
  QDir(lib.tmp.path()).mkpath("review");
  // The fixed seed gives the same sizes and colours each time the program runs, with sides from 40
  // to 439 pixels.
  QRandomGenerator g(7);
  for (int i = 0; i < REVIEW_FILES; ++i) {
    QImage img(40 + int(g.bounded(400)), 40 + int(g.bounded(400)), QImage::Format_RGB32);
    img.fill(QColor::fromRgb(g.generate()));
    const QString path = lib.tmp.filePath(QStringLiteral("review/file_%1.%2").arg(i).arg(i % 2 ? "png" : "jpg"));
    img.save(path);
    lib.review_files << path;
  }
  lib.write([&](Connection& conn) {
    // Sticker 4, for example, gets file_4.jpg, printer P1, the tags file and tag4, and brand4.
    for (int i = 0; i < 300; ++i)
      conn.exec("INSERT INTO stickers (name, image_path, printer, tags, brands) VALUES (?, ?, ?, ?, ?)",
                {QStringLiteral("ref %1").arg(i), lib.review_files[i], QStringLiteral("P%1").arg(i % 3),
                 QStringLiteral("file, tag%1").arg(i % 10), QStringLiteral("brand%1").arg(i % 7)});
  });
  return lib.review_files;
}

// 1,000 stickers with 1 MB images of random bytes (as incompressible as a photograph), exported once.
struct ExportSet {
  QTemporaryDir tmp;
  QStringList images;
};
ExportSet& export_set() {
  static ExportSet set;
  if (!set.images.isEmpty()) return set;
  QRandomGenerator g(11);
  QByteArray bytes(IMAGE_BYTES, Qt::Uninitialized);
  for (int i = 0; i < EXPORT_STICKERS; ++i) {
    // Each byte keeps the low 8 bits of one draw. The buffer is refilled for every sticker, so the
    // files differ from one another; they are PNG in name only.
    for (char& c : bytes) c = char(g.generate());
    const QString path = set.tmp.filePath(QStringLiteral("sticker_%1.png").arg(i));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    set.images << path;
  }
  library().write([&](Connection& conn) {
    for (int i = 0; i < EXPORT_STICKERS; ++i)
      conn.exec("INSERT INTO stickers (name, image_path, printer, edits) VALUES (?, ?, 'Zebra', '{}')",
                {QStringLiteral("export %1").arg(i), set.images[i]});
  });
  return set;
}

std::vector<ExportSticker> exported_rows() {
  std::vector<ExportSticker> rows;
  // The library may also hold the 'ref N' stickers of the review, so the name prefix picks out the
  // rows of export_set(); the space in it keeps out 'exported N'.
  for (ExportSticker& s : _get_stickers_for_export(std::nullopt))
    if (s.name.startsWith(QLatin1String("export "))) rows.push_back(std::move(s));
  return rows;
}
}  // namespace

static void BM_BulkReviewProposals5000(benchmark::State& state) {
  const QStringList& files = review_files();
  for (auto _ : state) {
    const BulkLibrary lib = read_bulk_library();
    benchmark::DoNotOptimize(build_proposals(files, lib, {"P0", "P1", "P2"}, plain_image_size));
  }
  state.counters["files"] = REVIEW_FILES;
}
BENCHMARK(BM_BulkReviewProposals5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The review dialog with 5,000 rows, up and painted (thumbnails come later, one per turn).
static void BM_BulkReviewDialog5000(benchmark::State& state) {
  const QStringList& files = review_files();
  const std::vector<BulkProposal> proposals =
      build_proposals(files, read_bulk_library(), {"P0", "P1", "P2"}, plain_image_size);
  for (auto _ : state) {
    BulkImportDialog d(nullptr, proposals, {"P0", "P1", "P2"}, [](const auto&) { return false; });
    d.show();
    QApplication::processEvents();
    state.PauseTiming();
    d.hide();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BulkReviewDialog5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// What disk speed means here: the same 1,000 files read and written once, in 1 MB chunks.
static void BM_PlainCopyOfTheImages(benchmark::State& state) {
  ExportSet& set = export_set();
  const QString target = set.tmp.filePath("copy.bin");
  for (auto _ : state) {
    QFile out(target);
    out.open(QIODevice::WriteOnly);
    for (const QString& p : set.images) {
      QFile in(p);
      in.open(QIODevice::ReadOnly);
      out.write(in.readAll());
    }
    out.close();
  }
  QFile::remove(target);
  // 1,000 images of 1 MB make 1,048,576,000 bytes a run; three runs come to 3,145,728,000, more
  // than a 32-bit int holds, hence the qint64.
  state.SetBytesProcessed(state.iterations() * qint64(EXPORT_STICKERS) * IMAGE_BYTES);
}
BENCHMARK(BM_PlainCopyOfTheImages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_Export1000StickersWith1MBImages(benchmark::State& state) {
  ExportSet& set = export_set();
  const std::vector<ExportSticker> rows = exported_rows();
  const QString target = set.tmp.filePath("all.tvpak");
  // The counter is the growth over the peak reached so far, so it shows 0 when the export stays
  // below what earlier work needed.
  const long rss_before = peak_rss_kb();
  for (auto _ : state) benchmark::DoNotOptimize(_build_archive(rows, target));
  state.SetBytesProcessed(state.iterations() * qint64(EXPORT_STICKERS) * IMAGE_BYTES);
  state.counters["peak_rss_growth_MB"] = double(peak_rss_kb() - rss_before) / 1024.0;
}
// The deflating runs on worker threads: wall time is what counts.
BENCHMARK(BM_Export1000StickersWith1MBImages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The archive of 1,000 into a library of 20,000 other stickers; each run starts from the same library.
static void BM_Import1000Into20000(benchmark::State& state) {
  ExportSet& set = export_set();
  const QString archive = set.tmp.filePath("import.tvpak");
  // Built before the renaming below, so the archive carries the names 'export 0' to 'export 999'.
  _build_archive(exported_rows(), archive);
  library().write([](Connection& conn) {
    // The renamed rows no longer match 'export %', so the clean-up after each run leaves them in
    // the library.
    conn.exec("UPDATE stickers SET name = 'exported ' || id WHERE name LIKE 'export %'");
    for (int i = 0; i < LIBRARY_STICKERS; ++i)
      conn.exec("INSERT INTO stickers (name, image_path, printer) VALUES (?, '', 'Zebra')",
                {QStringLiteral("library %1").arg(i)});
  });
  const QString images = imported_images_dir_for(paths().DB_PATH);
  double locked_ms = 0;
  for (auto _ : state) {
    ArchiveImportOptions o;
    o.images_dir = images;
    const StickerImportResult r = import_sticker_archive(archive, o);
    // Keeps the longest write of the three runs; the count is divided by 1000 to give
    // milliseconds.
    locked_ms = std::max(locked_ms, r.write_time.count() / 1000.0);
    state.PauseTiming();
    if (r.imported != EXPORT_STICKERS) state.SkipWithError("not every sticker was imported");
    library().write([](Connection& conn) { conn.exec("DELETE FROM stickers WHERE name LIKE 'export %'"); });
    // The image files go as well as the rows, or the next run would find those of the last one.
    QDir(images).removeRecursively();
    state.ResumeTiming();
  }
  state.counters["db_locked_ms_max"] = locked_ms;
}
BENCHMARK(BM_Import1000Into20000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  reset_TM();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
