/*
 * Converts between row keys and typed ids. The key functions and TreeItemId::key() write a
 * two-character prefix and a decimal id, and parse() reads that form back.
 */
#include "library/tree_item_id.h"

#include <charconv>

namespace tavorin {

namespace {
// One allocation per key: the trees make one for each of tens of thousands of rows.
QString prefixed(const char* prefix, std::int64_t id) {
  // Two prefix characters and at most 20 for a 64-bit number, sign included, make 22, so to_chars
  // has room for any id.
  char buf[24] = {prefix[0], prefix[1]};
  const auto end = std::to_chars(buf + 2, buf + sizeof buf, id).ptr;
  return QString::fromLatin1(buf, end - buf);
}
}  // namespace

QString sticker_key(std::int64_t id) { return prefixed("s_", id); }
QString kit_key(std::int64_t id) { return prefixed("k_", id); }
QString folder_key(std::int64_t id) { return prefixed("f_", id); }
bool is_folder_key(const QString& key) { return key.startsWith(QLatin1String("f_")); }

TreeItemId TreeItemId::parse(const QString& key) {
  if (key == PRIVATE_ROOT_KEY) return private_root();
  Kind kind = Kind::None;
  if (key.startsWith(QLatin1String("s_"))) kind = Kind::Sticker;
  else if (key.startsWith(QLatin1String("k_"))) kind = Kind::Kit;
  else if (key.startsWith(QLatin1String("f_"))) kind = Kind::Folder;
  if (kind == Kind::None) return {};
  bool ok = false;
  // "k_42" leaves "42" and gives Kit 42; "k_" and "k_4x" fail the conversion and count as no key.
  const std::int64_t id = key.mid(2).toLongLong(&ok);
  if (!ok) return {};
  return {kind, id};
}

QString TreeItemId::key() const {
  switch (kind) {
    case Kind::Sticker: return sticker_key(id);
    case Kind::Kit: return kit_key(id);
    case Kind::Folder: return folder_key(id);
    case Kind::PrivateRoot: return PRIVATE_ROOT_KEY;
    case Kind::None: break;
  }
  return {};
}

}  // namespace tavorin
