/*
 * Holds the loaded kits and the rows now shown, and turns them into tree nodes. Rows come in
 * through load or take; drawing then goes through render, which records what is shown and builds
 * the tree. A drawing prepared along with the rows can stand in for the first render, and any
 * render discards it.
 */
#include "library/kit_list_state.h"

#include "library/folder_record.h"
#include "library/tree_rows.h"

namespace tavorin {

LoadedDrawing draw_loaded_kits(const std::vector<KitListRow>& rows, std::vector<FolderRecord> folders,
                            const QString& sort_key) {
  TreeNodes nodes = build_kit_tree(rows, kit_sort_from_key(sort_key), folders, {}, false);
  return LoadedDrawing::of(rows, std::move(folders), sort_key, std::move(nodes));
}

void KitListState::take(std::vector<KitListRow> rows, std::optional<LoadedDrawing> drawing) {
  all_ = std::move(rows);
  // Values gathered from the former rows no longer apply, even when no drawing brings new ones.
  values_.forget();
  drawing_ = std::move(drawing);
  if (!drawing_) return;
  folders_.set(drawing_->folders);
  values_.set(TagColumn::Brands, drawing_->brands);
  values_.set(TagColumn::Tags, drawing_->tags);
}

TreeNodes KitListState::render(const std::vector<KitListRow>& rows, bool force_expand, const QSet<QString>& open_before,
                               KitSort sort) {
  drawing_.reset();
  // The caller may pass the shown rows themselves, which then need no copy.
  if (&rows != &shown_) shown_ = rows;
  return build_kit_tree(shown_, sort, folders(), open_before, force_expand);
}

TreeNodes KitListState::filter(const KitFilter& f, const QSet<QString>& open_before, KitSort sort) {
  return render(filter_kit_rows(all_, f), f.force_expand(), open_before, sort);
}

std::optional<KitListRow> KitListState::shown_kit(std::int64_t id) const {
  if (const KitListRow* k = row_with_id(shown_, id)) return *k;
  return std::nullopt;
}

// The pointer leads into the loaded rows, so it must not be kept across load or take.
const KitListRow* KitListState::loaded(std::int64_t id) const { return row_with_id(all_, id); }

TreeNodes KitListState::draw_all(const QSet<QString>& open_before, const QString& sort_key) {
  if (std::optional<TreeNodes> nodes = LoadedDrawing::take_if_asked(drawing_, open_before, sort_key)) {
    // This path bypasses render, so the shown rows must be set here for shown_kit to find them.
    shown_ = all_;
    return std::move(*nodes);
  }
  return render_all(open_before, kit_sort_from_key(sort_key));
}

TreeNodes KitListState::draw_filtered(const ListFilter& f, const QSet<QString>& open_before, const QString& sort_key) {
  return filter(f, open_before, kit_sort_from_key(sort_key));
}

const std::vector<FolderRecord>& KitListState::folders() {
  return folders_.read([] { return _get_folders(FOLDER_TYPE_KIT); }, QStringLiteral("The kit folders"));
}

}  // namespace tavorin
