#include "library/kit_list_state.h"

#include "library/folder_record.h"
#include "library/tree_rows.h"

namespace tavorin {

TreeNodes KitListState::render(const std::vector<KitListRow>& rows, bool force_expand, const QSet<QString>& open_before,
                               KitSort sort) {
  shown_ = rows;
  return build_kit_tree(shown_, sort, _get_folders(FOLDER_TYPE_KIT), open_before, force_expand);
}

TreeNodes KitListState::filter(const KitFilter& f, const QSet<QString>& open_before, KitSort sort) {
  return render(filter_kit_rows(all_, f), f.force_expand(), open_before, sort);
}

std::optional<KitListRow> KitListState::shown_kit(std::int64_t id) const {
  for (const KitListRow& k : shown_) {
    if (k.id == id) return k;
  }
  return std::nullopt;
}

}  // namespace tavorin
