#pragma once
// Kit rows and their items: one transaction per save, items in list order, barcodes unique and exact.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/sqlite_db.h"
#include "library/sticker_record.h"

namespace tavorin {

struct KitRecord {
  std::int64_t id = 0;
  QString name;
  std::optional<QString> barcode;
  bool locked = false;
  QString tags;
  QString brands;
  std::optional<std::int64_t> folder_id;
  QString notes;
  std::int64_t bonus_qty = 1;
  bool bonus_on = false;
  std::optional<std::vector<std::int64_t>> qty_presets;
  static KitRecord from_row(const Row& r);
};

struct KitItemRecord {
  std::int64_t id = 0;
  std::int64_t kit_id = 0;
  std::int64_t sticker_id = 0;
  std::int64_t quantity = 1;
  QString sticker_name;  // from the join with stickers
};

// One entry of the form's item list.
struct KitItemEntry {
  std::int64_t sticker_id = 0;
  std::int64_t quantity = 1;
};

struct KitFields {
  QString name;
  QString barcode;  // trimmed; empty is stored as NULL
  bool locked = false;
  QString tags;
  QString brands;
  QString notes;
  std::int64_t bonus_qty = 1;
  std::optional<std::vector<std::int64_t>> qty_presets;
  bool bonus_on = false;
};

std::optional<Problem> kit_save_problem(const KitFields& f, std::size_t item_count, const std::vector<NamedId>& loaded,
                                        std::optional<std::int64_t> current_id);

struct KitSaveResult {
  enum class Status { Saved, DuplicateBarcode, Gone } status = Status::Saved;
  std::int64_t id = 0;
};
// Stores the kit and replaces its items, all in one transaction. A barcode another kit holds, or an
// UPDATE of a kit another PC deleted, rolls everything back (no orphan items). Other failures throw DbError.
// What the kit form held when its kit was loaded.
struct KitLoaded {
  KitFields fields;
  std::vector<KitItemEntry> items;
};
// With loaded, an UPDATE writes only what this form changed since: the fields it changed, and of the
// items the ones it added, removed or gave another quantity; the rest keep what the file holds now.
KitSaveResult write_kit(const KitFields& f, const std::vector<KitItemEntry>& items, std::optional<std::int64_t> id,
                        const KitLoaded* loaded = nullptr);
Problem duplicate_barcode_problem(const QString& barcode);

std::optional<KitRecord> read_kit(std::int64_t id);
// Items whose sticker still exists, in ascending item id (the list order of the last save).
std::vector<KitItemRecord> read_kit_items(std::int64_t kit_id);
// The kit whose barcode equals the text exactly (case-sensitive), or none.
std::optional<KitRecord> find_kit_by_barcode(const QString& barcode);
void delete_kit_row(std::int64_t id);

}  // namespace tavorin
