/*
 * Deflates files on worker threads ahead of the libzip writer and serves each result as a source
 * that is already compressed. Adding a file only records a job; the first STAT on a job starts it
 * and some of its successors, then waits for its result. READ copies the stream out and CLOSE
 * releases it. Workers get a path and hand back a Result through a future, so the job list and
 * counters are touched only by the thread that drives libzip.
 */
#include "library/deflated_files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace tavorin {

namespace {
constexpr int MAX_THREADS = 8;
constexpr int RAW_DEFLATE_WINDOW_BITS = -15;  // no zlib header: what a zip member holds
constexpr int MEMORY_LEVEL = 8;
// A photograph's bytes do not shrink: when a sample of the file comes out at 97 % or more of its size, the
// member is written as deflate's stored blocks, at copying speed, instead of being searched for matches.
constexpr qsizetype SAMPLE_BYTES = 64 * 1024;
constexpr double INCOMPRESSIBLE = 0.97;
// Level 0 still yields a valid deflate stream, so the member's method stays deflate either way.
constexpr int STORED_BLOCKS_LEVEL = 0;

// The raw deflate stream of data at a level; empty when zlib fails.
QByteArray raw_deflate(const char* data, qsizetype size, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, RAW_DEFLATE_WINDOW_BITS, MEMORY_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound covers the worst case, so one deflate call with Z_FINISH can take the whole
  // input.
  QByteArray out(qsizetype(deflateBound(&z, uLong(size))), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = uInt(size);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(qsizetype(z.total_out));
  deflateEnd(&z);
  // Even empty input gives a stream of a few bytes, so an empty result can only mean failure;
  // deflate_file relies on that.
  return rc == Z_STREAM_END ? out : QByteArray();
}

// Only files of at least 65,536 bytes are sampled, by their beginning. A sample that deflates to
// 63,570 bytes or more (0.97 × 65,536 = 63,569.92) selects stored blocks.
int level_for(const QByteArray& data) {
  const qsizetype n = std::min(SAMPLE_BYTES, data.size());
  if (n < SAMPLE_BYTES) return DeflatedFiles::DEFLATE_LEVEL;
  const QByteArray sample = raw_deflate(data.constData(), n, DeflatedFiles::DEFLATE_LEVEL);
  return double(sample.size()) >= INCOMPRESSIBLE * double(n) ? STORED_BLOCKS_LEVEL : DeflatedFiles::DEFLATE_LEVEL;
}

// Runs on a worker thread. Read and compression failures come back as text in error, for the STAT
// that collects the result to report.
DeflatedFiles::Result deflate_file(const QString& path) {
  DeflatedFiles::Result r;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    r.error = QStringLiteral("Could not read %1: %2").arg(path, f.errorString());
    return r;
  }
  const QByteArray data = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    r.error = QStringLiteral("Could not read %1: %2").arg(path, f.errorString());
    return r;
  }
  // Taken from the bytes read, not from the size given to add, so size, checksum and stream
  // describe the same content even if the file changed in between.
  r.size = data.size();
  r.mtime = QFileInfo(f).lastModified().toSecsSinceEpoch();
  r.crc = std::uint32_t(crc32_z(0L, reinterpret_cast<const Bytef*>(data.constData()), size_t(data.size())));
  r.deflated = raw_deflate(data.constData(), data.size(), level_for(data));
  r.deflated_size = r.deflated.size();
  if (r.deflated.isEmpty()) r.error = QStringLiteral("Could not compress %1.").arg(path);
  return r;
}
}  // namespace

// One added file. libzip keeps the Job's address as its callback state, so jobs are held by
// pointer and stay in place when the list grows. size serves only the byte budget.
struct DeflatedFiles::Job {
  DeflatedFiles* owner;
  std::size_t index;
  QString path;
  qint64 size;
  std::future<Result> pending;
  std::optional<Result> result;
  qint64 read_at = 0;
  zip_error_t error;
  Job(DeflatedFiles* o, std::size_t i, QString p, qint64 s) : owner(o), index(i), path(std::move(p)), size(s) {
    zip_error_init(&error);
  }
  ~Job() { zip_error_fini(&error); }

  // Blocks until the worker is done. A future gives its value once, so the result is kept for
  // later calls. The job must have been started before.
  Result& get() {
    if (!result) result = pending.get();
    return *result;
  }
};

// hardware_concurrency may answer 0 when the count is unknown; the clamp makes that one thread.
DeflatedFiles::DeflatedFiles() : threads_(std::clamp(int(std::thread::hardware_concurrency()), 1, MAX_THREADS)) {}

// After a failed or cancelled close, jobs may still be running. Those never started or already
// collected have no valid future and are skipped.
DeflatedFiles::~DeflatedFiles() {
  for (auto& j : jobs_)
    if (j->pending.valid()) j->pending.wait();
}

// Does not open the file. Returns null when libzip cannot create the source; otherwise the caller
// owns it until an archive accepts it.
zip_source* DeflatedFiles::add(const QString& path, qint64 size) {
  jobs_.push_back(std::make_unique<Job>(this, jobs_.size(), path, size));
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_function_create(
      [](void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) -> zip_int64_t {
        return zip_int64_t(callback(state, data, len, int(cmd)));
      },
      jobs_.back().get(), &err);
  zip_error_fini(&err);
  return src;
}

// Keeps up to two jobs per thread running ahead of the one the writer copies, within the byte budget.
void DeflatedFiles::start_ahead(std::size_t from) {
  // With 8 threads the window is 16: while job 10 is being written, jobs up to 25 may start.
  // next_to_start_ only moves forward, so this counts on libzip asking for jobs in the order they
  // were added.
  const std::size_t window = std::size_t(2 * threads_);
  qint64 in_flight = 0;
  for (std::size_t i = from; i < next_to_start_; ++i)
    if (!jobs_[i]->result) in_flight += jobs_[i]->size;
  // The job at from starts whatever its size; held back by the budget, it would leave get()
  // without a future to wait on.
  while (next_to_start_ < jobs_.size() && next_to_start_ < from + window &&
         (next_to_start_ == from || in_flight + jobs_[next_to_start_]->size <= IN_FLIGHT_BYTES)) {
    Job& j = *jobs_[next_to_start_++];
    in_flight += j.size;
    // Without launch::async the work could be deferred until get() and nothing would run ahead.
    j.pending = std::async(std::launch::async, deflate_file, j.path);
  }
}

long long DeflatedFiles::callback(void* state, void* data, unsigned long long len, int cmd) {
  auto* job = static_cast<Job*>(state);
  DeflatedFiles* self = job->owner;
  switch (zip_source_cmd_t(cmd)) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    case ZIP_SOURCE_STAT: {
      // libzip needs sizes and checksum before it copies a member, so the work starts here rather
      // than at OPEN.
      self->start_ahead(job->index);
      Result& r = job->get();
      if (!r.error.isEmpty()) {
        // The libzip error carries only a code; this text names the file, and ZipWriter::close
        // prefers it.
        self->failure_ = r.error;
        zip_error_set(&job->error, ZIP_ER_READ, EIO);
        return -1;
      }
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &job->error);
      if (!st) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME |
                  ZIP_STAT_ENCRYPTION_METHOD;
      st->size = zip_uint64_t(r.size);
      // The stored number is used because CLOSE empties the stream, and a later STAT must still
      // give the right size.
      st->comp_size = zip_uint64_t(r.deflated_size);
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      st->crc = r.crc;
      st->mtime = r.mtime;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
      job->read_at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const Result& r = job->get();
      // Once all is copied n is 0, which libzip takes as the end. A stream of 100,000 bytes read
      // by 65,536 gives 65,536, then 34,464, then 0.
      const qint64 n = std::min<qint64>(qint64(len), r.deflated.size() - job->read_at);
      std::memcpy(data, r.deflated.constData() + job->read_at, size_t(n));
      job->read_at += n;
      return n;
    }
    // A close before the end keeps the stream, so another OPEN can read it from the start.
    case ZIP_SOURCE_CLOSE:
      // The stream is written once: its bytes go as soon as the writer has copied them.
      if (job->result && job->read_at >= job->result->deflated_size) job->result->deflated = QByteArray();
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&job->error, data, len);
    case ZIP_SOURCE_FREE:
      return 0;  // the job belongs to DeflatedFiles
    default:
      zip_error_set(&job->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace tavorin
