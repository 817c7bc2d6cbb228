/*
 * Builds a context menu as a plain list of entries, without touching widgets or the database. The
 * kind of row under the pointer picks the branch: a folder gets folder commands, an item gets the
 * commands for the whole selection, and empty space gets a folder command. Item menus take their
 * counts and labels from the selected ids and leave the move entry to a helper that filters the
 * folders. Entries carry a folder id only where a command needs one, and the caller must pair the
 * commands with the same ids it passed in.
 */
#include "library/tree_menu.h"

namespace tavorin {

namespace {

const QString FOLDER = QStringLiteral("📁");

MenuEntry item(const QString& emoji, const QString& label, MenuCommand command,
               std::optional<std::int64_t> folder = std::nullopt, bool local_only = false) {
  MenuEntry e;
  e.emoji = emoji;
  e.label = label;
  e.command = command;
  e.folder_id = folder;
  e.local_only = local_only;
  return e;
}

MenuEntry separator() {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Separator;
  return e;
}

// "{n} Sticker{s}" and the like.
QString counted(std::size_t n, const QString& noun) {
  // 1 gives "1 Kit" and 3 gives "3 Kits". Zero would read "0 Kit", but item_rows is not entered
  // with an empty selection.
  return QStringLiteral("%1 %2%3").arg(n).arg(noun, n > 1 ? QStringLiteral("s") : QString());
}

void folder_row(std::vector<MenuEntry>& out, const FolderRecord* folder, std::int64_t id, ListKind kind) {
  // A folder record that was not found counts as regular, and so does every folder of the kit
  // tree, whatever its flag says.
  const bool private_folder = kind == ListKind::Sticker && folder && folder->local_only;
  out.push_back(item(FOLDER, QStringLiteral("Add Subfolder"), MenuCommand::AddSubfolder, id, private_folder));
  out.push_back(item(QStringLiteral("✏️"), QStringLiteral("Rename Folder"), MenuCommand::RenameFolder, id));
  out.push_back(separator());
  out.push_back(item(QStringLiteral("🗑️"), QStringLiteral("Delete Folder"), MenuCommand::DeleteFolder, id));
}

// The sticker tree offers the folders of the selection's own section; the kit tree all of its folders.
MenuEntry move_entry(const TreeMenuInput& in) {
  const std::size_t n = in.ids.size();
  const bool sticker = in.kind == ListKind::Sticker;
  const bool p = sticker && in.all_private;
  std::vector<MenuEntry> offered;
  for (const FolderRecord& f : in.folders) {
    // A mixed selection has all_private false, so it is offered the regular folders only.
    if (!sticker || f.local_only == p) offered.push_back(item(FOLDER, f.name, MenuCommand::MoveToFolder, f.id));
  }
  // With no folder to offer, a cascade would hold a single child, so the root move becomes a
  // direct entry. Its folder_id stays empty, which means no folder.
  if (offered.empty()) {
    return p ? item(QStringLiteral("🔏"), QStringLiteral("Move to Private Root"), MenuCommand::MoveToFolder)
             : item(QStringLiteral("📤"), QStringLiteral("Move %1 to Root").arg(n), MenuCommand::MoveToFolder);
  }
  MenuEntry cascade;
  cascade.kind = MenuEntry::Kind::Cascade;
  cascade.emoji = FOLDER;
  cascade.label = QStringLiteral("Move %1 to Folder").arg(n);
  // The root comes first, ahead of the folders, and is told apart from them by its empty
  // folder_id.
  cascade.children.push_back(p ? item(QStringLiteral("🔏"), QStringLiteral("Private Root"), MenuCommand::MoveToFolder)
                               : item(QStringLiteral("📤"), QStringLiteral("Root (no folder)"), MenuCommand::MoveToFolder));
  for (MenuEntry& e : offered) cascade.children.push_back(std::move(e));
  return cascade;
}

void item_rows(std::vector<MenuEntry>& out, const TreeMenuInput& in) {
  const std::size_t n = in.ids.size();
  const bool sticker = in.kind == ListKind::Sticker;
  const QString noun = sticker ? QStringLiteral("Sticker") : QStringLiteral("Kit");
  // These commands act on one item, so a larger selection starts at the tag entries.
  if (n == 1) {
    out.push_back(item(QStringLiteral("📂"), QStringLiteral("Load"), MenuCommand::Load));
    out.push_back(separator());
    out.push_back(item(QStringLiteral("✏️"), QStringLiteral("Rename"), MenuCommand::Rename));
    out.push_back(item(QStringLiteral("📋"), QStringLiteral("Duplicate"), MenuCommand::Duplicate));
    out.push_back(separator());
    out.push_back(item(QStringLiteral("🖨️"), QStringLiteral("Print"), MenuCommand::Print));
    out.push_back(separator());
  }
  out.push_back(item(QStringLiteral("🏷️"), QStringLiteral("Add Tags to %1…").arg(counted(n, noun)), MenuCommand::AddTags));
  out.push_back(item(QStringLiteral("🔖"), QStringLiteral("Add Brands to %1…").arg(counted(n, noun)), MenuCommand::AddBrands));
  if (sticker)
    out.push_back(item(QStringLiteral("🖨️"), QStringLiteral("Change Printer for %1…").arg(counted(n, noun)),
                       MenuCommand::ChangePrinter));
  out.push_back(separator());
  out.push_back(move_entry(in));
  out.push_back(separator());
  if (sticker) {
    // all_private decides the wording only: all three labels carry the same TogglePrivate command.
    if (n == 1 && in.all_private)
      out.push_back(item(QStringLiteral("🔓"), QStringLiteral("Remove Private/Local"), MenuCommand::TogglePrivate));
    else if (n == 1)
      out.push_back(item(QStringLiteral("👁️"), QStringLiteral("Mark as Private/Local"), MenuCommand::TogglePrivate));
    else
      out.push_back(item(QStringLiteral("👁️"), QStringLiteral("Toggle Private/Local for %1 stickers").arg(n),
                         MenuCommand::TogglePrivate));
    out.push_back(separator());
  }
  out.push_back(item(QStringLiteral("🗑️"), QStringLiteral("Delete %1").arg(counted(n, noun)), MenuCommand::DeleteItems));
}

}  // namespace

std::vector<MenuEntry> tree_menu_entries(const TreeMenuInput& in) {
  std::vector<MenuEntry> out;
  switch (in.row.kind) {
    case TreeItemId::Kind::PrivateRoot:
      // In the kit tree this row gives an empty list.
      if (in.kind == ListKind::Sticker)
        out.push_back(item(FOLDER, QStringLiteral("New Folder"), MenuCommand::NewFolder, std::nullopt, true));
      break;
    case TreeItemId::Kind::Folder: {
      // Stays null when the row's id is not in in.folders; the folder commands are still offered,
      // since they need only the id.
      const FolderRecord* folder = nullptr;
      for (const FolderRecord& f : in.folders)
        if (f.id == in.row.id) folder = &f;
      folder_row(out, folder, in.row.id, in.kind);
      break;
    }
    case TreeItemId::Kind::Sticker:
    case TreeItemId::Kind::Kit:
      // A row can be under the pointer while ids is empty; the result is then no entries instead
      // of labels that count zero.
      if (!in.ids.empty()) item_rows(out, in);
      break;
    case TreeItemId::Kind::None:
      out.push_back(item(FOLDER, QStringLiteral("New Folder"), MenuCommand::NewFolder));
      break;
  }
  return out;
}

}  // namespace tavorin
