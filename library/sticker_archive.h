#pragma once
// StickerArchive: the ".tvpak" file that carries stickers or kits to another database. A zip whose image
// members "images/{id}_{file name}" come first and whose one JSON member, stickers.json or kits.json,
// comes last: an array of entries, indented by 2, every character outside ASCII escaped, keys in a
// fixed order. This file holds the format and the exports.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/sqlite_db.h"
#include "library/archive_zip.h"
#include "library/folder_paths.h"

namespace tavorin {

inline const QString ARCHIVE_SUFFIX = QStringLiteral("tvpak");
inline const QString ARCHIVE_FILE_TYPE = QStringLiteral("Tavorin Archive");
inline const QString STICKERS_MEMBER = QStringLiteral("stickers.json");
inline const QString KITS_MEMBER = QStringLiteral("kits.json");
inline const QString IMAGE_MEMBER_PREFIX = QStringLiteral("images/");
// The kit archive's one key beyond the fixed ones: readers that do not know it pass it over.
inline const char* const STICKER_ORIENTATION_KEY = "sticker_orientation";

// The keys of a sticker's fields: in a sticker entry, and inside a kit item, where they carry a prefix
// (and the orientation comes last, as the extra key).
struct StickerKeys {
  const char *name, *printer, *quantity, *locked, *edits, *tags, *brands, *notes, *bonus_qty, *orientation,
      *folder_path;
  bool in_kit_item;
};
inline constexpr StickerKeys STICKER_ENTRY_KEYS{"name",   "printer", "quantity",  "locked",      "edits",       "tags",
                                                "brands", "notes",   "bonus_qty", "orientation", "folder_path", false};
inline constexpr StickerKeys KIT_ITEM_STICKER_KEYS{"sticker_name",          "sticker_printer",     "sticker_qty",
                                                   "sticker_locked",        "sticker_edits",       "sticker_tags",
                                                   "sticker_brands",        "sticker_notes",       "sticker_bonus_qty",
                                                   STICKER_ORIENTATION_KEY, "sticker_folder_path", true};

// A sticker row as an archive carries it, read by column name with the archive's rules for NULL.
struct ExportSticker {
  std::int64_t id = 0;
  QString name;
  std::optional<QString> printer;
  std::int64_t quantity = 1;
  std::int64_t locked = 0;
  QString edits = QStringLiteral("{}");
  QString tags, brands, notes;
  std::int64_t bonus_qty = 1;
  QString orientation = QStringLiteral("portrait");
  std::optional<std::int64_t> folder_id;
  QString image_path;
  static ExportSticker from_row(const Row& r);
};

struct ExportKitItem {
  std::int64_t quantity = 1;
  ExportSticker sticker;
};

struct ExportKit {
  std::int64_t id = 0;
  QString name;
  std::optional<QString> barcode;
  std::int64_t locked = 0;
  QString tags, brands, notes;
  std::int64_t bonus_qty = 1;
  std::optional<std::int64_t> folder_id;
  std::vector<ExportKitItem> items;  // rows whose sticker exists, in ascending item id
};

// The rows to export for the given ids, or every row, in ascending id.
std::vector<ExportSticker> _get_stickers_for_export(const std::optional<std::vector<std::int64_t>>& ids);
std::vector<ExportKit> _get_kits_for_export(const std::optional<std::vector<std::int64_t>>& ids);

// The last component of an image path, split on both "/" and "\".
QString image_file_name(const QString& image_path);
// "images/{id}_{file name}" when the sticker's image file exists; no value otherwise.
std::optional<QString> image_member_for(std::int64_t sticker_id, const QString& image_path);

nlohmann::ordered_json sticker_entry(const ExportSticker& s, const FolderMap& sticker_folders,
                                     const std::optional<QString>& image_file);
// image_files: one per item, in item order.
nlohmann::ordered_json kit_entry(const ExportKit& k, const FolderMap& kit_folders, const FolderMap& sticker_folders,
                                 const std::vector<std::optional<QString>>& image_files);

// The JSON member's bytes: indent 2, plain ASCII (\u escapes), no final newline.
QByteArray archive_json_bytes(const nlohmann::ordered_json& entries);

// Write the archive to target (replaced only once it is complete) and return the number of entries.
// Throws ArchiveError (an image that cannot be read, a target that cannot be written) or ArchiveCancelled.
int _build_archive(const std::vector<ExportSticker>& rows, const QString& target, const ArchiveProgress& progress = {});
int _build_kit_archive(const std::vector<ExportKit>& rows, const QString& target, const ArchiveProgress& progress = {});

}  // namespace tavorin
