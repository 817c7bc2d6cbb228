#pragma once
// The store side of the operations on many items that the tree menus reach: deleting by ids, adding or
// replacing tags and brands, one printer for many stickers, and renaming and duplicating one item. Every
// value is bound; table and column names are taken from the fixed lists below, never from text.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/sqlite_db.h"

namespace tavorin {

// The only table and column names a statement of these operations may hold.
inline const QStringList SQL_ALLOWED_TABLES{QStringLiteral("stickers"), QStringLiteral("kits")};
inline const QStringList SQL_ALLOWED_FIELDS{QStringLiteral("tags"), QStringLiteral("notes"), QStringLiteral("brands")};

// A table or column name that is not in the lists; thrown before the database is touched.
struct DisallowedSqlName : std::invalid_argument {
  explicit DisallowedSqlName(const QString& name);
};

// The table of a list's type_ ("sticker" -> "stickers", "kit" -> "kits"); the name is the list's own entry.
const QString& items_table(const QString& type_);
// The allowed entry equal to name; throws DisallowedSqlName for any other name.
const QString& allowed_table(const QString& name);
const QString& allowed_field(const QString& name);

// Runs sql_head followed by "(?, ...)" for runs of the ids, with the leading values bound first.
void exec_for_ids(Connection& conn, const QByteArray& sql_head, const std::vector<Bind>& leading,
                  const std::vector<std::int64_t>& ids);

enum class CsvMode { Add, Set, Clear };
// One item's new field text: add keeps its values in order and appends each new one it lacks; set takes
// the new values; clear empties it. Values are split at commas, trimmed, empty parts dropped, joined by ", ".
QString csv_field_after(const QString& current, const QStringList& new_values, CsvMode mode);
// Every value of the field in every row of the table, once each, ordered by character code.
QStringList csv_values_in_use(const QString& table, const QString& field);
// Writes csv_field_after for each id, on one connection in one transaction.
void apply_csv_edit(const QString& table, const QString& field, const std::vector<std::int64_t>& ids,
                    const QStringList& new_values, CsvMode mode);

// One printer on every id, in one transaction.
void set_sticker_printer(const std::vector<std::int64_t>& ids, const QString& printer);
// Each sticker and every kit item that uses it; each kit and its items. One transaction each.
void delete_stickers_by_ids(const std::vector<std::int64_t>& ids);
void delete_kits_by_ids(const std::vector<std::int64_t>& ids);
// Stores the name as given; returns whether a row changed.
bool rename_item_row(const QString& type_, std::int64_t id, const QString& name);

// "Copy of {name}", or "Copy {n} of {name}" from n = 2 while the name is taken (letter case counts).
QString copy_name(const QString& name, const QStringList& taken);
// A new sticker with that name and every column of the source that makes it print and file the same
// (image, printer, quantity, lock, edits, tags, brands, folder, notes, bonus, orientation, Private/Local,
// own presets, design). None when the source is gone.
std::optional<std::int64_t> duplicate_sticker_row(std::int64_t source_id, const QString& name);
// A new kit with that name and no barcode, the source's other columns and a copy of its items, in one
// transaction. None when the source is gone; a store failure throws and stores nothing.
std::optional<std::int64_t> duplicate_kit_row(std::int64_t source_id, const QString& name);

}  // namespace tavorin
