#pragma once
// A value read from the shared file on every keystroke (the chip editors' values, the kit tree's folders).
// When the read fails (another PC holding the file past the busy timeout, a share that dropped), the failure
// is logged and the value read last stands in. For a short pause after a failure the store is not asked
// again, so typing does not wait one busy timeout per key. While the program starts there is no value read
// last: a damaged file then fails the read, and start-up ends, instead of building the window on nothing.
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "core/db.h"
#include "core/error_log.h"
#include "core/sqlite_db.h"

namespace tavorin {

inline constexpr int LAST_GOOD_RETRY_PAUSE_MS = 5000;

template <typename T>
class LastGoodRead {
 public:
  // Reads afresh unless a read failed less than the pause ago; what names the read in the log line.
  const T& read(const std::function<T()>& fresh, const QString& what) {
    if (failed_.isValid() && !failed_.hasExpired(LAST_GOOD_RETRY_PAUSE_MS)) return value_;
    try {
      value_ = fresh();
      failed_.invalidate();
    } catch (const DbError& e) {
      if (startup_lock_wait_active() && !e.is_busy()) throw;
      _tv_log(QStringLiteral("%1 could not be read, the last values stand: %2").arg(what, e.text()));
      failed_.start();
    }
    return value_;
  }
  // A value read elsewhere, as good as a read that went through.
  void set(T value) {
    value_ = std::move(value);
    failed_.invalidate();
  }
  const T& last() const { return value_; }
  // Whether the last read went through.
  bool ok() const { return !failed_.isValid(); }

 private:
  T value_{};
  QElapsedTimer failed_;
};

}  // namespace tavorin
