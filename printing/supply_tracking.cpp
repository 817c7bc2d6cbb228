/*
 * Loads the supply rows, derives a usage bar from one row and an alert text from all of them, and
 * writes settings and resets back. Loading uses the caller's connection, while the two writes open
 * their own. The display functions work on rows already in memory, so a write shows up there after
 * the rows are loaded again. Both writes are plain updates by printer name: a printer without a
 * row gets none.
 */
#include "printing/supply_tracking.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/db.h"
#include "printing/number_text.h"

namespace tavorin {

std::vector<SupplyRow> load_supply_rows(Connection& conn) {
  std::vector<SupplyRow> rows;
  Statement st = conn.prepare(
      "SELECT printer_name, roll_size, labels_used, reminder_threshold FROM printer_supplies "
      "ORDER BY printer_name");
  while (st.step()) {
    const Row r = st.row();
    rows.push_back({r.text("printer_name"), r.int64("roll_size"), r.int64("labels_used"),
                    r.int64("reminder_threshold")});
  }
  return rows;
}

bool in_supply_alert(const SupplyRow& row) {
  // A threshold of 0 or less switches the alert off; reaching it exactly already counts.
  return row.reminder_threshold > 0 && row.labels_used >= row.reminder_threshold;
}

UsageBar usage_bar(const SupplyRow& row, int width) {
  const int w = width > 0 ? width : USAGE_BAR_FALLBACK_WIDTH;
  UsageBar bar;
  // A negative roll size still shows its number; only a positive one fills the bar.
  if (row.roll_size != 0) {
    bar.text = QStringLiteral("%1 / %2 labels").arg(with_thousands(row.labels_used), with_thousands(row.roll_size));
  } else {
    bar.text = QStringLiteral("%1 labels printed").arg(with_thousands(row.labels_used));
  }
  if (row.roll_size <= 0) return bar;
  // For 750 of 1000 labels and a width of 200 the share is 0.75 and the fill 150. The cap at 1.0
  // keeps an overrun roll, such as 1200 of 1000, inside the bar.
  const double share = std::min(double(row.labels_used) / double(row.roll_size), 1.0);
  bar.fill_width = std::max(0, int(std::trunc(w * share)));
  // Tested before the warning share, since a low threshold can raise the alert early: 100 of 1000
  // with a threshold of 100 is Danger at a share of 0.1.
  if (in_supply_alert(row) || share >= 1.0) {
    bar.color = SupplyBarColor::Danger;
  } else if (share >= USAGE_WARN_SHARE) {
    bar.color = SupplyBarColor::Warn;
  }
  return bar;
}

SupplyAlert supply_alert(const std::vector<SupplyRow>& rows) {
  QStringList entries;
  for (const SupplyRow& r : rows) {
    if (!in_supply_alert(r)) continue;
    // The three values go in with one arg call, so a printer name that contains a text like %2 is
    // not filled in again.
    entries << QStringLiteral("%1 (%2/%3 labels)")
                   .arg(r.printer_name, with_thousands(r.labels_used), with_thousands(r.roll_size));
  }
  if (entries.isEmpty()) return {false, QString(), STATS_TAB_CAPTION};
  return {true, QStringLiteral("Supply Alert — check stock for: ") + entries.join(QStringLiteral("   •   ")),
          STATS_TAB_CAPTION_ALERT};
}

std::optional<std::int64_t> parse_supply_entry(const QString& text) {
  const QString t = text.trimmed();
  // An empty box means 0, which supply_entry_text in turn shows as an empty box.
  if (t.isEmpty()) return 0;
  qsizetype i = 0;
  if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) i = 1;
  if (i == t.size()) return std::nullopt;
  for (qsizetype k = i; k < t.size(); ++k) {
    // Plain digits after one optional sign pass, so "1,000" and "2.5" are refused, while "-5" is
    // read as -5.
    if (t[k] < QLatin1Char('0') || t[k] > QLatin1Char('9')) return std::nullopt;
  }
  bool ok = false;
  const qlonglong v = t.toLongLong(&ok);  // false on overflow
  if (!ok) return std::nullopt;
  return v;
}

QString supply_entry_text(std::int64_t value) { return value == 0 ? QString() : QString::number(value); }

SupplyMessage reset_count_question(const QString& printer) {
  return {QStringLiteral("Reset Count"),
          QStringLiteral("Reset label count for '%1' to 0?\nDo this when you load a new roll.").arg(printer)};
}

SupplyMessage supply_write_failed(const QString& error) {
  return {QStringLiteral("Supply Tracking"), QStringLiteral("Could not write to the database:\n\n%1").arg(error)};
}

std::optional<SupplyMessage> save_supply_settings(const QString& printer, const QString& roll_entry,
                                                  const QString& alert_entry) {
  const auto roll = parse_supply_entry(roll_entry);
  const auto alert = parse_supply_entry(alert_entry);
  // Both entries are checked before the connection is opened, so one bad entry leaves both stored
  // values as they were.
  if (!roll || !alert) return NOT_WHOLE_NUMBERS;
  Connection conn = get_conn();
  conn.exec("UPDATE printer_supplies SET roll_size = ?, reminder_threshold = ? WHERE printer_name = ?",
            {*roll, *alert, printer});
  return std::nullopt;
}

void reset_supply_count(const QString& printer, const QString& utc_stamp) {
  Connection conn = get_conn();
  // One statement sets the count and its reset time together; the roll size and threshold stay.
  conn.exec("UPDATE printer_supplies SET labels_used = 0, last_reset_at = ? WHERE printer_name = ?",
            {utc_stamp, printer});
}

}  // namespace tavorin
