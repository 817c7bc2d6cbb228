#pragma once
// The 1-bit pages of recent print actions. A station scans the same few kits all day: a page whose
// image file, edits, orientation and printer page are all as they were is sent again as it was made,
// instead of reading, composing and dithering its image once more.
#include <QCache>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

#include "platform/printer_port.h"
#include "printing/image_edits.h"
#include "printing/image_loader.h"

namespace tavorin {

// What makes a page apart from the printer: the image file and how it lies on the label.
struct PageRecipe {
  QString image_path;
  ImageEdits edits;
  int import_dpi = IMPORT_DPI_DEFAULT;  // vector and PDF images are read at this resolution
  bool landscape = false;               // composed on the swapped page, then turned onto the printer's
};

// A file as it is on disk now. A rewrite changes at least one of these: the change time moves also
// when a tool puts the old modification time back, and a file saved by renaming has a new inode.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> file_stamp(const QString& path);

// Everything a kept page was made from.
struct PageKey {
  QString image_path;
  FileStamp file;
  QString edits;  // the record as JSON, without the keys the compositor does not read
  int import_dpi = 0;
  bool landscape = false;
  int width = 0, height = 0, dpi_x = 0, dpi_y = 0;  // the printer's printable page
  bool operator==(const PageKey&) const = default;
};
size_t qHash(const PageKey& key, size_t seed = 0);

class PageCache {
 public:
  struct Limits {
    int max_pages = 64;
    qint64 max_bytes = 256ll * 1024 * 1024;
    // A file changed this recently may be written again within its file system's clock tick (two
    // seconds on FAT) with the same size and times: its pages are made afresh each time, not kept.
    std::int64_t recent_change_ns = 2'000'000'000;
  };

  PageCache();
  explicit PageCache(Limits limits);

  // The key of the recipe's page on this printer page, with the file as it is now; none when the
  // file cannot be looked at or changed too recently to be trusted. Take it before the file is read.
  std::optional<PageKey> key_for(const PageRecipe& recipe, const PrintablePage& page) const;
  // The page kept under key, or a null image. A page found is the last one to be dropped.
  QImage find(const PageKey& key);
  bool contains(const PageKey& key) const { return pages_.contains(key); }
  // Keeps a finished 1-bit page; the pages used longest ago make room.
  void insert(const PageKey& key, const QImage& bitmap);
  void clear() { pages_.clear(); }
  int size() const { return int(pages_.size()); }

 private:
  Limits limits_;
  // Each page costs its bytes, and at least its share of the room, so no more than max_pages stay.
  QCache<PageKey, QImage> pages_;
};

// The cache the print roads of the program share.
PageCache& print_page_cache();

}  // namespace tavorin
