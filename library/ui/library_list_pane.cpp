/*
 * Builds the list pane of a manager tab and keeps its tree, search box, sort box and pill rows in
 * step with the LibraryList. Input ends in filter() or in the tab's load callback; both lead to
 * show_tree, which hands new nodes to the model and reopens the folders the model holds as open.
 * Folder, move and multi-edit actions write through store() and reload only after a write that
 * succeeded. The rendering_ flag is shared by the drawing and selection code, so that selection
 * changes made by a redraw are not reported as the user's. The model and search_var exist from
 * construction, while the widgets exist only after build, so methods that need the tree test tree_
 * first.
 */
#include "library/ui/library_list_pane.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ui/accessible_name.h"
#include "core/settings.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/menus.h"
#include "core/ui/sticker_app.h"
#include "core/ui/tree_tooltip.h"
#include "core/ui/widget_kit.h"
#include "core/ui/wrap_frame.h"
#include "core/sqlite_db.h"
#include "library/sticker_list_state.h"
#include "library/item_edits.h"
#include "library/tree_moves.h"
#include "library/ui/multi_edit_dialogs.h"
#include "library/ui/chip_editor.h"
#include "library/ui/sticker_tree_view.h"

namespace tavorin {

// The tooltip is handed only the view, so both constants must name the same role number; changing
// one alone stops the build here.
static_assert(int(LibraryTreeModel::ValueRole) == TREE_VALUE_ROLE, "the tree tooltip reads the row's value");

namespace {
// Widths are counted in characters and turned into pixels by chars_px with the widget's own font,
// so setFont has to come before setFixedWidth in the build methods.
constexpr int SEARCH_WIDTH_CHARS = 27;
constexpr int SORT_WIDTH_CHARS = 16;
const QString STORE_FAILED_TITLE = QStringLiteral("Database Error");
const QString FOLDER_TOO_DEEP_TITLE = QStringLiteral("Folder Too Deep");
const QString NOT_ALLOWED_TITLE = QStringLiteral("Not Allowed");
}  // namespace

LibraryListPane::LibraryListPane(StickerApp& app, const Preferences& prefs, LibraryList& list, ListPaneSpec spec,
                                 ThemedFn themed, QObject* parent)
    : QObject(parent),
      drag(list.kind() == ListKind::Sticker),
      app_(app),
      prefs_(prefs),
      list_(list),
      spec_(std::move(spec)),
      themed_(std::move(themed)) {
  // Both objects are children of the pane and are deleted with it. They are made here and not in
  // build, so a load can fill the model and a caller can set the search text before any widget
  // exists.
  search_var = new TextVar(QString(), this);
  model_ = new LibraryTreeModel(this);
  filter_timer_.setSingleShot(true);
  connect(&filter_timer_, &QTimer::timeout, this, &LibraryListPane::do_filter);
  // exec returns only when the menu has closed, which lets _tree_context_menu keep its QMenu on
  // the stack. A replacement must not hold on to the reference after it returns.
  show_menu = [](QMenu& menu, const QPoint& global) { menu.exec(global); };
}

// The order of the calls below is the order of the rows on screen. Only the tree's frame is added
// with a stretch, so it takes the spare height.
QWidget* LibraryListPane::build(QWidget* parent) {
  auto* pane = new QFrame(parent);
  const QString pane_name = spec_.object_prefix + QStringLiteral("_list_pane");
  pane->setObjectName(pane_name);
  // The #name selector limits the background to this frame; a bare QFrame rule would reach every
  // frame nested in the pane. The lambda copies the name because it may run after build has
  // returned.
  themed_(pane, [pane_name] { return QStringLiteral("QFrame#%1{background:%2;}").arg(pane_name, TM().bg()); });
  auto* pl = new QVBoxLayout(pane);
  pl->setContentsMargins(15, 15, 15, 15);
  auto* group = labelled_frame(themed_, pane, spec_.title);
  pl->addWidget(group);
  auto* v = new QVBoxLayout(group);
  v->setContentsMargins(10, 10, 10, 10);

  build_search_row(group, v);
  v->addLayout(tree_folder_bar(group, folder_type(list_.kind()), [this] { _add_folder(); }, [this] { expand_all(); },
                               [this] { collapse_all(); }));
  build_sort_row(group, v);
  build_tree(group, v);
  build_filter_row(group, v, TagColumn::Brands);
  build_filter_row(group, v, TagColumn::Tags);

  auto* refresh_row = new QHBoxLayout;
  refresh_row->addStretch(1);
  refresh_row->addWidget(_rnd_btn(group, QStringLiteral("🔄  Refresh"), [this] {
    // load is tested at the click and not while building, so the tab may assign it after build.
    if (load) load();
  }, TM().slate(), TM().fg_inv(), 9, true, 14, 5));
  refresh_row->addStretch(1);
  v->addLayout(refresh_row);
  return pane;
}

// Ties the line edit and search_var together in both directions, so typing and setting the
// variable from code both end in filter().
void LibraryListPane::build_search_row(QWidget* group, QVBoxLayout* v) {
  auto* row = new QHBoxLayout;
  row->addWidget(label_with_help(themed_, group, QStringLiteral("Search:"), spec_.search_help));
  row->addSpacing(8);
  search_entry_ = new QLineEdit(group);
  search_entry_->setObjectName(spec_.object_prefix + QStringLiteral("_search_entry"));
  search_entry_->setFont(ui_font(11));
  name_control(search_entry_, QStringLiteral("Search:"));
  search_entry_->setFixedWidth(chars_px(search_entry_->font(), SEARCH_WIDTH_CHARS));
  themed_(search_entry_, search_entry_sheet);
  row->addWidget(search_entry_);
  auto* clear = flat_button(themed_, group, QStringLiteral("✕"), QStringLiteral("bg_alt"), QStringLiteral("fg"));
  clear->setObjectName(spec_.search_clear_name);
  row->addWidget(clear);
  row->addStretch(1);
  v->addLayout(row);
  connect(search_entry_, &QLineEdit::textChanged, search_var, &TextVar::set);
  // The comparison stops the echo: typed text comes back through search_var equal to the box's
  // own, and calling setText with it would move the cursor to the end. Using search_entry_ as the
  // context ends the connection when the box is destroyed.
  connect(search_var, &TextVar::changed, search_entry_, [this](const QString& t) {
    if (search_entry_->text() != t) search_entry_->setText(t);
  });
  connect(search_var, &TextVar::changed, this, &LibraryListPane::filter);
  // The ✕ closes every folder of both trees at once; the drawing the filter makes afterwards follows its rules.
  connect(clear, &QPushButton::clicked, this, [this] {
    search_var->set(QString());
    // Asks for a redraw even if the box was empty already and set() had no change to report. When
    // both calls reach a pane with a delay, the second merely restarts the timer.
    filter();
    emit app_.collapse_all_trees();
    search_entry_->setFocus();
  });
}

void LibraryListPane::build_sort_row(QWidget* group, QVBoxLayout* v) {
  auto* row = new QHBoxLayout;
  row->addWidget(label_with_help(themed_, group, QStringLiteral("Sort:"), spec_.sort_help, true, 9));
  sort_box_ = new QComboBox(group);
  sort_box_->setObjectName(spec_.object_prefix + QStringLiteral("_sort_box"));
  sort_box_->setFont(ui_font(9));
  name_control(sort_box_, QStringLiteral("Sort:"));
  sort_box_->setFixedWidth(chars_px(sort_box_->font(), SORT_WIDTH_CHARS));
  // Finds the row of the stored sort key. With three choices and the third one stored, start ends
  // as 2; a stored key that matches no choice leaves it at 0, the first entry.
  int start = 0, i = 0;
  for (const SortChoice& c : spec_.sort_choices) {
    sort_box_->addItem(QString::fromUtf8(c.label), QString::fromLatin1(c.key));
    if (QString::fromLatin1(c.key) == spec_.sort_var->get()) start = i;
    ++i;
  }
  sort_box_->setCurrentIndex(start);
  row->addWidget(sort_box_);
  row->addStretch(1);
  v->addLayout(row);
  // activated fires only for a choice made by the user, so setCurrentIndex above writes nothing to
  // the preference. The key is read back from the item data that addItem stored beside the label.
  connect(sort_box_, &QComboBox::activated, this, [this](int index) {
    const QString key = sort_box_->itemData(index).toString();
    // Another PC holding the file: the order still holds for this run, and the user is told it is not kept.
    store([&] { spec_.sort_var->set(key); });
    filter();
  });
}

void LibraryListPane::build_tree(QWidget* group, QVBoxLayout* v) {
  auto* frame = new QFrame(group);
  themed_(frame, [] { return QStringLiteral("QFrame{background:%1;}").arg(TM().bg_panel()); });
  auto* th = new QHBoxLayout(frame);
  th->setContentsMargins(0, 0, 0, 0);
  tree_ = new LibraryTreeView(frame);
  tree_->setObjectName(spec_.tree_name);
  // setModel comes before the lines that depend on it: setColumnHidden ignores a column the header
  // does not have yet, and setModel installs the selection model that is connected further down.
  tree_->setModel(model_);
  tree_->setColumnHidden(LibraryTreeModel::ValueColumn, true);
  tree_->setFont(ui_font(11));
  // The numbered places are filled in rising order over three calls: %1 and %2, then %3, then %4
  // and %5. The row height needs a call of its own because the overload taking several values
  // accepts strings only.
  themed_(tree_, [] {
    return QStringLiteral("QTreeView{background:%1;color:%2;border:none;}"
                          "QTreeView::item{height:%3px;}"
                          "QTreeView::item:selected{background:%4;color:%5;}")
        .arg(TM().bg_tree(), TM().fg())
        .arg(LibraryTreeView::ROW_HEIGHT_PX)
        .arg(TM().tree_sel(), TM().tree_sel_fg());
  });
  th->addWidget(tree_);
  new TreeTooltip(tree_);
  v->addWidget(frame, 1);
  // The model, not the view, remembers which folders are open. Both signals record each change
  // there, and the next drawing reads it back through open_keys(), so folders stay open across a
  // reload or a filter run.
  connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& i) { model_->set_open(i, true); });
  connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& i) { model_->set_open(i, false); });
  connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!rendering_) emit selection_changed();
  });
  // Mouse events of an item view arrive at its viewport, so a filter on tree_ itself would miss
  // them.
  tree_->viewport()->installEventFilter(this);
  connect(tree_, &QWidget::customContextMenuRequested, this, &LibraryListPane::_tree_context_menu);
}

// Builds the label, the ✕ and an empty pill frame for one column. The pills themselves come from
// refresh_pills, which does nothing until this method has stored the frame through pill_frame().
void LibraryListPane::build_filter_row(QWidget* group, QVBoxLayout* v, TagColumn column) {
  const bool brands = column == TagColumn::Brands;
  auto* row = new QHBoxLayout;
  row->addWidget(label_with_help(themed_, group, brands ? QStringLiteral("Filter by brand:") : QStringLiteral("Filter by tag:"),
                                 brands ? spec_.brand_filter_help : spec_.tag_filter_help, true, 9));
  auto* x = new QPushButton(QStringLiteral("✕"), group);
  x->setFlat(true);
  x->setFont(ui_font(9, true));
  themed_(x, [] { return QStringLiteral("QPushButton{color:%1;border:none;background:transparent;}").arg(TM().fg_muted()); });
  connect(x, &QPushButton::clicked, this, [this, column] { clear_pills(column); });
  row->addWidget(x);
  row->addStretch(1);
  v->addLayout(row);
  auto* pills = new WrapFrame(group);
  // For the prefix "kit" and the brands column this gives "kit_pills_brand". The style rule below
  // selects by the same name, so the two must stay equal.
  const QString id = QStringLiteral("%1_pills_%2").arg(spec_.object_prefix, brands ? "brand" : "tag");
  pills->setObjectName(id);
  themed_(pills, [id] { return QStringLiteral("QFrame#%1{background:%2;}").arg(id, TM().bg_panel()); });
  v->addWidget(pills);
  pill_frame(column) = pills;
}

// ---- drawing

void LibraryListPane::show_tree(TreeNodes nodes, bool force_expand) {
  rendering_ = true;
  model_->set_tree(std::move(nodes));
  if (tree_)
    for (const QModelIndex& i : model_->open_indexes()) tree_->expand(i);
  rendering_ = false;
}

// Draws the rows whatever the search text and the pills say; applying those is do_filter's part.
// The open keys are read before show_tree replaces the nodes they belong to.
void LibraryListPane::show_all_rows() {
  show_tree(list_.draw_all(model_->open_keys(), spec_.sort_var->get()), false);
  refresh_pills(TagColumn::Brands);
  refresh_pills(TagColumn::Tags);
}

// Starting a running timer restarts it, so a burst of keystrokes gives one drawing. With a delay
// of 150 ms and keys at 0, 100 and 200 ms, do_filter runs once, at about 350 ms.
void LibraryListPane::filter() {
  if (spec_.filter_delay_ms > 0) filter_timer_.start(spec_.filter_delay_ms);
  else do_filter();
}

void LibraryListPane::do_filter() {
  // Drops a pending run when do_filter is called directly, which would otherwise draw the same
  // result a second time.
  filter_timer_.stop();
  ListFilter f;
  f.search_text = search_var->get().toLower();
  f.brands = active_brands;
  f.tags = active_tags;
  show_tree(list_.draw_filtered(f, model_->open_keys(), spec_.sort_var->get()), f.force_expand());
  // Comes after the drawing because collapse_all works on the rows now in the model. Its effect
  // reaches the model's open state too, so the following drawing starts from closed folders.
  if (collapse_after_filter(f.search_text, prefs_.tree_collapse_on_clear->get())) collapse_all();
}

// The model changes its state first and returns the rows concerned, then the view follows. Each
// expand that takes effect also comes back through the expanded signal, which sets the same state
// again.
void LibraryListPane::expand_all() {
  if (!tree_) return;
  for (const QModelIndex& i : model_->set_all_folders_open(true)) tree_->expand(i);
}

void LibraryListPane::collapse_all() {
  if (!tree_) return;
  for (const QModelIndex& i : model_->set_all_folders_open(false)) tree_->collapse(i);
}

// ---- the pill rows

void LibraryListPane::refresh_pills(TagColumn column) {
  WrapFrame* frame = dynamic_cast<WrapFrame*>(pill_frame(column).data());
  if (!frame) return;
  const TagSortOrder order = tag_sort_order_from_key(prefs_.tag_sort->get());
  // The theme name and mode are part of the comparison, so a theme change rebuilds the buttons
  // although the values are the same. The catalog is read only for the two orders that need it,
  // and under those catalogs must not be null.
  PillInputs inputs{list_.column_values(column), active(column),
                    prefs_.tag_sort->get() + '|' + TM().current_theme_name() + '|' + TM().mode(),
                    order == TagSortOrder::Usage || order == TagSortOrder::Creation ? catalogs->read(column) : TagCatalog{}};
  std::optional<PillInputs>& drawn = drawn_pills_[column == TagColumn::Brands ? 0 : 1];
  // An empty optional never equals a value, so the first call for a column always builds the row.
  if (drawn == inputs) return;
  drawn = std::move(inputs);
  // Uses drawn and no longer inputs, which was moved from just above.
  _rebuild_tag_buttons(frame, drawn->values, drawn->active, prefs_.tag_sort->get(), drawn->catalog,
                       [this, column](const QString& v) { toggle_pill(column, v); });
}

// The row is refreshed at once, as the changed active set makes its inputs differ, while the tree
// may follow only after the filter's delay.
void LibraryListPane::toggle_pill(TagColumn column, const QString& value) {
  toggle_active_value(active(column), value);
  refresh_pills(column);
  filter();
}

void LibraryListPane::clear_pills(TagColumn column) {
  active(column).clear();
  refresh_pills(column);
  filter();
}

// ---- selection

QStringList LibraryListPane::selected_keys() const {
  QStringList out;
  if (!tree_) return out;
  QModelIndexList rows = tree_->selectionModel()->selectedRows(LibraryTreeModel::TextColumn);
  // Tree order: a row's depth-first place in the model, closed branches included.
  std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
    return model_->tree_order(a) < model_->tree_order(b);
  });
  for (const QModelIndex& i : rows) out << model_->key(i);
  return out;
}

QString LibraryListPane::first_selected_key() const {
  const QStringList keys = selected_keys();
  return keys.isEmpty() ? QString() : keys.front();
}

// Keys of another kind are dropped and the rest keep tree order: with a folder and two stickers
// selected, asking for stickers gives two ids.
std::vector<std::int64_t> LibraryListPane::selected_ids(TreeItemId::Kind kind) const {
  std::vector<std::int64_t> out;
  for (const QString& key : selected_keys()) {
    const TreeItemId id = TreeItemId::parse(key);
    if (id.kind == kind) out.push_back(id.id);
  }
  return out;
}

// An unknown key leaves the selection as it was. The row is selected before its ancestors are
// opened, so even the early return below leaves it selected. That limit is inclusive: a row with
// exactly VIEW_OPEN_DEPTH_MAX ancestors is selected but not opened.
void LibraryListPane::select_key(const QString& key) {
  if (!tree_) return;
  const QModelIndex idx = model_->index_for_key(key);
  if (!idx.isValid()) return;
  const QModelIndexList above = model_->ancestors(idx);
  tree_->selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // A row deeper than the view can open (a damaged file) is selected where it lies: opening its levels,
  // or making it current (which scrolls to it, opening them), would overflow the view's layout.
  if (above.size() >= VIEW_OPEN_DEPTH_MAX) return;
  for (auto it = above.rbegin(); it != above.rend(); ++it) tree_->expand(*it);
  // NoUpdate moves the current row without touching the selection made above.
  tree_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
  tree_->scrollTo(idx);
}

void LibraryListPane::clear_selection() {
  if (tree_) tree_->selectionModel()->clearSelection();
}

// Remembers the rows by key, since model indexes do not survive the replacement of the nodes.
// Without a load nothing happens; with nothing selected it is a plain load.
void LibraryListPane::reload_keeping_selection() {
  if (!load) return;
  const QStringList keys = selected_keys();
  const QString current = tree_ && tree_->currentIndex().isValid() ? model_->key(tree_->currentIndex()) : QString();
  load();
  if (!tree_ || keys.isEmpty()) return;
  QItemSelection again;
  for (const QString& key : keys) {
    const QModelIndex i = model_->index_for_key(key);
    if (i.isValid()) again.select(i, i);
  }
  // Raised only after load(), because show_tree lowers the flag when it finishes. It keeps
  // selection_changed quiet while the old choice is restored. If none of the rows is listed any
  // more, ClearAndSelect with an empty selection leaves nothing selected.
  rendering_ = true;
  tree_->selectionModel()->select(again, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const QModelIndex c = model_->index_for_key(current);
  if (c.isValid()) tree_->selectionModel()->setCurrentIndex(c, QItemSelectionModel::NoUpdate);
  rendering_ = false;
}

// ---- folders and moves

bool LibraryListPane::store(const std::function<void()>& write) {
  try {
    write();
    return true;
  } catch (const DbError& e) {
    if (dialogs && dialogs->error) dialogs->error(STORE_FAILED_TITLE, e.text());
    return false;
  } catch (const FolderTooDeep& e) {
    if (dialogs && dialogs->error) dialogs->error(FOLDER_TOO_DEEP_TITLE, e.text());
    return false;
  }
}

// A cancelled question and a name of blanks both end here without a write. Trimming serves that
// test only: insert_folder receives the name as it was typed. No parent_id means no parent folder.
void LibraryListPane::_add_folder(std::optional<std::int64_t> parent_id, bool local_only) {
  if (!dialogs || !dialogs->ask_text) return;
  const auto name = dialogs->ask_text(QStringLiteral("New Folder"), QStringLiteral("Folder name:"), QString());
  if (!name || name->trimmed().isEmpty()) return;
  // Kit folders never belong to a private section.
  const bool private_folder = local_only && list_.kind() == ListKind::Sticker;
  if (store([&] { insert_folder(*name, parent_id, folder_type(list_.kind()), private_folder); }) && load) load();
}

void LibraryListPane::_rename_folder(std::int64_t folder_id) {
  if (!dialogs || !dialogs->ask_text) return;
  std::optional<QString> current;
  // Reading the old name can fail like a write, so it goes through store() as well. If no name
  // comes back, the rename ends before the question is asked.
  if (!store([&] { current = folder_name(folder_id); }) || !current) return;
  const auto name = dialogs->ask_text(QStringLiteral("Rename Folder"), QStringLiteral("New name:"), *current);
  if (!name || name->trimmed().isEmpty()) return;
  if (store([&] { rename_folder_row(folder_id, *name); }) && load) load();
}

void LibraryListPane::_delete_folder(std::int64_t folder_id) {
  if (store([&] { delete_folder_row(folder_id, folder_type(list_.kind())); }) && load) load();
}

void LibraryListPane::_move_tree_items(const QStringList& dragged_iids, const QString& target_iid) {
  // The tavorin:: prefix is required: inside the class the plain name finds this method first, and
  // the call would recurse without end.
  if (store([&] { tavorin::_move_tree_items(dragged_iids, target_iid); }) && load) load();
}

void LibraryListPane::_set_items_folder(const std::vector<std::int64_t>& ids, std::optional<std::int64_t> folder_id) {
  // Unlike a drop, this keeps the selection, so the moved items are ready for another menu
  // command.
  if (store([&] { tavorin::_set_items_folder(ids, folder_id, list_.kind()); })) reload_keeping_selection();
}

// Runs in a fixed order: PIN, field check, values in use, dialog, write, reload, and last
// items_written, whose handler therefore finds the list already reloaded. A refusal, a failure or
// a closed dialog ends it before anything is written.
void LibraryListPane::_multi_add_csv(const std::vector<std::int64_t>& ids, const QString& field, const QString& title) {
  const bool kits = list_.kind() == ListKind::Kit;
  if (!app_._require_pin(kits ? QStringLiteral("save kit") : QStringLiteral("save sticker"))) return;
  const QString& table = items_table(folder_type(list_.kind()));
  QStringList existing;
  // Has its own handlers because store() does not catch DisallowedSqlName. allowed_field comes
  // first, so a refused field name never gets as far as the query.
  try {
    allowed_field(field);
    existing = csv_values_in_use(table, field);
  } catch (const DisallowedSqlName& e) {
    if (dialogs && dialogs->error) dialogs->error(NOT_ALLOWED_TITLE, QString::fromUtf8(e.what()));
    return;
  } catch (const DbError& e) {
    if (dialogs && dialogs->error) dialogs->error(STORE_FAILED_TITLE, e.text());
    return;
  }
  MultiCsvDialog dialog(app_.root(), title, ids.size(), existing);
  if (app_.exec_modal(dialog) != QDialog::Accepted) return;
  if (!store([&] { apply_csv_edit(table, field, ids, dialog.values(), dialog.mode()); })) return;
  reload_keeping_selection();
  if (items_written) items_written(field, ids);
}

// ---- the right-click menu

TreeItemId::Kind LibraryListPane::item_kind() const {
  return list_.kind() == ListKind::Kit ? TreeItemId::Kind::Kit : TreeItemId::Kind::Sticker;
}

std::vector<MenuEntry> LibraryListPane::menu_entries(const QString& row_key) {
  TreeMenuInput in;
  in.kind = list_.kind();
  in.row = TreeItemId::parse(row_key);
  // Empty space uses no ids, whatever is selected; selected folder rows never count.
  if (!row_key.isEmpty()) in.ids = selected_ids(item_kind());
  // The test for an empty list is needed because all_of is true for no elements; without it, a
  // click on empty space would count as all private.
  in.all_private = !in.ids.empty() && std::all_of(in.ids.begin(), in.ids.end(), [this](std::int64_t id) {
    return list_.item_private(id);
  });
  try {
    in.folders = list_.folders();
  } catch (const DbError&) {
    // The move entry then offers the root alone; the action that follows reports a store that stays away.
  }
  return tree_menu_entries(in);
}

// A right click inside the selection keeps it, one outside replaces it. With A and B selected,
// clicking B offers a menu for both, while clicking C first leaves C alone selected. This must
// happen before the ids and entries are gathered, as both are read from the selection.
void LibraryListPane::_tree_context_menu(const QPoint& pos) {
  if (!tree_) return;
  const QString key = key_at(pos);
  if (!key.isEmpty()) {
    const QModelIndex i = model_->index_for_key(key);
    if (!tree_->selectionModel()->isSelected(i)) {
      tree_->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      tree_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    }
  }
  const std::vector<std::int64_t> ids = key.isEmpty() ? std::vector<std::int64_t>{} : selected_ids(item_kind());
  const std::vector<MenuEntry> entries = menu_entries(key);
  if (entries.empty()) return;
  QMenu menu(tree_);
  add_entries(menu, entries, ids);
  // pos is in viewport coordinates, as in key_at, so the viewport and not the tree maps it to the
  // screen; the tree's own origin can differ by its frame or header.
  show_menu(menu, tree_->viewport()->mapToGlobal(pos));
}

// Calls itself for each cascade and hands the same ids down to every level. A submenu is a child
// of the menu above it, so the whole set goes when the outermost menu is destroyed.
void LibraryListPane::add_entries(QMenu& menu, const std::vector<MenuEntry>& entries,
                                  const std::vector<std::int64_t>& ids) {
  for (const MenuEntry& e : entries) {
    switch (e.kind) {
      case MenuEntry::Kind::Separator:
        menu.addSeparator();
        break;
      case MenuEntry::Kind::Cascade: {
        auto* sub = new QMenu(&menu);
        add_entries(*sub, e.children, ids);
        submenu_item(&menu, e.emoji, e.label, sub);
        break;
      }
      case MenuEntry::Kind::Item:
        // The menu is gone by the time an item runs; the entry and the ids go with the item.
        menu_item(&menu, e.emoji, e.label, [this, e, ids] { run(e, ids); });
        break;
    }
  }
}

// Folder and multi-edit commands are handled here; the others go to the tab through
// run_item_command, if it is set. Rename and delete entries must carry a folder_id, as it is
// dereferenced unchecked, whereas the add and move commands pass the optional on and accept an
// empty one.
void LibraryListPane::run(const MenuEntry& entry, const std::vector<std::int64_t>& ids) {
  switch (entry.command) {
    case MenuCommand::NewFolder:
    case MenuCommand::AddSubfolder: _add_folder(entry.folder_id, entry.local_only); return;
    case MenuCommand::RenameFolder: _rename_folder(*entry.folder_id); return;
    case MenuCommand::DeleteFolder: _delete_folder(*entry.folder_id); return;
    case MenuCommand::MoveToFolder: _set_items_folder(ids, entry.folder_id); return;
    case MenuCommand::AddTags: _multi_add_csv(ids, QStringLiteral("tags"), QStringLiteral("Add Tags")); return;
    case MenuCommand::AddBrands: _multi_add_csv(ids, QStringLiteral("brands"), QStringLiteral("Add Brands")); return;
    default: break;
  }
  if (run_item_command) run_item_command(entry.command, ids);
}

// ---- drag and drop, by hand

QString LibraryListPane::key_at(const QPoint& pos) const {
  // The pointer may be over any column, so the index is first brought to the text column, the one
  // the other methods take keys from.
  return tree_ ? model_->key(tree_->indexAt(pos).siblingAtColumn(LibraryTreeModel::TextColumn)) : QString();
}

void LibraryListPane::_drag_start(const QPoint& pos) { drag.start(key_at(pos), selected_keys()); }

void LibraryListPane::_drag_motion(const QPoint& pos) {
  const auto pointer = drag.motion(*model_, key_at(pos));
  // No value means the cursor stays as it is; only an actual answer sets or removes the move
  // cursor.
  if (!pointer) return;
  if (*pointer == TreeDrag::Pointer::Move) tree_->viewport()->setCursor(Qt::SizeAllCursor);
  else tree_->viewport()->unsetCursor();
}

void LibraryListPane::_drag_end(const QPoint& pos) {
  const auto drop = drag.end(*model_, key_at(pos));
  // The cursor is restored before the move, which may reload the tree or open an error message.
  tree_->viewport()->unsetCursor();
  if (drop) _move_tree_items(drop->items, drop->target);
}

// Returning true keeps an event from the view; everything else goes on to it, so plain clicks
// still select. The second press of a double click has a type of its own and starts no drag here.
bool LibraryListPane::eventFilter(QObject* watched, QEvent* event) {
  if (!tree_ || watched != tree_->viewport()) return QObject::eventFilter(watched, event);
  // Only the three mouse events below are QMouseEvents; any other event must not be read as one.
  const QEvent::Type type = event->type();
  const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
  const auto* me = mouse ? static_cast<QMouseEvent*>(event) : nullptr;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // Before the view's own handling: the press sees the selection as it was before the click.
      if (me->button() == Qt::LeftButton) _drag_start(me->position().toPoint());
      break;
    case QEvent::MouseMove:
      if (me->buttons() & Qt::LeftButton) {
        _drag_motion(me->position().toPoint());
        return true;  // the drag owns the held button: no rubber band selection
      }
      break;
    case QEvent::MouseButtonRelease:
      if (me->button() == Qt::LeftButton) {
        // Read before _drag_end, because ending the drag changes that state and the test below
        // needs to know how the gesture stood at the release.
        const bool moved = drag.dragging;
        _drag_end(me->position().toPoint());
        // A drop has redrawn the tree; the click it ended selects nothing.
        if (moved) return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tavorin
