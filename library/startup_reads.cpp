#include "library/startup_reads.h"

#include <system_error>
#include <utility>

#include "core/db.h"
#include "core/settings.h"
#include "library/folder_record.h"

namespace tavorin {

namespace {
// Whatever a worker's read throws (a lock held past the wait, a damaged page, a row that does not parse)
// leaves the value out; the main thread's own read meets the same fault and answers for it.
template <typename T, typename Read>
std::optional<T> quietly(Read read) {
  try {
    return read();
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::int64_t> data_version(Connection& conn) {
  return quietly<std::int64_t>([&] { return conn.query_int("PRAGMA data_version").value(); });
}

constexpr int IMAGE_ANSWERS_WAIT_MS = 100;
constexpr int IMAGE_ANSWERS_SLICE_MS = 2;

}  // namespace

StartupReads::Reader StartupReads::Reader::open() {
  Reader r;
  r.conn = quietly<Connection>([] { return get_worker_conn(); });
  if (r.conn) r.version = data_version(*r.conn);
  return r;
}

bool StartupReads::Reader::unchanged() {
  if (!conn || !version) return false;
  // Never a second wait for a lock: a file held now counts as changed, and the main thread's own read
  // waits what is left of start-up's one wait.
  if (!quietly<bool>([&] { return conn->exec("PRAGMA busy_timeout=0"), true; })) return false;
  const std::optional<std::int64_t> now = data_version(*conn);
  return now && *now == *version;
}

StartupReads::StartupReads() {
  // No thread to be had (a system at its limits) means no reading ahead: the main thread reads as ever.
  try {
    start_workers();
  } catch (const std::system_error&) {
  }
}

void StartupReads::start_workers() {
  // The sticker list is the long read: it has a worker of its own, and its image check starts the moment
  // its paths are known.
  stickers_future_ = std::async(std::launch::async, [asked = stickers_asked_] {
    Stickers out{Reader::open(), std::nullopt};
    if (!out.reader.version) return out;
    out.value = quietly<StartupStickers>([&] {
      Connection& conn = *out.reader.conn;
      StartupStickers s{read_sticker_list(conn), nullptr, std::nullopt, std::nullopt};
      s.images = ImageCheckInFlight::start(sticker_image_paths(s.list.rows));
      std::vector<FolderRecord> folders = _get_folders(conn, FOLDER_TYPE_STICKER);
      const QString sort_key = setting_text(conn, "sticker_sort");
      // A local folder answers in a few milliseconds, and the list is then drawn once with its marks;
      // a slow share is not waited for, and its answers mark the rows when they come.
      for (int waited = 0; waited < IMAGE_ANSWERS_WAIT_MS && !*asked && !s.answers; waited += IMAGE_ANSWERS_SLICE_MS)
        s.answers = s.images->wait_for(IMAGE_ANSWERS_SLICE_MS);
      s.drawing = draw_loaded_stickers(s.list.rows, std::move(folders), sort_key, s.answers);
      return s;
    });
    return out;
  });
  // The tags and brands go first: the forms' chip editors ask for them while they are built.
  tags_and_kits_future_ = std::async(std::launch::async, [] {
    TagsAndKits out{Reader::open(), std::nullopt, std::nullopt};
    if (!out.reader.version) return out;
    out.catalogs = quietly<TagCatalogPair>([&] { return read_tag_catalogs(*out.reader.conn); });
    out.kits = quietly<StartupKits>([&] {
      Connection& conn = *out.reader.conn;
      StartupKits k{read_kit_rows(conn), std::nullopt};
      k.drawing = draw_loaded_kits(k.rows, _get_folders(conn, FOLDER_TYPE_KIT), setting_text(conn, "kit_sort"));
      return k;
    });
    return out;
  });
}

StartupReads::~StartupReads() {
  if (stickers_future_.valid()) stickers_future_.wait();
  if (tags_and_kits_future_.valid()) tags_and_kits_future_.wait();
}

StartupReads::Stickers& StartupReads::stickers() {
  *stickers_asked_ = true;
  if (!stickers_) stickers_ = stickers_future_.valid() ? stickers_future_.get() : Stickers{};
  return *stickers_;
}

StartupReads::TagsAndKits& StartupReads::tags_and_kits() {
  if (!tags_and_kits_) tags_and_kits_ = tags_and_kits_future_.valid() ? tags_and_kits_future_.get() : TagsAndKits{};
  return *tags_and_kits_;
}

std::optional<TagCatalogPair> StartupReads::take_tag_catalogs() {
  TagsAndKits& t = tags_and_kits();
  std::optional<TagCatalogPair> out = std::exchange(t.catalogs, std::nullopt);
  if (!out || !t.reader.unchanged()) return std::nullopt;
  return out;
}

void StartupReads::settle_lists() {
  settled_ = true;
  if (!stickers().reader.unchanged()) stickers().value.reset();
  if (!tags_and_kits().reader.unchanged()) tags_and_kits().kits.reset();
}

std::optional<StartupStickers> StartupReads::take_sticker_list() {
  if (!settled_) return std::nullopt;
  return std::exchange(stickers().value, std::nullopt);
}

std::optional<StartupKits> StartupReads::take_kit_list() {
  if (!settled_) return std::nullopt;
  return std::exchange(tags_and_kits().kits, std::nullopt);
}

}  // namespace tavorin
