#pragma once
// The kit list as the tree shows it: the list rows, the six sort keys and the immediate filter.
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/sqlite_db.h"
#include "library/sticker_list.h"

namespace tavorin {

// One kit in `all_kits` / `kits`.
struct KitListRow {
  std::int64_t id = 0;
  QString name;
  std::optional<QString> barcode;         // NULL stays none
  bool locked = false;
  QString tags;                           // NULL reads as empty
  std::optional<std::int64_t> folder_id;  // NULL: top level
  QString brands;                         // NULL reads as empty
  std::int64_t bonus_qty = 1;             // NULL reads as 1
  QString notes;                          // NULL reads as empty
  std::optional<QString> qty_presets;     // own presets as stored; NULL stays none
  bool bonus_on = false;                  // NULL reads as 0
  static KitListRow from_row(const Row& r);
};

// Every kit, in ascending id, on one connection.
std::vector<KitListRow> read_kit_rows();

enum class KitSort { NameAz, NameZa, BarcodeAz, Locked, Newest, Oldest, Given };
KitSort kit_sort_from_key(const QString& key);  // unknown keys keep the given order
const std::vector<SortChoice>& kit_sort_choices();

// `_sort_kit_list`: stable, so equal rows keep their order.
std::vector<KitListRow> _sort_kit_list(std::vector<KitListRow> rows, KitSort sort);

struct KitFilter {
  QString search_text;  // lower-cased, never trimmed; the barcode is not searched
  QSet<QString> brands;
  QSet<QString> tags;
  bool force_expand() const { return !search_text.isEmpty(); }
};
std::vector<KitListRow> filter_kit_rows(const std::vector<KitListRow>& rows, const KitFilter& filter);

}  // namespace tavorin
