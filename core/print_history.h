#pragma once
// Print history, run records and printer supply counters: the only writers of those rows.
#include <QString>
#include <cstdint>
#include <optional>

#include "core/sqlite_db.h"

namespace tavorin {

struct PrintHistoryRecord {
  std::int64_t id = 0;
  QString timestamp;
  QString printer;
  std::optional<std::int64_t> sticker_id;
  std::optional<QString> sticker_name;
  std::optional<std::int64_t> kit_id;
  std::optional<QString> kit_name;
  std::int64_t quantity = 1;
  QString source;
  std::int64_t success = 1;
  static PrintHistoryRecord from_row(const Row& r);
};

struct AppSessionRecord {
  std::int64_t id = 0;
  QString started_at;
  std::optional<QString> ended_at;
  static AppSessionRecord from_row(const Row& r);
};

struct PrinterSupplyRecord {
  QString printer_name;
  std::int64_t roll_size = 500;
  std::int64_t labels_used = 0;
  std::int64_t reminder_threshold = 0;
  std::optional<QString> last_reset_at;
  static PrinterSupplyRecord from_row(const Row& r);
};

inline const QString SOURCE_MANUAL = QStringLiteral("manual");
inline const QString SOURCE_KIT = QStringLiteral("kit");
inline const QString SOURCE_SCANNER = QStringLiteral("scanner");
inline const QString SOURCE_LABEL_BUILDER_TEST = QStringLiteral("label-builder-test");

// Now in UTC as YYYY-MM-DDTHH:MM:SS.ffffff+00:00 (the fraction left out at exactly zero microseconds).
QString utc_now_text();
// The same form for a given moment in microseconds since the epoch.
QString utc_text_from_micros(std::int64_t micros_since_epoch);

void _ensure_stats_tables(Connection& conn);

// Records one print: a history row and the printer's supply count, in two independent steps whose
// failures go to the error log. Call only after the job was handed to the printer.
void _record_print_history(const QString& printer, std::int64_t quantity,
                           std::optional<std::int64_t> sticker_id = std::nullopt,
                           std::optional<QString> sticker_name = std::nullopt,
                           std::optional<std::int64_t> kit_id = std::nullopt,
                           std::optional<QString> kit_name = std::nullopt, const QString& source = SOURCE_MANUAL);

// One print's history row and supply count, written under key at most once: a key the shared file holds
// already changes nothing. Waiting means nothing was written and the same call may be made again later
// (the file was locked, unreachable or full); errors then says why. A step that fails for another reason
// (a table that cannot be created) is logged as such and the other step is still written, as before.
enum class RecordOutcome { Recorded, AlreadyRecorded, Waiting };
struct PrintToRecord {
  QString key;
  QString timestamp;
  QString printer;
  std::int64_t quantity = 0;
  std::optional<std::int64_t> sticker_id;
  std::optional<QString> sticker_name;
  std::optional<std::int64_t> kit_id;
  std::optional<QString> kit_name;
  QString source = SOURCE_MANUAL;
};
RecordOutcome record_print_once(const PrintToRecord& print, QString* error);

void _start_app_session();
void _end_app_session();
std::optional<std::int64_t>& _current_session_id();

}  // namespace tavorin
