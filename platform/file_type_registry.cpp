/*
 * Writes a MIME package, an icon, a desktop entry and a thumbnailer entry under the user's data
 * folder, then has the two database programs read that folder. register_file_type drives this:
 * static helpers build each text and relative path, write_if_changed stores it, and run_update
 * rebuilds a database that is missing or older than its source. Files come first because the
 * databases are made from them. The first failing step ends the rest and leaves its name in
 * outcome_, which each call resets.
 */
#include "platform/file_type_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include "platform/external_program.h"

namespace tavorin {

namespace {

constexpr qint64 MAX_ENTRY_BYTES = 1 << 20;  // a thumbnailer entry larger than this is no entry
const QString MIME_NS = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// A slash would make a subfolder of the name, so application/x-abc becomes application-x-abc.
QString type_file_stem(const FileTypeRegistration& r) { return QString(r.mime_type).replace('/', '-'); }

// Unchanged is kept apart from Written so that a repeated registration can skip the database
// updates.
enum class Write { Unchanged, Written, Failed };

// Rewrites a file only when its content changes, through QSaveFile so a failed write keeps the old one.
Write write_if_changed(const QString& path, const QByteArray& bytes) {
  QFile cur(path);
  // Sizes go first, so a file of another length is not read; a missing or unreadable one falls
  // through and is written.
  if (cur.open(QIODevice::ReadOnly) && cur.size() == bytes.size() && cur.readAll() == bytes) return Write::Unchanged;
  cur.close();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return Write::Failed;
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return Write::Failed;
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return Write::Failed;
  }
  return out.commit() ? Write::Written : Write::Failed;
}

// A database made from `source` is stale when missing or older than it.
bool stale(const QString& database, const QString& source) {
  // An update that failed after its source was written is caught here: next time the source is
  // unchanged, but the database is still older.
  const QFileInfo db(database), src(source);
  return !db.exists() || db.lastModified() < src.lastModified();
}

// A line break inside a value would end its line and start another key of the entry.
bool has_control_chars(const QString& s) {
  for (QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  return false;
}

// A desktop entry string value: backslashes doubled (the only escape our values can need).
QString entry_string(const QString& s) { return QString(s).replace('\\', QLatin1String("\\\\")); }

QStringList default_data_dirs() {
  QStringList dirs;
  // Relative entries are dropped: share:/opt/share leaves only /opt/share.
  for (const QString& d : qEnvironmentVariable("XDG_DATA_DIRS").split(':', Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(d)) dirs << d;
  return dirs.isEmpty() ? QStringList{"/usr/local/share", "/usr/share"} : dirs;
}

QString default_data_home() {
  const QString x = qEnvironmentVariable("XDG_DATA_HOME");
  return QDir::isAbsolutePath(x) ? x : QDir::homePath() + QStringLiteral("/.local/share");
}

// The [Thumbnailer Entry] group of a thumbnailer file as key -> raw value.
QMap<QString, QString> thumbnailer_group(const QString& path) {
  QMap<QString, QString> keys;
  QFile f(path);
  // The type is checked before opening, so a FIFO cannot block here; an unfit file gives an empty
  // map, which find_thumbnailer passes over.
  if (!QFileInfo(path).isFile() || f.size() > MAX_ENTRY_BYTES || !f.open(QIODevice::ReadOnly)) return keys;
  bool in_group = false;
  for (const QByteArray& raw : f.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith('[')) {
      in_group = line == QLatin1String("[Thumbnailer Entry]");
      continue;
    }
    if (!in_group || line.startsWith('#')) continue;
    const qsizetype eq = line.indexOf('=');
    // Split at the first equals sign: Exec=tool --size=%s gives Exec and tool --size=%s. A line
    // without a key is dropped, and a repeated key keeps its last value.
    if (eq > 0) keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  return keys;
}

}  // namespace

FreedesktopFileTypeRegistry::FreedesktopFileTypeRegistry() : FreedesktopFileTypeRegistry(Options{}) {}

FreedesktopFileTypeRegistry::FreedesktopFileTypeRegistry(Options o) : opt_(std::move(o)) {
  // The environment is read once, here, and only for options left empty.
  if (opt_.data_home.isEmpty()) opt_.data_home = default_data_home();
  if (opt_.data_dirs.isEmpty()) opt_.data_dirs = default_data_dirs();
}

QString FreedesktopFileTypeRegistry::mime_package_path(const FileTypeRegistration& r) {
  return QStringLiteral("mime/packages/%1.xml").arg(type_file_stem(r));
}
QString FreedesktopFileTypeRegistry::desktop_entry_path(const FileTypeRegistration& r) {
  return QStringLiteral("applications/%1.desktop").arg(r.app_id);
}
QString FreedesktopFileTypeRegistry::thumbnailer_path(const FileTypeRegistration& r) {
  return QStringLiteral("thumbnailers/%1.thumbnailer").arg(type_file_stem(r));
}
QString FreedesktopFileTypeRegistry::icon_path(const FileTypeRegistration& r) {
  return QStringLiteral("icons/hicolor/128x128/apps/%1.png").arg(r.icon_name);
}

QByteArray FreedesktopFileTypeRegistry::mime_package_xml(const FileTypeRegistration& r) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(2);
  w.writeStartDocument();
  w.writeDefaultNamespace(MIME_NS);
  w.writeStartElement(MIME_NS, "mime-info");
  w.writeStartElement(MIME_NS, "mime-type");
  w.writeAttribute("type", r.mime_type);
  w.writeTextElement(MIME_NS, "comment", r.comment);
  if (!r.parent_type.isEmpty()) {
    // Attributes go to the element written last, so each writeAttribute must directly follow its
    // own element.
    w.writeEmptyElement(MIME_NS, "sub-class-of");
    w.writeAttribute("type", r.parent_type);
  }
  if (!r.icon_name.isEmpty()) {
    w.writeEmptyElement(MIME_NS, "icon");
    w.writeAttribute("name", r.icon_name);
  }
  w.writeEmptyElement(MIME_NS, "glob");
  w.writeAttribute("pattern", r.glob);
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

// Returns one quoted word: /opt/a$b/50% becomes "/opt/a\$b/50%%". desktop_entry then runs it
// through entry_string, which doubles the backslash, because a reader undoes the string escapes
// first and the quoting second.
QString FreedesktopFileTypeRegistry::exec_argument(const QString& arg) {
  // Always quoted, as the Windows open command quotes the path; inside the quotes ", `, $ and \ are
  // escaped, and % is doubled so no part of a path reads as a field code.
  QString q;
  for (QChar c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
    q += c;
    if (c == '%') q += '%';
  }
  return '"' + q + '"';
}

std::optional<QByteArray> FreedesktopFileTypeRegistry::desktop_entry(const FileTypeRegistration& r) {
  // An empty program is not absolute either. Without an entry, register_file_type skips the file
  // and its database update.
  if (!QDir::isAbsolutePath(r.program) || has_control_chars(r.program) || has_control_chars(r.app_name)) return std::nullopt;
  QString e;
  e += QStringLiteral("[Desktop Entry]\n");
  e += QStringLiteral("Type=Application\n");
  e += QStringLiteral("Name=%1\n").arg(entry_string(r.app_name));
  // Only the program's open command: like the Explorer registration, it adds no menu entry.
  e += QStringLiteral("Exec=%1 %f\n").arg(entry_string(exec_argument(r.program)));
  if (!r.icon_name.isEmpty()) e += QStringLiteral("Icon=%1\n").arg(entry_string(r.icon_name));
  e += QStringLiteral("Terminal=false\n");
  e += QStringLiteral("NoDisplay=true\n");
  e += QStringLiteral("MimeType=%1;\n").arg(r.mime_type);
  return e.toUtf8();
}

// The command is copied raw, as thumbnailer_group read it: its escapes are still in place, and
// entry_string would double them.
QByteArray FreedesktopFileTypeRegistry::thumbnailer_entry(const FileTypeRegistration& r, const ThumbnailerCommand& c) {
  QString e = QStringLiteral("[Thumbnailer Entry]\n");
  if (!c.try_exec.isEmpty()) e += QStringLiteral("TryExec=%1\n").arg(c.try_exec);
  e += QStringLiteral("Exec=%1\n").arg(c.exec);
  e += QStringLiteral("MimeType=%1;\n").arg(r.mime_type);
  return e.toUtf8();
}

// Unfit entries are passed over and the search goes on. An empty mime_type finds nothing, since
// empty list items are dropped.
std::optional<ThumbnailerCommand> FreedesktopFileTypeRegistry::find_thumbnailer(const QStringList& data_dirs,
                                                                                const QString& mime_type,
                                                                                const QString& skip_file_name) {
  for (const QString& dir : data_dirs) {
    QDir d(QDir(dir).filePath(QStringLiteral("thumbnailers")));
    for (const QString& name : d.entryList({QStringLiteral("*.thumbnailer")}, QDir::Files, QDir::Name)) {
      if (name == skip_file_name) continue;
      const auto keys = thumbnailer_group(d.filePath(name));
      const QString exec = keys.value(QStringLiteral("Exec"));
      if (exec.isEmpty() || has_control_chars(exec)) continue;
      if (!keys.value(QStringLiteral("MimeType")).split(';', Qt::SkipEmptyParts).contains(mime_type)) continue;
      return ThumbnailerCommand{keys.value(QStringLiteral("TryExec")), exec};
    }
  }
  return std::nullopt;
}

// Blocks until the program ends or is timed out. A program that is not installed counts as a
// failure, as does any exit code but 0.
bool FreedesktopFileTypeRegistry::run_update(const QString& name, const QString& folder) {
  const QString program = find_program({name}, {QStringLiteral("/usr/bin/") + name});
  if (program.isEmpty()) return false;
  QTemporaryDir work;
  if (!work.isValid()) return false;
  // Noted before the run, so ran also holds a program that failed.
  outcome_.ran << name;
  return run_program_limited(program, {folder}, work.path(), opt_.timeout_ms).ok();
}

void FreedesktopFileTypeRegistry::register_file_type(const FileTypeRegistration& r) {
  outcome_ = {};
  const QDir home(opt_.data_home);
  bool mime_changed = false, apps_changed = false;
  // Each step writes its file only when the content changes; the first failure ends the registration.
  auto write = [&](const QString& rel, const QByteArray& bytes, bool* changed) {
    const Write w = write_if_changed(home.filePath(rel), bytes);
    if (w == Write::Failed) {
      outcome_.stopped_at = rel;
      return false;
    }
    if (w == Write::Written) {
      outcome_.written << rel;
      // Icon and thumbnailer pass null, as neither leads to a database update.
      if (changed) *changed = true;
    }
    return true;
  };
  try {
    if (!write(mime_package_path(r), mime_package_xml(r), &mime_changed)) return;
    if (!r.icon_png.isEmpty() && !r.icon_name.isEmpty() && !write(icon_path(r), r.icon_png, nullptr)) return;
    const auto desktop = desktop_entry(r);
    if (desktop && !r.app_id.isEmpty() && !write(desktop_entry_path(r), *desktop, &apps_changed)) return;
    const QString thumb_rel = thumbnailer_path(r);
    // An entry under the name about to be written is not taken as a source. Finding none is no
    // failure: the step is left out.
    if (const auto cmd = find_thumbnailer(opt_.data_dirs, r.parent_type, QFileInfo(thumb_rel).fileName()))
      if (!write(thumb_rel, thumbnailer_entry(r, *cmd), nullptr)) return;

    const QString mime_dir = home.filePath(QStringLiteral("mime"));
    // The flag covers a package written just now, the age check one left by a run whose update
    // failed.
    if (mime_changed || stale(mime_dir + QStringLiteral("/mime.cache"), home.filePath(mime_package_path(r)))) {
      if (!run_update(QStringLiteral("update-mime-database"), mime_dir)) {
        outcome_.stopped_at = QStringLiteral("update-mime-database");
        return;
      }
    }
    const QString apps_dir = home.filePath(QStringLiteral("applications"));
    // Reached only when the MIME database was current or has just been updated.
    if (desktop && (apps_changed || stale(apps_dir + QStringLiteral("/mimeinfo.cache"), home.filePath(desktop_entry_path(r))))) {
      if (!run_update(QStringLiteral("update-desktop-database"), apps_dir)) {
        outcome_.stopped_at = QStringLiteral("update-desktop-database");
        return;
      }
    }
  } catch (...) {
    // Registration never stands in the way of the program's start.
    outcome_.stopped_at = QStringLiteral("exception");
  }
}

}  // namespace tavorin
