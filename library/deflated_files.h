#pragma once
// Image members deflated ahead of the archive writer on a few threads. libzip deflates on the calling
// thread only, which holds an export of 1,000 photographs to a tenth of disk speed; here each file is read
// and raw-deflated by a worker while the writer copies the ones before it, and libzip takes the finished
// stream as it is. The workers touch nothing but the file they read, and at most a bounded number of
// bytes is in flight.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <ctime>
#include <future>
#include <memory>
#include <optional>
#include <vector>

struct zip_source;

namespace tavorin {

class DeflatedFiles {
 public:
  // Files larger than this are left to libzip's own streaming: they would not fit the budget.
  static constexpr qint64 MAX_FILE_BYTES = 64ll * 1024 * 1024;
  static constexpr qint64 IN_FLIGHT_BYTES = 256ll * 1024 * 1024;
  static constexpr int DEFLATE_LEVEL = 1;  // images are mostly compressed already

  DeflatedFiles();
  ~DeflatedFiles();  // waits for the workers still running
  DeflatedFiles(const DeflatedFiles&) = delete;
  DeflatedFiles& operator=(const DeflatedFiles&) = delete;

  // A libzip source that hands the file's raw deflate stream, with its size and CRC, to the writer.
  // Files are deflated in the order they were added.
  zip_source* add(const QString& path, qint64 size);

  // Why the last source failed, in words for the user; empty when none did.
  const QString& failure() const { return failure_; }

  struct Result {
    QByteArray deflated;  // released once the writer has copied it
    qint64 deflated_size = 0;
    std::uint32_t crc = 0;
    qint64 size = 0;
    std::time_t mtime = 0;
    QString error;
  };

 private:
  struct Job;
  void start_ahead(std::size_t from);
  static long long callback(void* state, void* data, unsigned long long len, int cmd);

  std::vector<std::unique_ptr<Job>> jobs_;
  std::size_t next_to_start_ = 0;
  int threads_;
  QString failure_;
};

}  // namespace tavorin
