#include "library/tree_drag.h"

#include "library/tree_item_id.h"

namespace tavorin {

void TreeDrag::start(const QString& pressed, const QStringList& selected_before) {
  drag_items.clear();
  dragging = false;
  drag_target.clear();
  drag_prev_tags.clear();
  if (pressed.isEmpty()) return;
  drag_items = selected_before.contains(pressed) ? selected_before : QStringList{pressed};
}

void TreeDrag::unhighlight(LibraryTreeModel& model) {
  for (auto it = drag_prev_tags.cbegin(); it != drag_prev_tags.cend(); ++it) {
    // Rows are found again by key, and a key that no longer finds one is skipped.
    const QModelIndex i = model.index_for_key(it.key());
    if (i.isValid()) model.set_tag(i, it.value());
  }
  drag_prev_tags.clear();
}

std::optional<TreeDrag::Pointer> TreeDrag::motion(LibraryTreeModel& model, const QString& under) {
  if (drag_items.isEmpty()) return std::nullopt;
  // Set before the comparison below: drag_target starts empty, so a first motion over empty space
  // returns there but still counts as a drag in end.
  dragging = true;
  if (under == drag_target) return std::nullopt;
  unhighlight(model);
  drag_target = under;
  const QModelIndex i = model.index_for_key(under);
  if (i.isValid() && is_folder_key(under) && !drag_items.contains(under)) {
    drag_prev_tags.insert(under, model.tag(i));
    model.set_tag(i, TreeRowTag::DragTarget);
    return Pointer::Move;
  }
  return Pointer::Normal;
}

std::optional<TreeDrag::Drop> TreeDrag::end(LibraryTreeModel& model, const QString& under) {
  const QStringList items = drag_items;
  const bool moved = dragging;
  unhighlight(model);
  drag_items.clear();
  dragging = false;
  drag_target.clear();
  if (items.isEmpty() || !moved) return std::nullopt;
  if (!under.isEmpty() && items.contains(under)) return std::nullopt;
  Drop drop{{}, under};
  if (!with_sections_) {
    drop.items = items;
    return drop;
  }
  // A drag that holds anything private stays in the Private/Local section as a whole: onto a regular row
  // or empty space nothing moves, rather than part of the selection.
  const QModelIndex target = model.index_for_key(under);
  const bool target_private = target.isValid() && model.in_private_section(target);
  bool source_private = false;
  for (const QString& key : items) {
    const QModelIndex i = model.index_for_key(key);
    if (i.isValid() && model.in_private_section(i)) source_private = true;
  }
  if (source_private && !target_private) return std::nullopt;
  // Onto a private row, the regular rows of a mixed drag stay out, or they would sit hidden in a
  // private folder.
  for (const QString& key : items) {
    const QModelIndex i = model.index_for_key(key);
    const bool item_private = i.isValid() && model.in_private_section(i);
    const bool allowed = under.isEmpty() ? !item_private : item_private == target_private;
    if (allowed) drop.items << key;
  }
  if (drop.items.isEmpty()) return std::nullopt;
  return drop;
}

}  // namespace tavorin
