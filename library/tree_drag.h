#pragma once
// The drag and drop of one tree, done by hand from the left button's press, motion and release: the drag
// state (`_sticker_drag_…` / `_kit_drag_…`), the highlight of the folder row under the pointer, and the
// drop a release asks for. The widget feeds it the keys under the pointer; the model gives the sections.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "library/library_tree_model.h"

namespace tavorin {

class TreeDrag {
 public:
  // The sticker tree keeps its Private/Local section apart; the kit tree has none.
  explicit TreeDrag(bool with_sections) : with_sections_(with_sections) {}

  QStringList drag_items;                     // the keys taken by the last press; empty when it hit no row
  bool dragging = false;                      // the pointer moved with the button held since the press
  QString drag_target;                        // the row under the pointer at the last motion; empty: none
  QHash<QString, TreeRowTag> drag_prev_tags;  // the highlighted row's own tag, by key

  enum class Pointer { Normal, Move };
  struct Drop {
    QStringList items;  // the rows that move, in tree order
    QString target;     // the row they were dropped on; empty for empty space
  };

  // Press on pressed (empty: no row), with the selection as it was before the click, in tree order: a
  // selected row drags the whole selection, any other row drags alone.
  void start(const QString& pressed, const QStringList& selected_before);
  // Motion with the button held, over the row under (empty: none). Gives the pointer to show, or nothing
  // when it stays as it is. Only folder rows (the private root too) that are not dragged light up.
  std::optional<Pointer> motion(LibraryTreeModel& model, const QString& under);
  // Release over under: the state is cleared and the highlight given back first. No drop for a plain
  // click, a release on a dragged row, or when no dragged row may go there: an item moves only within
  // its own section (inside or outside Private/Local), and a drag holding anything private moves nothing
  // when dropped outside that section or onto empty space.
  std::optional<Drop> end(LibraryTreeModel& model, const QString& under);

 private:
  void unhighlight(LibraryTreeModel& model);
  bool with_sections_;
};

}  // namespace tavorin
