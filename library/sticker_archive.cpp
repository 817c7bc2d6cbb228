/*
 * Exports run in two steps: a reader loads the chosen stickers or kits into plain structs, and a
 * builder turns those structs into a zip. While the builder walks the rows it adds each image and
 * puts the member's name into the row's JSON entry, so the JSON can only be written after the last
 * row. Folder ids belong to one database, so entries carry folder paths instead, resolved through
 * maps loaded once per build. Sticker entries and kit items share one field writer driven by a key
 * table.
 */
#include "library/sticker_archive.h"

#include <QFileInfo>
#include <QStringList>
#include <map>

#include "core/db.h"
#include "library/folder_record.h"

namespace tavorin {

namespace {
using json = nlohmann::ordered_json;

// toStdString gives UTF-8, the encoding the JSON library expects of its strings.
std::string s(const QString& text) { return text.toStdString(); }
// No value becomes JSON null while an empty text stays "", so the two remain distinct in the
// archive.
json text_or_null(const std::optional<QString>& text) { return text ? json(s(*text)) : json(nullptr); }

// The ids as one bound JSON array, so any number of them fits one statement.
QString id_list(const std::vector<std::int64_t>& ids) {
  // Ids 3 and 7 give "[3,7]". An empty list gives "[]", from which json_each yields no rows, so
  // the IN test matches nothing.
  QStringList parts;
  parts.reserve(qsizetype(ids.size()));
  for (std::int64_t id : ids) parts << QString::number(id);
  return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

std::int64_t number_or(const Row& r, const char* column, std::int64_t if_null) { return r.int64(column, if_null); }
}  // namespace

// Columns are found by name, so this reads a plain sticker row as well as the kit join, where the
// sticker's columns sit beside the item's.
ExportSticker ExportSticker::from_row(const Row& r) {
  ExportSticker e;
  e.id = r.int64("id");
  e.name = r.text("name");
  e.printer = r.opt_text("printer");
  e.quantity = number_or(r, "quantity", 1);
  e.locked = number_or(r, "locked", 0);
  e.edits = r.text("edits");
  if (e.edits.isEmpty()) e.edits = QStringLiteral("{}");
  e.tags = r.text("tags");
  e.brands = r.text("brands");
  e.notes = r.text("notes");
  e.bonus_qty = number_or(r, "bonus_qty", 1);
  // NULL keeps the struct's default, "portrait"; a stored text, even an empty one, replaces it.
  if (!r.is_null("orientation")) e.orientation = r.text("orientation");
  e.folder_id = r.opt_int64("folder_id");
  e.image_path = r.text("image_path");
  return e;
}

// No ids value means every sticker, whereas an empty list means none. Ids without a row are left
// out silently, and a repeated id still gives one row because IN only tests membership.
std::vector<ExportSticker> _get_stickers_for_export(const std::optional<std::vector<std::int64_t>>& ids) {
  Connection conn = get_conn();
  std::vector<ExportSticker> out;
  Statement st = ids ? conn.prepare("SELECT * FROM stickers WHERE id IN (SELECT value FROM json_each(?)) ORDER BY id",
                                    {id_list(*ids)})
                     : conn.prepare("SELECT * FROM stickers ORDER BY id");
  while (st.step()) out.push_back(ExportSticker::from_row(st.row()));
  return out;
}

std::vector<ExportKit> _get_kits_for_export(const std::optional<std::vector<std::int64_t>>& ids) {
  Connection conn = get_conn();
  std::vector<ExportKit> out;
  // Maps a kit id to its position in out. Positions stay valid while out grows, which pointers to
  // its elements would not.
  std::map<std::int64_t, std::size_t> at;
  {
    // The block ends this statement before the item query is prepared on the same connection.
    Statement st = ids ? conn.prepare("SELECT * FROM kits WHERE id IN (SELECT value FROM json_each(?)) ORDER BY id",
                                      {id_list(*ids)})
                       : conn.prepare("SELECT * FROM kits ORDER BY id");
    while (st.step()) {
      const Row r = st.row();
      ExportKit k;
      k.id = r.int64("id");
      k.name = r.text("name");
      k.barcode = r.opt_text("barcode");
      k.locked = number_or(r, "locked", 0);
      k.tags = r.text("tags");
      k.brands = r.text("brands");
      k.notes = r.text("notes");
      k.bonus_qty = number_or(r, "bonus_qty", 1);
      k.folder_id = r.opt_int64("folder_id");
      // Must come before the push_back: the size at this moment is the position the kit is about
      // to take.
      at[k.id] = out.size();
      out.push_back(std::move(k));
    }
  }
  if (out.empty()) return out;
  // Every item of the chosen kits joined to its sticker; an item whose sticker is gone is not carried.
  Statement st = conn.prepare(
      "SELECT ki.kit_id AS item_kit_id, ki.quantity AS item_quantity, s.* FROM kit_items ki "
      "JOIN stickers s ON s.id = ki.sticker_id "
      "WHERE ki.kit_id IN (SELECT value FROM json_each(?)) ORDER BY ki.id",
      {id_list([&] {
        // Taken from the kits just read, not from ids, so the same query also serves the case
        // where ids has no value.
        std::vector<std::int64_t> kit_ids;
        for (const auto& [id, _] : at) kit_ids.push_back(id);
        return kit_ids;
      }())});
  while (st.step()) {
    const Row r = st.row();
    const auto it = at.find(r.int64("item_kit_id"));
    if (it == at.end()) continue;
    // The two quantities differ: a kit holding 3 of a sticker whose own quantity is 10 gives
    // item_quantity 3 here, while from_row reads 10 from the sticker's column.
    out[it->second].items.push_back({number_or(r, "item_quantity", 1), ExportSticker::from_row(r)});
  }
  return out;
}

QString image_file_name(const QString& image_path) {
  // lastIndexOf gives -1 for an absent separator, so "a.png" is returned whole from position 0.
  // With both kinds present the later one wins: "C:\pics/a.png" gives "a.png".
  const int cut = std::max(image_path.lastIndexOf(QLatin1Char('/')), image_path.lastIndexOf(QLatin1Char('\\')));
  return image_path.mid(cut + 1);
}

std::optional<QString> image_member_for(std::int64_t sticker_id, const QString& image_path) {
  // A directory fails the isFile test too, so only an existing file gets a member name.
  if (image_path.isEmpty() || !QFileInfo(image_path).isFile()) return std::nullopt;
  // The id keeps equal file names from different folders apart: stickers 4 and 9, both using an
  // "a.png", give "images/4_a.png" and "images/9_a.png".
  return IMAGE_MEMBER_PREFIX + QString::number(sticker_id) + QLatin1Char('_') + image_file_name(image_path);
}

namespace {
// A sticker's fields under the given keys, in the archive's order, into the object o.
void put_sticker(json& o, const StickerKeys& k, const ExportSticker& e, const FolderMap& sticker_folders,
                 const std::optional<QString>& image_file) {
  // The ordered JSON type keeps insertion order, so the order of these assignments is the key
  // order in the archive.
  o[k.name] = s(e.name);
  o[k.printer] = text_or_null(e.printer);
  o[k.quantity] = e.quantity;
  o[k.locked] = e.locked;
  o[k.edits] = s(e.edits);
  o[k.tags] = s(e.tags);
  o[k.brands] = s(e.brands);
  o[k.notes] = s(e.notes);
  o[k.bonus_qty] = e.bonus_qty;
  if (!k.in_kit_item) o[k.orientation] = s(e.orientation);
  o[k.folder_path] = s(_folder_id_to_path(e.folder_id, sticker_folders));
  o["image_file"] = text_or_null(image_file);
  if (k.in_kit_item) o[k.orientation] = s(e.orientation);
}
}  // namespace

json sticker_entry(const ExportSticker& e, const FolderMap& sticker_folders, const std::optional<QString>& image_file) {
  json j = json::object();
  put_sticker(j, STICKER_ENTRY_KEYS, e, sticker_folders, image_file);
  return j;
}

// The kit's own folder is resolved among the kit folders and its stickers' folders among the
// sticker folders, so the two maps must not be swapped.
json kit_entry(const ExportKit& k, const FolderMap& kit_folders, const FolderMap& sticker_folders,
               const std::vector<std::optional<QString>>& image_files) {
  json j = json::object();
  j["name"] = s(k.name);
  j["barcode"] = text_or_null(k.barcode);
  j["locked"] = k.locked;
  j["tags"] = s(k.tags);
  j["brands"] = s(k.brands);
  j["notes"] = s(k.notes);
  j["bonus_qty"] = k.bonus_qty;
  j["folder_path"] = s(_folder_id_to_path(k.folder_id, kit_folders));
  json items = json::array();
  for (std::size_t i = 0; i < k.items.size(); ++i) {
    json o = json::object();
    // Shares the object with the sticker's own quantity, which put_sticker stores as
    // "sticker_qty".
    o["quantity"] = k.items[i].quantity;
    put_sticker(o, KIT_ITEM_STICKER_KEYS, k.items[i].sticker, sticker_folders,
                i < image_files.size() ? image_files[i] : std::nullopt);
    items.push_back(std::move(o));
  }
  j["items"] = std::move(items);
  return j;
}

QByteArray archive_json_bytes(const json& entries) {
  const std::string text = entries.dump(2, ' ', true);
  return QByteArray(text.data(), qsizetype(text.size()));
}

namespace {
// The image member of a sticker, added to the archive the first time it is named. Two items of one
// sticker share the member: libzip keeps member names unique, and readers take any one of equal copies.
std::optional<QString> add_image(ZipWriter& zip, std::int64_t sticker_id, const QString& image_path) {
  // The name is returned even when the member was added earlier, so each item's entry can refer to
  // the shared image. Without an image file it has no value and the entry gets null.
  std::optional<QString> member = image_member_for(sticker_id, image_path);
  if (member && !zip.has_member(*member)) zip.add_file(*member, image_path);
  return member;
}
}  // namespace

int _build_archive(const std::vector<ExportSticker>& rows, const QString& target, const ArchiveProgress& progress) {
  const FolderMap folders = _folders_by_id(FOLDER_TYPE_STICKER);
  ZipWriter zip(target);
  json entries = json::array();
  // add_image is an argument of sticker_entry, so the image is in the zip before the entry naming
  // it is made.
  for (const ExportSticker& e : rows) entries.push_back(sticker_entry(e, folders, add_image(zip, e.id, e.image_path)));
  zip.add_bytes(STICKERS_MEMBER, archive_json_bytes(entries));
  zip.close(progress);
  return int(rows.size());
}

int _build_kit_archive(const std::vector<ExportKit>& rows, const QString& target, const ArchiveProgress& progress) {
  const FolderMap kit_folders = _folders_by_id(FOLDER_TYPE_KIT);
  const FolderMap sticker_folders = _folders_by_id(FOLDER_TYPE_STICKER);
  ZipWriter zip(target);
  json entries = json::array();
  for (const ExportKit& k : rows) {
    // Gets one element per item, including an empty one for a missing image, because kit_entry
    // matches images to items by position.
    std::vector<std::optional<QString>> images;
    for (const ExportKitItem& item : k.items)
      images.push_back(add_image(zip, item.sticker.id, item.sticker.image_path));
    entries.push_back(kit_entry(k, kit_folders, sticker_folders, images));
  }
  zip.add_bytes(KITS_MEMBER, archive_json_bytes(entries));
  zip.close(progress);
  return int(rows.size());
}

}  // namespace tavorin
