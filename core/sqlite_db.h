#pragma once
// A thin RAII layer over the SQLite C API: one Connection per database operation, every value bound,
// columns read by name.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tavorin {

// A failed statement; what() is SQLite's own message text ("database is locked", ...).
class DbError : public std::runtime_error {
 public:
  DbError(const QString& message, int code);
  int code() const { return code_; }
  QString text() const { return QString::fromUtf8(what()); }
  bool is_busy() const;

 private:
  int code_;
};

// One value bound to a statement parameter. Absent optionals bind as NULL.
class Bind {
 public:
  using Value = std::variant<std::nullptr_t, std::int64_t, double, QString, QByteArray>;
  Bind(std::nullptr_t) : v_(nullptr) {}
  Bind(int v) : v_(std::int64_t(v)) {}
  Bind(long v) : v_(std::int64_t(v)) {}
  Bind(long long v) : v_(std::int64_t(v)) {}
  Bind(bool v) : v_(std::int64_t(v ? 1 : 0)) {}
  Bind(double v) : v_(v) {}
  Bind(const QString& v) : v_(v) {}
  Bind(const char* v) : v_(QString::fromUtf8(v)) {}
  Bind(const QByteArray& v) : v_(v) {}
  template <typename T>
  Bind(const std::optional<T>& v) : v_(nullptr) {
    if (v) *this = Bind(*v);
  }
  const Value& value() const { return v_; }

 private:
  Value v_;
};

class Statement;

// A row of a query result, read by column name.
class Row {
 public:
  explicit Row(const Statement* st) : st_(st) {}
  bool is_null(const char* column) const;
  QString text(const char* column) const;  // NULL reads as an empty text
  std::optional<QString> opt_text(const char* column) const;
  std::int64_t int64(const char* column, std::int64_t if_null = 0) const;
  std::optional<std::int64_t> opt_int64(const char* column) const;
  double real(const char* column, double if_null = 0.0) const;
  QByteArray blob(const char* column) const;
  // Positional access, for aggregate queries whose one column has no useful name, and for a long read that
  // finds its columns by name once (index) rather than once a row.
  std::int64_t int64_at(int index) const;
  std::int64_t int64_at(int index, std::int64_t if_null) const;
  std::optional<std::int64_t> opt_int64_at(int index) const;
  QString text_at(int index) const;  // NULL reads as an empty text
  // The column's UTF-8 bytes as SQLite holds them, valid until the next step; NULL reads as empty.
  std::string_view bytes_at(int index) const;
  // The column's position; throws DbError when the result has no such column.
  int index(const char* column) const;

 private:
  const Statement* st_;
};

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* st);
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  void bind_all(const std::vector<Bind>& values);
  // Advances to the next row; false when done. Throws DbError on failure.
  bool step();
  Row row() const { return Row(this); }
  int column_index(const char* name) const;
  sqlite3_stmt* handle() const { return st_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_;
  mutable std::unordered_map<std::string, int> names_;
};

class Connection {
 public:
  enum class Mode { ReadWrite, ReadWriteCreate, ReadOnly };
  // Opens without URI parsing; the path is taken literally. Throws DbError.
  static Connection open(const QString& path, Mode mode, int busy_timeout_ms);

  Connection(Connection&& o) noexcept;
  Connection& operator=(Connection&& o) noexcept;
  Connection(const Connection&) = delete;
  ~Connection();

  // Runs one statement to completion with its values bound.
  void exec(const char* sql, const std::vector<Bind>& values = {});
  // Runs SQL text that may hold several statements, nothing bound (schema text only).
  void exec_script(const char* sql);
  Statement prepare(const char* sql, const std::vector<Bind>& values = {});
  // The first column of the first row, or nothing when there is no row.
  std::optional<QString> query_text(const char* sql, const std::vector<Bind>& values = {});
  std::optional<std::int64_t> query_int(const char* sql, const std::vector<Bind>& values = {});

  void begin();  // BEGIN IMMEDIATE: take the write lock up front, so a busy writer waits here
  void commit();
  void rollback() noexcept;
  bool in_transaction() const;
  std::int64_t last_insert_rowid() const;
  int changes() const;
  void close() noexcept;
  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// Runs fn inside BEGIN IMMEDIATE ... COMMIT; rolls back and rethrows on any exception.
template <typename Fn>
void in_transaction(Connection& conn, Fn&& fn) {
  conn.begin();
  try {
    fn();
    conn.commit();
  } catch (...) {
    conn.rollback();
    throw;
  }
}

}  // namespace tavorin
