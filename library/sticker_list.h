#pragma once
// The sticker list as the tree shows it: the list rows, their eight sort orders, the search and pill
// filter, and the name box's lookup.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/sqlite_db.h"
#include "library/design_barcode_index.h"
#include "library/folder_record.h"
#include "library/last_good_read.h"
#include "library/library_list.h"

namespace tavorin {

// One sticker in `all_stickers` / `stickers`.
struct StickerListRow {
  std::int64_t id = 0;
  QString name;
  QString printer;
  std::int64_t quantity = 1;  // NULL reads as 1, as the form does
  bool locked = false;
  QString tags;                          // NULL reads as empty
  std::optional<std::int64_t> folder_id;
  QString image_path;                    // NULL reads as empty
  QString brands;                        // NULL reads as empty
  QString notes;                         // NULL reads as empty
  bool local_only = false;               // NULL reads as 0
  static StickerListRow from_row(const Row& r);
};

// Every sticker, in the order the database returns them (no ORDER BY).
std::vector<StickerListRow> read_sticker_rows(Connection& conn);

// What `load_stickers` reads on its one connection: the rows, then the design barcode index.
struct StickerListData {
  std::vector<StickerListRow> rows;
  DesignBarcodeIndex barcode_index;
};
StickerListData read_sticker_list();
StickerListData read_sticker_list(Connection& conn);
// Every non-empty image path of the rows, for the image check.
QStringList sticker_image_paths(const std::vector<StickerListRow>& rows);

// `_sticker_folders_cache`: emptied by every load, read again by the first render after it.
class StickerFoldersCache {
 public:
  // A load empties the cache: the next drawing reads the folders again. Until one such read goes through,
  // the folders read last are drawn.
  void clear() { stale_ = true; }
  const std::vector<FolderRecord>& get();
  // Folders read elsewhere with the rows of this load, as good as the first drawing's read.
  void set(std::vector<FolderRecord> folders) {
    folders_.set(std::move(folders));
    stale_ = false;
  }

 private:
  LastGoodRead<std::vector<FolderRecord>> folders_;
  bool stale_ = true;
};

enum class StickerSort { NameAz, NameZa, PrinterAz, QtyDesc, QtyAsc, Locked, Newest, Oldest, Database };
StickerSort sticker_sort_from_key(const QString& key);  // unknown keys keep the database order

struct SortChoice {
  const char* label;
  const char* key;
};
// The sort chooser's labels and keys, in chooser order.
const std::vector<SortChoice>& sticker_sort_choices();

// `_sort_sticker_list`: a stable sort, so equal keys stay in database order.
std::vector<StickerListRow> _sort_sticker_list(std::vector<StickerListRow> rows, StickerSort sort);
// The same order as positions into rows, for a drawing that must not copy them.
std::vector<std::size_t> sticker_sort_order(const std::vector<StickerListRow>& rows, StickerSort sort);

using StickerFilter = ListFilter;

// The rows of `_do_filter_stickers`: the query in the name, the notes or the design barcode text, then
// every active brand and every active tag, compared exactly. Keeps the given order.
std::vector<StickerListRow> filter_sticker_rows(const std::vector<StickerListRow>& rows, const StickerFilter& filter,
                                                const DesignBarcodeIndex& barcode_index);

// `load_sticker_by_name`'s match: the first row (database order) whose name equals the trimmed query
// ignoring case, else the first that contains it; none for an empty query or no match.
std::optional<std::size_t> find_sticker_by_name(const std::vector<StickerListRow>& rows, const QString& query);

}  // namespace tavorin
