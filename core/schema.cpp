/*
 * Holds the database layout as data: a CREATE statement for each table, the columns added to
 * tables later, and the columns regarded as core. It runs no SQL itself; callers fetch the lists
 * and execute them. IF NOT EXISTS leaves an existing table untouched, so a column added only to a
 * CREATE statement would never reach a database that already has the table. That is what the
 * column steps are for.
 */
#include "core/schema.h"

#include <cstring>

namespace tavorin {

namespace {
// Only the base columns and locked are here; the others, such as tags and folder_id, come from the
// steps below.
const char* const kStickers =
    "CREATE TABLE IF NOT EXISTS stickers ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, image_path TEXT, printer TEXT, quantity INTEGER, "
    "locked INTEGER DEFAULT 0)";
// UNIQUE refuses two kits with the same barcode text, and two empty strings count as the same.
// SQLite does allow many rows with NULL.
const char* const kKits =
    "CREATE TABLE IF NOT EXISTS kits ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, barcode TEXT UNIQUE, locked INTEGER DEFAULT 0)";
const char* const kKitItems =
    "CREATE TABLE IF NOT EXISTS kit_items ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, kit_id INTEGER, sticker_id INTEGER, quantity INTEGER, "
    "FOREIGN KEY(kit_id) REFERENCES kits(id), FOREIGN KEY(sticker_id) REFERENCES stickers(id))";
// Values are text, so numbers are written as digits, as save_preview_sizes does.
const char* const kSettings = "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT)";
const char* const kFolders =
    "CREATE TABLE IF NOT EXISTS folders ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, parent_id INTEGER DEFAULT NULL, "
    "type TEXT DEFAULT 'sticker', sort_order INTEGER DEFAULT 0)";
// The sticker and kit ids carry no foreign key, and the names are stored beside them, so a history
// row stays readable after its sticker or kit is renamed or deleted.
const char* const kPrintHistory =
    "CREATE TABLE IF NOT EXISTS print_history ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp TEXT NOT NULL, printer TEXT NOT NULL, "
    "sticker_id INTEGER, sticker_name TEXT, kit_id INTEGER, kit_name TEXT, "
    "quantity INTEGER NOT NULL DEFAULT 1, source TEXT DEFAULT 'manual', success INTEGER DEFAULT 1)";
// ended_at may be NULL: it stays so until _end_app_session fills it, and for good if the program
// ends without that call.
const char* const kAppSessions =
    "CREATE TABLE IF NOT EXISTS app_sessions ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, started_at TEXT NOT NULL, ended_at TEXT)";
// The primary key on printer_name is what lets the INSERT OR IGNORE in _record_print_history skip
// a printer that already has a row.
const char* const kPrinterSupplies =
    "CREATE TABLE IF NOT EXISTS printer_supplies ("
    "printer_name TEXT PRIMARY KEY, roll_size INTEGER DEFAULT 500, labels_used INTEGER DEFAULT 0, "
    "reminder_threshold INTEGER DEFAULT 0, last_reset_at TEXT)";

// Each step names a table, a column and its definition. locked is also in the CREATE statements,
// so on a new table this column is already there, and SQLite's ADD COLUMN fails for a column that
// exists.
constexpr ColumnStep S_LOCKED{"stickers", "locked", "INTEGER DEFAULT 0"};
constexpr ColumnStep K_LOCKED{"kits", "locked", "INTEGER DEFAULT 0"};
// Rows that exist when a column is added read its default, here an empty JSON object. SQLite needs
// a constant default for this.
constexpr ColumnStep S_EDITS{"stickers", "edits", "TEXT DEFAULT '{}'"};
constexpr ColumnStep S_TAGS{"stickers", "tags", "TEXT DEFAULT ''"};
constexpr ColumnStep K_TAGS{"kits", "tags", "TEXT DEFAULT ''"};
constexpr ColumnStep S_FOLDER{"stickers", "folder_id", "INTEGER DEFAULT NULL"};
constexpr ColumnStep K_FOLDER{"kits", "folder_id", "INTEGER DEFAULT NULL"};
constexpr ColumnStep S_BRANDS{"stickers", "brands", "TEXT DEFAULT ''"};
constexpr ColumnStep K_BRANDS{"kits", "brands", "TEXT DEFAULT ''"};
constexpr ColumnStep S_NOTES{"stickers", "notes", "TEXT DEFAULT ''"};
constexpr ColumnStep S_BONUS_QTY{"stickers", "bonus_qty", "INTEGER DEFAULT 1"};
constexpr ColumnStep K_BONUS_QTY{"kits", "bonus_qty", "INTEGER DEFAULT 1"};
constexpr ColumnStep K_NOTES{"kits", "notes", "TEXT DEFAULT ''"};
constexpr ColumnStep S_ORIENTATION{"stickers", "orientation", "TEXT DEFAULT 'portrait'"};
constexpr ColumnStep S_LOCAL_ONLY{"stickers", "local_only", "INTEGER DEFAULT 0"};
constexpr ColumnStep F_LOCAL_ONLY{"folders", "local_only", "INTEGER DEFAULT 0"};
constexpr ColumnStep S_QTY_PRESETS{"stickers", "qty_presets", "TEXT DEFAULT NULL"};
constexpr ColumnStep K_QTY_PRESETS{"kits", "qty_presets", "TEXT DEFAULT NULL"};
// Separate from bonus_qty, whose default is 1: a row can hold a quantity while the switch is off.
constexpr ColumnStep S_BONUS_ON{"stickers", "bonus_on", "INTEGER DEFAULT 0"};
constexpr ColumnStep K_BONUS_ON{"kits", "bonus_on", "INTEGER DEFAULT 0"};
constexpr ColumnStep S_LABEL_BUILDER{"stickers", "label_builder_data", "TEXT DEFAULT NULL"};
}  // namespace

const std::vector<const char*>& create_table_statements() {
  static const std::vector<const char*> v{kStickers,  kKits,         kKitItems,    kSettings,
                                          kFolders,   kPrintHistory, kAppSessions, kPrinterSupplies};
  return v;
}

const char* create_statement_for(const char* table) {
  static const std::vector<std::pair<const char*, const char*>> by_name{
      {"stickers", kStickers},          {"kits", kKits},           {"kit_items", kKitItems},
      {"settings", kSettings},          {"folders", kFolders},     {"print_history", kPrintHistory},
      {"app_sessions", kAppSessions},   {"printer_supplies", kPrinterSupplies}};
  for (const auto& [name, sql] : by_name) {
    // Compares the characters, as equal names may have different addresses. The match is
    // case-sensitive.
    if (std::strcmp(name, table) == 0) return sql;
  }
  return nullptr;
}

const std::vector<ColumnStep>& init_column_steps() {
  // These 15 steps also appear in migrate_column_steps, so a column added here belongs there too.
  static const std::vector<ColumnStep> v{S_LOCKED,  K_LOCKED, S_EDITS,     S_TAGS,      K_TAGS,
                                         S_FOLDER,  K_FOLDER, S_BRANDS,    K_BRANDS,    S_NOTES,
                                         S_BONUS_QTY, K_BONUS_QTY, S_BONUS_ON, K_BONUS_ON, S_LABEL_BUILDER};
  return v;
}

const std::vector<ColumnStep>& migrate_column_steps() {
  // Has six steps the list above lacks: kit notes, sticker orientation, local_only for stickers
  // and folders, and qty_presets for stickers and kits.
  static const std::vector<ColumnStep> v{
      S_LOCKED,     K_LOCKED,      S_EDITS,      S_TAGS,       K_TAGS,        S_FOLDER,   K_FOLDER,
      S_BRANDS,     K_BRANDS,      S_NOTES,      S_BONUS_QTY,  K_BONUS_QTY,   K_NOTES,    S_ORIENTATION,
      S_LOCAL_ONLY, F_LOCAL_ONLY,  S_QTY_PRESETS, K_QTY_PRESETS, S_BONUS_ON,  K_BONUS_ON, S_LABEL_BUILDER};
  return v;
}

const std::vector<std::pair<const char*, std::vector<const char*>>>& core_columns() {
  // Each column listed is part of its table's CREATE statement and none is added by a step. locked
  // is left out, being in both places.
  static const std::vector<std::pair<const char*, std::vector<const char*>>> c{
      {"stickers", {"id", "name", "image_path", "printer", "quantity"}},
      {"kits", {"id", "name", "barcode"}},
      {"kit_items", {"id", "kit_id", "sticker_id", "quantity"}},
  };
  return c;
}

}  // namespace tavorin
