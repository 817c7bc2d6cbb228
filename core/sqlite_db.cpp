/*
 * Wraps SQLite's connection and statement handles so that destructors release them and failed
 * opens, prepares, binds and steps surface as DbError. A Connection prepares a Statement with its
 * values bound, step() moves it to a row, and a Row reads that row through a pointer back to the
 * Statement. A Row holds no data of its own: it must not outlive its Statement, and it shows
 * whatever row the last step reached.
 */
#include "core/sqlite_db.h"

#include <sqlite3.h>

namespace tavorin {

namespace {
// sqlite3_errmsg describes the latest call on the handle, so it has to be read before anything
// else runs there.
QString message_of(sqlite3* db, int rc) {
  if (db) return QString::fromUtf8(sqlite3_errmsg(db));
  return QString::fromUtf8(sqlite3_errstr(rc));
}
[[noreturn]] void fail(sqlite3* db, int rc) { throw DbError(message_of(db, rc), rc); }
}  // namespace

DbError::DbError(const QString& message, int code) : std::runtime_error(message.toStdString()), code_(code) {}

// Connections report extended codes, whose low byte is the primary one: SQLITE_BUSY_SNAPSHOT is
// 517, and 517 & 0xff is 5, SQLITE_BUSY.
bool DbError::is_busy() const {
  int primary = code_ & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// ---- Row

int Row::index(const char* column) const {
  int i = st_->column_index(column);
  if (i < 0) throw DbError(QStringLiteral("no such column in result: %1").arg(column), SQLITE_MISUSE);
  return i;
}

bool Row::is_null(const char* column) const {
  return sqlite3_column_type(st_->handle(), index(column)) == SQLITE_NULL;
}

QString Row::text(const char* column) const { return text_at(index(column)); }

QString Row::text_at(int i) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_->handle(), i));
  // The text call must precede sqlite3_column_bytes: it converts a number to text first, and the
  // count then fits that UTF-8 form.
  if (!p) return QString();
  return QString::fromUtf8(p, sqlite3_column_bytes(st_->handle(), i));
}

std::string_view Row::bytes_at(int i) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_->handle(), i));
  if (!p) return {};
  return {p, std::size_t(sqlite3_column_bytes(st_->handle(), i))};
}

std::optional<QString> Row::opt_text(const char* column) const {
  int i = index(column);
  // NULL is tested before the read because text_at folds it into an empty text, and SQLite leaves
  // the column type undefined after a conversion.
  if (sqlite3_column_type(st_->handle(), i) == SQLITE_NULL) return std::nullopt;
  return text_at(i);
}

std::int64_t Row::int64(const char* column, std::int64_t if_null) const {
  int i = index(column);
  if (sqlite3_column_type(st_->handle(), i) == SQLITE_NULL) return if_null;
  return sqlite3_column_int64(st_->handle(), i);
}

// NULL reads as 0 here; use the overload with if_null or opt_int64_at where the two must differ.
std::int64_t Row::int64_at(int i) const { return sqlite3_column_int64(st_->handle(), i); }

std::int64_t Row::int64_at(int i, std::int64_t if_null) const {
  if (sqlite3_column_type(st_->handle(), i) == SQLITE_NULL) return if_null;
  return sqlite3_column_int64(st_->handle(), i);
}

std::optional<std::int64_t> Row::opt_int64_at(int i) const {
  if (sqlite3_column_type(st_->handle(), i) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(st_->handle(), i);
}

std::optional<std::int64_t> Row::opt_int64(const char* column) const {
  int i = index(column);
  if (sqlite3_column_type(st_->handle(), i) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(st_->handle(), i);
}

double Row::real(const char* column, double if_null) const {
  int i = index(column);
  if (sqlite3_column_type(st_->handle(), i) == SQLITE_NULL) return if_null;
  return sqlite3_column_double(st_->handle(), i);
}

QByteArray Row::blob(const char* column) const {
  int i = index(column);
  auto* p = static_cast<const char*>(sqlite3_column_blob(st_->handle(), i));
  // SQLite returns a null pointer for a zero-length blob as well, so NULL and an empty blob both
  // come back empty.
  return p ? QByteArray(p, sqlite3_column_bytes(st_->handle(), i)) : QByteArray();
}

// ---- Statement

Statement::Statement(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
// Clearing the source's handle leaves one owner to finalize it. A Row taken before the move still
// points at the old object.
Statement::Statement(Statement&& o) noexcept : db_(o.db_), st_(o.st_), names_(std::move(o.names_)) {
  o.st_ = nullptr;
}
Statement::~Statement() {
  if (st_) sqlite3_finalize(st_);
}

// Parameters count from 1. Too many values throw, while parameters without a value stay NULL.
// There is no reset, so binding again after step() has returned a row fails.
void Statement::bind_all(const std::vector<Bind>& values) {
  int i = 1;
  for (const Bind& b : values) {
    int rc = SQLITE_OK;
    const auto& v = b.value();
    if (std::holds_alternative<std::nullptr_t>(v)) {
      rc = sqlite3_bind_null(st_, i);
    } else if (auto* n = std::get_if<std::int64_t>(&v)) {
      rc = sqlite3_bind_int64(st_, i, *n);
    } else if (auto* d = std::get_if<double>(&v)) {
      rc = sqlite3_bind_double(st_, i, *d);
    } else if (auto* s = std::get_if<QString>(&v)) {
      QByteArray u = s->toUtf8();
      // u dies at the end of this branch; SQLITE_TRANSIENT makes SQLite take its own copy.
      rc = sqlite3_bind_text(st_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    } else if (auto* bl = std::get_if<QByteArray>(&v)) {
      rc = sqlite3_bind_blob(st_, i, bl->constData(), int(bl->size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail(db_, rc);
    ++i;
  }
}

// Stop calling at false: SQLite resets a finished statement on the next sqlite3_step and would run
// it again.
bool Statement::step() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, rc);
}

int Statement::column_index(const char* name) const {
  if (names_.empty()) {
    int n = sqlite3_column_count(st_);
    // emplace keeps the first of two equal names, so in a join that returns id twice the name
    // finds the left one. Matching is case-sensitive.
    for (int i = 0; i < n; ++i) names_.emplace(sqlite3_column_name(st_, i), i);
  }
  auto it = names_.find(name);
  return it == names_.end() ? -1 : it->second;
}

// ---- Connection

Connection Connection::open(const QString& path, Mode mode, int busy_timeout_ms) {
  int flags = 0;
  switch (mode) {
    // Without the CREATE flag a missing file is an error, not a new empty database.
    case Mode::ReadWrite: flags = SQLITE_OPEN_READWRITE; break;
    case Mode::ReadWriteCreate: flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::ReadOnly: flags = SQLITE_OPEN_READONLY; break;
  }
  sqlite3* db = nullptr;
  QByteArray p = path.toUtf8();
  int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle. It carries the message and must be closed, so
    // the text is copied out first.
    QString msg = message_of(db, rc);
    sqlite3_close_v2(db);
    throw DbError(msg, rc);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busy_timeout_ms);
  return Connection(db);
}

Connection::Connection(Connection&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }
Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    close();
    db_ = o.db_;
    o.db_ = nullptr;
  }
  return *this;
}
Connection::~Connection() { close(); }

void Connection::close() noexcept {
  if (db_) {
    // An explicit rollback gives up the write lock now. sqlite3_close_v2 alone would keep the
    // connection alive until its last Statement is finalized.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

Statement Connection::prepare(const char* sql, const std::vector<Bind>& values) {
  sqlite3_stmt* st = nullptr;
  // Only the first statement in sql is compiled and the rest is ignored; text with several belongs
  // in exec_script.
  int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc);
  // Ownership passes to s before binding, so a bind that throws still finalizes the statement.
  Statement s(db_, st);
  s.bind_all(values);
  return s;
}

void Connection::exec(const char* sql, const std::vector<Bind>& values) {
  Statement s = prepare(sql, values);
  while (s.step()) {
  }
}

// Stops at the first failing statement; the ones before it keep their effect unless a transaction
// surrounds them.
void Connection::exec_script(const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    QString msg = err ? QString::fromUtf8(err) : message_of(db_, rc);
    sqlite3_free(err);
    throw DbError(msg, rc);
  }
}

std::optional<QString> Connection::query_text(const char* sql, const std::vector<Bind>& values) {
  Statement s = prepare(sql, values);
  if (!s.step()) return std::nullopt;
  // No row and a NULL value look the same to the caller: MAX over an empty table returns one row
  // holding NULL, and that gives nothing here.
  if (sqlite3_column_type(s.handle(), 0) == SQLITE_NULL) return std::nullopt;
  return s.row().text_at(0);
}

std::optional<std::int64_t> Connection::query_int(const char* sql, const std::vector<Bind>& values) {
  Statement s = prepare(sql, values);
  if (!s.step()) return std::nullopt;
  if (sqlite3_column_type(s.handle(), 0) == SQLITE_NULL) return std::nullopt;
  return s.row().int64_at(0);
}

// Transactions do not nest: a second begin throws. The in_transaction template calls it outside
// its try, so that failure leaves the outer transaction open.
void Connection::begin() { exec_script("BEGIN IMMEDIATE"); }
// Does nothing when no transaction is open. A COMMIT that fails as busy leaves the transaction
// open, to be retried or rolled back.
void Connection::commit() {
  if (!sqlite3_get_autocommit(db_)) exec_script("COMMIT");
}
void Connection::rollback() noexcept {
  // SQLite ends a transaction by itself after some errors, hence the autocommit test. The result
  // is ignored because this runs while another exception is being handled.
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}
bool Connection::in_transaction() const { return !sqlite3_get_autocommit(db_); }
std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
// Counts rows of the latest INSERT, UPDATE or DELETE; other statements leave the number as it was,
// so read it straight after the write.
int Connection::changes() const { return sqlite3_changes(db_); }

}  // namespace tavorin
