/*
 * Keeps finished pages in memory under a key made of everything that shaped them, so a changed
 * file or setting simply misses. A caller takes the key first, asks find(), and on a miss makes
 * the page and hands it to insert() under that same key. Were the key taken after reading, a file
 * rewritten in between would have its old picture kept under its new stamp.
 */
#include "printing/page_cache.h"

#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace tavorin {

namespace {
constexpr std::int64_t NS_PER_S = 1'000'000'000;

std::int64_t ns_of(const timespec& t) { return std::int64_t(t.tv_sec) * NS_PER_S + t.tv_nsec; }

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The edits as the compositor reads them: keys it does not know make no other page.
QString edits_key(ImageEdits edits) {
  // The record was passed by value, so the caller's edits keep their extra keys.
  edits.extra = nlohmann::ordered_json::object();
  return image_edits_to_text(edits);
}
}  // namespace

std::optional<FileStamp> file_stamp(const QString& path) {
  // stat() for nanosecond times: QFileInfo gives milliseconds and no change time.
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return FileStamp{std::int64_t(st.st_size), ns_of(st.st_mtim), ns_of(st.st_ctim), std::uint64_t(st.st_ino),
                   std::uint64_t(st.st_dev)};
}

// The device is left out of the hash but still compared by ==, so equal keys hash alike.
size_t qHash(const PageKey& key, size_t seed) {
  return qHashMulti(seed, key.image_path, key.file.size, key.file.mtime_ns, key.file.ctime_ns, key.file.inode,
                    key.edits, key.import_dpi, key.landscape, key.width, key.height, key.dpi_x, key.dpi_y);
}

PageCache::PageCache() : PageCache(Limits{}) {}

PageCache::PageCache(Limits limits) : limits_(limits), pages_(limits.max_bytes) {}

std::optional<PageKey> PageCache::key_for(const PageRecipe& recipe, const PrintablePage& page) const {
  const std::optional<FileStamp> file = file_stamp(recipe.image_path);
  if (!file) return std::nullopt;
  const std::int64_t now = now_ns();
  // The distance counts both ways, so a time slightly in the future is refused too. With the
  // default limits a change 1.5 s ago gives no key, one 3 s ago does.
  if (std::llabs(now - file->ctime_ns) < limits_.recent_change_ns || std::llabs(now - file->mtime_ns) < limits_.recent_change_ns)
    return std::nullopt;
  return PageKey{recipe.image_path, *file,       edits_key(recipe.edits), recipe.import_dpi, recipe.landscape,
                 page.width,        page.height, page.dpi_x,              page.dpi_y};
}

QImage PageCache::find(const PageKey& key) {
  const QImage* page = pages_.object(key);
  // The returned copy stays valid after the cache drops its own.
  return page ? *page : QImage();
}

void PageCache::insert(const PageKey& key, const QImage& bitmap) {
  if (bitmap.isNull()) return;
  // By default 256 MiB / 64 = 4 MiB: a 1 MiB page is charged 4 MiB, a 10 MiB page its full size.
  const qint64 share = limits_.max_bytes / std::max(1, limits_.max_pages);
  // The cache owns the new image, and deletes it at once if its cost exceeds the whole room.
  pages_.insert(key, new QImage(bitmap), std::max<qint64>(bitmap.sizeInBytes(), share));
}

PageCache& print_page_cache() {
  static PageCache cache;
  return cache;
}

}  // namespace tavorin
