/*
 * Turns sticker and kit records into the leaves of their trees. Each build function copies the
 * folder list and the open state into one input, walks the records in sorted order, and makes a
 * leaf from the key, text, value and tag. The shared builder then places the leaves under folders,
 * so the order in which they are added here is the sorted order it receives.
 */
#include "library/tree_rows.h"

#include <QStringBuilder>

#include "library/tree_item_id.h"

namespace tavorin {

namespace {
// A named empty string lets the conditional expressions below bind a reference to either side
// without making a temporary.
const QString EMPTY;
const QString TWO_BLANKS = QStringLiteral("  ");
const QString TIMES = QStringLiteral("×");
const QString BAR = QStringLiteral("   |   ");
const QString ICON_MISSING = QStringLiteral("⚠");
const QString ICON_IMAGE = QStringLiteral("🖼");
const QString MARK_PRIVATE = QStringLiteral("  👁️");
const QString MARK_LOCK = QStringLiteral("  🔒");
const QString KIT_PREFIX = QStringLiteral("  📦  ");
const QString KIT_VALUE_BARCODE = QStringLiteral("  —  Barcode: ");
}  // namespace

QString sticker_row_text(const StickerListRow& s, bool image_missing) {
  // One allocation per row: the list has tens of thousands of them.
  const QString& icon = image_missing ? ICON_MISSING : ICON_IMAGE;
  const QString& priv = s.local_only ? MARK_PRIVATE : EMPTY;
  const QString& lock = s.locked ? MARK_LOCK : EMPTY;
  // A private, unlocked sticker "Cat" on printer "P1" with quantity 3 and its image present gives
  // "  🖼  Cat  👁️   |   P1   |   ×3".
  return TWO_BLANKS % icon % TWO_BLANKS % s.name % priv % BAR % s.printer % BAR % TIMES % QString::number(s.quantity) %
         lock;
}

TreeRowTag sticker_row_tag(const StickerListRow& s, bool image_missing) {
  if (image_missing) return TreeRowTag::StickerMissing;
  return s.locked ? TreeRowTag::StickerLocked : TreeRowTag::Sticker;
}

QString kit_row_text(const KitListRow& k) {
  const QString& barcode = k.barcode ? *k.barcode : EMPTY;
  return KIT_PREFIX % k.name % BAR % barcode % (k.locked ? MARK_LOCK : EMPTY);
}

QString kit_row_value(const KitListRow& k) {
  const QString& barcode = k.barcode ? *k.barcode : EMPTY;
  return k.name % KIT_VALUE_BARCODE % barcode;
}

TreeNodes build_sticker_tree(const std::vector<StickerListRow>& rows, StickerSort sort,
                             const std::vector<FolderRecord>& folders, const QSet<QString>& open_before,
                             bool force_expand, const ImageMissingFn& image_missing) {
  TreeBuildInput in;
  in.folders = folders;
  in.open_before = open_before;
  in.force_expand = force_expand;
  in.sections = TreeSections::WithPrivate;
  in.leaves.reserve(rows.size());
  // The sort gives indexes into rows, so the records themselves are neither moved nor copied.
  for (std::size_t i : sticker_sort_order(rows, sort)) {
    const StickerListRow& s = rows[i];
    // Asked once per row, so the icon and the tag agree. An empty path skips the callback and
    // counts as not missing.
    const bool missing = !s.image_path.isEmpty() && image_missing(s.image_path);
    in.leaves.push_back({sticker_key(s.id), sticker_row_text(s, missing), s.image_path, sticker_row_tag(s, missing),
                         s.folder_id, s.local_only});
  }
  return build_tree(in);
}

TreeNodes build_kit_tree(const std::vector<KitListRow>& rows, KitSort sort, const std::vector<FolderRecord>& folders,
                         const QSet<QString>& open_before, bool force_expand) {
  TreeBuildInput in;
  in.folders = folders;
  in.open_before = open_before;
  in.force_expand = force_expand;
  in.sections = TreeSections::RegularOnly;
  // Unlike the sticker sort, this one returns sorted records, and the leaves are made from that
  // copy.
  const std::vector<KitListRow> sorted = _sort_kit_list(rows, sort);
  in.leaves.reserve(sorted.size());
  for (const KitListRow& k : sorted) {
    // The last value is the private flag, which is false for every kit because this tree has
    // regular rows only.
    in.leaves.push_back({kit_key(k.id), kit_row_text(k), kit_row_value(k),
                         k.locked ? TreeRowTag::KitLocked : TreeRowTag::Kit, k.folder_id, false});
  }
  return build_tree(in);
}

}  // namespace tavorin
