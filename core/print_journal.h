#pragma once
// Every job the spooler accepted is counted once, whatever happens after: before a job is handed over,
// the station writes it into a small journal in the data folder (never shared; an item's copies in one
// synced commit before the first), marks it accepted when the spooler says so, and then moves the
// action's tally into the shared file under a key kept there, so a move that is repeated after a crash
// or a lock changes nothing.
// What cannot be moved now waits in the journal for the next print, the next auto-refresh or the next start.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "core/sqlite_db.h"
#include "platform/printer_port.h"

namespace tavorin {

// print_journal.db in the data folder.
QString print_journal_path();

// The table of the shared file that holds the key of every print record moved into it. A table of its
// own, so older programs on the same file see print_history and printer_supplies as they were.
inline constexpr const char* PRINT_RECORD_KEYS_TABLE =
    "CREATE TABLE IF NOT EXISTS print_record_keys (key TEXT PRIMARY KEY, recorded_at TEXT)";

// One print action (a sticker's copies, a kit run, a test print): the jobs it hands to the spooler.
class PrintAction {
 public:
  // port: the spooler the jobs go to, asked about a job whose hand-over was cut off.
  PrintAction(PrinterPort& port, std::optional<std::int64_t> sticker_id, std::optional<QString> sticker_name,
              std::optional<std::int64_t> kit_id, std::optional<QString> kit_name, QString source);
  ~PrintAction();  // finishes an action nobody finished, so its jobs never stay in the air
  PrintAction(const PrintAction&) = delete;
  PrintAction& operator=(const PrintAction&) = delete;

  // Before the copies of one item go to printer: one tag per copy, to be handed over in this order, all
  // written to the journal in one synced commit. The first is being handed over from then on and each
  // next one from the spooler's answer to the one before, so the caller sends them one after another.
  QStringList jobs_starting(const QString& printer, int copies);
  QString job_starting(const QString& printer) { return jobs_starting(printer, 1).front(); }
  // The spooler took the job. On the WAL journal this mark is not synced: it survives a process kill, and
  // after a power cut the spooler's own list settles the jobs left in doubt.
  void job_accepted(const QString& job_uuid, int job_id);
  // The spooler answered with an error: asked once more whether it took the job after all. The copies
  // queued after it are not sent.
  void job_failed(const QString& job_uuid);

  // Closes the action and moves every waiting record of this shared file into it.
  void finish();

  std::int64_t accepted() const { return accepted_; }

 private:
  struct Job {
    QString printer;
    std::int64_t row = 0;  // its journal row; 0 when the journal could not take it
  };
  bool open_journal();
  void set_synced(bool synced);
  // Copies queued but never handed over: out of memory, and their rows out of the journal (inside a
  // transaction of the caller).
  void drop_queued();
  void count_unjournaled(const QString& printer);

  PrinterPort& port_;
  QString key_;
  QString db_path_;
  std::optional<std::int64_t> sticker_id_;
  std::optional<QString> sticker_name_;
  std::optional<std::int64_t> kit_id_;
  std::optional<QString> kit_name_;
  QString source_;
  QString stamp_;
  std::optional<Connection> journal_;
  bool journal_failed_ = false;
  bool journal_wal_ = false;
  bool synced_ = true;
  bool written_ = false;
  bool finished_ = false;
  std::map<QString, Job> in_flight_;
  // The tags of the current item's copies not handed over yet, in order.
  std::deque<QString> queued_;
  // Jobs the journal could not take: recorded straight from memory when the action finishes.
  std::map<QString, std::int64_t> unjournaled_;
  std::int64_t accepted_ = 0;
};

// The next chance for records left waiting (start-up, auto-refresh): moves those of the shared file in use.
// wait_ms > 0 waits at most that long for another PC's lock instead of the busy timeout, so a poll does
// not freeze the window while the lock lasts; the next chance tries again.
void record_waiting_prints(PrinterPort& port = printer_port(), int wait_ms = 0);

// The wait the auto-refresh poll gives a lock when it moves waiting records.
inline constexpr int POLL_RECORD_WAIT_MS = 1000;

// The labels the journal still holds for the shared file in use, for tests and the log.
std::int64_t waiting_print_labels();

}  // namespace tavorin
