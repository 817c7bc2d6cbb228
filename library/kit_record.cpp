/*
 * Stores, reads and deletes kits together with their items. kit_save_problem checks a form against
 * the loaded names without touching the store; write_kit writes the kit row and its whole item
 * list in one transaction and reports a taken barcode or a vanished kit as a status. The reads
 * build their records by column name, so the order of the columns does not matter.
 */
#include "library/kit_record.h"

#include <sqlite3.h>

#include "core/db.h"

namespace tavorin {

KitRecord KitRecord::from_row(const Row& r) {
  KitRecord k;
  k.id = r.int64("id");
  k.name = r.text("name");
  k.barcode = r.opt_text("barcode");
  k.locked = r.int64("locked") != 0;
  k.tags = r.text("tags");
  k.brands = r.text("brands");
  k.folder_id = r.opt_int64("folder_id");
  k.notes = r.text("notes");
  k.bonus_qty = r.int64("bonus_qty", 1);
  // A stored 0 becomes 1, the field's own default; other values pass as they are.
  if (k.bonus_qty == 0) k.bonus_qty = 1;
  k.bonus_on = r.int64("bonus_on") != 0;
  const auto presets = r.opt_text("qty_presets");
  k.qty_presets = parse_own_presets(presets);
  // A stored text with no whole-number part still means an own (empty) list; NULL or empty means none.
  if (!k.qty_presets && presets && !presets->trimmed().isEmpty()) k.qty_presets = std::vector<std::int64_t>{};
  return k;
}

std::optional<Problem> kit_save_problem(const KitFields& f, std::size_t item_count, const std::vector<NamedId>& loaded,
                                        std::optional<std::int64_t> current_id) {
  if (f.name.isEmpty() || item_count == 0) {
    return Problem{QStringLiteral("Missing Info"), QStringLiteral("Please fill in a name and add at least one sticker.")};
  }
  for (const NamedId& k : loaded) {
    // The kit being edited is left out, or saving it under its unchanged name would count as a
    // duplicate.
    if (current_id && k.id == *current_id) continue;
    if (k.name.compare(f.name, Qt::CaseInsensitive) == 0) {
      return Problem{QStringLiteral("Duplicate Name"),
                     QStringLiteral("A kit named \"%1\" already exists.\nPlease choose a unique name.").arg(f.name)};
    }
  }
  return std::nullopt;
}

Problem duplicate_barcode_problem(const QString& barcode) {
  return Problem{QStringLiteral("Duplicate Barcode"),
                 QStringLiteral("Barcode '%1' is already used by another kit.").arg(barcode)};
}

KitSaveResult write_kit(const KitFields& f, const std::vector<KitItemEntry>& items, std::optional<std::int64_t> id) {
  // NULL rather than empty text: a UNIQUE index accepts many NULLs but just one empty string, so a
  // second kit without a barcode would fail.
  const std::optional<QString> barcode = f.barcode.isEmpty() ? std::nullopt : std::optional<QString>(f.barcode);
  // The order matches the placeholders of both statements below; the UPDATE adds the id last for
  // its WHERE. folder_id is in neither, so an edit leaves the kit in its folder.
  const std::vector<Bind> values{f.name, barcode, f.locked, f.tags, f.brands, f.notes, f.bonus_qty,
                                 join_own_presets(f.qty_presets), f.bonus_on};
  Connection conn = get_conn();
  KitSaveResult result;
  conn.begin();
  try {
    if (id) {
      std::vector<Bind> with_id = values;
      with_id.emplace_back(*id);
      conn.exec(
          "UPDATE kits SET name=?, barcode=?, locked=?, tags=?, brands=?, notes=?, bonus_qty=?, qty_presets=?, "
          "bonus_on=? WHERE id=?",
          with_id);
      // SQLite counts a matched row even when its values stay the same, so 0 means the kit is
      // gone. The count has to be read before the DELETE replaces it.
      if (conn.changes() == 0) {
        conn.rollback();
        return {KitSaveResult::Status::Gone, *id};
      }
      conn.exec("DELETE FROM kit_items WHERE kit_id = ?", {*id});
      result.id = *id;
    } else {
      conn.exec(
          "INSERT INTO kits (name, barcode, locked, tags, brands, notes, bonus_qty, qty_presets, bonus_on) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
          values);
      result.id = conn.last_insert_rowid();
    }
    // Inserted in list order, since read_kit_items gives the items back by ascending id.
    for (const KitItemEntry& e : items) {
      conn.exec("INSERT INTO kit_items (kit_id, sticker_id, quantity) VALUES (?, ?, ?)",
                {result.id, e.sticker_id, e.quantity});
    }
    conn.commit();
  } catch (const DbError& e) {
    conn.rollback();
    // The low byte of an extended code is the primary one: 2067 (SQLITE_CONSTRAINT_UNIQUE) & 0xff
    // = 19 (SQLITE_CONSTRAINT). The text tells the barcode from other constraints, which are
    // thrown on.
    if ((e.code() & 0xff) == SQLITE_CONSTRAINT && e.text().contains(QLatin1String("kits.barcode"))) {
      return {KitSaveResult::Status::DuplicateBarcode, id.value_or(0)};
    }
    throw;
  }
  return result;
}

std::optional<KitRecord> read_kit(std::int64_t id) {
  Connection conn = get_conn();
  Statement st = conn.prepare("SELECT * FROM kits WHERE id = ?", {id});
  if (!st.step()) return std::nullopt;
  return KitRecord::from_row(st.row());
}

std::vector<KitItemRecord> read_kit_items(std::int64_t kit_id) {
  Connection conn = get_conn();
  Statement st = conn.prepare(
      "SELECT ki.id AS id, ki.kit_id AS kit_id, ki.sticker_id AS sticker_id, ki.quantity AS quantity, "
      "s.name AS sticker_name FROM kit_items ki JOIN stickers s ON s.id = ki.sticker_id "
      "WHERE ki.kit_id = ? ORDER BY ki.id",
      {kit_id});
  std::vector<KitItemRecord> items;
  while (st.step()) {
    const Row r = st.row();
    items.push_back({r.int64("id"), r.int64("kit_id"), r.int64("sticker_id"), r.int64("quantity", 1),
                     r.text("sticker_name")});
  }
  return items;
}

// NULL never equals a bound text in SQL, so kits without a barcode are not found here.
std::optional<KitRecord> find_kit_by_barcode(const QString& barcode) {
  Connection conn = get_conn();
  // The UNIQUE index compares with BINARY collation: exact and case-sensitive.
  Statement st = conn.prepare("SELECT * FROM kits WHERE barcode = ?", {barcode});
  if (!st.step()) return std::nullopt;
  return KitRecord::from_row(st.row());
}

void delete_kit_row(std::int64_t id) {
  Connection conn = get_conn();
  // Both deletes take effect or neither does; the items go first so that none is left pointing at
  // a missing kit.
  in_transaction(conn, [&] {
    conn.exec("DELETE FROM kit_items WHERE kit_id = ?", {id});
    conn.exec("DELETE FROM kits WHERE id = ?", {id});
  });
}

}  // namespace tavorin
