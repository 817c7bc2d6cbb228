#include "core/print_journal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/app_paths.h"
#include "core/db.h"
#include "core/error_log.h"
#include "core/print_history.h"

namespace tavorin {

namespace {

// Another program on this PC may be writing the journal at the same moment; it holds it for a few ms.
constexpr int JOURNAL_BUSY_TIMEOUT_MS = 5000;
// A request a killed program had already written may still be on its way into the spooler: a job it
// does not list yet is taken as never sent only once the hand-over began this long ago.
constexpr qint64 JOB_SETTLE_MS = 3000;

qint64 now_ms() { return QDateTime::currentMSecsSinceEpoch(); }

// owner_boot: the boot the owner ran in. handed_over: 0 while a copy is only queued; a row of the first
// journals, which wrote each job just before its hand-over, is taken as handed over.
const char* const JOURNAL_SCHEMA =
    "CREATE TABLE IF NOT EXISTS print_actions (key TEXT PRIMARY KEY, db_path TEXT NOT NULL, timestamp TEXT NOT NULL,"
    " sticker_id INTEGER, sticker_name TEXT, kit_id INTEGER, kit_name TEXT, source TEXT NOT NULL,"
    " owner_pid INTEGER, owner_start TEXT, closed INTEGER NOT NULL DEFAULT 0,"
    " waiting_logged INTEGER NOT NULL DEFAULT 0, owner_boot TEXT);"
    "CREATE TABLE IF NOT EXISTS print_jobs (id INTEGER PRIMARY KEY AUTOINCREMENT, action_key TEXT NOT NULL,"
    " printer TEXT NOT NULL, job_uuid TEXT NOT NULL, job_id INTEGER, accepted INTEGER NOT NULL DEFAULT 0,"
    " started_ms INTEGER NOT NULL DEFAULT 0, handed_over INTEGER NOT NULL DEFAULT 1);"
    "CREATE INDEX IF NOT EXISTS print_jobs_action ON print_jobs (action_key);";
constexpr int JOURNAL_VERSION = 1;

bool has_column(Connection& conn, const char* table, const char* column) {
  return conn.query_int("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?", {QString::fromLatin1(table),
                                                                                     QString::fromLatin1(column)})
             .value_or(0) > 0;
}

// A journal an older build made gains the columns it lacks; its rows keep their meaning.
void upgrade_journal(Connection& conn) {
  if (conn.query_int("PRAGMA user_version").value_or(0) >= JOURNAL_VERSION) return;
  in_transaction(conn, [&] {
    if (!has_column(conn, "print_actions", "owner_boot")) conn.exec("ALTER TABLE print_actions ADD COLUMN owner_boot TEXT");
    if (!has_column(conn, "print_jobs", "handed_over"))
      conn.exec("ALTER TABLE print_jobs ADD COLUMN handed_over INTEGER NOT NULL DEFAULT 1");
    conn.exec_script(QByteArray("PRAGMA user_version = " + QByteArray::number(JOURNAL_VERSION)).constData());
  });
}

// Synced at every commit unless the caller says otherwise; wal: whether the journal runs on WAL, where
// an unsynced commit survives a process kill and a power cut keeps a prefix of the commits.
Connection open_journal_connection(bool* wal = nullptr) {
  const QString path = print_journal_path();
  QDir().mkpath(QFileInfo(path).absolutePath());
  Connection conn = Connection::open(path, Connection::Mode::ReadWriteCreate, JOURNAL_BUSY_TIMEOUT_MS);
  const bool on_wal = conn.query_text("PRAGMA journal_mode=WAL").value_or(QString()).compare(
                          QLatin1String("wal"), Qt::CaseInsensitive) == 0;
  if (wal) *wal = on_wal;
  conn.exec_script("PRAGMA synchronous=FULL;");
  conn.exec_script(JOURNAL_SCHEMA);
  upgrade_journal(conn);
  return conn;
}

// This boot of the machine; empty where the system does not say.
const QString& boot_id() {
  static const QString id = QString::fromLatin1(QSysInfo::bootUniqueId());
  return id;
}

QString current_db_path() { return QFileInfo(paths().DB_PATH).absoluteFilePath(); }

// When a process started, from /proc: with its id it names one run of a program, so a record left by a
// run that has ended is told from one a running program is still printing.
QString process_start(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = stat.read(4096);
  const qsizetype close = text.lastIndexOf(')');  // the program name may hold spaces
  if (close < 0) return {};
  const QList<QByteArray> fields = text.mid(close + 2).split(' ');
  return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();  // field 22, starttime
}

bool owner_running(qint64 pid, const QString& start, const QString& boot) {
  if (!boot.isEmpty() && boot != boot_id()) return false;  // the machine started again since
  return pid > 0 && !start.isEmpty() && process_start(pid) == start;
}

QString labels_text(std::int64_t n, const QString& printer) {
  return QStringLiteral("%1 label(s) on '%2'").arg(n).arg(printer);
}

struct WaitingAction {
  QString key;
  PrintToRecord fields;  // all but key, printer and quantity
  bool closed = false;
  qint64 owner_pid = 0;
  QString owner_start;
  QString owner_boot;
  bool waiting_logged = false;
};

QString action_text(const WaitingAction& a) {
  QString what = a.fields.source;
  if (a.fields.kit_name) what += QStringLiteral(" kit '%1'").arg(*a.fields.kit_name);
  else if (a.fields.sticker_name) what += QStringLiteral(" '%1'").arg(*a.fields.sticker_name);
  return QStringLiteral("%1 printed %2").arg(what, a.fields.timestamp);
}

// Jobs whose hand-over was cut off are settled by asking the spooler. False while it cannot be asked.
// A copy still queued when its owner died in this boot never went out: the mark of its hand-over is
// written (unsynced, which a kill does not undo) before it is sent. After a restart of the machine
// that mark may be lost, so the spooler is asked; it was sent, if at all, before this boot began.
bool settle_jobs_in_doubt(Connection& journal, PrinterPort& port, const WaitingAction& a) {
  struct InDoubt {
    std::int64_t id;
    QString printer, uuid;
    qint64 started_ms;
    bool handed_over;
  };
  std::vector<InDoubt> jobs;
  {
    Statement st = journal.prepare(
        "SELECT id, printer, job_uuid, started_ms, handed_over FROM print_jobs WHERE action_key = ? AND accepted = 0",
        {a.key});
    while (st.step())
      jobs.push_back({st.row().int64("id"), st.row().text("printer"), st.row().text("job_uuid"),
                      st.row().int64("started_ms"), st.row().int64("handed_over") != 0});
  }
  const bool same_boot = !a.owner_boot.isEmpty() && a.owner_boot == boot_id();
  bool settled = true;
  for (const InDoubt& j : jobs) {
    if (!j.handed_over && same_boot) {
      journal.exec("DELETE FROM print_jobs WHERE id = ?", {j.id});
      continue;
    }
    switch (port.find_job(j.printer, j.uuid)) {
      case JobLookup::Found: journal.exec("UPDATE print_jobs SET accepted = 1 WHERE id = ?", {j.id}); break;
      case JobLookup::NotFound:
        if (j.handed_over && now_ms() - j.started_ms < JOB_SETTLE_MS) settled = false;
        else journal.exec("DELETE FROM print_jobs WHERE id = ?", {j.id});
        break;
      case JobLookup::Unknown: settled = false; break;
    }
  }
  return settled;
}

// Moves one action's labels, printer by printer; true when nothing of it is left to move.
bool move_action(Connection& journal, PrinterPort& port, const WaitingAction& a) {
  if (!settle_jobs_in_doubt(journal, port, a)) {
    if (!a.waiting_logged) {
      _tv_log(QStringLiteral("Print record waiting to be recorded: %1; the print service has not yet said which of "
                             "its jobs it took").arg(action_text(a)));
      journal.exec("UPDATE print_actions SET waiting_logged = 1 WHERE key = ?", {a.key});
    }
    return false;
  }
  std::vector<std::pair<QString, std::int64_t>> per_printer;
  {
    Statement st = journal.prepare(
        "SELECT printer, COUNT(*) AS n FROM print_jobs WHERE action_key = ? AND accepted = 1 GROUP BY printer "
        "ORDER BY MIN(id)",
        {a.key});
    while (st.step()) per_printer.emplace_back(st.row().text("printer"), st.row().int64("n"));
  }
  QStringList waiting;
  QString error;
  for (const auto& [printer, n] : per_printer) {
    PrintToRecord p = a.fields;
    p.key = a.key + QLatin1Char('|') + printer;
    p.printer = printer;
    p.quantity = n;
    QString why;
    const RecordOutcome outcome = record_print_once(p, &why);
    if (outcome == RecordOutcome::Waiting) {
      waiting << labels_text(n, printer);
      error = why;
    } else if (a.waiting_logged && outcome == RecordOutcome::Recorded) {
      _tv_log(QStringLiteral("Print record recorded: %1 (%2)").arg(labels_text(n, printer), action_text(a)));
    }
  }
  if (!waiting.isEmpty()) {
    if (!a.waiting_logged) {
      _tv_log(QStringLiteral("print_history insert failed: %1").arg(error));
      _tv_log(QStringLiteral("Print record waiting to be recorded: %1 (%2)")
                  .arg(waiting.join(QStringLiteral(", ")), action_text(a)));
      journal.exec("UPDATE print_actions SET waiting_logged = 1 WHERE key = ?", {a.key});
    }
    return false;
  }
  in_transaction(journal, [&] {
    journal.exec("DELETE FROM print_jobs WHERE action_key = ?", {a.key});
    journal.exec("DELETE FROM print_actions WHERE key = ?", {a.key});
  });
  return true;
}

std::vector<WaitingAction> waiting_actions(Connection& journal) {
  std::vector<WaitingAction> out;
  Statement st = journal.prepare(
      "SELECT * FROM print_actions WHERE db_path = ? ORDER BY timestamp, rowid", {current_db_path()});
  while (st.step()) {
    const Row r = st.row();
    WaitingAction& a = out.emplace_back();
    a.key = r.text("key");
    a.fields.timestamp = r.text("timestamp");
    a.fields.sticker_id = r.opt_int64("sticker_id");
    a.fields.sticker_name = r.opt_text("sticker_name");
    a.fields.kit_id = r.opt_int64("kit_id");
    a.fields.kit_name = r.opt_text("kit_name");
    a.fields.source = r.text("source");
    a.closed = r.int64("closed") != 0;
    a.owner_pid = r.int64("owner_pid");
    a.owner_start = r.text("owner_start");
    a.owner_boot = r.text("owner_boot");
    a.waiting_logged = r.int64("waiting_logged") != 0;
  }
  return out;
}

void move_waiting(Connection& journal, PrinterPort& port) {
  for (const WaitingAction& a : waiting_actions(journal)) {
    // An action a running program (this one included) is still printing is its own to finish.
    if (!a.closed && owner_running(a.owner_pid, a.owner_start, a.owner_boot)) continue;
    try {
      move_action(journal, port, a);
    } catch (const std::exception& e) {
      _tv_log(QStringLiteral("Print journal: %1").arg(QString::fromUtf8(e.what())));
    }
  }
}

}  // namespace

QString print_journal_path() { return QDir(paths().APP_DIR).filePath(QStringLiteral("print_journal.db")); }

PrintAction::PrintAction(PrinterPort& port, std::optional<std::int64_t> sticker_id, std::optional<QString> sticker_name,
                         std::optional<std::int64_t> kit_id, std::optional<QString> kit_name, QString source)
    : port_(port), key_(QUuid::createUuid().toString(QUuid::WithoutBraces)), db_path_(current_db_path()),
      sticker_id_(sticker_id), sticker_name_(std::move(sticker_name)), kit_id_(kit_id), kit_name_(std::move(kit_name)),
      source_(std::move(source)), stamp_(utc_now_text()) {}

PrintAction::~PrintAction() {
  try {
    finish();
  } catch (...) {
  }
}

bool PrintAction::open_journal() {
  if (journal_) return true;
  if (journal_failed_) return false;
  try {
    journal_ = open_journal_connection(&journal_wal_);
    synced_ = true;
  } catch (const std::exception& e) {
    journal_failed_ = true;
    _tv_log(QStringLiteral("Print journal cannot be opened: %1").arg(QString::fromUtf8(e.what())));
  }
  return journal_.has_value();
}

void PrintAction::set_synced(bool synced) {
  // Off the WAL journal an unsynced commit could cost the file after a power cut: every commit is synced.
  if (!journal_wal_) synced = true;
  if (synced == synced_) return;
  journal_->exec_script(synced ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  synced_ = synced;
}

void PrintAction::drop_queued() {
  for (const QString& tag : queued_) {
    const auto it = in_flight_.find(tag);
    if (it == in_flight_.end()) continue;
    if (it->second.row && journal_) journal_->exec("DELETE FROM print_jobs WHERE id = ?", {it->second.row});
    in_flight_.erase(it);
  }
  queued_.clear();
}

QStringList PrintAction::jobs_starting(const QString& printer, int copies) {
  QStringList tags;
  for (int i = 0; i < std::max(copies, 1); ++i)
    tags << QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  std::vector<std::int64_t> rows(std::size_t(tags.size()), 0);
  if (open_journal()) {
    try {
      // The intents must outlast a power cut: this is the commit that is synced.
      set_synced(true);
      in_transaction(*journal_, [&] {
        drop_queued();  // an item given up without a failure: its queued copies never went out
        if (!written_) {
          journal_->exec(
              "INSERT INTO print_actions (key, db_path, timestamp, sticker_id, sticker_name, kit_id, kit_name, source, "
              "owner_pid, owner_start, owner_boot) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {key_, db_path_, stamp_, sticker_id_, sticker_name_, kit_id_, kit_name_, source_,
               qint64(::getpid()), process_start(::getpid()), boot_id()});
        }
        Statement insert = journal_->prepare(
            "INSERT INTO print_jobs (action_key, printer, job_uuid, handed_over, started_ms) VALUES (?, ?, ?, ?, ?)");
        const qint64 now = now_ms();
        for (qsizetype i = 0; i < tags.size(); ++i) {
          sqlite3_reset(insert.handle());
          insert.bind_all({key_, printer, tags[i], std::int64_t(i == 0), i == 0 ? now : qint64(0)});
          insert.step();
          rows[std::size_t(i)] = journal_->last_insert_rowid();
        }
      });
      written_ = true;
    } catch (const std::exception& e) {
      std::fill(rows.begin(), rows.end(), 0);
      _tv_log(QStringLiteral("Print journal: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  queued_.clear();
  for (qsizetype i = 0; i < tags.size(); ++i) {
    in_flight_[tags[i]] = Job{printer, rows[std::size_t(i)]};
    if (i > 0) queued_.push_back(tags[i]);
  }
  return tags;
}

void PrintAction::count_unjournaled(const QString& printer) { unjournaled_[printer] += 1; }

void PrintAction::job_accepted(const QString& job_uuid, int job_id) {
  const auto it = in_flight_.find(job_uuid);
  if (it == in_flight_.end()) return;
  const Job job = it->second;
  in_flight_.erase(it);
  ++accepted_;
  if (!job.row) count_unjournaled(job.printer);
  // The next copy goes out right after this answer: its hand-over is marked in the same commit.
  const QString next = queued_.empty() ? QString() : queued_.front();
  if (!next.isEmpty()) queued_.pop_front();
  const std::int64_t next_row = next.isEmpty() ? 0 : in_flight_[next].row;
  if (!job.row && !next_row) return;
  try {
    set_synced(false);
    in_transaction(*journal_, [&] {
      if (job.row) journal_->exec("UPDATE print_jobs SET accepted = 1, job_id = ? WHERE id = ?", {job_id, job.row});
      if (next_row)
        journal_->exec("UPDATE print_jobs SET handed_over = 1, started_ms = ? WHERE id = ?", {now_ms(), next_row});
    });
  } catch (const std::exception& e) {
    // This job stays in doubt, and the spooler is asked for it when the action is moved. The copies after
    // it have no mark of their hand-over: they are counted from memory, and their rows go.
    _tv_log(QStringLiteral("Print journal: %1").arg(QString::fromUtf8(e.what())));
    std::vector<QString> unmarked(queued_.begin(), queued_.end());
    if (!next.isEmpty()) unmarked.insert(unmarked.begin(), next);
    std::vector<std::int64_t> rows;
    for (const QString& tag : unmarked)
      if (const auto j = in_flight_.find(tag); j != in_flight_.end() && j->second.row)
        rows.push_back(std::exchange(j->second.row, 0));
    try {
      for (const std::int64_t row : rows) journal_->exec("DELETE FROM print_jobs WHERE id = ?", {row});
    } catch (const std::exception&) {
      // Left unmarked, they are taken as never sent and dropped when the action is moved.
    }
  }
}

void PrintAction::job_failed(const QString& job_uuid) {
  const auto it = in_flight_.find(job_uuid);
  if (it == in_flight_.end()) return;
  const Job job = it->second;
  in_flight_.erase(it);
  // An answer lost on the way back may hide a job the spooler took; one that stays unknown is asked again later.
  const JobLookup found = port_.find_job(job.printer, job_uuid);
  if (found == JobLookup::Found) {
    ++accepted_;
    if (!job.row) count_unjournaled(job.printer);
  }
  if (!journal_) {
    drop_queued();
    return;
  }
  try {
    set_synced(false);
    in_transaction(*journal_, [&] {
      drop_queued();  // the road stops at a failure: the copies after it are not sent
      if (!job.row) return;
      if (found == JobLookup::Found) journal_->exec("UPDATE print_jobs SET accepted = 1 WHERE id = ?", {job.row});
      else if (found == JobLookup::NotFound) journal_->exec("DELETE FROM print_jobs WHERE id = ?", {job.row});
    });
  } catch (const std::exception& e) {
    queued_.clear();
    _tv_log(QStringLiteral("Print journal: %1").arg(QString::fromUtf8(e.what())));
  }
}

void PrintAction::finish() {
  if (finished_) return;
  finished_ = true;
  if (journal_) {
    try {
      set_synced(false);
      in_transaction(*journal_, [&] {
        drop_queued();
        journal_->exec("UPDATE print_actions SET closed = 1 WHERE key = ?", {key_});
      });
      move_waiting(*journal_, port_);
    } catch (const std::exception& e) {
      _tv_log(QStringLiteral("Print journal: %1").arg(QString::fromUtf8(e.what())));
    }
    journal_.reset();
  }
  // Jobs the journal never held are recorded from memory under a key of their own, so a part of the same
  // printer's labels that the journal did hold is not taken for them; a failure now is only in the log.
  for (const auto& [printer, n] : unjournaled_) {
    PrintToRecord p{key_ + QStringLiteral("|") + printer + QStringLiteral("|unjournaled"), stamp_, printer, n,
                    sticker_id_, sticker_name_, kit_id_, kit_name_, source_};
    QString error;
    if (record_print_once(p, &error) == RecordOutcome::Waiting) {
      _tv_log(QStringLiteral("print_history insert failed: %1").arg(error));
      _tv_log(QStringLiteral("printer_supplies update failed: %1").arg(error));
    }
  }
  unjournaled_.clear();
}

void record_waiting_prints(PrinterPort& port, int wait_ms) {
  const int busy_timeout = db_busy_timeout_ms();
  if (wait_ms > 0) set_db_busy_timeout_ms(std::min(wait_ms, busy_timeout));
  try {
    if (QFileInfo::exists(print_journal_path())) {
      Connection journal = open_journal_connection();
      move_waiting(journal, port);
    }
  } catch (const std::exception& e) {
    _tv_log(QStringLiteral("Print journal: %1").arg(QString::fromUtf8(e.what())));
  }
  set_db_busy_timeout_ms(busy_timeout);
}

std::int64_t waiting_print_labels() {
  if (!QFileInfo::exists(print_journal_path())) return 0;
  Connection journal = open_journal_connection();
  return journal
      .query_int("SELECT COUNT(*) FROM print_jobs j JOIN print_actions a ON a.key = j.action_key WHERE a.db_path = ?",
                 {current_db_path()})
      .value_or(0);
}

}  // namespace tavorin
