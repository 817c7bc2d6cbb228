#pragma once
// What the sticker list keeps between a load and the next one, and the order of its steps: the rows,
// the three caches, and the drawing and filter runs that feed the tree model.
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "library/image_exists.h"
#include "library/library_list.h"
#include "library/sticker_list.h"
#include "library/tree_builder.h"

namespace tavorin {

// The drawing draw_all makes of freshly loaded rows with no folder open before; answers are the image
// answers it shows (none: still pending).
LoadedDrawing draw_loaded_stickers(const std::vector<StickerListRow>& rows, std::vector<FolderRecord> folders,
                                    const QString& sort_key, const std::optional<ImageExistsMap>& answers);

class StickerListState : public LibraryList {
 public:
  enum class ImageCheck { OnTheSpot, Worker };

  // `load_stickers` steps 1 to 3: rows and design index on one connection, the folder cache emptied,
  // and the image cache rebuilt at once or, with Worker, left pending for set_image_answers.
  void load(ImageCheck check = ImageCheck::OnTheSpot);
  // The same steps on a list read elsewhere a moment ago (start-up reads it on a worker).
  void take(StickerListData data, ImageCheck check);
  // Every non-empty image path of the last load, for the worker.
  QStringList image_paths() const;
  // Returns whether a row drawn while the answers were pending looks different now.
  bool set_image_answers(ImageExistsMap answers) {
    drawing_.reset();
    return images_.replace(std::move(answers));
  }
  // After take: the drawing made with the taken rows and the image answers set since. The next draw_all
  // asking for it (no folder open, the same sort key) shows it instead of drawing again.
  void take_drawing(LoadedDrawing drawing);
  // The shown rows' keys, texts and tags as the answers now give them; the same rows, order and folders
  // as the last drawing, so only the marks can differ from the tree shown.
  std::vector<TreeLeaf> shown_row_looks();

  // `_render_sticker_tree`: the rows become the shown rows; open_before is the model's open set.
  TreeNodes render(const std::vector<StickerListRow>& rows, bool force_expand, const QSet<QString>& open_before,
                   StickerSort sort);
  // `load_stickers` step 4: the whole list, search and pills left for the next filter run.
  TreeNodes render_all(const QSet<QString>& open_before, StickerSort sort) {
    return render(all_, false, open_before, sort);
  }
  // `_do_filter_stickers` steps 1 to 4.
  TreeNodes filter(const StickerFilter& filter, const QSet<QString>& open_before, StickerSort sort);

  const std::vector<StickerListRow>& all_stickers() const { return all_; }
  const std::vector<StickerListRow>& stickers() const { return shown(); }
  const DesignBarcodeIndex& barcode_index() const { return index_; }
  // `load_sticker_by_name` step 2.
  std::optional<StickerListRow> find_by_name(const QString& query) const;
  // The row of `all_stickers` with that id.
  const StickerListRow* loaded(std::int64_t id) const;

  // The list pane's questions.
  ListKind kind() const override { return ListKind::Sticker; }
  TreeNodes draw_all(const QSet<QString>& open_before, const QString& sort_key) override;
  TreeNodes draw_filtered(const ListFilter& filter, const QSet<QString>& open_before, const QString& sort_key) override;
  QStringList column_values(TagColumn column) const override { return values_.get(all_, column); }
  const std::vector<FolderRecord>& folders() override { return folders_.get(); }
  bool item_private(std::int64_t id) const override;

 private:
  std::vector<StickerListRow> all_;
  const std::vector<StickerListRow>& shown() const { return shown_is_all_ ? all_ : shown_; }

  std::vector<StickerListRow> shown_;  // the shown rows when they are not all of them
  bool shown_is_all_ = false;          // every row is shown: a load's drawing needs no copy of 20,000 rows
  DesignBarcodeIndex index_;
  ImageExistsCache images_;
  StickerFoldersCache folders_;
  std::optional<LoadedDrawing> drawing_;
  ColumnValues values_;
};

// `_do_filter_stickers` step 5: close every folder row right after drawing.
inline bool collapse_after_filter(const QString& search_text, bool tree_collapse_on_clear) {
  return search_text.isEmpty() && tree_collapse_on_clear;
}

}  // namespace tavorin
