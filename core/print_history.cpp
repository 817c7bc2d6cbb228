/*
 * Writes the rows that describe prints, program runs and printer supply use, and reads such rows
 * back into records. A print is recorded in one transaction with a savepoint for each of its two
 * writes, so one can fail while the other is kept. Database errors are caught here and do not
 * reach the caller, since a print already sent must not appear to fail because of its bookkeeping.
 * The start and end of a run are linked by the row id kept in _current_session_id.
 */
#include "core/print_history.h"

#include <QDateTime>
#include <chrono>
#include <functional>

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
  // The fallback values here and in PrinterSupplyRecord match the column defaults in the schema;
  // change them together.
  p.quantity = r.int64("quantity", 1);
  p.source = r.text("source");
  p.success = r.int64("success", 1);
  return p;
}

AppSessionRecord AppSessionRecord::from_row(const Row& r) {
  return AppSessionRecord{r.int64("id"), r.text("started_at"), r.opt_text("ended_at")};
}

PrinterSupplyRecord PrinterSupplyRecord::from_row(const Row& r) {
  // The values are matched to the struct's fields by position, so reordering the fields means
  // reordering this list.
  return PrinterSupplyRecord{r.text("printer_name"), r.int64("roll_size", 500), r.int64("labels_used", 0),
                             r.int64("reminder_threshold", 0), r.opt_text("last_reset_at")};
}

QString utc_text_from_micros(std::int64_t micros) {
  std::int64_t secs = micros / 1000000;
  std::int64_t frac = micros % 1000000;
  // Division rounds toward zero, so moments before 1970 need a borrow: -1 microsecond gives second
  // 0 and fraction -1, corrected to second -1 and fraction 999999, which is 23:59:59.999999 on the
  // day before the epoch.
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
  // Each name must be one create_statement_for knows, as it returns null for others.
  for (const char* t : {"print_history", "app_sessions", "printer_supplies"}) conn.exec(create_statement_for(t));
  conn.commit();
}

namespace {
// One step of a print's record inside the shared transaction: a failure undoes only that step.
bool record_step(Connection& conn, const char* savepoint, const std::function<void()>& step, QString* error) {
  const QByteArray name(savepoint);
  try {
    // The name is pasted into the SQL text, so it must be a plain identifier and not come from
    // data.
    conn.exec_script(("SAVEPOINT " + name).constData());
    step();
    conn.exec_script(("RELEASE " + name).constData());
    return true;
  } catch (const std::exception& e) {
    *error = QString::fromUtf8(e.what());
    try {
      // ROLLBACK TO undoes the step but leaves the savepoint open, so RELEASE has to follow. A
      // failure here is dropped to keep the step's own error.
      conn.exec_script(("ROLLBACK TO " + name + "; RELEASE " + name).constData());
    } catch (const std::exception&) {
    }
    return false;
  }
}
}  // namespace

void _record_print_history(const QString& printer, std::int64_t quantity, std::optional<std::int64_t> sticker_id,
                           std::optional<QString> sticker_name, std::optional<std::int64_t> kit_id,
                           std::optional<QString> kit_name, const QString& source) {
  const QString stamp = utc_now_text();
  QString history_error, supply_error;
  try {
    Connection conn = get_conn();
    QString tables_error;
    try {
      // A failure is only remembered, because the tables may already exist and the writes may
      // still succeed.
      _ensure_stats_tables(conn);
    } catch (const std::exception& e) {
      tables_error = QString::fromUtf8(e.what());
    }
    // Both writes share one lock and one commit, so a process killed between them leaves neither half;
    // each still fails on its own through its savepoint.
    conn.begin();
    record_step(conn, "history", [&] {
      try {
        conn.exec(
            "INSERT INTO print_history (timestamp, printer, sticker_id, sticker_name, kit_id, kit_name, quantity, "
            "source, success) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)",
            {stamp, printer, sticker_id, sticker_name, kit_id, kit_name, quantity, source});
      } catch (const DbError&) {
        // When the insert fails after table creation did, the earlier error is reported because it
        // is the likelier cause.
        if (!tables_error.isEmpty()) throw DbError(tables_error, 1);
        throw;
      }
    }, &history_error);
    record_step(conn, "supplies", [&] {
      // Adds the printer at 0 on its first print and leaves an existing count alone, so the update
      // has a row to add to: prints of 25 and then 10 give 35.
      conn.exec("INSERT OR IGNORE INTO printer_supplies (printer_name, labels_used) VALUES (?, 0)", {printer});
      conn.exec("UPDATE printer_supplies SET labels_used = labels_used + ?, last_reset_at = ? WHERE printer_name = ?",
                {quantity, stamp, printer});
    }, &supply_error);
    conn.commit();
  } catch (const std::exception& e) {
    const QString error = QString::fromUtf8(e.what());
    // Reached when opening, locking or committing fails, which affects both writes. A step's own
    // message is kept if it already has one.
    if (history_error.isEmpty()) history_error = error;
    if (supply_error.isEmpty()) supply_error = error;
  }
  if (!history_error.isEmpty()) _tv_log(QStringLiteral("print_history insert failed: %1").arg(history_error));
  if (!supply_error.isEmpty()) _tv_log(QStringLiteral("printer_supplies update failed: %1").arg(supply_error));
}

std::optional<std::int64_t>& _current_session_id() {
  static std::optional<std::int64_t> id;
  return id;
}

void _start_app_session() {
  try {
    Connection conn = get_conn();
    conn.exec("INSERT INTO app_sessions (started_at) VALUES (?)", {utc_now_text()});
    // The id must be read from the connection that did the insert, since SQLite keeps it per
    // connection.
    _current_session_id() = conn.last_insert_rowid();
  } catch (const std::exception& e) {
    // No row for this run; ending it then does nothing. The log says why the run went unrecorded.
    _tv_log(QStringLiteral("app_sessions insert failed: %1").arg(QString::fromUtf8(e.what())));
  }
}

void _end_app_session() {
  // No id means that no start was recorded, so there is no row to close.
  if (!_current_session_id()) return;
  try {
    Connection conn = get_conn();
    conn.exec("UPDATE app_sessions SET ended_at = ? WHERE id = ?", {utc_now_text(), *_current_session_id()});
  } catch (const std::exception&) {
  }
}

}  // namespace tavorin
