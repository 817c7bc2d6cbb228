#pragma once
// Telling the desktop about one of our file types, for the current user only: the freedesktop
// counterpart of a per-user Explorer registration. A shared-mime-info package names the type (a
// sub-class of its parent, so the parent's viewers open it), a desktop entry opens it with the
// installed program, a thumbnailer entry lends it the parent's thumbnailer; then the user's MIME and
// desktop databases are brought up to date.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavorin {

struct FileTypeRegistration {
  QString mime_type;    // "application/x-…"
  QString comment;      // the type's name as file managers show it
  QString glob;         // "*.ext"
  QString parent_type;  // e.g. "image/jpeg"
  QString icon_name;    // the icon theme name of the type's and the program's icon
  QByteArray icon_png;  // that icon as a 128 x 128 PNG; empty: no icon is installed
  QString app_id;       // the desktop entry's file name without ".desktop"
  QString app_name;
  QString program;      // absolute path of the installed program; empty: no desktop entry is written
};

class FileTypeRegistry {
 public:
  virtual ~FileTypeRegistry() = default;
  // Never throws and never asks anything: what fails is simply not registered.
  virtual void register_file_type(const FileTypeRegistration& r) = 0;
};

// A thumbnailer's command as its entry gives it.
struct ThumbnailerCommand {
  QString try_exec;
  QString exec;
};

class FreedesktopFileTypeRegistry final : public FileTypeRegistry {
 public:
  struct Options {
    QString data_home;       // empty: $XDG_DATA_HOME when absolute, else ~/.local/share
    QStringList data_dirs;   // the system's data folders; empty: $XDG_DATA_DIRS, else /usr/local/share, /usr/share
    int timeout_ms = 10000;  // for each database update
  };
  // What the last registration did, for tests: files written (changed ones only), programs run, and
  // the step that ended it early (empty when every step went through).
  struct Outcome {
    QStringList written;
    QStringList ran;
    QString stopped_at;
  };

  FreedesktopFileTypeRegistry();
  explicit FreedesktopFileTypeRegistry(Options o);
  void register_file_type(const FileTypeRegistration& r) override;
  const Outcome& last_outcome() const { return outcome_; }
  QString data_home() const { return opt_.data_home; }

  // The files' texts, and where they go under the data folder.
  static QByteArray mime_package_xml(const FileTypeRegistration& r);
  static std::optional<QByteArray> desktop_entry(const FileTypeRegistration& r);  // nothing for an unusable path
  static QByteArray thumbnailer_entry(const FileTypeRegistration& r, const ThumbnailerCommand& c);
  static QString mime_package_path(const FileTypeRegistration& r);  // relative to the data folder
  static QString desktop_entry_path(const FileTypeRegistration& r);
  static QString thumbnailer_path(const FileTypeRegistration& r);
  static QString icon_path(const FileTypeRegistration& r);

  // The first thumbnailer entry in the data folders' "thumbnailers" folders (in folder order, then
  // by file name) that lists `mime_type`.
  static std::optional<ThumbnailerCommand> find_thumbnailer(const QStringList& data_dirs, const QString& mime_type,
                                                            const QString& skip_file_name = {});
  // One argument of a desktop entry's Exec key, quoted and escaped as desktop entries require.
  static QString exec_argument(const QString& arg);

 private:
  bool run_update(const QString& program, const QString& folder);
  Options opt_;
  Outcome outcome_;
};

}  // namespace tavorin
