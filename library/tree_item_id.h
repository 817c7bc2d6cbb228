#pragma once
// The key of a row in either library tree: "s_{id}", "k_{id}", "f_{id}", and the private root.
#include <QString>
#include <cstdint>
#include <optional>

namespace tavorin {

struct TreeItemId {
  enum class Kind { None, Sticker, Kit, Folder, PrivateRoot };
  Kind kind = Kind::None;
  std::int64_t id = 0;  // no meaning for PrivateRoot and None

  static TreeItemId sticker(std::int64_t id) { return {Kind::Sticker, id}; }
  static TreeItemId kit(std::int64_t id) { return {Kind::Kit, id}; }
  static TreeItemId folder(std::int64_t id) { return {Kind::Folder, id}; }
  static TreeItemId private_root() { return {Kind::PrivateRoot, 0}; }

  // The private root is tested before "f_" because its key begins with "f_" too. Text that is no key
  // (or an id that is not a whole number) gives Kind::None.
  static TreeItemId parse(const QString& key);
  QString key() const;

  // Rows that expand, collapse and light up while dragging: folders and the private root.
  bool is_folder_row() const { return kind == Kind::Folder || kind == Kind::PrivateRoot; }
  bool operator==(const TreeItemId&) const = default;
};

inline const QString PRIVATE_ROOT_KEY = QStringLiteral("f__private_local");

QString sticker_key(std::int64_t id);
QString kit_key(std::int64_t id);
QString folder_key(std::int64_t id);
// Every key that begins with "f_": what "Expand All" and "Collapse All" change.
bool is_folder_key(const QString& key);

}  // namespace tavorin
