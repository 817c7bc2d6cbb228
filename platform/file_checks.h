#pragma once
// What may be opened as a document or image: a regular file of a sane size. A path in the shared
// database may name a FIFO (opening it waits for ever) or a device such as /dev/zero (reading it never
// ends), so every road that reads such a path asks here first.
#include <QString>

namespace tavorin {

inline constexpr qint64 MAX_DOCUMENT_FILE_BYTES = 512ll * 1024 * 1024;

// Empty when `path` names a regular file (after symbolic links) of at most max_bytes; otherwise the
// reason, for the user: "The file does not exist.", "This is not a regular file." or "The file is
// larger than 512 MB."
QString document_file_problem(const QString& path, qint64 max_bytes = MAX_DOCUMENT_FILE_BYTES);

// True when `path` exists (after symbolic links) and is not a regular file: a FIFO, a device, a socket
// or a folder. For files that may be missing on purpose (a database about to be created).
bool is_special_file(const QString& path);

inline const QString NOT_REGULAR_FILE_TEXT = QStringLiteral("This is not a regular file.");

}  // namespace tavorin
