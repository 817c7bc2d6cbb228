#pragma once
// The error log: tavorin_errors.log in the data folder, one line per entry, rotating at 1 MiB with two
// older generations. Safe to call from any thread; never fails towards its caller.
#include <QString>
#include <cstdint>

namespace tavorin {

inline constexpr std::int64_t LOG_MAX_BYTES = 1048576;
inline constexpr int LOG_BACKUP_COUNT = 2;

class TvLogger {
 public:
  // Opens (creating) the log file; a file that cannot be opened is retried at the next entry.
  void open(const QString& path);
  bool has_file() const;
  void write(const QString& msg);
  void close();
  QString path() const;
};

// Sets up the logger on tavorin_errors.log in the data folder; unchanged when it already has its file.
TvLogger& _init_tv_logger();
void _tv_log(const QString& msg);

// One entry as it lands in the file (local time, milliseconds after a comma, the message, a line end).
QString format_log_entry(const QString& msg);

}  // namespace tavorin
