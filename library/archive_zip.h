#pragma once
// The zip layer under the archives (libzip): a writer that streams members into a QSaveFile, so a failed
// or cancelled export leaves the earlier file as it was, and a reader that counts every byte it inflates
// against a cap, so a hostile archive fails cleanly instead of filling memory or the disk.
#include <QByteArray>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>

struct zip;

namespace tavorin {

class DeflatedFiles;

// A failure of an archive operation; the text is what the user reads after "Could not ...:".
class ArchiveError : public std::runtime_error {
 public:
  explicit ArchiveError(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString text() const { return QString::fromUtf8(what()); }
};

// The user stopped the work; nothing of it is kept.
class ArchiveCancelled : public std::runtime_error {
 public:
  ArchiveCancelled() : std::runtime_error("cancelled") {}
};

// Told the fraction done (0..1); answers false to stop the work.
using ArchiveProgress = std::function<bool(double fraction)>;

class ZipWriter {
 public:
  explicit ZipWriter(const QString& target);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Members in the order they are added; each is deflated. A file's bytes are read while the archive
  // is written (close), a few files ahead on worker threads; never more than a bounded amount is held.
  void add_file(const QString& member, const QString& path);
  void add_bytes(const QString& member, const QByteArray& bytes);
  bool has_member(const QString& member) const;

  // Writes the archive and replaces the target. Throws ArchiveError or ArchiveCancelled; the target is
  // untouched then.
  void close(const ArchiveProgress& progress = {});

 private:
  struct Sink;
  std::unique_ptr<Sink> sink_;
  std::unique_ptr<DeflatedFiles> deflated_;  // outlives za_: libzip frees its sources first
  ::zip* za_ = nullptr;
  std::list<QByteArray> pending_;  // the bytes of add_bytes members, alive until close
  void set_deflate(long long index, bool already_compressed);
};

class ZipReader {
 public:
  // Opens the archive read-only. Throws ArchiveError for a file that is not a zip archive, or one that
  // holds more than max_entries members.
  ZipReader(const QString& path, long long max_entries);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  long long entry_count() const;
  // The first member of exactly this name, or -1.
  long long locate(const QString& member) const;
  // The member's declared size (for progress only: it is never trusted).
  long long declared_size(long long index) const;
  // Whether the member is a plain file: not a directory, not a symbolic link.
  bool is_regular_file(long long index) const;

  // The member's bytes; ArchiveError as soon as more than cap bytes come out.
  QByteArray read(long long index, long long cap) const;
  // Streams the member to sink in chunks; ArchiveError as soon as more than cap bytes come out, or when
  // the sink answers false. The sink may also stop the work by throwing (a cancel).
  void stream(long long index, long long cap, const std::function<bool(const char*, long long)>& sink) const;

 private:
  ::zip* za_ = nullptr;
};

}  // namespace tavorin
