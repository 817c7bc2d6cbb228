/*
 * Reads, checks, saves and deletes single kits together with their items. A save is checked
 * against the loaded kits first, then write_kit stores the fields and the item list in one
 * transaction. When the caller passes what the form had loaded, only the form's own changes are
 * laid over the stored kit, so changes made elsewhere in the meantime survive. Barcode uniqueness
 * is left to the database, and its refusal comes back as a status instead of an exception.
 */
#include "library/kit_record.h"

#include <QStringList>

#include <sqlite3.h>

#include "core/db.h"
#include "library/changed_columns.h"

namespace tavorin {

// Columns are looked up by name, so a column read here must also be in the SELECT of
// read_kit_rows, which lists its columns one by one.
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
  // A stored zero counts as one.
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
  // Missing input is reported before a duplicate name, so an empty name is never compared with the
  // loaded kits.
  if (f.name.isEmpty() || item_count == 0) {
    return Problem{QStringLiteral("Missing Info"), QStringLiteral("Please fill in a name and add at least one sticker.")};
  }
  for (const NamedId& k : loaded) {
    // A kit being edited may keep its own name. Without current_id the kit is new and every loaded
    // name counts, ignoring letter case.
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

namespace {
RecordColumns kit_columns(const KitFields& f) {
  // An empty barcode becomes NULL, because the UNIQUE index accepts many NULLs but only one empty
  // text.
  const std::optional<QString> barcode = f.barcode.isEmpty() ? std::nullopt : std::optional<QString>(f.barcode);
  // The order must match the column list of the INSERT in write_kit, which binds these values by
  // position. The folder is not among them, so saving an existing kit leaves it where it is filed.
  return {{"name", f.name},     {"barcode", barcode},     {"locked", f.locked},
          {"tags", f.tags},     {"brands", f.brands},     {"notes", f.notes},
          {"bonus_qty", f.bonus_qty}, {"qty_presets", join_own_presets(f.qty_presets)}, {"bonus_on", f.bonus_on}};
}

const KitItemEntry* find_item(const std::vector<KitItemEntry>& items, std::int64_t sticker_id) {
  for (const KitItemEntry& e : items)
    if (e.sticker_id == sticker_id) return &e;
  return nullptr;
}

// The file's items with this form's changes laid over them: its removals, its new quantities, and its
// additions at the end in the form's order. Items it left alone keep the file's quantity and presence.
std::vector<KitItemEntry> merged_items(const std::vector<KitItemEntry>& stored, const std::vector<KitItemEntry>& form,
                                       const std::vector<KitItemEntry>& loaded) {
  // Example: loaded A×1, B×2; form A×3, C×1; stored A×1, B×2, D×5. The result is A×3, D×5, C×1: A
  // takes the new quantity, B was removed in the form, D was added elsewhere and stays, and C
  // comes last.
  std::vector<KitItemEntry> out;
  for (const KitItemEntry& s : stored) {
    const KitItemEntry* was = find_item(loaded, s.sticker_id);
    const KitItemEntry* now = find_item(form, s.sticker_id);
    if (was && !now) continue;  // this form removed it
    if (find_item(out, s.sticker_id)) continue;
    KitItemEntry e = s;
    // A quantity the form did not touch gives way to the stored one: loaded 2, form 2, stored 7
    // stays 7.
    if (was && now && now->quantity != was->quantity) e.quantity = now->quantity;
    out.push_back(e);
  }
  for (const KitItemEntry& f : form) {
    // An item that was loaded but is no longer stored was removed elsewhere and is not brought
    // back. One added on both sides keeps the stored quantity.
    if (find_item(loaded, f.sticker_id) || find_item(out, f.sticker_id)) continue;
    out.push_back(f);  // this form added it
  }
  return out;
}

// One entry per sticker: the merge above keys items by their sticker.
bool one_item_per_sticker(const std::vector<KitItemEntry>& items) {
  for (std::size_t i = 0; i < items.size(); ++i)
    for (std::size_t j = i + 1; j < items.size(); ++j)
      if (items[i].sticker_id == items[j].sticker_id) return false;
  return true;
}
}  // namespace

// Without an id a new kit is inserted; with one the existing kit is updated. A null loaded skips
// the merge, and the form's item list replaces the stored one.
KitSaveResult write_kit(const KitFields& f, const std::vector<KitItemEntry>& items, std::optional<std::int64_t> id,
                        const KitLoaded* loaded) {
  const auto columns = kit_columns(f);
  std::vector<Bind> values;
  for (const auto& c : columns) values.push_back(c.second);
  // A list that names a sticker twice is written as the form holds it.
  if (loaded && (!one_item_per_sticker(items) || !one_item_per_sticker(loaded->items))) loaded = nullptr;
  Connection conn = get_conn();
  KitSaveResult result;
  conn.begin();
  try {
    std::vector<KitItemEntry> to_store = items;
    if (id) {
      const RecordColumns was = loaded ? kit_columns(loaded->fields) : RecordColumns{};
      auto [sets, changed] = changed_columns(columns, loaded ? &was : nullptr);
      // SET id=id when no field changed: the UPDATE still tells whether the kit is there.
      if (sets.isEmpty()) sets << QStringLiteral("id=id");
      // The id is bound last because the WHERE placeholder follows those of the SET list.
      changed.emplace_back(*id);
      const QByteArray sql = QStringLiteral("UPDATE kits SET %1 WHERE id=?").arg(sets.join(QStringLiteral(", "))).toUtf8();
      conn.exec(sql.constData(), changed);
      // No matched row means the kit was deleted. Returning here, before any item is written,
      // avoids storing items for a kit that does not exist.
      if (conn.changes() == 0) {
        conn.rollback();
        return {KitSaveResult::Status::Gone, *id};
      }
      if (loaded) {
        std::vector<KitItemEntry> stored;
        // Read after the UPDATE in the same transaction, which by then holds SQLite's write lock,
        // so no other connection can change the items before they are replaced below.
        Statement st = conn.prepare("SELECT sticker_id, quantity FROM kit_items WHERE kit_id = ? ORDER BY id", {*id});
        while (st.step()) stored.push_back({st.row().int64("sticker_id"), st.row().int64("quantity", 1)});
        to_store = one_item_per_sticker(stored) ? merged_items(stored, items, loaded->items) : items;
      }
      // All items are deleted and inserted again in the order of to_store, which is the order
      // read_kit_items returns them in by id.
      conn.exec("DELETE FROM kit_items WHERE kit_id = ?", {*id});
      result.id = *id;
    } else {
      conn.exec(
          "INSERT INTO kits (name, barcode, locked, tags, brands, notes, bonus_qty, qty_presets, bonus_on) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
          values);
      result.id = conn.last_insert_rowid();
    }
    for (const KitItemEntry& e : to_store) {
      conn.exec("INSERT INTO kit_items (kit_id, sticker_id, quantity) VALUES (?, ?, ?)",
                {result.id, e.sticker_id, e.quantity});
    }
    conn.commit();
  } catch (const DbError& e) {
    conn.rollback();
    // The low byte of an extended SQLite code is the primary one: the unique violation 2067 gives
    // 19, SQLITE_CONSTRAINT. The message names the column, which tells a taken barcode from other
    // constraint failures; those are thrown on.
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
  // The inner join leaves out items whose sticker no longer exists.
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

std::optional<KitRecord> find_kit_by_barcode(const QString& barcode) {
  // Empty text does not find kits that write_kit saved without a barcode, since those hold NULL
  // and "=" does not match NULL.
  Connection conn = get_conn();
  // The UNIQUE index compares with BINARY collation: exact and case-sensitive.
  Statement st = conn.prepare("SELECT * FROM kits WHERE barcode = ?", {barcode});
  if (!st.step()) return std::nullopt;
  return KitRecord::from_row(st.row());
}

void delete_kit_row(std::int64_t id) {
  Connection conn = get_conn();
  // Both deletes stand or fall together, so a failure cannot leave a kit stripped of its items. An
  // unknown id deletes nothing and is no error.
  in_transaction(conn, [&] {
    conn.exec("DELETE FROM kit_items WHERE kit_id = ?", {id});
    conn.exec("DELETE FROM kits WHERE id = ?", {id});
  });
}

}  // namespace tavorin
