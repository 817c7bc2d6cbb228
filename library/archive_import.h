#pragma once
// Reading a sticker or kit archive into the store. The archive is outside input: its JSON and every
// image are counted against caps while they stream, member names become plain file names, and images are
// created new in imported_images. The images an import needs are unpacked first; then the rows go in
// one short write transaction, so other PCs never wait behind the unpacking. A failure or a cancel
// keeps no row and no image of the import.
#include <QString>
#include <chrono>
#include <functional>

#include "library/archive_zip.h"
#include "library/imported_images.h"

namespace tavorin {

inline constexpr long long ARCHIVE_MAX_ENTRIES = 100000;
inline constexpr long long ARCHIVE_MAX_JSON_BYTES = 64ll * 1024 * 1024;
inline constexpr long long ARCHIVE_MAX_IMAGE_BYTES = 128ll * 1024 * 1024;
inline constexpr long long ARCHIVE_MAX_TOTAL_IMAGE_BYTES = 16ll * 1024 * 1024 * 1024;

// "Import Kits" on an archive without kits.json (a sticker archive, most likely).
class KitDataMissing : public ArchiveError {
 public:
  KitDataMissing() : ArchiveError(QStringLiteral("no kits.json")) {}
};

struct ArchiveImportOptions {
  bool allow_duplicates = false;      // import_allow_duplicates
  QString images_dir;                 // imported_images beside the database
  ImageUnpackFolder::Clock now;       // the clock of the clash names; the system clock when empty
  ArchiveProgress progress;           // the unpacking; answering false cancels the import
  std::function<void()> before_rows;  // runs between the unpacking and the write transaction (tests)
};

struct StickerImportResult {
  int imported = 0, moved = 0, skipped = 0;
  std::chrono::microseconds write_time{0};  // how long the write transaction held the database
};

struct KitImportResult {
  int imported = 0, kits_moved = 0, stickers_moved = 0, skipped = 0;
  std::chrono::microseconds write_time{0};
};

// Throw ArchiveError (with the reason the user reads), KitDataMissing, ArchiveCancelled or DbError.
StickerImportResult import_sticker_archive(const QString& archive, const ArchiveImportOptions& options);
KitImportResult import_kit_archive(const QString& archive, const ArchiveImportOptions& options);

// The "Imported" message of each import.
QString sticker_import_message(const StickerImportResult& r);
QString kit_import_message(const KitImportResult& r);

}  // namespace tavorin
