// The sticker list at 20,000 stickers, 2,000 kits and 500 folders: a whole load (rows, design index,
// image check, folders, tree, model reset) and one search run to a rebuilt model, without and with a
// tree view showing the model. Data is made by the sqlite3 CLI with recursive CTEs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>

#include "bench/large_library.h"
#include "core/app_paths.h"
#include "core/startup.h"
#include "library/folder_record.h"
#include "library/image_exists.h"
#include "library/kit_list.h"
#include "library/sticker_list.h"
#include "library/library_tree_model.h"
#include "library/tag_list.h"
#include "library/tree_rows.h"

using namespace tavorin;

namespace {
// Both numbers go into the SQL and into the loops that create the image files, so the stored paths
// and the files on disk stay in step.
constexpr int STICKERS = 20000;
constexpr int IMAGE_FOLDERS = 20;

QString fixture_sql(const QString& image_root) { return bench::large_library_sql(image_root, STICKERS, IMAGE_FOLDERS); }

// One shared database and image tree for every benchmark of the run.
struct Fixture {
  QTemporaryDir tmp;
  // The order matters: the environment variable names the data folder before prepare_program and
  // paths() use it, and the image folders exist before files are opened in them, since QFile
  // creates no directories.
  Fixture() {
    qputenv("LOCALAPPDATA", QFile::encodeName(tmp.path()));
    prepare_program();
    const QString images = tmp.filePath("images");
    for (int f = 0; f < IMAGE_FOLDERS; ++f) QDir().mkpath(images + QStringLiteral("/img%1").arg(f));
    // Every third sticker's image exists.
    for (int i = 3; i <= STICKERS; i += 3) {
      // Opening for writing creates an empty file, and the temporary QFile closes it at once. For
      // i = 21 that is img1/file_21.png; the loop makes 6,666 files.
      QFile(images + QStringLiteral("/img%1/file_%2.png").arg(i % IMAGE_FOLDERS).arg(i)).open(QIODevice::WriteOnly);
    }
    QProcess p;
    p.start(QStandardPaths::findExecutable("sqlite3"), {paths().DB_PATH});
    p.waitForStarted();
    p.write(fixture_sql(images).toUtf8());
    // The CLI reads its SQL from standard input and ends at end of input. Without closing the
    // channel it would keep waiting and waitForFinished would run into its 60 s limit.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (p.exitCode() != 0) qFatal("sqlite3 failed: %s", p.readAllStandardError().constData());
  }
};
// Built on the first call and then kept for the process. Benchmarks call it before their timed
// loop, so making the data is never measured, even when the library calls a function again to
// settle its iteration count.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// What the list keeps between a load and the next filter run.
struct LoadedList {
  StickerListData data;
  ImageExistsCache images;
  StickerFoldersCache folders;
};

// The image answers are replaced before the tree is built, because the callback given to
// build_sticker_tree looks them up. The folder cache is cleared first so that get() doesn't serve
// the folders of an earlier load. open_keys() is read before set_tree swaps the tree, which
// carries the open folders over.
void load(LoadedList& list, LibraryTreeModel& model) {
  list.data = read_sticker_list();
  QStringList paths;
  paths.reserve(qsizetype(list.data.rows.size()));
  for (const auto& r : list.data.rows) paths << r.image_path;
  list.images.replace(check_images_exist(paths));
  list.folders.clear();
  model.set_tree(build_sticker_tree(list.data.rows, StickerSort::NameAz, list.folders.get(), model.open_keys(), false,
                                    [&](const QString& p) { return list.images.missing(p); }));
}

// Works from the rows, barcode index, folders and image answers that load() left in the list, so
// load() must have run before. Each run starts again from all rows, not from the last result.
void filter(LoadedList& list, LibraryTreeModel& model, const QString& query) {
  const StickerFilter f{query, {}, {}};
  const auto rows = filter_sticker_rows(list.data.rows, f, list.data.barcode_index);
  model.set_tree(build_sticker_tree(rows, StickerSort::NameAz, list.folders.get(), model.open_keys(),
                                    f.force_expand(), [&](const QString& p) { return list.images.missing(p); }));
}

// A QTreeView forgets its expanded rows when the model resets, so they are opened again from the
// model. repaint() draws at once, which puts the painting inside the measured time; update() would
// only queue it.
void show_open_rows(QTreeView& view, LibraryTreeModel& model) {
  for (const QModelIndex& i : model.open_indexes()) view.expand(i);
  view.viewport()->repaint();
}
}  // namespace

static void BM_LoadStickersToModel(benchmark::State& state) {
  fixture();
  LoadedList list;
  LibraryTreeModel model;
  for (auto _ : state) load(list, model);
  // Size of the last tree built, as a check on how much work an iteration did.
  state.counters["rows"] = double(model.tree().nodes.size());
}
BENCHMARK(BM_LoadStickersToModel)->Unit(benchmark::kMillisecond);

static void BM_LoadStickersToShownTree(benchmark::State& state) {
  fixture();
  LoadedList list;
  LibraryTreeModel model;
  QTreeView view;
  view.setModel(&model);
  // Lets the view take one row's height for all instead of asking for each row's size.
  view.setUniformRowHeights(true);
  view.resize(600, 900);
  view.show();
  for (auto _ : state) {
    load(list, model);
    show_open_rows(view, model);
  }
}
BENCHMARK(BM_LoadStickersToShownTree)->Unit(benchmark::kMillisecond);

static void BM_FilterRunToModel(benchmark::State& state) {
  fixture();
  LoadedList list;
  LibraryTreeModel model;
  // One untimed load supplies the data; the loop then repeats the same query against it.
  load(list, model);
  for (auto _ : state) filter(list, model, QStringLiteral("box 19"));
  state.counters["rows"] = double(model.tree().nodes.size());
}
BENCHMARK(BM_FilterRunToModel)->Unit(benchmark::kMillisecond);

static void BM_FilterRunToShownTree(benchmark::State& state) {
  fixture();
  LoadedList list;
  LibraryTreeModel model;
  QTreeView view;
  view.setModel(&model);
  view.setUniformRowHeights(true);
  view.resize(600, 900);
  view.show();
  load(list, model);
  for (auto _ : state) {
    filter(list, model, QStringLiteral("box 19"));
    show_open_rows(view, model);
  }
}
BENCHMARK(BM_FilterRunToShownTree)->Unit(benchmark::kMillisecond);

// One refresh of the tag pills under "usage" or "creation": one read of the column, then every sort of the
// refresh works from that catalog (no database trip per call).
static void BM_TagSortRefresh(benchmark::State& state) {
  fixture();
  // Argument 0 measures the usage order, 1 the creation order.
  const auto order = state.range(0) == 0 ? TagSortOrder::Usage : TagSortOrder::Creation;
  for (auto _ : state) {
    const TagCatalog catalog = read_tag_catalog(TagColumn::Tags);
    // Four sorts stand for one refresh. DoNotOptimize keeps the compiler from dropping the unused
    // results.
    for (int pill_row = 0; pill_row < 4; ++pill_row) benchmark::DoNotOptimize(_sort_tags(catalog.distinct, order, catalog));
  }
}
BENCHMARK(BM_TagSortRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_LoadKitsToModel(benchmark::State& state) {
  fixture();
  LibraryTreeModel model;
  for (auto _ : state) {
    // Kit rows and folders are both read anew in each iteration, so the time covers the reads as
    // well as the tree and the model reset.
    model.set_tree(build_kit_tree(read_kit_rows(), KitSort::NameAz, _get_folders(FOLDER_TYPE_KIT), model.open_keys(),
                                  false));
  }
}
BENCHMARK(BM_LoadKitsToModel)->Unit(benchmark::kMillisecond);

static void BM_ImageCheckOnly(benchmark::State& state) {
  fixture();
  // The paths are collected once, outside the loop, which leaves only the existence check in the
  // time.
  const StickerListData data = read_sticker_list();
  QStringList paths;
  for (const auto& r : data.rows) paths << r.image_path;
  for (auto _ : state) benchmark::DoNotOptimize(check_images_exist(paths));
}
BENCHMARK(BM_ImageCheckOnly)->Unit(benchmark::kMillisecond);

// The parts of a load, to see where its time goes.
static void BM_PartReadRows(benchmark::State& state) {
  fixture();
  for (auto _ : state) benchmark::DoNotOptimize(read_sticker_list());
}
BENCHMARK(BM_PartReadRows)->Unit(benchmark::kMillisecond);

static void BM_PartBuildTree(benchmark::State& state) {
  fixture();
  const StickerListData data = read_sticker_list();
  const auto folders = _get_folders(FOLDER_TYPE_STICKER);
  for (auto _ : state) {
    // No open keys and a callback that always answers false: image lookups stay out of this part.
    benchmark::DoNotOptimize(
        build_sticker_tree(data.rows, StickerSort::NameAz, folders, {}, false, [](const QString&) { return false; }));
  }
}
BENCHMARK(BM_PartBuildTree)->Unit(benchmark::kMillisecond);

static void BM_PartModelReset(benchmark::State& state) {
  fixture();
  const StickerListData data = read_sticker_list();
  const TreeNodes tree = build_sticker_tree(data.rows, StickerSort::NameAz, _get_folders(FOLDER_TYPE_STICKER), {},
                                            false, [](const QString&) { return false; });
  LibraryTreeModel model;
  // The same const tree is handed in each time, so the model can't move its nodes out, and any
  // copying counts as part of the reset.
  for (auto _ : state) model.set_tree(tree);
}
BENCHMARK(BM_PartModelReset)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application object must exist before the benchmarks run, as some of them create a
  // QTreeView.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
