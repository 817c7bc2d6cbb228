// Moving 1,000 selected stickers into a folder with 20,000 in the library: from the menu's Move (one
// transaction) to the tree drawn again with the moved rows, image answers included; and the same rows
// dropped by drag and drop. The store write alone is timed too, to see where the time goes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>

#include "core/theme_manager.h"
#include "library/tree_item_id.h"
#include "library/tree_moves.h"
#include "sticker_tab_fixture.h"

using namespace tavorin;
using tavorin::bench::fixture;

namespace {
constexpr int MOVED = 1000;

// Regular stickers (every 50th is private): ids 1001 to 2000 less the private ones, topped up beyond.
std::vector<std::int64_t> moved_ids() {
  std::vector<std::int64_t> ids;
  for (std::int64_t id = 1001; int(ids.size()) < MOVED; ++id)
    if (id % 50 != 0) ids.push_back(id);
  return ids;
}

// Two regular folders the rows go back and forth between, so every run really moves them.
std::int64_t folder_for(int n) { return n % 2 ? 11 : 12; }
}  // namespace

static void BM_MoveSelectedStickersIntoAFolderToRedrawnTree(benchmark::State& state) {
  auto& f = fixture();
  const std::vector<std::int64_t> ids = moved_ids();
  int n = 0;
  for (auto _ : state) {
    f.tab->pane()->_set_items_folder(ids, folder_for(++n));
    f.wait_for_images();
    f.tab->tree()->viewport()->repaint();
  }
  state.counters["stickers"] = double(bench::STICKERS);
  state.counters["moved"] = double(ids.size());
}
BENCHMARK(BM_MoveSelectedStickersIntoAFolderToRedrawnTree)->Unit(benchmark::kMillisecond);

static void BM_DropSelectedStickersOntoAFolderToRedrawnTree(benchmark::State& state) {
  auto& f = fixture();
  QStringList keys;
  for (std::int64_t id : moved_ids()) keys << sticker_key(id);
  int n = 0;
  for (auto _ : state) {
    f.tab->pane()->_move_tree_items(keys, folder_key(folder_for(++n)));
    f.wait_for_images();
    f.tab->tree()->viewport()->repaint();
  }
}
BENCHMARK(BM_DropSelectedStickersOntoAFolderToRedrawnTree)->Unit(benchmark::kMillisecond);

static void BM_SetItemsFolderStoreWriteOnly(benchmark::State& state) {
  fixture();
  const std::vector<std::int64_t> ids = moved_ids();
  int n = 0;
  for (auto _ : state) _set_items_folder(ids, folder_for(++n), ListKind::Sticker);
}
BENCHMARK(BM_SetItemsFolderStoreWriteOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  reset_TM();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
