// The right-click menus as data: one line per item ("emoji label", "---" for a separator, a cascade's items
// after " > " and " | "), by tree, row kind and selection.
#include <gtest/gtest.h>

#include "library/tree_menu.h"

using namespace tavorin;

namespace {

// Turns the entries from tree_menu_entries into short texts and compares them with the menu
// expected for each tree, row kind and selection. line() writes one entry and calls itself for the
// children of a cascade, and lines() does this for a whole menu. Helpers fill the TreeMenuInput so
// that a test names only what it varies. Folder ids, commands and the local_only flag do not show
// in the text, so some checks read the entries directly.
QString line(const MenuEntry& e) {
  if (e.kind == MenuEntry::Kind::Separator) return QStringLiteral("---");
  QString s = e.emoji + ' ' + e.label;
  if (e.kind == MenuEntry::Kind::Cascade) {
    QStringList kids;
    for (const MenuEntry& c : e.children) kids << line(c);
    s += QStringLiteral(" > ") + kids.join(QStringLiteral(" | "));
  }
  return s;
}

QStringList lines(const std::vector<MenuEntry>& entries) {
  QStringList out;
  for (const MenuEntry& e : entries) out << line(e);
  return out;
}

// parent_id and type keep their defaults, as the menus here are checked by id, name and section
// only.
FolderRecord folder(std::int64_t id, const char* name, bool local_only) {
  FolderRecord f;
  f.id = id;
  f.name = QString::fromUtf8(name);
  f.local_only = local_only;
  return f;
}

// The private folder stands between two regular ones, so a menu that forgot to filter by section,
// or changed the order, would show it.
const std::vector<FolderRecord> STICKER_FOLDERS{folder(1, "Shipping", false), folder(2, "Drafts", true),
                                                folder(3, "Fragile", false)};

// row is the row under the pointer and ids the selection; the two are passed separately and need
// not agree. all_private is stated by the caller, not worked out from the ids.
TreeMenuInput sticker(TreeItemId row, std::vector<std::int64_t> ids, bool all_private = false,
                      std::vector<FolderRecord> folders = STICKER_FOLDERS) {
  return {ListKind::Sticker, row, std::move(ids), all_private, std::move(folders)};
}

TEST(TreeMenu, StickerTreeByRowKindAndCount) {
  struct Case {
    const char* what;
    TreeMenuInput in;
    QStringList expected;
  } cases[] = {
      {"empty space", sticker({}, {7}), {"📁 New Folder"}},
      {"the private root", sticker(TreeItemId::private_root(), {}), {"📁 New Folder"}},
      {"a folder", sticker(TreeItemId::folder(1), {}),
       {"📁 Add Subfolder", "✏️ Rename Folder", "---", "🗑️ Delete Folder"}},
      {"one regular sticker", sticker(TreeItemId::sticker(7), {7}),
       {"📂 Load", "---", "✏️ Rename", "📋 Duplicate", "---", "🖨️ Print", "---", "🏷️ Add Tags to 1 Sticker…",
        "🔖 Add Brands to 1 Sticker…", "🖨️ Change Printer for 1 Sticker…", "---",
        "📁 Move 1 to Folder > 📤 Root (no folder) | 📁 Shipping | 📁 Fragile", "---", "👁️ Mark as Private/Local", "---",
        "🗑️ Delete 1 Sticker"}},
      {"three stickers, one of them under the pointer", sticker(TreeItemId::sticker(8), {7, 8, 9}),
       {"🏷️ Add Tags to 3 Stickers…", "🔖 Add Brands to 3 Stickers…", "🖨️ Change Printer for 3 Stickers…", "---",
        "📁 Move 3 to Folder > 📤 Root (no folder) | 📁 Shipping | 📁 Fragile", "---",
        "👁️ Toggle Private/Local for 3 stickers", "---", "🗑️ Delete 3 Stickers"}},
  };
  // The row decides before the selection does: on empty space only New Folder appears, although
  // sticker 7 is selected. With three ids the single-item entries Load, Rename, Duplicate and
  // Print drop out and the labels count 3.
  for (const Case& c : cases) EXPECT_EQ(lines(tree_menu_entries(c.in)), c.expected) << c.what;
}

TEST(TreeMenu, TheMoveAndPrivateEntriesFollowTheSelectionsSection) {
  // Cuts a menu down to the lines that depend on the section, so the expected lists stay short.
  const auto move_and_private = [](const TreeMenuInput& in) {
    QStringList out;
    for (const QString& l : lines(tree_menu_entries(in)))
      if (l.contains("Move") || l.contains("Private")) out << l;
    return out;
  };
  // Every selected sticker private: the private folders, under "Private Root".
  EXPECT_EQ(move_and_private(sticker(TreeItemId::sticker(7), {7}, true)),
            QStringList({"📁 Move 1 to Folder > 🔏 Private Root | 📁 Drafts", "🔓 Remove Private/Local"}));
  // One private and one regular: the regular folders and the toggle for both.
  EXPECT_EQ(move_and_private(sticker(TreeItemId::sticker(7), {7, 8}, false)),
            QStringList({"📁 Move 2 to Folder > 📤 Root (no folder) | 📁 Shipping | 📁 Fragile",
                         "👁️ Toggle Private/Local for 2 stickers"}));
  // No folder of the matching kind: a single item.
  EXPECT_EQ(move_and_private(sticker(TreeItemId::sticker(7), {7, 8}, false, {folder(2, "Drafts", true)})),
            QStringList({"📤 Move 2 to Root", "👁️ Toggle Private/Local for 2 stickers"}));
  // With no private folder to offer, the cascade shrinks to one plain entry. For a single private
  // sticker it carries no count, unlike "Move 2 to Root" above.
  EXPECT_EQ(move_and_private(sticker(TreeItemId::sticker(7), {7}, true, {folder(1, "Shipping", false)})),
            QStringList({"🔏 Move to Private Root", "🔓 Remove Private/Local"}));
  // A private folder's subfolder is private; a regular one's is not.
  const auto sub = [](std::int64_t id) {
    // The first entry is the one that creates a folder: Add Subfolder on a folder row, New Folder
    // on the private root or empty space.
    return tree_menu_entries(sticker(TreeItemId::folder(id), {})).front();
  };
  EXPECT_TRUE(sub(2).local_only);
  EXPECT_FALSE(sub(1).local_only);
  EXPECT_EQ(sub(2).folder_id, 2);
  // Both places show the same "New Folder" text, so only the flag tells whether the new folder
  // will be private.
  EXPECT_TRUE(tree_menu_entries(sticker(TreeItemId::private_root(), {})).front().local_only);
  EXPECT_FALSE(tree_menu_entries(sticker({}, {})).front().local_only);
}

TEST(TreeMenu, KitTreeHasNoPrinterAndNoPrivateEntries) {
  const std::vector<FolderRecord> kit_folders{folder(5, "Line A", false), folder(6, "Returns", false)};
  const auto kit = [&](TreeItemId row, std::vector<std::int64_t> ids, std::vector<FolderRecord> folders) {
    // all_private is fixed to false, since the kit tree has no private section.
    return lines(tree_menu_entries({ListKind::Kit, row, std::move(ids), false, std::move(folders)}));
  };
  EXPECT_EQ(kit(TreeItemId::kit(3), {3}, kit_folders),
            QStringList({"📂 Load", "---", "✏️ Rename", "📋 Duplicate", "---", "🖨️ Print", "---",
                         "🏷️ Add Tags to 1 Kit…", "🔖 Add Brands to 1 Kit…", "---",
                         "📁 Move 1 to Folder > 📤 Root (no folder) | 📁 Line A | 📁 Returns", "---", "🗑️ Delete 1 Kit"}));
  // Two kits lose the single-item entries, and the empty folder list turns the move cascade into a
  // single entry.
  EXPECT_EQ(kit(TreeItemId::kit(3), {3, 4}, {}),
            QStringList({"🏷️ Add Tags to 2 Kits…", "🔖 Add Brands to 2 Kits…", "---", "📤 Move 2 to Root", "---",
                         "🗑️ Delete 2 Kits"}));
  EXPECT_EQ(kit(TreeItemId::folder(5), {}, kit_folders),
            QStringList({"📁 Add Subfolder", "✏️ Rename Folder", "---", "🗑️ Delete Folder"}));
  EXPECT_EQ(kit({}, {3}, kit_folders), QStringList({"📁 New Folder"}));
  // The move cascade's items carry their folder, the root none.
  const MenuEntry cascade = tree_menu_entries({ListKind::Kit, TreeItemId::kit(3), {3}, false, kit_folders})[10];
  // Index 10 is the move entry of the one-kit menu, counting separators: Load 0, Rename 2,
  // Duplicate 3, Print 5, Add Tags 7, Add Brands 8. Its children are the root, Line A and Returns,
  // so the last one carries folder 6.
  ASSERT_EQ(cascade.children.size(), 3u);
  EXPECT_FALSE(cascade.children[0].folder_id);
  EXPECT_EQ(cascade.children[2].folder_id, 6);
  EXPECT_EQ(cascade.children[2].command, MenuCommand::MoveToFolder);
}

}  // namespace
