#pragma once
// What the window shows first, read on worker threads while the window is built: the sticker list (its
// image check begins as soon as it is read), the kit list, and the tags and brands in use. Each is taken
// once. A read that failed, or one the file has changed under since, gives nothing: the taker reads on
// the main thread as it always did, so a failure is reported, waited out or logged exactly as before.
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "core/sqlite_db.h"
#include "library/image_exists.h"
#include "library/kit_list.h"
#include "library/kit_list_state.h"
#include "library/sticker_list.h"
#include "library/sticker_list_state.h"
#include "library/tag_list.h"

namespace tavorin {

struct StartupStickers {
  StickerListData list;
  std::shared_ptr<ImageCheckInFlight> images;
  // The image answers, when they came before the list was drawn, and the drawing made with them.
  std::optional<ImageExistsMap> answers;
  std::optional<LoadedDrawing> drawing;
};

struct StartupKits {
  std::vector<KitListRow> rows;
  std::optional<LoadedDrawing> drawing;
};

class StartupReads {
 public:
  // The store is ready (prepare_program has run).
  StartupReads();
  // Waits for the reads still running; never for the image check.
  ~StartupReads();
  StartupReads(const StartupReads&) = delete;
  StartupReads& operator=(const StartupReads&) = delete;

  // While the window is built, before any write of this run.
  std::optional<TagCatalogPair> take_tag_catalogs();
  // Once the window is built, before this run's first write: whether anyone committed to the file since
  // the lists were read. A list taken after that is good only if nobody had.
  void settle_lists();
  std::optional<StartupStickers> take_sticker_list();
  std::optional<StartupKits> take_kit_list();

 private:
  // A worker's connection and the file's data version as it found it before reading: another commit
  // since, by any connection of any process, gives another version.
  struct Reader {
    std::optional<Connection> conn;
    std::optional<std::int64_t> version;
    static Reader open();
    bool unchanged();
  };
  void start_workers();
  struct Stickers {
    Reader reader;
    std::optional<StartupStickers> value;
  };
  struct TagsAndKits {
    Reader reader;
    std::optional<TagCatalogPair> catalogs;
    std::optional<StartupKits> kits;
  };
  Stickers& stickers();
  TagsAndKits& tags_and_kits();

  // Set once the main thread waits for the sticker list: the worker stops waiting for image answers.
  std::shared_ptr<std::atomic<bool>> stickers_asked_ = std::make_shared<std::atomic<bool>>(false);
  std::future<Stickers> stickers_future_;
  std::future<TagsAndKits> tags_and_kits_future_;
  std::optional<Stickers> stickers_;
  std::optional<TagsAndKits> tags_and_kits_;
  bool settled_ = false;
};

}  // namespace tavorin
