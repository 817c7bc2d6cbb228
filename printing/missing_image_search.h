#pragma once
// The search for a sticker image whose stored path broke: the folders near the old path, the last
// browse folder and the usual picture folders, walked a few levels deep for a file of the same name.
// Runs on a worker thread: it touches only strings and the file system (no database, no widget, no
// Qt object), so a search still running when the program ends harms nothing.
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

namespace tavorin {

inline constexpr int MISSING_SEARCH_DEPTH = 4;            // folders below a root that are still read
inline constexpr int MISSING_SEARCH_MAX_HITS = 30;
inline constexpr int MISSING_SEARCH_PARENT_FOLDERS = 5;   // the old folder and its parents

// A stored path's file name and folder, with either separator: paths written on another PC may
// use backslashes.
QString stored_path_file_name(const QString& path);
QString stored_path_folder(const QString& path);

// What the roots are built from, read on the UI thread when the search starts.
struct MissingImageSearchInput {
  QString missing_path;
  std::optional<QString> last_browse_dir;
  QString data_dir;
  QString home_dir;
};

// The roots in search order, each taken once: the last browse folder (if it exists), the old folder
// made absolute and its parents (five in all, fewer at the top; they need not exist), the data folder
// and the home folder's Pictures, Desktop and Documents (each if it exists).
QStringList missing_image_search_roots(const MissingImageSearchInput& in);

// Shared with the UI thread while the search runs.
struct MissingImageSearchProgress {
  std::atomic<bool> cancel{false};
  std::atomic<int> folders_read{0};
};

// `_auto_search_image`: full paths of files named `filename` (letter case ignored) found walking each
// root top-down to depth 4, in the order found, each path once, at most 30. Folders that cannot be
// read and pseudo file systems (/proc, /sys ...) are skipped; symbolic links to folders are not
// entered. Stops early when progress->cancel is set.
QStringList _auto_search_image(const QString& filename, const QStringList& roots,
                               MissingImageSearchProgress* progress = nullptr);

}  // namespace tavorin
