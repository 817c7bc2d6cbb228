/*
 * Builds and runs the SQL behind edits of sticker and kit rows. A table or field name given as
 * text passes through the allowed lists before it is joined into a statement, since SQLite can
 * bind values but not names. Each function opens its own connection, and those that need several
 * statements wrap them in one transaction, so a failure midway leaves the rows as they were. Long
 * id lists go through exec_for_ids, while tag and brand edits go row by row because each new text
 * depends on the old one.
 */
#include "library/item_edits.h"

#include <QSet>
#include <algorithm>

#include "core/db.h"
#include "library/folder_record.h"
#include "library/tag_list.h"

namespace tavorin {

namespace {
// Ids are bound in runs of this many, well under SQLite's limit of bound values.
constexpr std::size_t IDS_PER_STATEMENT = 500;

// The match is exact and case-sensitive, so "Tags" throws although "tags" is allowed. The result
// refers to the list's own entry, so the list must outlive it; both lists here are namespace
// constants.
const QString& allowed(const QStringList& list, const QString& name) {
  const qsizetype i = list.indexOf(name);
  if (i < 0) throw DisallowedSqlName(name);
  return list[i];
}
}  // namespace

DisallowedSqlName::DisallowedSqlName(const QString& name)
    : std::invalid_argument(QStringLiteral("\"%1\" is not a table or column these edits may change.").arg(name).toStdString()) {}

// The indexes rely on the order of SQL_ALLOWED_TABLES. Any type other than the kit one gives the
// sticker table.
const QString& items_table(const QString& type_) {
  return SQL_ALLOWED_TABLES[type_ == FOLDER_TYPE_KIT ? 1 : 0];
}

const QString& allowed_table(const QString& name) { return allowed(SQL_ALLOWED_TABLES, name); }
const QString& allowed_field(const QString& name) { return allowed(SQL_ALLOWED_FIELDS, name); }

// sql_head must end just before the bracket, as in "... WHERE id IN ". This opens no transaction
// of its own, so callers wrap it to make all runs succeed or fail together. An empty id list runs
// no statement.
void exec_for_ids(Connection& conn, const QByteArray& sql_head, const std::vector<Bind>& leading,
                  const std::vector<std::int64_t>& ids) {
  for (std::size_t start = 0; start < ids.size(); start += IDS_PER_STATEMENT) {
    // The last run takes what is left: 1200 ids give runs of 500, 500 and 200.
    const std::size_t n = std::min(IDS_PER_STATEMENT, ids.size() - start);
    QByteArray sql = sql_head + "(";
    for (std::size_t i = 0; i < n; ++i) sql += i ? ",?" : "?";
    sql += ")";
    std::vector<Bind> values = leading;
    values.reserve(leading.size() + n);
    for (std::size_t i = 0; i < n; ++i) values.emplace_back(ids[start + i]);
    conn.exec(sql.constData(), values);
  }
}

// With current "a, b" and new values "b" and " c ", Add gives "a, b, c". Set ignores current and
// skips blank values.
QString csv_field_after(const QString& current, const QStringList& new_values, CsvMode mode) {
  QStringList out;
  switch (mode) {
    case CsvMode::Clear: return QString();
    case CsvMode::Set:
      for (const QString& v : new_values) {
        const QString t = v.trimmed();
        if (!t.isEmpty()) out << t;
      }
      return join_tag_list(out);
    case CsvMode::Add:
      out = split_tag_list(current);
      for (const QString& v : new_values) add_chip_value(out, v.trimmed());
      return join_tag_list(out);
  }
  return current;
}

QStringList csv_values_in_use(const QString& table, const QString& field) {
  // Both names are checked here, before the connection is opened.
  const QByteArray sql = "SELECT " + allowed_field(field).toUtf8() + " AS v FROM " + allowed_table(table).toUtf8();
  Connection conn = get_conn();
  Statement st = conn.prepare(sql.constData());
  QSet<QString> seen;
  QStringList out;
  while (st.step()) {
    for (const QString& v : split_tag_list(st.row().text("v"))) {
      if (seen.contains(v)) continue;
      seen.insert(v);
      out << v;
    }
  }
  // By character code: capitals before small letters.
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
  return out;
}

void apply_csv_edit(const QString& table, const QString& field, const std::vector<std::int64_t>& ids,
                    const QStringList& new_values, CsvMode mode) {
  const QByteArray t = allowed_table(table).toUtf8(), f = allowed_field(field).toUtf8();
  const QByteArray read = "SELECT " + f + " AS v FROM " + t + " WHERE id = ?";
  const QByteArray write = "UPDATE " + t + " SET " + f + " = ? WHERE id = ?";
  Connection conn = get_conn();
  in_transaction(conn, [&] {
    for (std::int64_t id : ids) {
      // An id without a row reads as empty text, and the UPDATE below then matches nothing.
      const QString current = conn.query_text(read.constData(), {id}).value_or(QString());
      conn.exec(write.constData(), {csv_field_after(current, new_values, mode), id});
    }
  });
}

void set_sticker_printer(const std::vector<std::int64_t>& ids, const QString& printer) {
  Connection conn = get_conn();
  in_transaction(conn, [&] { exec_for_ids(conn, "UPDATE stickers SET printer = ? WHERE id IN ", {printer}, ids); });
}

void delete_stickers_by_ids(const std::vector<std::int64_t>& ids) {
  Connection conn = get_conn();
  // Kit items go first, while their stickers still exist. The transaction also spans all runs of a
  // long id list, so no part of it is deleted alone.
  in_transaction(conn, [&] {
    exec_for_ids(conn, "DELETE FROM kit_items WHERE sticker_id IN ", {}, ids);
    exec_for_ids(conn, "DELETE FROM stickers WHERE id IN ", {}, ids);
  });
}

void delete_kits_by_ids(const std::vector<std::int64_t>& ids) {
  Connection conn = get_conn();
  in_transaction(conn, [&] {
    exec_for_ids(conn, "DELETE FROM kit_items WHERE kit_id IN ", {}, ids);
    exec_for_ids(conn, "DELETE FROM kits WHERE id IN ", {}, ids);
  });
}

bool rename_item_row(const QString& type_, std::int64_t id, const QString& name) {
  const QByteArray sql = "UPDATE " + items_table(type_).toUtf8() + " SET name = ? WHERE id = ?";
  Connection conn = get_conn();
  conn.exec(sql.constData(), {name, id});
  // SQLite counts matched rows, so storing the name a row already has still returns true.
  return conn.changes() > 0;
}

QString copy_name(const QString& name, const QStringList& taken) {
  const QSet<QString> names(taken.begin(), taken.end());
  QString candidate = QStringLiteral("Copy of %1").arg(name);
  // With "Copy of A" and "Copy 2 of A" taken, the result is "Copy 3 of A". The name is filled in
  // last, so a "%1" inside it stays as text.
  for (int n = 2; names.contains(candidate); ++n) candidate = QStringLiteral("Copy %1 of %2").arg(n).arg(name);
  return candidate;
}

std::optional<std::int64_t> duplicate_sticker_row(std::int64_t source_id, const QString& name) {
  Connection conn = get_conn();
  // A copy starts as a plain portrait sticker without a design or presets; those columns take their
  // defaults. local_only is kept so a private sticker's copy stays where the section shows it.
  conn.exec(
      "INSERT INTO stickers (name, image_path, printer, quantity, locked, edits, tags, brands, folder_id, notes, "
      "bonus_qty, local_only) "
      "SELECT ?, image_path, printer, quantity, locked, edits, tags, brands, folder_id, notes, bonus_qty, "
      "local_only FROM stickers WHERE id = ?",
      {name, source_id});
  // Checked before the row id is read, because last_insert_rowid would otherwise give the id of
  // some earlier insert or 0.
  if (conn.changes() == 0) return std::nullopt;
  return conn.last_insert_rowid();
}

std::optional<std::int64_t> duplicate_kit_row(std::int64_t source_id, const QString& name) {
  Connection conn = get_conn();
  std::optional<std::int64_t> id;
  // The barcode is stored as NULL because it must be unique among kits, and a UNIQUE index accepts
  // many NULLs.
  in_transaction(conn, [&] {
    conn.exec(
        "INSERT INTO kits (name, barcode, locked, tags, brands, folder_id, bonus_qty, notes) "
        "SELECT ?, NULL, locked, tags, brands, folder_id, bonus_qty, notes FROM kits WHERE id = ?",
        {name, source_id});
    if (conn.changes() == 0) return;
    id = conn.last_insert_rowid();
    // Copied in id order, so the new kit lists its items in the same sequence as the source.
    conn.exec("INSERT INTO kit_items (kit_id, sticker_id, quantity) SELECT ?, sticker_id, quantity FROM kit_items "
              "WHERE kit_id = ? ORDER BY id",
              {*id, source_id});
  });
  return id;
}

}  // namespace tavorin
