#pragma once
// Printer supply tracking: the usage bar and alert rules, the entries of a printer's block, and the two
// writes the user makes to a printer_supplies row (roll size and alert level, and the reset).
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/sqlite_db.h"

namespace tavorin {

// One printer as the panel receives it.
struct SupplyRow {
  QString printer_name;
  std::int64_t roll_size = 0;  // 0: not set
  std::int64_t labels_used = 0;
  std::int64_t reminder_threshold = 0;  // 0: no alert
  bool operator==(const SupplyRow&) const = default;
};

std::vector<SupplyRow> load_supply_rows(Connection& conn);

// The theme colour a usage bar is filled with.
enum class SupplyBarColor { Safe, Warn, Danger };

inline constexpr int USAGE_BAR_HEIGHT = 16;
inline constexpr int USAGE_BAR_FALLBACK_WIDTH = 220;  // the width while layout has not given one
inline constexpr double USAGE_WARN_SHARE = 0.75;

struct UsageBar {
  int fill_width = 0;  // pixels filled from the left
  SupplyBarColor color = SupplyBarColor::Safe;
  QString text;  // centred on the bar
};

// The bar of one printer drawn width pixels wide (0 means not laid out yet).
UsageBar usage_bar(const SupplyRow& row, int width);

// In alert: an alert level above 0 that the labels used have reached.
bool in_supply_alert(const SupplyRow& row);

inline const QString STATS_TAB_CAPTION = QStringLiteral("  📊  Statistics  ");
inline const QString STATS_TAB_CAPTION_ALERT = QStringLiteral("  📊  Statistics  🔴");

struct SupplyAlert {
  bool shown = false;
  QString banner_text;  // without the warning sign, which the banner shows on its own
  QString caption;      // the Statistics tab's caption
};
SupplyAlert supply_alert(const std::vector<SupplyRow>& rows);

// An entry of the block: empty or blank means 0; a whole number with an optional sign otherwise.
// Anything else, or a number beyond 64 bits, gives nothing.
std::optional<std::int64_t> parse_supply_entry(const QString& text);
// What an entry shows for a stored value: empty for 0.
QString supply_entry_text(std::int64_t value);

struct SupplyMessage {
  QString title;
  QString text;
};
inline const SupplyMessage NOT_WHOLE_NUMBERS{QStringLiteral("Supply Tracking"),
                                             QStringLiteral("Please enter whole numbers.")};
SupplyMessage reset_count_question(const QString& printer);
// A write the store refused (the database stayed locked); not silent, since nothing was saved.
SupplyMessage supply_write_failed(const QString& error);

// Save: writes the roll size and alert level typed in the two entries, or returns the warning and
// writes nothing when either is not a whole number.
std::optional<SupplyMessage> save_supply_settings(const QString& printer, const QString& roll_entry,
                                                  const QString& alert_entry);
// Reset Count (after the user said yes): labels used back to 0, the reset stamped with utc_stamp.
void reset_supply_count(const QString& printer, const QString& utc_stamp);

}  // namespace tavorin
