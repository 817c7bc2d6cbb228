#pragma once
// The sticker and kit rows of the two trees: their texts, looks and tooltips, and the two drawings that
// feed the shared tree builder.
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include "library/kit_list.h"
#include "library/sticker_list.h"
#include "library/tree_builder.h"

namespace tavorin {

// "  {icon}  {name}{private}   |   {printer}   |   ×{quantity}{lock}"; icon "⚠" when the image is missing.
QString sticker_row_text(const StickerListRow& s, bool image_missing);
// A missing image wins over the lock colour.
TreeRowTag sticker_row_tag(const StickerListRow& s, bool image_missing);
// "  📦  {name}   |   {barcode}" and "  🔒" when locked; an empty barcode part when it has none.
QString kit_row_text(const KitListRow& k);
// The tooltip value "{name}  —  Barcode: {barcode}".
QString kit_row_value(const KitListRow& k);

// Whether a row shows "⚠": the path is set and its file is missing.
using ImageMissingFn = std::function<bool(const QString& image_path)>;

// `_render_sticker_tree`'s drawing: sorts the given rows and builds both sections.
TreeNodes build_sticker_tree(const std::vector<StickerListRow>& rows, StickerSort sort,
                             const std::vector<FolderRecord>& folders, const QSet<QString>& open_before,
                             bool force_expand, const ImageMissingFn& image_missing);

// `_render_kit_tree`'s drawing: no private section.
TreeNodes build_kit_tree(const std::vector<KitListRow>& rows, KitSort sort, const std::vector<FolderRecord>& folders,
                         const QSet<QString>& open_before, bool force_expand);

}  // namespace tavorin
