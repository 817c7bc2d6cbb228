/*
 * Keeps the loaded sticker rows with what is derived from them, and turns them into tree nodes.
 * take replaces the rows and drops the derived state; render builds the tree from the shown rows
 * and the folder and image caches. A drawing prepared elsewhere can replace one full render. It
 * has to be handed over after take and set_image_answers, because both discard it.
 */
#include "library/sticker_list_state.h"

#include "library/tree_item_id.h"
#include "library/tree_rows.h"

namespace tavorin {

void StickerListState::load(ImageCheck check) { take(read_sticker_list(), check); }

// Works from its arguments alone, with an image cache of its own. It must build the same tree as
// render does with no open folders and no forced expansion, since draw_all may show the result in
// its place.
LoadedDrawing draw_loaded_stickers(const std::vector<StickerListRow>& rows, std::vector<FolderRecord> folders,
                                    const QString& sort_key, const std::optional<ImageExistsMap>& answers) {
  ImageExistsCache images;
  if (answers) images.replace(*answers);
  else images.set_pending();
  TreeNodes nodes = build_sticker_tree(rows, sticker_sort_from_key(sort_key), folders, {}, false,
                                       [&images](const QString& p) { return images.missing(p); });
  return LoadedDrawing::of(rows, std::move(folders), sort_key, std::move(nodes));
}

void StickerListState::take(StickerListData data, ImageCheck check) {
  drawing_.reset();
  values_.forget();
  all_ = std::move(data.rows);
  index_ = std::move(data.barcode_index);
  shown_.clear();
  shown_is_all_ = true;
  folders_.clear();
  // image_paths reads all_, so the check has to follow the move of the new rows.
  if (check == ImageCheck::Worker) images_.set_pending();
  else images_.replace(check_images_exist(image_paths()));
}

QStringList StickerListState::image_paths() const { return sticker_image_paths(all_); }

// The folders are copied because the drawing keeps its own, while the brand and tag values are
// moved out of it before it is stored.
void StickerListState::take_drawing(LoadedDrawing drawing) {
  folders_.set(drawing.folders);
  values_.set(TagColumn::Brands, std::move(drawing.brands));
  values_.set(TagColumn::Tags, std::move(drawing.tags));
  drawing_ = std::move(drawing);
}

TreeNodes StickerListState::render(const std::vector<StickerListRow>& rows, bool force_expand,
                                   const QSet<QString>& open_before, StickerSort sort) {
  drawing_.reset();
  // Drawing every row keeps no copy of them.
  if (&rows == &all_) {
    shown_.clear();
    shown_is_all_ = true;
  } else if (&rows != &shown_) {
    shown_ = rows;
    shown_is_all_ = false;
  }
  return build_sticker_tree(shown(), sort, folders_.get(), open_before, force_expand,
                            [this](const QString& p) { return images_.missing(p); });
}

std::vector<TreeLeaf> StickerListState::shown_row_looks() {
  std::vector<TreeLeaf> out;
  out.reserve(shown().size());
  for (const StickerListRow& s : shown()) {
    const bool missing = images_.missing(s.image_path);
    out.push_back({sticker_key(s.id), sticker_row_text(s, missing), s.image_path, sticker_row_tag(s, missing),
                   s.folder_id, s.local_only});
  }
  return out;
}

// Starts from all_, not from the shown rows, so a looser filter brings back what the last one hid.
TreeNodes StickerListState::filter(const StickerFilter& f, const QSet<QString>& open_before, StickerSort sort) {
  return render(filter_sticker_rows(all_, f, index_), f.force_expand(), open_before, sort);
}

std::optional<StickerListRow> StickerListState::find_by_name(const QString& query) const {
  const auto i = find_sticker_by_name(all_, query);
  if (!i) return std::nullopt;
  return all_[*i];
}

// The pointer leads into all_ and is good only until the next take.
const StickerListRow* StickerListState::loaded(std::int64_t id) const { return row_with_id(all_, id); }

TreeNodes StickerListState::draw_all(const QSet<QString>& open_before, const QString& sort_key) {
  // The prepared drawing holds every row, so it is considered only while no filtered rows are
  // shown.
  if (shown_is_all_) {
    if (std::optional<TreeNodes> nodes = LoadedDrawing::take_if_asked(drawing_, open_before, sort_key)) return std::move(*nodes);
  }
  return render_all(open_before, sticker_sort_from_key(sort_key));
}

TreeNodes StickerListState::draw_filtered(const ListFilter& f, const QSet<QString>& open_before,
                                          const QString& sort_key) {
  return filter(f, open_before, sticker_sort_from_key(sort_key));
}

// An id found in neither the shown nor the loaded rows counts as not private.
bool StickerListState::item_private(std::int64_t id) const {
  const StickerListRow* r = row_with_id(shown(), id);
  if (!r) r = loaded(id);
  return r && r->local_only;
}

}  // namespace tavorin
