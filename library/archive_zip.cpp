/*
 * Writes and reads zip archives through libzip, turning its error codes into ArchiveError texts.
 * The writer only queues members at first: their data is compressed and written in close(),
 * through a QSaveFile that replaces the target on commit, so the sources must stay alive until
 * then. The reader opens an existing archive read-only, and both ways of getting data out of it go
 * through stream(), which counts inflated bytes against the caller's cap. Handles that were not
 * closed are discarded by the destructors.
 */
#include "library/archive_zip.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstring>

#include "library/deflated_files.h"
#include "platform/file_checks.h"

namespace tavorin {

namespace {
// Images are mostly compressed already: the fastest real deflate keeps an export near disk speed.
constexpr zip_uint32_t IMAGE_DEFLATE_LEVEL = DeflatedFiles::DEFLATE_LEVEL;
constexpr zip_uint32_t TEXT_DEFLATE_LEVEL = 6;
constexpr long long READ_CHUNK = 256 * 1024;
// libzip reports again after about each 0.2 percent of the work, so a long export makes some 500
// calls.
constexpr double PROGRESS_PRECISION = 0.002;

// The text belongs to the error object, so it has to be copied out before zip_error_fini is
// called.
QString zip_text(zip_error_t* e) { return QString::fromLocal8Bit(zip_error_strerror(e)); }

QString archive_error_text(::zip* za) { return QString::fromLocal8Bit(zip_strerror(za)); }

QByteArray utf8(const QString& s) { return s.toUtf8(); }
}  // namespace

// ---- the QSaveFile behind the writer, as a libzip source that libzip writes the archive into

struct ZipWriter::Sink {
  QSaveFile file;
  zip_error_t error;
  QString failure;  // our own words for the last failure, when we have better ones than libzip's
  Sink() { zip_error_init(&error); }
  ~Sink() { zip_error_fini(&error); }

  // Returns the -1 that libzip expects of a failed command, so a case can return this call
  // directly. close() prefers the stored text to libzip's general one.
  zip_int64_t fail(int code, const QString& why) {
    zip_error_set(&error, code, errno);
    failure = why;
    return -1;
  }

  // libzip drives the save file through these commands: BEGIN_WRITE opens it, WRITE and SEEK_WRITE
  // fill it, then COMMIT_WRITE puts it in place of the target or ROLLBACK_WRITE gives it up.
  static zip_int64_t callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<Sink*>(state);
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
      case ZIP_SOURCE_STAT:
        // The archive is always written anew: there is nothing to read back.
        zip_error_set(&s->error, ZIP_ER_READ, ENOENT);  // how libzip learns that a source does not exist yet
        return -1;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_CLOSE:
      // Nothing is freed here, because the Sink belongs to the ZipWriter and not to the libzip
      // source.
      case ZIP_SOURCE_FREE:
      case ZIP_SOURCE_READ:
      case ZIP_SOURCE_SEEK:
      case ZIP_SOURCE_TELL:
        return 0;
      case ZIP_SOURCE_BEGIN_WRITE:
        if (!s->file.open(QIODevice::WriteOnly)) return s->fail(ZIP_ER_OPEN, s->file.errorString());
        return 0;
      case ZIP_SOURCE_WRITE: {
        const qint64 n = s->file.write(static_cast<const char*>(data), qint64(len));
        // A short write counts as a failure, since a full disk would otherwise leave a truncated
        // archive.
        if (n != qint64(len)) return s->fail(ZIP_ER_WRITE, s->file.errorString());
        return n;
      }
      // Needed because libzip goes back to complete a member's header once its size and checksum
      // are known. The helper works out the target from the start, current position or end, and
      // sets the error itself if the result is out of range.
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t to = zip_source_seek_compute_offset(zip_uint64_t(s->file.pos()), zip_uint64_t(s->file.size()),
                                                              data, len, &s->error);
        if (to < 0) return -1;
        if (!s->file.seek(to)) return s->fail(ZIP_ER_SEEK, s->file.errorString());
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return s->file.pos();
      case ZIP_SOURCE_COMMIT_WRITE:
        if (!s->file.commit()) return s->fail(ZIP_ER_WRITE, s->file.errorString());
        return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE:
        s->file.cancelWriting();
        return 0;
      case ZIP_SOURCE_REMOVE:
        // Only an archive without members would be removed, and the writer never closes one.
        return 0;
      default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

ZipWriter::ZipWriter(const QString& target)
    : sink_(std::make_unique<Sink>()), deflated_(std::make_unique<DeflatedFiles>()) {
  sink_->file.setFileName(target);
  zip_error_t err;
  zip_error_init(&err);
  // libzip keeps the raw pointer to the Sink, which is why it lives on the heap behind sink_ and
  // must outlive za_.
  zip_source_t* src = zip_source_function_create(&Sink::callback, sink_.get(), &err);
  if (!src) {
    const QString why = zip_text(&err);
    zip_error_fini(&err);
    throw ArchiveError(why);
  }
  za_ = zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za_) {
    // The archive takes over the source only when the open succeeds; until then it must be freed
    // here.
    zip_source_free(src);
    const QString why = zip_text(&err);
    zip_error_fini(&err);
    throw ArchiveError(why);
  }
  zip_error_fini(&err);
}

ZipWriter::~ZipWriter() {
  // Reached with an open archive when close() was not called, so nothing is written to the target.
  // The members go after this body, so the Sink is still there when libzip lets go of the source.
  if (za_) zip_discard(za_);
}

void ZipWriter::set_deflate(long long index, bool already_compressed) {
  const zip_uint32_t level = already_compressed ? IMAGE_DEFLATE_LEVEL : TEXT_DEFLATE_LEVEL;
  if (zip_set_file_compression(za_, zip_uint64_t(index), ZIP_CM_DEFLATE, level) < 0)
    throw ArchiveError(archive_error_text(za_));
}

void ZipWriter::add_file(const QString& member, const QString& path) {
  // Open it now, so an image that cannot be read is named in the message instead of failing the write.
  QFile probe(path);
  if (!probe.open(QIODevice::ReadOnly))
    throw ArchiveError(QStringLiteral("Could not read %1: %2").arg(path, probe.errorString()));
  const qint64 size = probe.size();
  probe.close();
  zip_source_t* src = nullptr;
  // Files up to the limit go through deflated_, larger ones are read by libzip itself when the
  // archive is closed.
  if (size <= DeflatedFiles::MAX_FILE_BYTES) {
    src = deflated_->add(path, size);
    if (!src) throw ArchiveError(archive_error_text(za_));
  } else {
    zip_error_t err;
    zip_error_init(&err);
    src = zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &err);
    if (!src) {
      const QString why = zip_text(&err);
      zip_error_fini(&err);
      throw ArchiveError(QStringLiteral("Could not read %1: %2").arg(path, why));
    }
    zip_error_fini(&err);
  }
  const zip_int64_t index = zip_file_add(za_, utf8(member).constData(), src, ZIP_FL_ENC_UTF_8);
  // zip_file_add takes over the source only on success, so a failure, such as a member name
  // already in use, leaves it to be freed here.
  if (index < 0) {
    zip_source_free(src);
    throw ArchiveError(archive_error_text(za_));
  }
  set_deflate(index, true);
}

void ZipWriter::add_bytes(const QString& member, const QByteArray& bytes) {
  // libzip reads the buffer at close; keep our own copy alive until then.
  const QByteArray& kept = pending_.emplace_back(bytes);
  zip_source_t* src = zip_source_buffer(za_, kept.constData(), zip_uint64_t(kept.size()), 0);
  if (!src) throw ArchiveError(archive_error_text(za_));
  const zip_int64_t index = zip_file_add(za_, utf8(member).constData(), src, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(src);
    throw ArchiveError(archive_error_text(za_));
  }
  set_deflate(index, false);
}

// Also finds members that were added but not yet written, so a caller can avoid a name clash
// before close().
bool ZipWriter::has_member(const QString& member) const {
  return zip_name_locate(za_, utf8(member).constData(), ZIP_FL_ENC_UTF_8) >= 0;
}

namespace {
// Shared by the two callbacks in close(): the progress callback records the wish to stop, the
// cancel callback passes it on.
struct CloseState {
  const ArchiveProgress* progress;
  bool stop = false;
};
}  // namespace

void ZipWriter::close(const ArchiveProgress& progress) {
  CloseState state{&progress};
  if (progress) {
    zip_register_progress_callback_with_state(
        za_, PROGRESS_PRECISION,
        [](zip_t*, double done, void* ud) {
          auto* st = static_cast<CloseState*>(ud);
          // After the first refusal the caller's progress function is not called again, even if
          // libzip reports further steps before it stops.
          if (!st->stop && !(*st->progress)(done)) st->stop = true;
        },
        nullptr, &state);
    zip_register_cancel_callback_with_state(
        za_, [](zip_t*, void* ud) { return static_cast<CloseState*>(ud)->stop ? 1 : 0; }, nullptr, &state);
  }
  if (zip_close(za_) == 0) {
    // A successful zip_close has freed the handle, so it must not reach zip_discard in the
    // destructor.
    za_ = nullptr;
    return;
  }
  // zip_close has rolled the QSaveFile back; the earlier target is untouched.
  const QString why = !deflated_->failure().isEmpty() ? deflated_->failure()
                      : !sink_->failure.isEmpty()     ? sink_->failure
                                                      : archive_error_text(za_);
  // A failed zip_close leaves the archive open. It is discarded after the error text has been read
  // from it, and before `state`, which its callbacks point to, goes out of scope.
  zip_discard(za_);
  za_ = nullptr;
  // A cancel also shows up as a failed close, so it is told apart here and reported as its own
  // type.
  if (state.stop) throw ArchiveCancelled();
  throw ArchiveError(why);
}

// ---- reading

ZipReader::ZipReader(const QString& path, long long max_entries) {
  // libzip's open of a FIFO would wait for ever for a writer.
  if (is_special_file(path)) throw ArchiveError(NOT_REGULAR_FILE_TEXT);
  int code = 0;
  za_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (!za_) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString why = zip_text(&err);
    zip_error_fini(&err);
    throw ArchiveError(why);
  }
  if (entry_count() > max_entries) {
    // A constructor that throws gets no destructor call, so the handle has to be released by hand.
    zip_discard(za_);
    za_ = nullptr;
    throw ArchiveError(QStringLiteral("The archive holds more than %1 members.").arg(max_entries));
  }
}

ZipReader::~ZipReader() {
  if (za_) zip_discard(za_);
}

long long ZipReader::entry_count() const { return zip_get_num_entries(za_, 0); }

// Compares the full name exactly, with case, and gives -1 when there is no such member.
long long ZipReader::locate(const QString& member) const { return zip_name_locate(za_, utf8(member).constData(), 0); }

// What the archive claims, or 0 when it claims nothing. It can differ from the real data, so it
// suits a progress estimate but not a limit.
long long ZipReader::declared_size(long long index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za_, zip_uint64_t(index), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
  return (long long)st.size;
}

// Refuses directories, which end in a slash, and on Unix archives also links and devices. For
// archives from other systems the name alone decides.
bool ZipReader::is_regular_file(long long index) const {
  const char* name = zip_get_name(za_, zip_uint64_t(index), 0);
  if (!name || (*name && name[std::strlen(name) - 1] == '/')) return false;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za_, zip_uint64_t(index), 0, &opsys, &attributes) < 0) return false;
  if (opsys == ZIP_OPSYS_UNIX) {
    // Unix writers keep the file mode in the upper 16 bits: 0100644 there is a regular file and
    // passes, 0120777 is a symbolic link and is refused.
    const mode_t mode = mode_t(attributes >> 16);
    const mode_t type = mode & S_IFMT;
    return type == 0 || type == S_IFREG;  // no type bits at all: a plain file from a careless writer
  }
  return true;
}

// Hands the inflated member to the sink piece by piece. The sink stops it by returning false,
// which becomes an ArchiveError, or by throwing, which passes through after the member is closed.
void ZipReader::stream(long long index, long long cap, const std::function<bool(const char*, long long)>& sink) const {
  zip_file_t* f = zip_fopen_index(za_, zip_uint64_t(index), 0);
  if (!f) throw ArchiveError(archive_error_text(za_));
  QByteArray chunk(READ_CHUNK, Qt::Uninitialized);
  long long total = 0;
  try {
    for (;;) {
      const zip_int64_t n = zip_fread(f, chunk.data(), zip_uint64_t(chunk.size()));
      if (n < 0) throw ArchiveError(QString::fromLocal8Bit(zip_file_strerror(f)));
      if (n == 0) break;
      total += n;
      // Checked before the sink is called, so the sink never receives more than `cap` bytes; a
      // member of exactly that size is accepted.
      if (total > cap) {
        const char* name = zip_get_name(za_, zip_uint64_t(index), 0);
        throw ArchiveError(QStringLiteral("The member %1 is larger than %2 MB.")
                               .arg(QString::fromUtf8(name ? name : "?"))
                               .arg(cap / (1024 * 1024)));
      }
      if (!sink(chunk.constData(), n)) throw ArchiveError(QStringLiteral("The member could not be written."));
    }
  } catch (...) {
    zip_fclose(f);
    throw;
  }
  // Closing can still report an error for the member, so the data counts as complete only after
  // this.
  if (const int rc = zip_fclose(f); rc != 0) {
    zip_error_t err;
    zip_error_init_with_code(&err, rc);
    const QString why = zip_text(&err);
    zip_error_fini(&err);
    throw ArchiveError(why);
  }
}

// Holds the whole member in memory, so `cap` is also the bound on what the caller is ready to
// allocate.
QByteArray ZipReader::read(long long index, long long cap) const {
  QByteArray out;
  stream(index, cap, [&out](const char* p, long long n) {
    out.append(p, qsizetype(n));
    return true;
  });
  return out;
}

}  // namespace tavorin
