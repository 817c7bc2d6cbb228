/*
 * Imports an archive in four stages, the same for stickers and for kits. The JSON list is first
 * turned into plain value structs, so a malformed entry ends the import before a file or row is
 * written. A plan then reads the library's current names to guess which stickers will be inserted,
 * and their images are unpacked. The write transaction reads the names again and trusts that
 * second reading, unpacking late or leaving images unused where the plan no longer fits. Plan and
 * entries are matched by index, so neither list may be reordered or resized between the stages.
 */
#include "library/archive_import.h"

#include <QRegularExpression>
#include <QSet>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/db.h"
#include "library/folder_paths.h"
#include "library/folder_record.h"
#include "library/sticker_archive.h"

namespace tavorin {

namespace {
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// ---- reading the entries, with a clear reason for every value the store should not take

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Names, tags, brands and folders are one-line texts: a NUL or other control character from an archive
// would show as a box in the tree and cut the text short for SQLite's text functions.
QString without_controls(QString s) {
  // Drops the characters without putting a space in their place, tabs and line breaks included:
  // "Red\tBox" becomes "RedBox". Texts that may run over several lines must not go through here.
  s.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
  return s;
}

// Typed access to one JSON object, where each refusal names the entry through where_. Absent, null
// and wrongly typed are three different cases: the first two mostly give a default, the third
// throws.
class Fields {
 public:
  Fields(const json& object, QString where) : o_(object), where_(std::move(where)) {}

  // Treats null like an absent key. Methods that must tell the two apart ask present() first. The
  // pointer leads into the caller's JSON document.
  const json* value(const char* key) const {
    const auto it = o_.find(key);
    if (it == o_.end() || it->is_null()) return nullptr;
    return &*it;
  }
  bool present(const char* key) const { return o_.contains(key); }

  // Does not convert: a number such as 5 under a text key is refused, not turned into "5".
  QString text(const char* key, const QString& absent) const {
    const json* v = value(key);
    if (!v) return absent;
    if (!v->is_string()) wrong(key, "text");
    return qs(v->get_ref<const std::string&>());
  }
  // Absent gives `absent`; null is kept as no value.
  std::optional<QString> text_or_null(const char* key, const QString& absent) const {
    // The order matters: text() would turn a null into `absent`, so null has to be caught before
    // it is called.
    if (!present(key)) return absent;
    if (o_.at(key).is_null()) return std::nullopt;
    return text(key, absent);
  }
  // Unlike text_or_null, absent and null both give no value here, while an empty string stays a
  // value.
  std::optional<QString> optional_text(const char* key) const {
    if (!value(key)) return std::nullopt;
    return text(key, {});
  }
  // A folder path as _ensure_folder_path will take it, refused when it names too many levels.
  QString folder_path(const char* key) const {
    // Control characters go before the depth is counted, so the limit applies to the very path
    // that is handed on.
    const QString path = without_controls(text(key, {}));
    if (folder_path_depth(path) > FOLDER_MAX_DEPTH)
      throw ArchiveError(QStringLiteral("%1: \"%2\" is more than %3 folders deep.")
                             .arg(where_, QString::fromLatin1(key))
                             .arg(FOLDER_MAX_DEPTH));
    return path;
  }
  // Takes what other writers may use for a whole number: true is 1, 3.0 is 3, while 3.5 and "3"
  // are refused. The range is not checked beyond 64 bits, so negative numbers and zero pass.
  std::int64_t number(const char* key, std::int64_t absent) const {
    const json* v = value(key);
    if (!v) return absent;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number_integer()) {
      // The parser keeps non-negative integers as unsigned. 9223372036854775808 is one above the
      // signed maximum and would turn negative in the get below, so it is refused first.
      if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        wrong(key, "a whole number");
      return v->get<std::int64_t>();
    }
    if (v->is_number_float()) {
      const double d = v->get<double>();
      // The bound lies just under 2^63 (about 9.22e18), because casting a double outside the
      // target's range is undefined behaviour.
      if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e18) return std::int64_t(d);
    }
    wrong(key, "a whole number");
  }
  // Null, a number and a missing key all count as no name, but an empty string is accepted.
  QString required_name() const {
    const auto it = o_.find("name");
    if (it == o_.end() || !it->is_string()) throw ArchiveError(QStringLiteral("%1 has no \"name\".").arg(where_));
    return qs(it->get_ref<const std::string&>());
  }
  const json* array(const char* key) const {
    const json* v = value(key);
    if (v && !v->is_array()) wrong(key, "a list");
    return v;
  }

 private:
  // Being noreturn, it lets number() end in a call to it without a return value.
  [[noreturn]] void wrong(const char* key, const char* kind) const {
    throw ArchiveError(
        QStringLiteral("%1: \"%2\" is not %3.").arg(where_, QString::fromLatin1(key), QString::fromLatin1(kind)));
  }
  // A reference, not a copy: the JSON document must outlive the Fields object. The values read out
  // are copies and may outlive both.
  const json& o_;
  QString where_;
};

// One sticker as it will be stored, whether it came from a sticker archive or from a kit's item.
// An optional without a value is kept apart from empty text, since the two lead to different rows.
struct StickerValues {
  QString name;
  std::optional<QString> printer;
  std::int64_t quantity = 1, locked = 0, bonus_qty = 1;
  QString edits, tags, brands, notes;
  std::optional<QString> orientation;  // no value: the column default
  QString folder_path;
  std::optional<QString> image_file;
};

// A sticker's fields under the given keys. An entry must have a name; an item's sticker without one gets
// empty text, and without the extra orientation key the column default.
StickerValues sticker_values(const Fields& f, const StickerKeys& k) {
  StickerValues v;
  v.name = without_controls(k.in_kit_item ? f.text(k.name, {}) : f.required_name());
  // An absent printer becomes empty text, while an explicit null stays without a value and is
  // bound that way in the INSERT.
  v.printer = f.text_or_null(k.printer, {});
  if (v.printer) v.printer = without_controls(*v.printer);
  v.quantity = f.number(k.quantity, 1);
  v.locked = f.number(k.locked, 0);
  // Taken over as text; it is not parsed here, so its content is not checked.
  v.edits = f.text(k.edits, QStringLiteral("{}"));
  v.tags = without_controls(f.text(k.tags, {}));
  v.brands = without_controls(f.text(k.brands, {}));
  v.notes = f.text(k.notes, {});  // several lines by nature
  v.bonus_qty = f.number(k.bonus_qty, 1);
  // A sticker entry without this key gets "portrait". A kit item gets no value instead, which
  // makes insert_sticker leave the column out.
  v.orientation = k.in_kit_item ? f.optional_text(k.orientation) : f.text(k.orientation, QStringLiteral("portrait"));
  v.folder_path = f.folder_path(k.folder_path);
  // Kept exactly as written, control characters included, because it must match a member name in
  // the archive. unpack() checks it before a file is made from it.
  v.image_file = f.optional_text("image_file");
  return v;
}

// Holds two different quantities: this one goes into kit_items, the sticker's own goes into the
// stickers row.
struct KitItemValues {
  std::int64_t quantity = 1;
  StickerValues sticker;
};

struct KitValues {
  QString name;
  std::optional<QString> barcode;
  std::int64_t locked = 0, bonus_qty = 1;
  QString tags, brands, notes, folder_path;
  std::vector<KitItemValues> items;
};

KitValues kit_values(const Fields& f, const QString& where) {
  KitValues v;
  v.name = without_controls(f.required_name());
  // An empty barcode gets through here and is turned into no barcode by no_barcode_if, which runs
  // after the control characters are gone.
  v.barcode = f.optional_text("barcode");
  if (v.barcode) v.barcode = without_controls(*v.barcode);
  v.locked = f.number("locked", 0);
  v.tags = without_controls(f.text("tags", {}));
  v.brands = without_controls(f.text("brands", {}));
  v.notes = f.text("notes", {});
  v.bonus_qty = f.number("bonus_qty", 1);
  v.folder_path = f.folder_path("folder_path");
  if (const json* items = f.array("items")) {
    int n = 0;
    for (const json& item : *items) {
      // Counts from 1, so a refusal reads for example "Kit entry 3, item 2: ...".
      const QString item_where = QStringLiteral("%1, item %2").arg(where).arg(++n);
      if (!item.is_object()) throw ArchiveError(QStringLiteral("%1 is not an object.").arg(item_where));
      const Fields fi(item, item_where);
      v.items.push_back({fi.number("quantity", 1), sticker_values(fi, KIT_ITEM_STICKER_KEYS)});
    }
  }
  return v;
}

// The JSON member as a list of entry objects.
json read_entries(const ZipReader& zip, long long index, const QString& member) {
  // The cap applies to the bytes as they are inflated, so the size the archive declares plays no
  // part.
  const QByteArray bytes = zip.read(index, ARCHIVE_MAX_JSON_BYTES);
  // The parser stops at a NUL byte as if the text ended there; JSON text never holds one.
  if (bytes.contains('\0')) throw ArchiveError(QStringLiteral("%1 is not valid JSON: it holds a NUL byte.").arg(member));
  json doc;
  try {
    doc = json::parse(bytes.constBegin(), bytes.constEnd());
  } catch (const json::exception& e) {
    QString why = QString::fromUtf8(e.what());
    why.remove(QRegularExpression(QStringLiteral("^\\[json\\.exception\\.[a-z_]+\\.[0-9]+\\] ")));
    throw ArchiveError(QStringLiteral("%1 is not valid JSON: %2").arg(member, why));
  }
  if (!doc.is_array()) throw ArchiveError(QStringLiteral("%1 does not hold a list of entries.").arg(member));
  if (qint64(doc.size()) > ARCHIVE_MAX_ENTRIES)
    throw ArchiveError(QStringLiteral("%1 holds more than %2 entries.").arg(member).arg(ARCHIVE_MAX_ENTRIES));
  return doc;
}

// Reads the whole list or throws at the first bad entry. The result has one element per entry in
// the same order, which the image plans rely on for their indices.
template <typename T, typename Read>
std::vector<T> parse_each(const json& doc, const QString& kind, Read read) {
  std::vector<T> out;
  out.reserve(doc.size());
  int n = 0;
  for (const json& e : doc) {
    const QString where = QStringLiteral("%1 %2").arg(kind).arg(++n);
    if (!e.is_object()) throw ArchiveError(QStringLiteral("%1 is not an object.").arg(where));
    out.push_back(read(Fields(e, where), where));
  }
  return out;
}

// ---- the images

struct UnpackedImage {
  // The name inside the unpack folder serves to remove the file again; the path is what the
  // sticker row stores.
  QString name;
  QString path;
};

// Writes image members to new files while keeping one byte count across the whole import, for both
// the total cap and the progress. It holds references only, so the reader, the folder and the
// options must outlive it.
class ImageUnpacker {
 public:
  ImageUnpacker(const ZipReader& zip, ImageUnpackFolder& folder, const ArchiveProgress& progress)
      : zip_(zip), folder_(folder), progress_(progress) {}

  // The member an entry's image_file names, when the archive has one.
  std::optional<long long> member(const std::optional<QString>& image_file) const {
    // An entry without an image and one naming a member that the archive lacks end the same way:
    // the sticker is imported without an image instead of being refused.
    if (!image_file || image_file->isEmpty()) return std::nullopt;
    const long long i = zip_.locate(*image_file);
    if (i < 0) return std::nullopt;
    return i;
  }
  // declared_size casts an unsigned 64-bit value, so an absurd size can come out negative; it then
  // counts as 0 and does not pull the total down.
  void expect(long long index) { total_ += std::max(0ll, zip_.declared_size(index)); }

  // Gives back a finished, closed file or leaves none behind: on an error, a cancel or a crossed
  // cap it closes and removes its own file before passing the exception on.
  UnpackedImage unpack(long long index, const QString& member_name) {
    const std::optional<QString> file_name = member_file_name(member_name);
    if (!file_name || !zip_.is_regular_file(index))
      throw ArchiveError(
          QStringLiteral("The archive member \"%1\" is not a plain image file.").arg(printable(member_name)));
    const ImageUnpackFolder::NewFile file = folder_.create(*file_name);
    bool open = true;
    try {
      zip_.stream(index, ARCHIVE_MAX_IMAGE_BYTES, [&](const char* p, long long n) {
        // Counts real bytes before they are written, so the chunk that crosses the total cap does
        // not reach the disk.
        written_ += n;
        if (written_ > ARCHIVE_MAX_TOTAL_IMAGE_BYTES)
          throw ArchiveError(QStringLiteral("The images of the archive come to more than %1 GB.")
                                 .arg(ARCHIVE_MAX_TOTAL_IMAGE_BYTES >> 30));
        // Returning false makes ZipReader::stream throw its own "could not be written" error.
        if (!write_all(file.fd, p, n)) return false;
        // Declared sizes can be too small, and late images are not in total_ at all, so the share
        // is held at 1.0: 150 bytes written of 100 declared reports 1.0, not 1.5. Without a
        // declared total it stays at 0.
        if (progress_ && !progress_(total_ > 0 ? std::min(1.0, double(written_) / double(total_)) : 0.0))
          throw ArchiveCancelled();
        return true;
      });
      // Cleared before close() is tried: after a failed close the handler must not close the
      // descriptor again, as its number may already belong to another file.
      open = false;
      if (::close(file.fd) != 0) throw ArchiveError(QStringLiteral("Could not write %1.").arg(file.path));
    } catch (...) {
      if (open) ::close(file.fd);
      folder_.remove(file.name);
      throw;
    }
    return {file.name, file.path};
  }

 private:
  // write() may take fewer bytes than offered, so the loop moves on by what was taken. An
  // interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
  // spinning.
  static bool write_all(int fd, const char* p, long long n) {
    while (n > 0) {
      const ssize_t w = ::write(fd, p, size_t(n));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      p += w;
      n -= w;
    }
    return true;
  }
  // Only for the error message, so that control characters in a member name cannot break up its
  // text.
  static QString printable(QString s) {
    for (QChar& c : s)
      if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
    return s;
  }
  const ZipReader& zip_;
  ImageUnpackFolder& folder_;
  const ArchiveProgress& progress_;
  long long total_ = 0, written_ = 0;
};

// An image unpacked before the transaction, for one sticker the import is expected to insert.
struct PlannedImage {
  // Passes through up to three states: member set when the archive has the image, image set once
  // it is on disk, used set once a row takes its path. An image that is on disk but not used is
  // deleted at the end.
  std::optional<long long> member;
  std::optional<UnpackedImage> image;
  bool used = false;
};

// The images to unpack before the transaction, in entry order, with the member names the entries give.
struct UnpackPlan {
  // Points into the caller's plan vectors, so those must not grow or shrink once need() has been
  // called. The two lists run in parallel.
  std::vector<PlannedImage*> images;
  std::vector<QString> members;
  void need(PlannedImage& p, const QString& member) {
    images.push_back(&p);
    members.push_back(member);
  }
};

// Unpacks every planned member (the progress covers their declared sizes), then lets the tests' hook run;
// a failure or a cancel removes what was written.
void unpack_planned(ImageUnpacker& unpacker, ImageUnpackFolder& folder, UnpackPlan& plan,
                    const ArchiveImportOptions& options) {
  try {
    // Adds up the sizes before the first unpack; otherwise the progress would jump back each time
    // a further image raised the total.
    for (PlannedImage* p : plan.images) unpacker.expect(*p->member);
    for (std::size_t i = 0; i < plan.images.size(); ++i)
      plan.images[i]->image = unpacker.unpack(*plan.images[i]->member, plan.members[i]);
  } catch (...) {
    // unpack() has removed only the file it was working on; the ones finished before it are
    // removed here.
    folder.remove_all_written();
    throw;
  }
  if (options.before_rows) options.before_rows();
}

// The image path of a sticker being inserted: the planned file, or (when another PC changed the library
// since the plan) the member unpacked now.
QString image_path_for(PlannedImage& planned, ImageUnpacker& unpacker, const std::optional<QString>& image_file) {
  // The usual case: the file is already there, and marking it used keeps forget_unused from
  // deleting it.
  if (planned.image) {
    planned.used = true;
    return planned.image->path;
  }
  // Reached when the name was in the library at planning time but is gone now. The unpacking then
  // runs inside the write transaction, and if that fails, write_rows removes this file as well.
  if (const auto member = unpacker.member(image_file)) {
    planned.image = unpacker.unpack(*member, *image_file);
    planned.used = true;
    return planned.image->path;
  }
  return QString();
}

// ---- the store, as the write transaction sees it

struct Found {
  std::int64_t id = 0;
  std::optional<std::int64_t> folder_id;
};

// Records of one table by exact name (of several, the lowest id), kept up to date by the import.
class ByName {
 public:
  // The query must give id, name and folder_id in order of id: emplace keeps the first row of a
  // name, so of "Logo" with ids 4 and 9 the map holds 4.
  ByName(Connection& conn, const char* sql) {
    Statement st = conn.prepare(sql);
    while (st.step()) {
      const Row r = st.row();
      rows_.emplace(r.text("name"), Found{r.int64("id"), r.opt_int64("folder_id")});
    }
  }
  // The pointer leads into the map, so move_to can update the remembered folder through it. Adding
  // other names does not invalidate it.
  Found* find(const QString& name) {
    const auto it = rows_.find(name);
    return it == rows_.end() ? nullptr : &it->second;
  }
  // Does nothing when the name is known, so a duplicate inserted by this import does not take the
  // place of the older record.
  void add(const QString& name, Found f) { rows_.emplace(name, f); }

 private:
  std::unordered_map<QString, Found> rows_;
};

// A record in another folder than the archive says goes there; true when it moved.
bool move_to(Connection& conn, const char* table, Found& found, std::optional<std::int64_t> folder) {
  // Two empty values compare equal, so a record without a folder stays put when the target is no
  // folder.
  if (found.folder_id == folder) return false;
  // A table name cannot be a bound parameter. The callers pass fixed literals, and that must stay
  // so because the text goes straight into the SQL.
  const QString sql = QStringLiteral("UPDATE %1 SET folder_id = ? WHERE id = ?").arg(QString::fromLatin1(table));
  conn.exec(sql.toUtf8().constData(), {folder, found.id});
  // Keeps the map in step with the table, so a later entry of the same name is compared with the
  // new folder.
  found.folder_id = folder;
  return true;
}

std::int64_t insert_sticker(Connection& conn, const StickerValues& v, const QString& image_path,
                            std::optional<std::int64_t> folder) {
  // Needs two statements because SQLite applies a column default only when the column is left out;
  // binding NULL would store NULL.
  if (v.orientation) {
    conn.exec(
        "INSERT INTO stickers (name, image_path, printer, quantity, locked, edits, tags, brands, notes, bonus_qty, "
        "folder_id, orientation) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {v.name, image_path, v.printer, v.quantity, v.locked, v.edits, v.tags, v.brands, v.notes, v.bonus_qty, folder,
         *v.orientation});
  } else {
    conn.exec(
        "INSERT INTO stickers (name, image_path, printer, quantity, locked, edits, tags, brands, notes, bonus_qty, "
        "folder_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {v.name, image_path, v.printer, v.quantity, v.locked, v.edits, v.tags, v.brands, v.notes, v.bonus_qty, folder});
  }
  return conn.last_insert_rowid();
}

const char* const STICKERS_BY_NAME = "SELECT id, name, folder_id FROM stickers ORDER BY id";
const char* const KITS_BY_NAME = "SELECT id, name, folder_id FROM kits ORDER BY id";

QSet<QString> names_in(Connection& conn, const char* table) {
  QSet<QString> out;
  const QString sql = QStringLiteral("SELECT name FROM %1").arg(QString::fromLatin1(table));
  Statement st = conn.prepare(sql.toUtf8().constData());
  while (st.step()) out.insert(st.row().text("name"));
  return out;
}

// Runs the import's rows in one write transaction; a failure or a cancel removes every image it wrote.
template <typename Write>
std::chrono::microseconds write_rows(ImageUnpackFolder& folder, Write&& write) {
  // The transaction gets a connection of its own, separate from the one used for planning. The
  // time measured starts after it is open and covers the whole of in_transaction.
  Connection conn = get_conn();
  const auto start = Clock::now();
  try {
    in_transaction(conn, [&] { write(conn); });
  } catch (...) {
    // Rolling back the database does not touch files, so the images have to be removed separately.
    folder.remove_all_written();
    throw;
  }
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
}

// Deletes images whose sticker was not inserted after all, for instance because the name appeared
// in the library after the plan. Must run after write_rows, which is what sets the used marks.
void forget_unused(ImageUnpackFolder& folder, const UnpackPlan& plan) {
  for (const PlannedImage* p : plan.images)
    if (p->image && !p->used) folder.remove(p->image->name);
}

// A barcode that is empty or already in use is dropped and the kit is still imported. Of two kits
// in one archive with the same barcode, the first keeps it and the second gets none.
std::optional<QString> no_barcode_if(const std::optional<QString>& barcode, const QSet<QString>& taken) {
  if (!barcode || barcode->isEmpty() || taken.contains(*barcode)) return std::nullopt;
  return barcode;
}

// The low byte of an extended SQLite code is its primary code: a UNIQUE violation, 2067, gives
// 2067 & 255 = 19.
bool is_constraint(const DbError& e) { return (e.code() & 0xff) == 19; }  // SQLITE_CONSTRAINT
}  // namespace

StickerImportResult import_sticker_archive(const QString& archive, const ArchiveImportOptions& options) {
  const ZipReader zip(archive, ARCHIVE_MAX_ENTRIES);
  const long long json_index = zip.locate(STICKERS_MEMBER);
  if (json_index < 0)
    throw ArchiveError(QStringLiteral("There is no item named '%1' in the archive").arg(STICKERS_MEMBER));
  // The parsed JSON is a temporary that lasts until the end of this statement, long enough for the
  // Fields objects that refer to it.
  const std::vector<StickerValues> entries =
      parse_each<StickerValues>(read_entries(zip, json_index, STICKERS_MEMBER), QStringLiteral("Entry"),
                                [](const Fields& f, const QString&) { return sticker_values(f, STICKER_ENTRY_KEYS); });

  ImageUnpackFolder folder(options.images_dir, options.now);
  ImageUnpacker unpacker(zip, folder, options.progress);
  // Sized once and not changed afterwards, since the unpack plan keeps pointers to its elements.
  std::vector<PlannedImage> plan(entries.size());
  UnpackPlan planned;
  {
    // Which entries will be inserted, as the library stands now: those need their images.
    Connection conn = get_conn();
    QSet<QString> names = names_in(conn, "stickers");
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const StickerValues& e = entries[i];
      plan[i].member = unpacker.member(e.image_file);
      if (names.contains(e.name) && !options.allow_duplicates) continue;
      // Makes a repeated name within the archive count as existing, just as the write loop will
      // see it. With "Logo" twice and duplicates off, only the first one's image is unpacked.
      names.insert(e.name);
      if (plan[i].member) planned.need(plan[i], *e.image_file);
    }
  }
  unpack_planned(unpacker, folder, planned, options);

  StickerImportResult result;
  result.write_time = write_rows(folder, [&](Connection& conn) {
    FolderIndex folders(conn, FOLDER_TYPE_STICKER);
    // Read again inside the transaction, because the library may have changed while the images
    // were unpacked; this reading decides, not the plan.
    ByName stickers(conn, STICKERS_BY_NAME);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const StickerValues& e = entries[i];
      const std::optional<std::int64_t> target = _ensure_folder_path(e.folder_path, conn, folders);
      if (Found* found = stickers.find(e.name)) {
        // Comes before the duplicate check, so an existing sticker is moved even when the entry is
        // then skipped, and one entry can add to both counts. With duplicates allowed, the old
        // sticker moves and a new one is inserted too.
        if (move_to(conn, "stickers", *found, target)) ++result.moved;
        if (!options.allow_duplicates) {
          ++result.skipped;
          continue;
        }
      }
      const QString image = image_path_for(plan[i], unpacker, e.image_file);
      stickers.add(e.name, {insert_sticker(conn, e, image, target), target});
      ++result.imported;
    }
  });
  forget_unused(folder, planned);
  return result;
}

KitImportResult import_kit_archive(const QString& archive, const ArchiveImportOptions& options) {
  const ZipReader zip(archive, ARCHIVE_MAX_ENTRIES);
  const long long json_index = zip.locate(KITS_MEMBER);
  // A type of its own, so that a caller can tell an archive of the wrong kind from a damaged one.
  if (json_index < 0) throw KitDataMissing();
  const std::vector<KitValues> kits =
      parse_each<KitValues>(read_entries(zip, json_index, KITS_MEMBER), QStringLiteral("Kit entry"), kit_values);

  ImageUnpackFolder folder(options.images_dir, options.now);
  ImageUnpacker unpacker(zip, folder, options.progress);
  std::vector<std::vector<PlannedImage>> plan(kits.size());
  UnpackPlan planned;
  {
    // The kits that will be inserted and the stickers their items will create, as the library stands now.
    Connection conn = get_conn();
    QSet<QString> kit_names = names_in(conn, "kits");
    QSet<QString> sticker_names = names_in(conn, "stickers");
    for (std::size_t i = 0; i < kits.size(); ++i) {
      const KitValues& k = kits[i];
      // Must come before need() takes pointers into this inner vector. Resizing the vectors of
      // later kits leaves those pointers valid.
      plan[i].resize(k.items.size());
      for (std::size_t j = 0; j < k.items.size(); ++j)
        plan[i][j].member = unpacker.member(k.items[j].sticker.image_file);
      // A kit that will be skipped creates no stickers, so its items' images are not unpacked.
      if (kit_names.contains(k.name) && !options.allow_duplicates) continue;
      kit_names.insert(k.name);
      for (std::size_t j = 0; j < k.items.size(); ++j) {
        const StickerValues& st = k.items[j].sticker;
        // Items reuse a sticker of the same name even when duplicates are allowed; that option
        // concerns the kits alone.
        if (sticker_names.contains(st.name)) continue;
        sticker_names.insert(st.name);
        if (plan[i][j].member) planned.need(plan[i][j], *st.image_file);
      }
    }
  }
  unpack_planned(unpacker, folder, planned, options);

  KitImportResult result;
  result.write_time = write_rows(folder, [&](Connection& conn) {
    FolderIndex kit_folders(conn, FOLDER_TYPE_KIT);
    FolderIndex sticker_folders(conn, FOLDER_TYPE_STICKER);
    ByName kits_by_name(conn, KITS_BY_NAME);
    ByName stickers(conn, STICKERS_BY_NAME);
    QSet<QString> barcodes;
    {
      Statement st = conn.prepare("SELECT barcode FROM kits WHERE barcode IS NOT NULL");
      while (st.step()) barcodes.insert(st.row().text("barcode"));
    }
    for (std::size_t i = 0; i < kits.size(); ++i) {
      const KitValues& k = kits[i];
      const std::optional<std::int64_t> target = _ensure_folder_path(k.folder_path, conn, kit_folders);
      if (Found* found = kits_by_name.find(k.name)) {
        if (move_to(conn, "kits", *found, target)) ++result.kits_moved;
        if (!options.allow_duplicates) {
          ++result.skipped;
          continue;
        }
      }
      const std::optional<QString> barcode = no_barcode_if(k.barcode, barcodes);
      try {
        conn.exec(
            "INSERT INTO kits (name, barcode, locked, tags, brands, notes, bonus_qty, folder_id) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {k.name, barcode, k.locked, k.tags, k.brands, k.notes, k.bonus_qty, target});
      } catch (const DbError& e) {
        // A failed constraint undoes just this INSERT and leaves the transaction open, so the kit
        // is skipped and the loop goes on. Any other database error ends the whole import.
        if (!is_constraint(e)) throw;
        ++result.skipped;
        continue;
      }
      // Read at once, because the sticker and kit_items inserts below change the connection's last
      // row id.
      const std::int64_t kit_id = conn.last_insert_rowid();
      if (barcode) barcodes.insert(*barcode);
      kits_by_name.add(k.name, {kit_id, target});
      for (std::size_t j = 0; j < k.items.size(); ++j) {
        const StickerValues& st = k.items[j].sticker;
        const std::optional<std::int64_t> sticker_folder = _ensure_folder_path(st.folder_path, conn, sticker_folders);
        std::int64_t sticker_id = 0;
        if (Found* found = stickers.find(st.name)) {
          // An existing sticker is linked and put in its archived folder, but its other fields
          // keep the library's values, not the archive's.
          if (move_to(conn, "stickers", *found, sticker_folder)) ++result.stickers_moved;
          sticker_id = found->id;
        } else {
          const QString image = image_path_for(plan[i][j], unpacker, st.image_file);
          sticker_id = insert_sticker(conn, st, image, sticker_folder);
          // Lets later items and kits with the same sticker name link to this row instead of
          // inserting another.
          stickers.add(st.name, {sticker_id, sticker_folder});
        }
        conn.exec("INSERT INTO kit_items (kit_id, sticker_id, quantity) VALUES (?, ?, ?)",
                  {kit_id, sticker_id, k.items[j].quantity});
      }
      ++result.imported;
    }
  });
  forget_unused(folder, planned);
  return result;
}

// The first line appears even for 0 imported; the others are left out when their count is 0.
QString sticker_import_message(const StickerImportResult& r) {
  QString text = QStringLiteral("Imported %1 sticker(s).").arg(r.imported);
  if (r.moved > 0) text += QStringLiteral("\n%1 moved to their archived folder.").arg(r.moved);
  if (r.skipped > 0) text += QStringLiteral("\n%1 skipped (already exist by name).").arg(r.skipped);
  return text;
}

QString kit_import_message(const KitImportResult& r) {
  QString text = QStringLiteral("Imported %1 kit(s).").arg(r.imported);
  if (r.kits_moved > 0) text += QStringLiteral("\n%1 kit(s) moved to their archived folder.").arg(r.kits_moved);
  if (r.stickers_moved > 0)
    text += QStringLiteral("\n%1 sticker(s) moved to their archived folder.").arg(r.stickers_moved);
  if (r.skipped > 0) text += QStringLiteral("\n%1 skipped (already exist by name).").arg(r.skipped);
  return text;
}

}  // namespace tavorin
