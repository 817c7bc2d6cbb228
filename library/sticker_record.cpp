/*
 * Reads, checks, writes and deletes single sticker rows. The form's fields pass through
 * sticker_columns, which gives the names and values for both INSERT and UPDATE, and
 * StickerRecord::from_row turns a stored row back into fields with defaults filled in.
 * sticker_save_problem looks only at the list it is given, and write_sticker does not call it, so
 * the caller has to run the check before saving.
 */
#include "library/sticker_record.h"

#include <QStringList>

#include "core/db.h"
#include "library/changed_columns.h"
#include "printing/qty_presets.h"

namespace tavorin {

// Keeps the usable numbers in their stored order and drops the rest: "5, x, ,10" gives {5, 10}.
// Text without one usable number gives no value, the same as NULL.
std::optional<std::vector<std::int64_t>> parse_own_presets(const std::optional<QString>& stored) {
  if (!stored || stored->trimmed().isEmpty()) return std::nullopt;
  std::vector<std::int64_t> out;
  for (const QStringView part : QStringView(*stored).split(QLatin1Char(','))) {
    // The limit counts accepted numbers, so skipped parts do not use up a button.
    if (out.size() == MAX_PRESET_BUTTONS) break;
    const QStringView t = part.trimmed();
    if (t.isEmpty()) continue;
    bool digits = true;
    // Signs are refused here, as toLongLong would accept "-3" or "+3". A run of digits too long
    // for 64 bits passes this test and is dropped through ok.
    for (QChar c : t) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits) continue;
    bool ok = false;
    const std::int64_t v = t.toLongLong(&ok);
    if (ok) out.push_back(v);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// The reverse of parse_own_presets: {5, 10} becomes "5,10". An empty list becomes empty text,
// which reads back as no value.
std::optional<QString> join_own_presets(const std::optional<std::vector<std::int64_t>>& presets) {
  if (!presets) return std::nullopt;
  QStringList parts;
  for (std::int64_t v : *presets) parts << QString::number(v);
  return parts.join(QLatin1Char(','));
}

StickerRecord StickerRecord::from_row(const Row& r) {
  StickerRecord s;
  s.id = r.int64("id");
  s.name = r.text("name");
  s.image_path = r.text("image_path");
  s.printer = r.text("printer");
  s.quantity = r.int64("quantity", 1);
  s.locked = r.int64("locked") != 0;
  s.edits = r.text("edits");
  s.tags = r.text("tags");
  s.folder_id = r.opt_int64("folder_id");
  s.brands = r.text("brands");
  s.notes = r.text("notes");
  s.bonus_qty = r.int64("bonus_qty", 1);
  // A stored 0 becomes 1 here as NULL does, whereas a stored quantity of 0 stays 0.
  if (s.bonus_qty == 0) s.bonus_qty = 1;
  s.bonus_on = r.int64("bonus_on") != 0;
  s.label_builder_data = r.opt_text("label_builder_data");
  // Empty text counts as no data; sticker_columns applies the same rule when writing, so the two
  // forms do not look like a change.
  if (s.label_builder_data && s.label_builder_data->isEmpty()) s.label_builder_data.reset();
  s.orientation = r.text("orientation");
  if (s.orientation.isEmpty()) s.orientation = QStringLiteral("portrait");
  s.local_only = r.int64("local_only") != 0;
  s.qty_presets = parse_own_presets(r.opt_text("qty_presets"));
  return s;
}

// Returns the first problem found, or no value when the fields may be saved. Missing fields are
// reported before a duplicate name.
std::optional<Problem> sticker_save_problem(const StickerFields& f, const std::vector<NamedId>& loaded,
                                            std::optional<std::int64_t> current_id) {
  if (f.name.isEmpty() || f.image_path.isEmpty() || f.printer.isEmpty()) {
    return Problem{QStringLiteral("Missing Info"), QStringLiteral("Please fill in all fields and select an image.")};
  }
  for (const NamedId& row : loaded) {
    // The sticker being edited is passed over, so it can keep its name or change only its case.
    if (current_id && row.id == *current_id) continue;
    if (row.name.compare(f.name, Qt::CaseInsensitive) == 0) {
      return Problem{QStringLiteral("Duplicate Name"),
                     QStringLiteral("A sticker named \"%1\" already exists.\nPlease choose a unique name.").arg(f.name)};
    }
  }
  return std::nullopt;
}

std::optional<StickerRecord> read_sticker(std::int64_t id) {
  Connection conn = get_conn();
  Statement st = conn.prepare("SELECT * FROM stickers WHERE id = ?", {id});
  if (!st.step()) return std::nullopt;
  return StickerRecord::from_row(st.row());
}

namespace {
// The stored columns of the form's fields, in the order of the INSERT below.
RecordColumns sticker_columns(const StickerFields& f) {
  std::optional<QString> lb = f.label_builder_data;
  if (lb && lb->isEmpty()) lb.reset();
  // The INSERT binds these by position, so a new column must take the same place here and in its
  // column list, with one more placeholder. folder_id is not among them, so an UPDATE leaves the
  // sticker's folder alone.
  return {{"name", f.name},           {"image_path", f.image_path}, {"printer", f.printer},
          {"quantity", f.quantity},   {"locked", f.locked},         {"edits", f.edits},
          {"tags", f.tags},           {"brands", f.brands},         {"notes", f.notes},
          {"bonus_qty", f.bonus_qty}, {"orientation", f.orientation}, {"local_only", f.local_only},
          {"qty_presets", join_own_presets(f.qty_presets)}, {"bonus_on", f.bonus_on}, {"label_builder_data", lb}};
}
}  // namespace

// With an id it updates that row, without one it inserts. No value comes back when the row to
// update no longer exists. Given the fields as loaded, it writes only the columns that differ, so
// a value changed elsewhere in another column survives the save.
std::optional<std::int64_t> write_sticker(const StickerFields& f, std::optional<std::int64_t> id,
                                          const StickerFields* loaded) {
  const auto columns = sticker_columns(f);
  std::vector<Bind> values;
  for (const auto& c : columns) values.push_back(c.second);
  Connection conn = get_conn();
  if (id) {
    const RecordColumns was = loaded ? sticker_columns(*loaded) : RecordColumns{};
    auto [sets, changed] = changed_columns(columns, loaded ? &was : nullptr);
    if (sets.isEmpty()) {
      // Nothing of this form's to write; the row must still exist for the save to count.
      if (!conn.query_int("SELECT id FROM stickers WHERE id = ?", {*id})) return std::nullopt;
      return id;
    }
    // The id goes last because its placeholder follows those of the SET list.
    changed.emplace_back(*id);
    const QByteArray sql = QStringLiteral("UPDATE stickers SET %1 WHERE id=?").arg(sets.join(QStringLiteral(", "))).toUtf8();
    conn.exec(sql.constData(), changed);
    // SQLite counts matched rows even if their values stay the same, so 0 means that the row is
    // gone.
    if (conn.changes() == 0) return std::nullopt;
    return id;
  }
  conn.exec(
      "INSERT INTO stickers (name, image_path, printer, quantity, locked, edits, tags, brands, notes, bonus_qty, "
      "orientation, local_only, qty_presets, bonus_on, label_builder_data) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      values);
  return conn.last_insert_rowid();
}

// One transaction covers both deletes, so a failure between them cannot leave kit items pointing
// at a deleted sticker.
void delete_sticker_row(std::int64_t id) {
  Connection conn = get_conn();
  in_transaction(conn, [&] {
    conn.exec("DELETE FROM stickers WHERE id = ?", {id});
    conn.exec("DELETE FROM kit_items WHERE sticker_id = ?", {id});
  });
}

void toggle_sticker_local_only(const std::vector<std::int64_t>& ids) {
  Connection conn = get_conn();
  in_transaction(conn, [&] {
    for (std::int64_t id : ids) {
      // Each row flips by itself: NULL and 0 become 1, and 1 becomes 0. A mixed selection stays
      // mixed, and an id listed twice ends at its starting value, with NULL turned into 0.
      conn.exec("UPDATE stickers SET local_only = 1 - COALESCE(local_only, 0) WHERE id = ?", {id});
    }
  });
}

}  // namespace tavorin
