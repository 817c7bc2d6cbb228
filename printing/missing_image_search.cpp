/*
 * Finds files by name in two steps: an ordered list of root folders is built from the broken path
 * and the usual places, then one recursive walk goes through them in that order. The hits and the
 * set of paths already seen are shared by all roots, so the hit limit counts for the whole search.
 * Roots may overlap, since a folder and its parents are both in the list; the set drops what is
 * met twice. The progress object is the link to the other thread, which may cancel the walk and
 * read its folder count.
 */
#include "printing/missing_image_search.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <QDir>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tavorin {

namespace fs = std::filesystem;

namespace {

QString slashed(const QString& path) {
  QString p = path;
  return p.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

std::string utf8(const QString& s) { return s.toStdString(); }
QString from_utf8(const std::string& s) { return QString::fromStdString(s); }

bool is_folder(const QString& path) {
  std::error_code ec;
  return !path.isEmpty() && fs::is_directory(fs::path(utf8(path)), ec);
}

// Kernel views of processes, devices and settings: huge, endless or slow to read, and never hold images.
bool pseudo_file_system(const fs::path& dir) {
  struct statfs st {};
  // A folder that cannot be examined is not ruled out here; opening it in the walk then decides.
  if (statfs(dir.c_str(), &st) != 0) return false;
  switch (static_cast<unsigned long>(st.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case HUGETLBFS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
    case BINFMTFS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
      return true;
    default:
      return false;
  }
}

// One search over several roots. It refers to the wanted name without copying it, so that string
// must outlive the walk; progress may be null.
struct Walk {
  const QString& wanted;
  MissingImageSearchProgress* progress;
  QStringList found;
  std::set<QString> seen;

  // Asked again after each hit and each sub-folder, so a cancel or a full list unwinds the whole
  // recursion without reading further folders.
  bool done() const {
    return found.size() >= MISSING_SEARCH_MAX_HITS || (progress && progress->cancel.load(std::memory_order_relaxed));
  }

  void folder(const fs::path& dir, int depth) {
    if (done() || pseudo_file_system(dir)) return;
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) return;
    // Both lists are gathered before use, so that files in this folder are found before those
    // deeper down.
    std::vector<std::string> files;
    std::vector<fs::path> subfolders;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      // A read error part way ends the listing, but the names read so far are still compared.
      if (ec) break;
      const fs::directory_entry& entry = *it;
      std::error_code kind_ec;
      // A link to a folder is neither a file nor entered, as in a walk that does not follow links.
      if (entry.is_directory(kind_ec)) {
        if (!entry.is_symlink(kind_ec)) subfolders.push_back(entry.path());
      } else {
        files.push_back(entry.path().filename().string());
      }
    }
    // The file system gives entries in no fixed order; sorting makes the order of hits repeatable,
    // and with it which ones fit under the limit.
    std::sort(files.begin(), files.end());
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& name : files) {
      // Letter case is ignored, so "A.png" and "a.png" in one folder are two hits.
      if (QString::compare(from_utf8(name), wanted, Qt::CaseInsensitive) != 0) continue;
      const QString full = QDir::cleanPath(from_utf8((dir / name).string()));
      if (seen.insert(full).second) found << full;
      if (done()) return;
    }
    if (progress) progress->folders_read.fetch_add(1, std::memory_order_relaxed);
    // The root has depth 0, so files at depth 4 are still compared but folders below them are not
    // entered.
    if (depth >= MISSING_SEARCH_DEPTH) return;
    for (const fs::path& sub : subfolders) {
      folder(sub, depth + 1);
      if (done()) return;
    }
  }
};

}  // namespace

QString stored_path_file_name(const QString& path) {
  const QString p = slashed(path);
  // Without a separator lastIndexOf gives -1, and the whole text is the name.
  return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// "C:\kit\a.png" gives "C:/kit", "/a.png" gives "/", and a bare "a.png" gives an empty string.
QString stored_path_folder(const QString& path) {
  const QString p = slashed(path);
  const int cut = p.lastIndexOf(QLatin1Char('/'));
  if (cut < 0) return QString();
  return cut == 0 ? QStringLiteral("/") : p.left(cut);
}

QStringList missing_image_search_roots(const MissingImageSearchInput& in) {
  QStringList roots;
  const auto add = [&roots](const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    if (!clean.isEmpty() && !roots.contains(clean)) roots << clean;
  };
  if (in.last_browse_dir && is_folder(*in.last_browse_dir)) add(*in.last_browse_dir);
  // A relative path is taken from the current directory. "/p/q/a.png" then adds "/p/q", "/p" and
  // "/", where the loop stops because "/" is its own parent.
  QString folder = stored_path_folder(QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(slashed(in.missing_path))));
  for (int i = 0; i < MISSING_SEARCH_PARENT_FOLDERS && !folder.isEmpty(); ++i) {
    add(folder);
    const QString parent = stored_path_folder(folder);
    if (parent == folder) break;  // the top of the drive
    folder = parent;
  }
  for (const QString& f : {in.data_dir, in.home_dir + QStringLiteral("/Pictures"), in.home_dir + QStringLiteral("/Desktop"),
                           in.home_dir + QStringLiteral("/Documents")})
    if (is_folder(f)) add(f);
  return roots;
}

QStringList _auto_search_image(const QString& filename, const QStringList& roots, MissingImageSearchProgress* progress) {
  Walk walk{filename, progress, {}, {}};
  if (filename.isEmpty()) return {};
  for (const QString& root : roots) {
    if (walk.done()) break;
    walk.folder(fs::path(utf8(root)), 0);
  }
  return walk.found;
}

}  // namespace tavorin
