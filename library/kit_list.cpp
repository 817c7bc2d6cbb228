/*
 * Reads the kits from the database and sorts or filters them in memory. The rows come in ascending
 * id, which is the order that unsorted lists and ties fall back on. Sort keys arrive as text from
 * the choices offered here and are mapped to KitSort before sorting. Filtering returns copies and
 * leaves the source rows as they are, so it can be repeated on the same loaded list.
 */
#include "library/kit_list.h"

#include <algorithm>
#include <numeric>

#include "core/db.h"
#include "library/tag_list.h"

namespace tavorin {

std::vector<KitListRow> read_kit_rows() {
  Connection conn = get_conn();
  return read_kit_rows(conn);
}

std::vector<KitListRow> read_kit_rows(Connection& conn) {
  Statement st = conn.prepare(
      "SELECT id, name, barcode, locked, tags, folder_id, brands, bonus_qty, notes, qty_presets, bonus_on "
      "FROM kits ORDER BY id");
  std::vector<KitListRow> out;
  while (st.step()) out.push_back(KitListRow::from_row(st.row()));
  return out;
}

KitSort kit_sort_from_key(const QString& key) {
  // These keys must match those in kit_sort_choices; a choice added only there would leave the
  // list in its given order.
  static const QHash<QString, KitSort> by_key{
      {QStringLiteral("name_az"), KitSort::NameAz},       {QStringLiteral("name_za"), KitSort::NameZa},
      {QStringLiteral("barcode_az"), KitSort::BarcodeAz}, {QStringLiteral("locked"), KitSort::Locked},
      {QStringLiteral("newest"), KitSort::Newest},        {QStringLiteral("oldest"), KitSort::Oldest}};
  return by_key.value(key, KitSort::Given);
}

const std::vector<SortChoice>& kit_sort_choices() {
  static const std::vector<SortChoice> v{{"Name A → Z", "name_az"},       {"Name Z → A", "name_za"},
                                         {"Barcode A → Z", "barcode_az"}, {"Locked First", "locked"},
                                         {"Newest Added", "newest"},      {"Oldest Added", "oldest"}};
  return v;
}

std::vector<KitListRow> _sort_kit_list(std::vector<KitListRow> rows, KitSort sort) {
  if (sort == KitSort::Given) return rows;
  // Lower-case keys are made once per row, not at every comparison. A kit without a barcode gets
  // an empty key and so comes first under BarcodeAz.
  std::vector<QString> name(rows.size()), barcode(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    name[i] = rows[i].name.toLower();
    barcode[i] = rows[i].barcode.value_or(QString()).toLower();
  }
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto less = [&](std::size_t a, std::size_t b) {
    switch (sort) {
      case KitSort::NameAz: return name[a] < name[b];
      case KitSort::NameZa: return name[a] > name[b];
      case KitSort::BarcodeAz: return barcode[a] < barcode[b];
      case KitSort::Locked:
        // Locked kits come first, each group by name: b unlocked, c locked, a locked becomes a, c,
        // b.
        if (rows[a].locked != rows[b].locked) return rows[a].locked;
        return name[a] < name[b];
      case KitSort::Newest: return rows[a].id > rows[b].id;
      case KitSort::Oldest: return rows[a].id < rows[b].id;
      case KitSort::Given: break;
    }
    return false;
  };
  std::stable_sort(order.begin(), order.end(), less);
  std::vector<KitListRow> out;
  out.reserve(rows.size());
  // Each index occurs once in order, so no row is moved from twice.
  for (std::size_t i : order) out.push_back(std::move(rows[i]));
  return out;
}

std::vector<KitListRow> filter_kit_rows(const std::vector<KitListRow>& rows, const KitFilter& filter) {
  const QString query = filter.search_text.toLower();
  std::vector<KitListRow> out;
  out.reserve(rows.size());
  for (const KitListRow& k : rows) {
    // The search text may be in the name or the notes; the brand and tag conditions below must
    // hold as well.
    if (!query.isEmpty() && !k.name.toLower().contains(query) && !k.notes.toLower().contains(query)) continue;
    if (!tag_list_has_all(k.brands, filter.brands) || !tag_list_has_all(k.tags, filter.tags)) continue;
    out.push_back(k);
  }
  return out;
}

}  // namespace tavorin
