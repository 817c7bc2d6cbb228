/*
 * Writes each print to the shared database as a history row plus a higher label count for its
 * printer, and notes when a run of the program starts and ends. record_print_once does the print's
 * work in one transaction: it claims the record's key, then runs both writes as separate
 * savepoints. A failure that may pass undoes everything and is answered with Waiting; a lasting
 * one in a step costs only that step. The session functions share the row id held by
 * _current_session_id, so the start has to come before the end.
 */
#include "core/print_history.h"

#include <QDateTime>
#include <QUuid>
#include <sqlite3.h>
#include <chrono>
#include <functional>

#include "core/db.h"
#include "core/error_log.h"
#include "core/print_journal.h"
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

// Filled by position, so the values must keep the order in which the struct declares its fields.
AppSessionRecord AppSessionRecord::from_row(const Row& r) {
  return AppSessionRecord{r.int64("id"), r.text("started_at"), r.opt_text("ended_at")};
}

PrinterSupplyRecord PrinterSupplyRecord::from_row(const Row& r) {
  return PrinterSupplyRecord{r.text("printer_name"), r.int64("roll_size", 500), r.int64("labels_used", 0),
                             r.int64("reminder_threshold", 0), r.opt_text("last_reset_at")};
}

// Division rounds toward zero, so a moment before the epoch needs its fraction brought back to
// 0..999999. For -1 the remainder -1 becomes 999999 and the second drops from 0 to -1, giving
// 1969-12-31T23:59:59.999999+00:00.
QString utc_text_from_micros(std::int64_t micros) {
  std::int64_t secs = micros / 1000000;
  std::int64_t frac = micros % 1000000;
  if (frac < 0) {
    frac += 1000000;
    --secs;
  }
  const QDateTime t = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
  QString s = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  // Six padded digits keep these texts in time order when compared as text, as the supply update
  // does. A whole second without a fraction still sorts first, because '+' comes before '.'.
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

namespace {
// A failure that may pass: another PC's lock, a share that dropped, a full disk. The record waits.
bool passing_failure(const std::exception& e) {
  // Other exceptions carry no SQLite code to judge by, so they count as passing.
  const auto* db = dynamic_cast<const DbError*>(&e);
  if (!db) return true;
  // The low byte is the primary code: an extended one such as SQLITE_BUSY_SNAPSHOT, 517, becomes
  // 5, SQLITE_BUSY.
  switch (db->code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_PROTOCOL:
    case SQLITE_READONLY:
    case SQLITE_NOMEM:
      return true;
    default:
      return false;
  }
}

// Leaves record_step instead of a false return, so the caller skips the remaining steps and rolls
// back the whole transaction.
struct PassingFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One step of a print's record inside the shared transaction: a failure undoes only that step, unless
// it may pass, when the whole record waits.
bool record_step(Connection& conn, const char* savepoint, const std::function<void()>& step, QString* error) {
  const QByteArray name(savepoint);
  try {
    conn.exec_script(("SAVEPOINT " + name).constData());
    step();
    conn.exec_script(("RELEASE " + name).constData());
    return true;
  } catch (const std::exception& e) {
    if (passing_failure(e)) throw PassingFailure(e.what());
    *error = QString::fromUtf8(e.what());
    try {
      // ROLLBACK TO undoes the step but leaves the savepoint open, so it is released as well.
      conn.exec_script(("ROLLBACK TO " + name + "; RELEASE " + name).constData());
    } catch (const std::exception&) {
    }
    return false;
  }
}
}  // namespace

RecordOutcome record_print_once(const PrintToRecord& p, QString* error) {
  QString history_error, supply_error;
  try {
    Connection conn = get_conn();
    QString tables_error;
    // Done before the transaction begins, because _ensure_stats_tables commits by itself. A
    // lasting failure is only remembered here and the steps are still tried; a passing one ends
    // the call as Waiting.
    try {
      _ensure_stats_tables(conn);
      conn.exec(PRINT_RECORD_KEYS_TABLE);
    } catch (const std::exception& e) {
      if (passing_failure(e)) throw;
      tables_error = QString::fromUtf8(e.what());
    }
    // The key, both writes and one commit: a process killed in between leaves none of them, and a
    // second move of the same record finds its key and writes nothing.
    conn.begin();
    try {
      conn.exec("INSERT OR IGNORE INTO print_record_keys (key, recorded_at) VALUES (?, ?)", {p.key, utc_now_text()});
      if (conn.changes() == 0) {
        conn.rollback();
        return RecordOutcome::AlreadyRecorded;
      }
      record_step(conn, "history", [&] {
        try {
          conn.exec(
              "INSERT INTO print_history (timestamp, printer, sticker_id, sticker_name, kit_id, kit_name, quantity, "
              "source, success) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)",
              {p.timestamp, p.printer, p.sticker_id, p.sticker_name, p.kit_id, p.kit_name, p.quantity, p.source});
        } catch (const DbError&) {
          // The reason the tables could not be created replaces the insert's own message, so the
          // log names the cause. Code 1, SQLITE_ERROR, is not a passing one, so the supply step
          // still runs.
          if (!tables_error.isEmpty()) throw DbError(tables_error, 1);
          throw;
        }
      }, &history_error);
      record_step(conn, "supplies", [&] {
        // Makes sure the printer has a row, since the update below would otherwise match nothing;
        // an existing count is kept.
        conn.exec("INSERT OR IGNORE INTO printer_supplies (printer_name, labels_used) VALUES (?, 0)", {p.printer});
        // A record that waited keeps the later of its own time and a reset made meanwhile.
        conn.exec(
            "UPDATE printer_supplies SET labels_used = labels_used + ?, last_reset_at = CASE WHEN last_reset_at IS "
            "NULL OR last_reset_at < ? THEN ? ELSE last_reset_at END WHERE printer_name = ?",
            {p.quantity, p.timestamp, p.timestamp, p.printer});
      }, &supply_error);
      conn.commit();
    } catch (...) {
      // The key goes too, so a later call with the same record is not mistaken for
      // AlreadyRecorded.
      conn.rollback();
      throw;
    }
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return RecordOutcome::Waiting;
  }
  // The key is committed by now, so a step that failed for a lasting reason is logged and not
  // tried again.
  if (!history_error.isEmpty()) _tv_log(QStringLiteral("print_history insert failed: %1").arg(history_error));
  if (!supply_error.isEmpty()) _tv_log(QStringLiteral("printer_supplies update failed: %1").arg(supply_error));
  return RecordOutcome::Recorded;
}

void _record_print_history(const QString& printer, std::int64_t quantity, std::optional<std::int64_t> sticker_id,
                           std::optional<QString> sticker_name, std::optional<std::int64_t> kit_id,
                           std::optional<QString> kit_name, const QString& source) {
  // Each call makes a new key, so two equal prints count as two. The key is not kept after the
  // call, so Waiting is only logged here.
  PrintToRecord p{QUuid::createUuid().toString(QUuid::WithoutBraces), utc_now_text(), printer, quantity,
                  sticker_id, std::move(sticker_name), kit_id, std::move(kit_name), source};
  QString error;
  if (record_print_once(p, &error) == RecordOutcome::Waiting) {
    _tv_log(QStringLiteral("print_history insert failed: %1").arg(error));
    _tv_log(QStringLiteral("printer_supplies update failed: %1").arg(error));
  }
}

std::optional<std::int64_t>& _current_session_id() {
  static std::optional<std::int64_t> id;
  return id;
}

void _start_app_session() {
  try {
    Connection conn = get_conn();
    conn.exec("INSERT INTO app_sessions (started_at) VALUES (?)", {utc_now_text()});
    _current_session_id() = conn.last_insert_rowid();
  } catch (const std::exception& e) {
    // No row for this run; ending it then does nothing. The log says why the run went unrecorded.
    _tv_log(QStringLiteral("app_sessions insert failed: %1").arg(QString::fromUtf8(e.what())));
  }
}

void _end_app_session() {
  if (!_current_session_id()) return;
  try {
    Connection conn = get_conn();
    // The id stays set, so a second call would overwrite ended_at with a later time.
    conn.exec("UPDATE app_sessions SET ended_at = ? WHERE id = ?", {utc_now_text(), *_current_session_id()});
  } catch (const std::exception&) {
  }
}

}  // namespace tavorin
