#include "core/print_history.h"

#include <QDateTime>
#include <chrono>

#include "core/db.h"
#include "core/error_log.h"
#include "core/schema.h"

namespace tavorin {

PrintHistoryRecord PrintHistoryRecord::from_row(const Row& r) {
  PrintHistoryRecord p;
  p.id = r.int64("id");
  p.timestamp = r.text("timestamp");
  p.printer = r.text("printer");
  p.sticker_id = r.opt_int64("sticker_id");
  p.sticker_name = r.opt_text("sticker_name");
  p.kit_id = r.opt_int64("kit_id");
  p.kit_name = r.opt_text("kit_name");
  p.quantity = r.int64("quantity", 1);
  p.source = r.text("source");
  p.success = r.int64("success", 1);
  return p;
}

AppSessionRecord AppSessionRecord::from_row(const Row& r) {
  return AppSessionRecord{r.int64("id"), r.text("started_at"), r.opt_text("ended_at")};
}

PrinterSupplyRecord PrinterSupplyRecord::from_row(const Row& r) {
  return PrinterSupplyRecord{r.text("printer_name"), r.int64("roll_size", 500), r.int64("labels_used", 0),
                             r.int64("reminder_threshold", 0), r.opt_text("last_reset_at")};
}

QString utc_text_from_micros(std::int64_t micros) {
  std::int64_t secs = micros / 1000000;
  std::int64_t frac = micros % 1000000;
  if (frac < 0) {
    frac += 1000000;
    --secs;
  }
  const QDateTime t = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
  QString s = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  if (frac != 0) s += QStringLiteral(".%1").arg(frac, 6, 10, QLatin1Char('0'));
  return s + QStringLiteral("+00:00");
}

QString utc_now_text() {
  using namespace std::chrono;
  return utc_text_from_micros(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

void _ensure_stats_tables(Connection& conn) {
  for (const char* t : {"print_history", "app_sessions", "printer_supplies"}) conn.exec(create_statement_for(t));
  conn.commit();
}

void _record_print_history(const QString& printer, std::int64_t quantity, std::optional<std::int64_t> sticker_id,
                           std::optional<QString> sticker_name, std::optional<std::int64_t> kit_id,
                           std::optional<QString> kit_name, const QString& source) {
  const QString stamp = utc_now_text();
  Connection conn = get_conn();
  try {
    _ensure_stats_tables(conn);
    conn.exec(
        "INSERT INTO print_history (timestamp, printer, sticker_id, sticker_name, kit_id, kit_name, quantity, "
        "source, success) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)",
        {stamp, printer, sticker_id, sticker_name, kit_id, kit_name, quantity, source});
  } catch (const std::exception& e) {
    _tv_log(QStringLiteral("print_history insert failed: %1").arg(QString::fromUtf8(e.what())));
  }
  try {
    in_transaction(conn, [&] {
      conn.exec("INSERT OR IGNORE INTO printer_supplies (printer_name, labels_used) VALUES (?, 0)", {printer});
      conn.exec(
          "UPDATE printer_supplies SET labels_used = labels_used + ?, last_reset_at = ? WHERE printer_name = ?",
          {quantity, stamp, printer});
    });
  } catch (const std::exception& e) {
    _tv_log(QStringLiteral("printer_supplies update failed: %1").arg(QString::fromUtf8(e.what())));
  }
}

std::optional<std::int64_t>& _current_session_id() {
  static std::optional<std::int64_t> id;
  return id;
}

void _start_app_session() {
  Connection conn = get_conn();
  try {
    conn.exec("INSERT INTO app_sessions (started_at) VALUES (?)", {utc_now_text()});
    _current_session_id() = conn.last_insert_rowid();
  } catch (const std::exception&) {
    // No row for this run; ending it then does nothing.
  }
}

void _end_app_session() {
  if (!_current_session_id()) return;
  Connection conn = get_conn();
  try {
    conn.exec("UPDATE app_sessions SET ended_at = ? WHERE id = ?", {utc_now_text(), *_current_session_id()});
  } catch (const std::exception&) {
  }
}

}  // namespace tavorin
