/*
 * Appends timestamped entries to one log file and moves it aside when it grows too large. TvLogger
 * objects hold no data: they all work on one process-wide LogState, so the instance in _tv_log
 * writes to the file that _init_tv_logger opened. The methods take the state's mutex themselves,
 * and the _locked helpers expect it to be held already. Until open() has given a path, entries are
 * dropped.
 */
#include "core/error_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <memory>
#include <mutex>

#include "core/app_paths.h"

namespace tavorin {

namespace {
struct LogState {
  std::mutex mutex;
  QString path;
  std::unique_ptr<QFile> file;
};

LogState& state() {
  static LogState s;
  return s;
}

bool open_locked(LogState& s) {
  if (s.file && s.file->isOpen()) return true;
  if (s.path.isEmpty()) return false;
  auto f = std::make_unique<QFile>(s.path);
  if (!f->open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  s.file = std::move(f);
  return true;
}

void rotate_locked(LogState& s) {
  s.file.reset();
  const QString p = s.path;
  QFile::remove(p + QStringLiteral(".%1").arg(LOG_BACKUP_COUNT));
  for (int i = LOG_BACKUP_COUNT - 1; i >= 1; --i) {
    QFile::rename(p + QStringLiteral(".%1").arg(i), p + QStringLiteral(".%1").arg(i + 1));
  }
  QFile::rename(p, p + QStringLiteral(".1"));
}
}  // namespace

QString format_log_entry(const QString& msg) {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")) + QLatin1Char(' ') + msg +
         QLatin1Char('\n');
}

void TvLogger::open(const QString& path) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.path != path) s.file.reset();
  s.path = path;
  open_locked(s);
}

bool TvLogger::has_file() const {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  return s.file && s.file->isOpen();
}

QString TvLogger::path() const {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  return s.path;
}

void TvLogger::close() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.file.reset();
  // With the path gone, write cannot reopen the file by itself.
  s.path.clear();
}

void TvLogger::write(const QString& msg) {
  try {
    const QByteArray entry = format_log_entry(msg).toUtf8();
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (!open_locked(s)) return;
    const qint64 size = s.file->size();
    // Reaching the limit exactly already rotates: 1048500 bytes plus an entry of 76 make 1048576.
    // An empty file takes an entry of any length.
    if (size > 0 && size + entry.size() >= LOG_MAX_BYTES) {
      rotate_locked(s);
      if (!open_locked(s)) return;
    }
    s.file->write(entry);
    s.file->flush();
  } catch (...) {
    // The log must never break its caller.
  }
}

TvLogger& _init_tv_logger() {
  static TvLogger logger;
  // Without a data folder there is no log: never one in whatever folder the process started in.
  if (paths().APP_DIR.isEmpty()) {
    logger.close();
    return logger;
  }
  const QString path = QDir(paths().APP_DIR).filePath(QStringLiteral("tavorin_errors.log"));
  if (!logger.has_file() || logger.path() != path) logger.open(path);
  return logger;
}

void _tv_log(const QString& msg) {
  static TvLogger logger;
  logger.write(msg);
}

}  // namespace tavorin
