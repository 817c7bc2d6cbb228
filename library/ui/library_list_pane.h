#pragma once
// The right-hand pane of both manager tabs: search, folder bar, sort, the tree, the brand and tag pill rows
// and Refresh, with the tree's folders and its drag and drop. One pane per tab, given its list and the few
// things that differ (texts, sort orders, the filter's pause); the tab keeps its form and answers for its
// own items.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/observable_vars.h"
#include "library/library_list.h"
#include "library/library_tree_model.h"
#include "library/sticker_list.h"
#include "library/tree_drag.h"
#include "library/tree_item_id.h"
#include "library/tree_menu.h"
#include "library/ui/form_dialogs.h"
#include "library/ui/tab_parts.h"

class QComboBox;
class QMenu;
class QVBoxLayout;
class QLineEdit;
class QTreeView;

namespace tavorin {

class Preferences;
class StickerApp;

// What differs between the two panes.
struct ListPaneSpec {
  QString title;                      // the labelled frame: "  Saved Stickers  "
  QString object_prefix;              // "sticker" / "kit": object names of the pane's widgets
  QString tree_name;                  // "sticker_tree" / "kits_tree"
  QString search_clear_name;          // the object name of the search box's ✕
  QString search_help, sort_help, brand_filter_help, tag_filter_help;
  std::vector<SortChoice> sort_choices;
  TextVar* sort_var = nullptr;        // the preference `sticker_sort` / `kit_sort`; it stores itself
  int filter_delay_ms = 0;            // the pause after a keystroke; 0: the filter runs at once
};

class LibraryListPane : public QObject {
  Q_OBJECT
 public:
  LibraryListPane(StickerApp& app, const Preferences& prefs, LibraryList& list, ListPaneSpec spec, ThemedFn themed,
                  QObject* parent);

  // The pane's widgets inside parent; called once by the tab builder.
  QWidget* build(QWidget* parent);

  // The search text; every change of it runs filter().
  TextVar* search_var;
  // The switched-on pills and the rows that hold them (no value before build).
  QSet<QString> active_brands, active_tags;
  QPointer<QWidget> brand_btn_frame, tag_btn_frame;
  // What the pill rows and the tab's chip editors sort by under "usage" and "creation"; both tabs may
  // share one.
  std::shared_ptr<TagCatalogs> catalogs = std::make_shared<TagCatalogs>();
  // The tab's load (`load_stickers` / `load_kits`): Refresh and every write of the pane run it.
  std::function<void()> load;
  // The tab's message boxes and one-line questions.
  StickerFormDialogs* dialogs = nullptr;
  // This tree's drag state; while `dragging`, a selection loads no form.
  TreeDrag drag;
  // The menu commands that act on the tab's own items (load, print, rename, duplicate, delete ...).
  std::function<void(MenuCommand command, const std::vector<std::int64_t>& ids)> run_item_command;
  // After the tags or brands ("tags", "brands") of the ids were written, besides the reload.
  std::function<void(const QString& field, const std::vector<std::int64_t>& ids)> items_written;
  // Shows a built menu at a point of the screen and returns when it closes; tests look into it instead.
  std::function<void(QMenu& menu, const QPoint& global)> show_menu;

  // The one place the tree is drawn again: the model takes the nodes and the view opens what is open.
  void show_tree(TreeNodes nodes, bool force_expand);
  // A load's drawing: every loaded row, then both pill rows.
  void show_all_rows();
  // The search text and the pills: after the pause, or at once for a pane without one.
  void filter();
  void do_filter();

  // `_expand_all_tree` / `_collapse_all_tree` of this pane's tree.
  void expand_all();
  void collapse_all();

  // The pill rows: refresh from the loaded rows, toggle one value, clear a row; each re-filters.
  void refresh_pills(TagColumn column);
  void toggle_pill(TagColumn column, const QString& value);
  void clear_pills(TagColumn column);

  // Selection, in tree order.
  QStringList selected_keys() const;
  QString first_selected_key() const;
  std::vector<std::int64_t> selected_ids(TreeItemId::Kind kind) const;
  // Opens the row's ancestors, selects it alone and scrolls it into view (the selection then loads it).
  void select_key(const QString& key);
  void clear_selection();
  // Runs `load` and selects again those of the rows selected before that are still listed, so a
  // following right click offers the same many-item menu. Choosing them again loads no form.
  void reload_keeping_selection();

  // Folders of this tree (`_add_folder`, `_rename_folder`, `_delete_folder` of its type) and the moves; each
  // write reloads the tree through load. A store failure ends the action with a message.
  void _add_folder(std::optional<std::int64_t> parent_id = std::nullopt, bool local_only = false);
  void _rename_folder(std::int64_t folder_id);
  void _delete_folder(std::int64_t folder_id);
  void _move_tree_items(const QStringList& dragged_iids, const QString& target_iid);
  void _set_items_folder(const std::vector<std::int64_t>& ids, std::optional<std::int64_t> folder_id);
  // `_multi_add_csv(ids, type_, field, title)` of this list's type_: field "tags" or "brands", title "Add Tags"
  // or "Add Brands". Asks the PIN gate like every store road of the list's items.
  void _multi_add_csv(const std::vector<std::int64_t>& ids, const QString& field, const QString& title);

  // The right button (`_sticker_tree_context_menu` / `_kit_tree_context_menu`) at a point of the viewport: an
  // unselected row under it is selected alone first (as a click would), then the menu of that row shows.
  void _tree_context_menu(const QPoint& pos);

  // The left button over the tree: `_sticker_drag_start`, `_sticker_drag_motion`, `_sticker_drag_end` (and the
  // kit tree's twins), at a point of the tree's viewport.
  void _drag_start(const QPoint& pos);
  void _drag_motion(const QPoint& pos);
  void _drag_end(const QPoint& pos);

  LibraryTreeModel* model() const { return model_; }
  QTreeView* tree() const { return tree_; }
  QLineEdit* search_entry() const { return search_entry_; }
  QComboBox* sort_box() const { return sort_box_; }

 signals:
  // The user's selection changed (never one made by a redraw).
  void selection_changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs one store write; a failure is shown and ends the action. True when the write went through.
  bool store(const std::function<void()>& write);
  // The key of the row at a point of the viewport; empty over no row.
  QString key_at(const QPoint& pos) const;
  // The entries the menu offers for the row, with the selection as it is.
  std::vector<MenuEntry> menu_entries(const QString& row_key);
  void add_entries(QMenu& menu, const std::vector<MenuEntry>& entries, const std::vector<std::int64_t>& ids);
  void run(const MenuEntry& entry, const std::vector<std::int64_t>& ids);
  TreeItemId::Kind item_kind() const;
  QSet<QString>& active(TagColumn column) { return column == TagColumn::Brands ? active_brands : active_tags; }
  QPointer<QWidget>& pill_frame(TagColumn column) {
    return column == TagColumn::Brands ? brand_btn_frame : tag_btn_frame;
  }
  void build_search_row(QWidget* group, QVBoxLayout* v);
  void build_sort_row(QWidget* group, QVBoxLayout* v);
  void build_tree(QWidget* group, QVBoxLayout* v);
  void build_filter_row(QWidget* group, QVBoxLayout* v, TagColumn column);

  StickerApp& app_;
  const Preferences& prefs_;
  LibraryList& list_;
  ListPaneSpec spec_;
  ThemedFn themed_;
  LibraryTreeModel* model_ = nullptr;
  QTreeView* tree_ = nullptr;
  QLineEdit* search_entry_ = nullptr;
  QComboBox* sort_box_ = nullptr;
  QTimer filter_timer_;
  // What each pill row was last drawn from: a reload that changes none of it (a move, a rename) keeps the row.
  struct PillInputs {
    QStringList values;  // the list's distinct values
    QSet<QString> active;
    QString look;  // tag sort order, palette and mode
    TagCatalog catalog;  // of every sticker and kit; empty for the orders that need none
    bool operator==(const PillInputs&) const = default;
  };
  std::optional<PillInputs> drawn_pills_[2];
  bool rendering_ = false;  // the model is being replaced: selection and expand signals are ours
};

}  // namespace tavorin
