// The one builder behind both trees, as tables: sections, open rules, searches, and folders and rows
// whose links are broken, which must never vanish.
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#include "library/tree_builder.h"
#include "library/tree_item_id.h"
#include "support/test_env.h"
#include "tree_shape.h"

using namespace tavorin;
using tavorin::test::folder;
using tavorin::test::tree_shape;

namespace {
// Feeds small lists of folders and rows to build_tree and checks the tree that comes back. The
// table test turns each result into indented text with tree_shape, so a case reads as input
// followed by the expected rows, while the larger trees are checked through their parent, row and
// children links. A link may name a folder that is absent, in the other section or part of a ring,
// and its row must still be placed. The last test covers the keys that tie tree rows to records.
TreeLeaf leaf(std::int64_t id, std::optional<std::int64_t> folder_id, bool private_item = false) {
  return {sticker_key(id), QStringLiteral("S%1").arg(id), {}, TreeRowTag::Sticker, folder_id, private_item};
}
// Puts line breaks between the rows and none after the last, as tree_shape does, so the two texts
// can be compared whole.
QString lines(std::initializer_list<const char*> l) {
  QStringList out;
  for (const char* s : l) out << QString::fromUtf8(s);
  return out.join(QLatin1Char('\n'));
}

// The cases fill these fields by position, so the order here must match the order in each case.
struct Case {
  const char* name;
  std::vector<FolderRecord> folders;
  std::vector<TreeLeaf> leaves;
  QSet<QString> open_before;
  bool force_expand;
  TreeSections sections;
  QString expected;
};

// Without a search, an empty set means a first drawing and opens the folders. To get a closed
// folder, a case must name at least one key, as {"f_1"} does to leave f_2 closed.
const QSet<QString> NONE_OPEN;
const auto WP = TreeSections::WithPrivate;
const auto RO = TreeSections::RegularOnly;

// The expected texts put the private section first, and folders before loose rows at each level. A
// link into the other section counts as no link: regular folder 4 under private folder 3 stands at
// the top, and so does regular sticker 40.
std::vector<Case> cases() {
  return {
      {"first drawing opens everything; private rows go to the private section",
       {folder(1, std::nullopt), folder(2, 1), folder(3, std::nullopt, true)},
       {leaf(10, 2), leaf(11, std::nullopt), leaf(12, 1, true), leaf(13, 3, true), leaf(14, std::nullopt, true)},
       NONE_OPEN, false, WP,
       lines({"f__private_local +", "  f_3 +", "    s_13", "  s_12", "  s_14", "f_1 +", "  f_2 +", "    s_10",
              "s_11"})},
      {"a later drawing keeps open and closed rows; a new folder starts closed",
       {folder(1, std::nullopt), folder(2, std::nullopt), folder(3, std::nullopt, true)},
       {leaf(10, 1), leaf(11, 2)},
       {"f_1"}, false, WP,
       lines({"f__private_local -", "  f_3 -", "f_1 +", "  s_10", "f_2 -", "  s_11"})},
      {"a search opens a sticker three folders deep and closes the others; the root keeps its state",
       {folder(1, std::nullopt), folder(2, 1), folder(3, 2), folder(4, std::nullopt), folder(5, std::nullopt, true)},
       {leaf(9, 3)},
       {"f_4", "f__private_local"}, true, WP,
       lines({"f__private_local +", "  f_5 -", "f_1 +", "  f_2 +", "    f_3 +", "      s_9", "f_4 -"})},
      {"a search that matches nothing lists every folder closed, and the root while a private folder exists",
       {folder(1, std::nullopt), folder(2, 1), folder(5, std::nullopt, true)},
       {},
       {"f_1", "f_2"}, true, WP,
       lines({"f__private_local -", "  f_5 -", "f_1 -", "  f_2 -"})},
      {"no private folder and no private row: no private root",
       {folder(1, std::nullopt)}, {leaf(1, 1)}, NONE_OPEN, false, WP, lines({"f_1 +", "  s_1"})},
      {"two folders that are each other's parent, and one that is its own: both cycles reach the top",
       {folder(1, 2), folder(2, 1), folder(3, 3), folder(4, std::nullopt)},
       {leaf(20, 2), leaf(21, 3)},
       NONE_OPEN, false, WP,
       lines({"f_1 +", "  f_2 +", "    s_20", "f_3 +", "  s_21", "f_4 +"})},
      {"a folder whose parent is gone and a row whose folder is gone stand at the top",
       {folder(1, std::nullopt), folder(5, 99)},
       {leaf(30, 77), leaf(31, 5), leaf(32, std::nullopt)},
       NONE_OPEN, false, WP,
       lines({"f_1 +", "f_5 +", "  s_31", "s_30", "s_32"})},
      {"folders and rows across sections: each shows at the top of its own section",
       {folder(1, std::nullopt), folder(2, 1, true), folder(3, std::nullopt, true), folder(4, 3)},
       {leaf(40, 3), leaf(41, 4, true), leaf(42, 2, true)},
       NONE_OPEN, false, WP,
       lines({"f__private_local +", "  f_2 +", "    s_42", "  f_3 +", "  s_41", "f_1 +", "f_4 +", "s_40"})},
      {"a search opens the folders where the rows landed, with their ancestors",
       {folder(1, 2), folder(2, 1), folder(3, 1)},
       {leaf(50, 3)},
       NONE_OPEN, true, WP,
       lines({"f_1 +", "  f_2 -", "  f_3 +", "    s_50"})},
      {"the kit tree has no private section and ignores local_only",
       {folder(1, std::nullopt, true), folder(2, 1)},
       {leaf(60, 2, true), leaf(61, std::nullopt)},
       NONE_OPEN, false, RO,
       lines({"f_1 +", "  f_2 +", "    s_60", "s_61"})},
      {"open state follows the set even below a closed folder",
       {folder(1, std::nullopt), folder(2, 1)},
       {leaf(70, 2)},
       {"f_2"}, false, RO,
       lines({"f_1 -", "  f_2 +", "    s_70"})},
  };
}
}  // namespace

TEST(TreeBuilder, Table) {
  for (const Case& c : cases()) {
    TreeBuildInput in{c.leaves, c.folders, c.open_before, c.force_expand, c.sections};
    EXPECT_EQ(tree_shape(build_tree(in)), c.expected) << c.name;
  }
}

TEST(TreeBuilder, EveryRowAndFolderIsPlacedOnceWithConsistentLinks) {
  // Folders in a long chain closed into a ring, plus stickers in each: all reachable, none twice.
  std::vector<FolderRecord> folders;
  std::vector<TreeLeaf> leaves;
  constexpr int N = 50;
  for (int i = 1; i <= N; ++i) {
    // Folder 1 hangs under folder 50, which closes the ring. Each seventh folder is private, and a
    // parent in the other section does not count, so folder 8 stands at the top because 7 is
    // private.
    folders.push_back(folder(i, i == 1 ? N : i - 1, i % 7 == 0));
    // Row 103 is private in regular folder 3 and goes to the top of the private section; row 121
    // and its folder 21 are both private, so it stays inside.
    leaves.push_back(leaf(100 + i, i, i % 3 == 0));
  }
  const TreeNodes t = build_tree({leaves, folders, {}, false, WP});
  QSet<QString> keys;
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    const TreeNode& n = t.nodes[i];
    EXPECT_FALSE(keys.contains(n.key)) << n.key.toStdString();
    keys.insert(n.key);
    // A negative parent marks a top row, whose siblings are listed in t.top.
    const auto& siblings = n.parent < 0 ? t.top : t.nodes[std::size_t(n.parent)].children;
    ASSERT_LT(n.row, int(siblings.size()));
    // Going up to the parent and back down by row must land on the same node.
    EXPECT_EQ(siblings[std::size_t(n.row)], int(i));
  }
  // 50 folders, 50 stickers and the private root make 101 different keys.
  EXPECT_EQ(keys.size(), qsizetype(2 * N + 1));  // the private root too
}

TEST(TreeBuilder, AChainOfFiftyThousandFoldersAndARingBuildOnASmallStack) {
  // What a shared file may already hold: the tree must still come up, on every PC.
  constexpr int N = 50000;
  std::vector<FolderRecord> folders;
  // std::nullopt and a plain integer have no common type, so the second branch has to be an
  // optional already.
  for (int i = 1; i <= N; ++i) folders.push_back(folder(i, i == 1 ? std::nullopt : std::optional<std::int64_t>(i - 1)));
  folders.push_back(folder(N + 1, N + 2));
  folders.push_back(folder(N + 2, N + 1));
  const std::vector<TreeLeaf> leaves{leaf(1, N), leaf(2, N + 2)};
  TreeNodes t;
  // 1 MB of stack: a walk that recursed per level would overflow it long before the bottom.
  std::unique_ptr<QThread> worker(QThread::create([&] { t = build_tree({leaves, folders, {}, false, RO}); }));
  // The size takes effect only if it is set before start(). 1 << 20 is 1,048,576 bytes, about 20
  // for each of the 50,000 levels.
  worker->setStackSize(1 << 20);
  worker->start();
  // The worker writes t, so t may be read here only after wait() has reported the end of the
  // thread.
  ASSERT_TRUE(worker->wait(60000));
  // 50,000 chain folders, two ring folders and two stickers; the regular-only tree adds no private
  // root.
  ASSERT_EQ(t.nodes.size(), std::size_t(N + 4));
  int deepest = -1;
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    if (t.nodes[i].key == sticker_key(1)) deepest = int(i);
  }
  ASSERT_GE(deepest, 0);
  int depth = 0;
  // Climbing by parent links needs no stack per level, while tree_shape calls itself once for
  // each. The steps run from folder 50,000 up to folder 1, which makes 50,000.
  for (int p = t.nodes[std::size_t(deepest)].parent; p >= 0; p = t.nodes[std::size_t(p)].parent) ++depth;
  EXPECT_EQ(depth, N);
  EXPECT_EQ(t.nodes[std::size_t(t.nodes[std::size_t(deepest)].parent)].key, folder_key(N));
  // The ring stands at the top under its first folder; its row is inside the second.
  ASSERT_EQ(t.top.size(), 2u);
  const TreeNode& ring = t.nodes[std::size_t(t.top[1])];
  EXPECT_EQ(ring.key, folder_key(N + 1));
  ASSERT_EQ(ring.children.size(), 1u);
  const TreeNode& second = t.nodes[std::size_t(ring.children[0])];
  EXPECT_EQ(second.key, folder_key(N + 2));
  ASSERT_EQ(second.children.size(), 1u);
  EXPECT_EQ(t.nodes[std::size_t(second.children[0])].key, sticker_key(2));
}

TEST(TreeBuilder, FolderAndRootTexts) {
  FolderRecord f = folder(1, std::nullopt);
  f.name = QStringLiteral("Shipping");
  // One private sticker is enough to bring up the private root, though there is no private folder.
  const TreeNodes t = build_tree({{leaf(1, std::nullopt, true)}, {f}, {}, false, WP});
  ASSERT_EQ(t.top.size(), 2u);
  EXPECT_EQ(t.nodes[std::size_t(t.top[0])].text, QStringLiteral("  👁️  Private/Local"));
  EXPECT_EQ(t.nodes[std::size_t(t.top[0])].tag, TreeRowTag::FolderPrivate);
  EXPECT_EQ(t.nodes[std::size_t(t.top[1])].text, QStringLiteral("  📁  Shipping"));
  EXPECT_EQ(t.nodes[std::size_t(t.top[1])].tag, TreeRowTag::Folder);
  // f_1 holds nothing and still counts as open.
  EXPECT_EQ(open_keys(t), (QSet<QString>{"f__private_local", "f_1"}));
}

TEST(TreeItemId, KeysRoundTripAndThePrivateRootIsNotAFolderId) {
  struct Row {
    const char* key;
    TreeItemId::Kind kind;
    std::int64_t id;
  };
  // "f__private_local" starts with "f_" like a folder key but must come out as the root, with id
  // 0. "f_x" has no number after the prefix, so it is no key at all.
  const Row rows[] = {{"s_12", TreeItemId::Kind::Sticker, 12}, {"k_3", TreeItemId::Kind::Kit, 3},
                      {"f_7", TreeItemId::Kind::Folder, 7},    {"f__private_local", TreeItemId::Kind::PrivateRoot, 0},
                      {"f_x", TreeItemId::Kind::None, 0},       {"", TreeItemId::Kind::None, 0},
                      {"x_1", TreeItemId::Kind::None, 0}};
  for (const Row& r : rows) {
    const TreeItemId id = TreeItemId::parse(QString::fromUtf8(r.key));
    EXPECT_EQ(id.kind, r.kind) << r.key;
    EXPECT_EQ(id.id, r.id) << r.key;
    // Unrecognised texts are left out of the way back: "f_x" and "x_1" both parse to None with id
    // 0, so the text cannot be rebuilt.
    if (id.kind != TreeItemId::Kind::None) {
      EXPECT_EQ(id.key(), QString::fromUtf8(r.key));
    }
  }
  EXPECT_TRUE(is_folder_key(PRIVATE_ROOT_KEY));
  EXPECT_TRUE(TreeItemId::private_root().is_folder_row());
}
