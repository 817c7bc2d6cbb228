#pragma once
// What the kit list keeps between loads: `all_kits`, the shown `kits`, and its drawing and filter runs.
// Unlike the sticker list, the folders are read afresh on every drawing.
#include <QSet>
#include <optional>
#include <vector>

#include "library/kit_list.h"
#include "library/last_good_read.h"
#include "library/library_list.h"
#include "library/tree_builder.h"

namespace tavorin {

// The drawing draw_all makes of freshly loaded rows with no folder open before.
LoadedDrawing draw_loaded_kits(const std::vector<KitListRow>& rows, std::vector<FolderRecord> folders,
                            const QString& sort_key);

class KitListState : public LibraryList {
 public:
  // `load_kits` step 1.
  void load() {
    drawing_.reset();
    values_.forget();
    all_ = read_kit_rows();
  }
  // The same on rows read elsewhere a moment ago (start-up reads them on a worker), with the drawing made
  // of them there: the next draw_all asking for it (no folder open, the same sort key) shows it, its
  // folders stand as the folders read last, and its values are the pill rows'.
  void take(std::vector<KitListRow> rows, std::optional<LoadedDrawing> drawing);
  // `_render_kit_tree`: the rows become the shown rows.
  TreeNodes render(const std::vector<KitListRow>& rows, bool force_expand, const QSet<QString>& open_before,
                   KitSort sort);
  TreeNodes render_all(const QSet<QString>& open_before, KitSort sort) { return render(all_, false, open_before, sort); }
  // `_filter_kits` steps 1 to 4; step 5 is collapse_after_filter.
  TreeNodes filter(const KitFilter& filter, const QSet<QString>& open_before, KitSort sort);

  const std::vector<KitListRow>& all_kits() const { return all_; }
  const std::vector<KitListRow>& kits() const { return shown_; }
  // Printing, loading and deleting look kits up among the shown rows by id.
  std::optional<KitListRow> shown_kit(std::int64_t id) const;
  // The row of `all_kits` with that id.
  const KitListRow* loaded(std::int64_t id) const;

  // The list pane's questions.
  ListKind kind() const override { return ListKind::Kit; }
  TreeNodes draw_all(const QSet<QString>& open_before, const QString& sort_key) override;
  TreeNodes draw_filtered(const ListFilter& filter, const QSet<QString>& open_before, const QString& sort_key) override;
  QStringList column_values(TagColumn column) const override { return values_.get(all_, column); }
  // Read afresh: the kit tree keeps no folder cache. The filter runs on every keystroke: a failed read is
  // logged and the folders read last are drawn.
  const std::vector<FolderRecord>& folders() override;
  bool item_private(std::int64_t) const override { return false; }

 private:
  std::vector<KitListRow> all_;
  std::vector<KitListRow> shown_;
  LastGoodRead<std::vector<FolderRecord>> folders_;
  std::optional<LoadedDrawing> drawing_;
  ColumnValues values_;
};

}  // namespace tavorin
