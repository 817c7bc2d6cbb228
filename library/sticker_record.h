#pragma once
// Sticker rows: what the form stores and reads back. Columns are read by name, because the physical
// order of `stickers` differs between a fresh database and one grown by migration.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/sqlite_db.h"

namespace tavorin {

struct StickerRecord {
  std::int64_t id = 0;
  QString name;
  QString image_path;
  QString printer;
  std::int64_t quantity = 1;
  bool locked = false;
  QString edits;  // ImageEdits JSON text as stored
  QString tags;
  std::optional<std::int64_t> folder_id;
  QString brands;
  QString notes;
  std::int64_t bonus_qty = 1;
  bool bonus_on = false;
  std::optional<QString> label_builder_data;
  QString orientation = QStringLiteral("portrait");
  bool local_only = false;
  std::optional<std::vector<std::int64_t>> qty_presets;

  // Reads a whole row by column name, with the form's load rules (NULL tags give empty, bonus 0 gives 1 ...).
  static StickerRecord from_row(const Row& r);
};

// An own preset list as stored: the parts that, trimmed, are digits only; NULL, empty or no such part
// gives no own list. Numbers too large for 64 bits are dropped, not wrapped. Like the global list, at most
// MAX_PRESET_BUTTONS of them are kept: a row holds no more.
std::optional<std::vector<std::int64_t>> parse_own_presets(const std::optional<QString>& stored);
std::optional<QString> join_own_presets(const std::optional<std::vector<std::int64_t>>& presets);

inline constexpr int BONUS_QTY_MIN = 1;
inline constexpr int BONUS_QTY_MAX = 100;

// What save_sticker writes: the form's values after its own trimming and clamping.
struct StickerFields {
  QString name;
  QString image_path;
  QString printer;
  std::int64_t quantity = 1;
  bool locked = false;
  QString edits;
  QString tags;
  QString brands;
  QString notes;
  std::int64_t bonus_qty = 1;
  QString orientation = QStringLiteral("portrait");
  bool local_only = false;
  std::optional<std::vector<std::int64_t>> qty_presets;
  bool bonus_on = false;
  std::optional<QString> label_builder_data;
};

// A message box's title and text.
struct Problem {
  QString title;
  QString text;
};

struct NamedId {
  std::int64_t id = 0;
  QString name;
};

// Why save_sticker must stop before writing: a missing field, or a name another loaded sticker has
// (ignoring case; a form without an id compares against every row). No value when the save may go on.
std::optional<Problem> sticker_save_problem(const StickerFields& f, const std::vector<NamedId>& loaded,
                                            std::optional<std::int64_t> current_id);

std::optional<StickerRecord> read_sticker(std::int64_t id);

// INSERT when id has no value (returns the new id); UPDATE otherwise. An UPDATE that finds no row (another
// PC deleted it) returns no value, so the caller can tell the user instead of reporting success.
// With loaded (what the form held when the row was loaded), the UPDATE writes only the fields this form
// changed since, so a field another PC changed meanwhile keeps that PC's value.
std::optional<std::int64_t> write_sticker(const StickerFields& f, std::optional<std::int64_t> id,
                                          const StickerFields* loaded = nullptr);

// Deletes the row and every kit item that uses it, in one transaction.
void delete_sticker_row(std::int64_t id);

// Flips local_only of each id that still exists (NULL counts as 0), in one transaction.
void toggle_sticker_local_only(const std::vector<std::int64_t>& ids);

}  // namespace tavorin
