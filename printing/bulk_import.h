#pragma once
// Bulk image import: many image files become stickers in one go. Each chosen file gets a unique name,
// a printer guessed from the aspect ratios of the images existing stickers print, and the known tags and
// brands found in its file name; the reviewed rows go into the store in one transaction. The files stay
// where they are: the new stickers point to them.
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tavorin {

inline const QString BULK_PICK_TITLE = QStringLiteral("Select Images to Bulk Import");
inline const QString BULK_IMAGE_PATTERNS =
    QStringLiteral("*.jpg *.jpeg *.png *.bmp *.tiff *.tif *.gif *.webp *.ico *.psd *.pdf *.eps *.svg *.ai");
inline constexpr double RATIO_TOLERANCE = 0.15;
inline constexpr double RATIO_FLOOR = 0.000000001;
inline constexpr int BULK_THUMBNAIL_PX = 40;
inline constexpr int SKIPPED_NAMES_LISTED = 12;
inline const QString PIN_ACTION_SAVE_STICKER = QStringLiteral("save sticker");

// One chosen file as proposed, in the order the file dialog returned them.
struct BulkProposal {
  QString path;
  QString name;
  QString printer;
  QString tags;
  QString brands;
};

// What the proposals need to know of the library, read on one connection.
struct BulkLibrary {
  std::vector<std::pair<QString, QString>> images;      // image path and printer of stickers with both, by id
  std::vector<std::pair<QString, int>> printer_counts;  // stickers per printer, in order of each one's first id
  QSet<QString> known_tags, known_brands;
  QSet<QString> names_lower;
};
BulkLibrary read_bulk_library();

// The width and height of a file by the plain image decoder, from its header where the format allows:
// no Ghostscript, Word or SVG conversion. No value when it cannot be read or has height 0.
std::optional<QSize> plain_image_size(const QString& path);
using SizeReader = std::function<std::optional<QSize>(const QString& path)>;

// The printer most stickers use (ties: the one whose first sticker has the lowest id); with none, the first
// installed printer; with none installed, empty text.
QString most_popular_printer(const BulkLibrary& library, const QStringList& installed);

struct RatioReference {
  double ratio = 0;
  QString printer;
};
// One reference per sticker image that exists and can be read, in ascending sticker id.
std::vector<RatioReference> reference_ratios(const BulkLibrary& library, const SizeReader& size_of);

// Every reference within the relative tolerance votes for its printer; most votes wins, ties go to the
// earliest first vote; no ratio or no vote gives the most popular printer.
QString best_printer(std::optional<double> ratio, const std::vector<RatioReference>& references,
                     const QString& popular);

// The known values found in the file's stem (lower-cased, parts of words too), sorted, joined by ", ".
QString detected_values(const QString& stem, const QSet<QString>& known);

// The stem, or "{stem} ({n})" for n = 2, 3 ... until its lower-cased form is free; the name taken joins
// the reserved set.
QString unique_name(const QString& stem, QSet<QString>& reserved_lower);

// The file name without its last extension.
QString file_stem(const QString& path);

// The proposal rows. progress hears of every file (done, total) and may stop the work by answering false,
// which gives an empty list.
std::vector<BulkProposal> build_proposals(const QStringList& paths, const BulkLibrary& library,
                                          const QStringList& installed, const SizeReader& size_of,
                                          const std::function<bool(int done, int total)>& progress = {});

// What the printer drop-down holds at first: the guess, or the first installed printer when printers are
// installed and the guess is not one of them.
QString dropdown_printer(const QString& guess, const QStringList& installed);

// The decoded file shrunk to fit 40 by 40 (never enlarged), or a null image when it cannot be decoded.
QImage bulk_thumbnail(const QString& path);

// One row of the review dialog as the user left it.
struct BulkRow {
  bool include = true;
  QString name;
  QString printer;
  QString tags;
  QString brands;
  QString path;
};

struct BulkImportResult {
  int imported = 0;
  QStringList skipped;  // names already taken, ignoring case (earlier rows of this import included)
};
// Inserts the included rows in one transaction; a store failure stores nothing and throws DbError.
BulkImportResult insert_bulk_stickers(const std::vector<BulkRow>& rows);

// "Imported {n} sticker(s)." and the skipped names, at most 12 of them listed.
QString bulk_import_message(const BulkImportResult& result);

}  // namespace tavorin
