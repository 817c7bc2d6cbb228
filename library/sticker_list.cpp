/*
 * Reads the stickers table into list rows, then sorts, filters and searches those rows in memory.
 * A load takes the rows and the design barcode index over one connection; the sorting, filtering
 * and name lookup work on the vectors they are given and touch no database. Sorting first yields
 * positions, and _sort_sticker_list moves the rows into that order. StickerFoldersCache keeps its
 * folders between calls and reads them again only when marked stale.
 */
#include "library/sticker_list.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <numeric>

#include "core/db.h"
#include "library/tag_list.h"

namespace tavorin {

namespace {
// The columns of one sticker query, found by name once: a list read asks for eleven of them on every row.
struct StickerColumns {
  // Positions within the result of one query; they do not fit a statement that selects its columns
  // in another order.
  int id, name, printer, quantity, locked, tags, folder_id, image_path, brands, notes, local_only;
  explicit StickerColumns(const Row& r)
      : id(r.index("id")), name(r.index("name")), printer(r.index("printer")), quantity(r.index("quantity")),
        locked(r.index("locked")), tags(r.index("tags")), folder_id(r.index("folder_id")),
        image_path(r.index("image_path")), brands(r.index("brands")), notes(r.index("notes")),
        local_only(r.index("local_only")) {}
};

// The texts of a column that most rows share (a printer, a set of tags): rows that store the same bytes
// share one QString. Only the first few distinct texts are kept, so a column of all-different texts
// costs one lookup a row and no more memory.
class SharedTexts {
 public:
  // Empty bytes give an empty QString without a lookup. A known text returns the stored QString,
  // whose characters Qt shares between copies, so nothing is decoded again.
  QString get(std::string_view bytes) {
    if (bytes.empty()) return QString();
    const auto it = texts_.find(bytes);
    if (it != texts_.end()) return it->second;
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (texts_.size() < KEPT) texts_.emplace(std::string(bytes), text);
    return text;
  }

 private:
  // With 256 texts stored, the 257th distinct one is decoded afresh on every row that has it,
  // while the first 256 are still found.
  static constexpr std::size_t KEPT = 256;
  // is_transparent together with std::equal_to<> lets find take the string_view itself, so a hit
  // builds no std::string.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, QString, Hash, std::equal_to<>> texts_;
};

// One pool per column, so a table with many different tags cannot use up the room for printers.
struct SharedColumns {
  SharedTexts printer, tags, brands;
};

// shared may be null, as it is for a single row; the texts are then decoded directly. The second
// argument of int64_at stands in for NULL: a missing quantity reads as 1, a missing flag as 0.
StickerListRow sticker_list_row(const Row& r, const StickerColumns& c, SharedColumns* shared = nullptr) {
  StickerListRow s;
  s.id = r.int64_at(c.id, 0);
  s.name = r.text_at(c.name);
  s.quantity = r.int64_at(c.quantity, 1);
  s.locked = r.int64_at(c.locked, 0) != 0;
  s.folder_id = r.opt_int64_at(c.folder_id);
  s.image_path = r.text_at(c.image_path);
  s.notes = r.text_at(c.notes);
  s.local_only = r.int64_at(c.local_only, 0) != 0;
  if (shared) {
    s.printer = shared->printer.get(r.bytes_at(c.printer));
    s.tags = shared->tags.get(r.bytes_at(c.tags));
    s.brands = shared->brands.get(r.bytes_at(c.brands));
  } else {
    s.printer = r.text_at(c.printer);
    s.tags = r.text_at(c.tags);
    s.brands = r.text_at(c.brands);
  }
  return s;
}
}  // namespace

// Looks up all the columns by name on each call, so it suits single rows; read_sticker_rows does
// that lookup once for the whole query.
StickerListRow StickerListRow::from_row(const Row& r) { return sticker_list_row(r, StickerColumns(r)); }

std::vector<StickerListRow> read_sticker_rows(Connection& conn) {
  Statement st = conn.prepare(
      "SELECT id, name, printer, quantity, locked, tags, folder_id, image_path, brands, notes, local_only "
      "FROM stickers");
  std::vector<StickerListRow> out;
  // Taken once, before the first step: the same Row then reads whichever row the statement stands
  // on, which keeps the column lookup out of the loop.
  const Row r = st.row();
  const StickerColumns columns(r);
  SharedColumns shared;
  while (st.step()) out.push_back(sticker_list_row(r, columns, &shared));
  return out;
}

StickerListData read_sticker_list() {
  Connection conn = get_conn();
  return read_sticker_list(conn);
}

QStringList sticker_image_paths(const std::vector<StickerListRow>& rows) {
  QStringList paths;
  paths.reserve(qsizetype(rows.size()));
  for (const StickerListRow& r : rows) {
    // Stickers that share an image each add its path, so the list can hold duplicates.
    if (!r.image_path.isEmpty()) paths << r.image_path;
  }
  return paths;
}

StickerListData read_sticker_list(Connection& conn) {
  StickerListData d;
  d.rows = read_sticker_rows(conn);
  d.barcode_index = read_design_barcode_index(conn);
  return d;
}

const std::vector<FolderRecord>& StickerFoldersCache::get() {
  if (!stale_) return folders_.last();
  const auto& folders = folders_.read([] { return _get_folders(FOLDER_TYPE_STICKER); }, QStringLiteral("The sticker folders"));
  // Only a successful read clears the mark; after a failed one the next call tries again.
  stale_ = !folders_.ok();
  return folders;
}

StickerSort sticker_sort_from_key(const QString& key) {
  // These keys must match those in sticker_sort_choices: a chooser key absent here would silently
  // give the database order.
  static const QHash<QString, StickerSort> by_key{
      {QStringLiteral("name_az"), StickerSort::NameAz},   {QStringLiteral("name_za"), StickerSort::NameZa},
      {QStringLiteral("printer_az"), StickerSort::PrinterAz}, {QStringLiteral("qty_desc"), StickerSort::QtyDesc},
      {QStringLiteral("qty_asc"), StickerSort::QtyAsc},   {QStringLiteral("locked"), StickerSort::Locked},
      {QStringLiteral("newest"), StickerSort::Newest},    {QStringLiteral("oldest"), StickerSort::Oldest}};
  return by_key.value(key, StickerSort::Database);
}

const std::vector<SortChoice>& sticker_sort_choices() {
  static const std::vector<SortChoice> v{
      {"Name A → Z", "name_az"},      {"Name Z → A", "name_za"},      {"Printer A → Z", "printer_az"},
      {"Qty High → Low", "qty_desc"}, {"Qty Low → High", "qty_asc"}, {"Locked First", "locked"},
      {"Newest Added", "newest"},     {"Oldest Added", "oldest"}};
  return v;
}

namespace {
// Each lower-cased key is computed once per row, not once per comparison.
std::vector<QString> lower_keys(const std::vector<StickerListRow>& rows, QString StickerListRow::*field) {
  std::vector<QString> keys;
  keys.reserve(rows.size());
  for (const StickerListRow& r : rows) keys.push_back((r.*field).toLower());
  return keys;
}
}  // namespace

// Element p of the result is the index of the row to show at place p. Names "b", "A", "a" give {1,
// 2, 0} for NameAz and {0, 1, 2} for NameZa: "A" and "a" have equal keys, so they keep their given
// order both ways.
std::vector<std::size_t> sticker_sort_order(const std::vector<StickerListRow>& rows, StickerSort sort) {
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto by = [&](auto less) { std::stable_sort(order.begin(), order.end(), less); };
  switch (sort) {
    case StickerSort::NameAz:
    case StickerSort::NameZa:
    case StickerSort::Locked: {
      const auto k = lower_keys(rows, &StickerListRow::name);
      if (sort == StickerSort::NameAz) by([&](auto a, auto b) { return k[a] < k[b]; });
      else if (sort == StickerSort::NameZa) by([&](auto a, auto b) { return k[a] > k[b]; });
      else
        by([&](auto a, auto b) {
          // When just one of the two is locked, a goes first exactly if it is the locked one;
          // otherwise the name decides.
          if (rows[a].locked != rows[b].locked) return rows[a].locked;
          return k[a] < k[b];
        });
      break;
    }
    // Stickers of one printer stay in the order given; the name is not a second key.
    case StickerSort::PrinterAz: {
      const auto k = lower_keys(rows, &StickerListRow::printer);
      by([&](auto a, auto b) { return k[a] < k[b]; });
      break;
    }
    case StickerSort::QtyDesc: by([&](auto a, auto b) { return rows[a].quantity > rows[b].quantity; }); break;
    case StickerSort::QtyAsc: by([&](auto a, auto b) { return rows[a].quantity < rows[b].quantity; }); break;
    // Age is judged by id, so a higher id counts as newer.
    case StickerSort::Newest: by([&](auto a, auto b) { return rows[a].id > rows[b].id; }); break;
    case StickerSort::Oldest: by([&](auto a, auto b) { return rows[a].id < rows[b].id; }); break;
    case StickerSort::Database: break;
  }
  return order;
}

std::vector<StickerListRow> _sort_sticker_list(std::vector<StickerListRow> rows, StickerSort sort) {
  std::vector<StickerListRow> out;
  out.reserve(rows.size());
  // Each index occurs once in the order, so no row is moved from twice, and the order is complete
  // before the first move.
  for (std::size_t i : sticker_sort_order(rows, sort)) out.push_back(std::move(rows[i]));
  return out;
}

std::vector<StickerListRow> filter_sticker_rows(const std::vector<StickerListRow>& rows, const StickerFilter& filter,
                                                const DesignBarcodeIndex& barcode_index) {
  // Lower-cased but not trimmed, so spaces in the search text count. Names and notes are
  // lower-cased to match; the barcode text is compared as the index holds it.
  const QString query = filter.search_text.toLower();
  std::vector<StickerListRow> out;
  out.reserve(rows.size());
  for (const StickerListRow& r : rows) {
    if (!query.isEmpty()) {
      const bool hit = r.name.toLower().contains(query) || r.notes.toLower().contains(query) ||
                       barcode_index.value(r.id).contains(query);
      if (!hit) continue;
    }
    if (!tag_list_has_all(r.brands, filter.brands) || !tag_list_has_all(r.tags, filter.tags)) continue;
    out.push_back(r);
  }
  return out;
}

std::optional<std::size_t> find_sticker_by_name(const std::vector<StickerListRow>& rows, const QString& query) {
  const QString q = query.trimmed();
  if (q.isEmpty()) return std::nullopt;
  // Two passes, so an equal name further down beats an earlier partial match: with "Blue cat" and
  // "Cat", the query "cat" gives 1, while "ca" gives 0.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name.compare(q, Qt::CaseInsensitive) == 0) return i;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name.contains(q, Qt::CaseInsensitive)) return i;
  }
  return std::nullopt;
}

}  // namespace tavorin
