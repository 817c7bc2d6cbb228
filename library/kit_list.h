#pragma once
// The kit list as the tree shows it: the list rows, the six sort keys and the immediate filter.
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/sqlite_db.h"
#include "library/sticker_list.h"

#include "library/kit_record.h"

namespace tavorin {

// One kit in `all_kits` / `kits`.
// A row of the kit list is the whole kit record, read by column name.
using KitListRow = KitRecord;

// Every kit, in ascending id, on one connection.
std::vector<KitListRow> read_kit_rows();
std::vector<KitListRow> read_kit_rows(Connection& conn);

enum class KitSort { NameAz, NameZa, BarcodeAz, Locked, Newest, Oldest, Given };
KitSort kit_sort_from_key(const QString& key);  // unknown keys keep the given order
const std::vector<SortChoice>& kit_sort_choices();

// `_sort_kit_list`: stable, so equal rows keep their order.
std::vector<KitListRow> _sort_kit_list(std::vector<KitListRow> rows, KitSort sort);

// The barcode is not searched.
using KitFilter = ListFilter;
std::vector<KitListRow> filter_kit_rows(const std::vector<KitListRow>& rows, const KitFilter& filter);

}  // namespace tavorin
