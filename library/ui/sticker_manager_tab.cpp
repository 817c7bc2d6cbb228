#include "library/ui/sticker_manager_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

#include "printing/image_intake.h"
#include "core/settings.h"
#include "core/sqlite_db.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/wrap_frame.h"
#include "library/tag_list.h"
#include "library/tree_item_id.h"
#include "library/ui/chip_editor.h"
#include "printing/compositor.h"
#include "printing/image_loader.h"
#include "printing/sticker_preview.h"
#include "printing/ui/image_picking.h"
#include "printing/ui/preview_view.h"
#include "printing/ui/qty_widget.h"

namespace tavorin {

namespace {

const QString PIN_SAVE = QStringLiteral("save sticker");
const QString PIN_DELETE = QStringLiteral("delete sticker");
const QString NOT_FOUND_TITLE = QStringLiteral("Sticker Not Found");
const QString NOT_FOUND_TEXT = QStringLiteral(
    "This sticker no longer exists in the database; another PC may have deleted it.\n"
    "Nothing was saved. Save again to store the form as a new sticker.");
const QString WRITE_FAILED_TITLE = QStringLiteral("Database Error");

QtyPresets to_presets(const std::vector<int>& v) { return QtyPresets(v.begin(), v.end()); }
std::vector<int> to_ints(const QtyPresets& v) {
  std::vector<int> out;
  for (auto x : v) out.push_back(int(std::clamp<std::int64_t>(x, 0, std::numeric_limits<int>::max())));
  return out;
}

}  // namespace

bool require_pin(StickerApp& app, const QString& action) { return app._require_pin(action); }

void schedule_sticker_autosave(StickerApp& app) { app._schedule_autosave_sticker(); }

StickerFormDialogs StickerFormDialogs::message_boxes(QWidget* owner) {
  QPointer<QWidget> o(owner);
  const auto box = [o](QMessageBox::Icon icon, const QString& title, const QString& text,
                       QMessageBox::StandardButtons buttons) {
    QMessageBox mb(icon, title, text, buttons, o);
    mb.setTextFormat(Qt::PlainText);
    return mb.exec();
  };
  StickerFormDialogs d;
  d.warning = [box](const QString& t, const QString& x) { box(QMessageBox::Warning, t, x, QMessageBox::Ok); };
  d.error = [box](const QString& t, const QString& x) { box(QMessageBox::Critical, t, x, QMessageBox::Ok); };
  d.information = [box](const QString& t, const QString& x) { box(QMessageBox::Information, t, x, QMessageBox::Ok); };
  d.ask_yes_no = [box](const QString& t, const QString& x) {
    return box(QMessageBox::Question, t, x, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  return d;
}

StickerManagerTab::StickerManagerTab(StickerApp& app, PrinterPort& port, MessageReporter& print_messages,
                                     StickerFormDialogs dialogs, StickerTabHooks hooks)
    : QObject(&app), app_(app), port_(port),
      printing_(port, print_messages, [&app](const QString& action) { return require_pin(app, action); }),
      dialogs_(std::move(dialogs)), hooks_(std::move(hooks)) {
  printer_var = new TextVar(QString(), this);
  _sticker_qty_var = new TextVar(QStringLiteral("1"), this);
  search_var = new TextVar(QString(), this);
  model_ = new StickerTreeModel(this);
  filter_timer_.setSingleShot(true);
  connect(&filter_timer_, &QTimer::timeout, this, &StickerManagerTab::_do_filter_stickers);
  if (!app_.img_edits.has_value() || !std::any_cast<ImageEdits>(&app_.img_edits)) app_.img_edits = _default_edits();
}

ImageEdits StickerManagerTab::edits() const {
  if (const auto* e = std::any_cast<ImageEdits>(&app_.img_edits)) return *e;
  return _default_edits();
}

void StickerManagerTab::set_edits(const ImageEdits& e) { app_.img_edits = e; }

// ---- the form's values

StickerFields StickerManagerTab::read_form(bool* quantity_ok) const {
  StickerFields f;
  f.name = app_.name_entry ? app_.name_entry->text().trimmed() : QString();
  f.image_path = app_.image_path.value_or(QString());
  f.printer = printer_var->get();
  const WholeNumber q = read_whole_number(_sticker_qty_var->get());
  *quantity_ok = q.ok();
  f.quantity = q.value;
  f.locked = app_.sticker_lock_var->get();
  f.edits = image_edits_to_text(edits());
  f.tags = app_._sticker_tag_var->get().trimmed();
  f.brands = app_._sticker_brand_var->get().trimmed();
  f.notes = sticker_notes ? sticker_notes->toPlainText().trimmed() : QString();
  f.bonus_qty = std::clamp<std::int64_t>(app_._sticker_bonus_qty_var->get(), BONUS_QTY_MIN, BONUS_QTY_MAX);
  f.orientation = app_.sticker_orientation_var->get();
  f.local_only = app_.sticker_local_only_var->get();
  if (app_._sticker_presets)
    f.qty_presets = std::vector<std::int64_t>(app_._sticker_presets->begin(), app_._sticker_presets->end());
  f.bonus_on = app_._sticker_bonus_on_var->get();
  if (_current_lb_data && !_current_lb_data->isEmpty()) f.label_builder_data = _current_lb_data;
  return f;
}

bool StickerManagerTab::save_sticker(bool _pin_checked) {
  if (!_pin_checked && !require_pin(app_, PIN_SAVE)) return false;
  bool quantity_ok = false;
  const StickerFields f = read_form(&quantity_ok);
  std::vector<NamedId> loaded;
  loaded.reserve(list_.all_stickers().size());
  for (const auto& r : list_.all_stickers()) loaded.push_back({r.id, r.name});
  if (auto problem = sticker_save_problem(f, loaded, app_.current_sticker_id)) {
    dialogs_.warning(problem->title, problem->text);
    return false;
  }
  if (!quantity_ok) {
    dialogs_.warning(INVALID_QUANTITY_TITLE, quantity_problem_text(read_whole_number(_sticker_qty_var->get()).status));
    return false;
  }
  bool stored = false;
  try {
    const auto id = write_sticker(f, app_.current_sticker_id);
    if (!id) {
      // Another PC deleted the row: nothing changed, and the id must not point at it any more.
      app_.current_sticker_id.reset();
      dialogs_.warning(NOT_FOUND_TITLE, NOT_FOUND_TEXT);
    } else {
      app_.current_sticker_id = id;
      stored = true;
    }
  } catch (const DbError& e) {
    dialogs_.error(WRITE_FAILED_TITLE, QStringLiteral("The sticker could not be saved:\n%1").arg(QString::fromUtf8(e.what())));
    return false;
  }
  after_own_write();
  return stored;
}

void StickerManagerTab::after_own_write() {
  app_._db_mtime = app_._get_db_mtime();
  load_stickers();
  if (hooks_.refresh_kit_sticker_dropdown) hooks_.refresh_kit_sticker_dropdown();
}

bool StickerManagerTab::autosave_ready() const {
  if (!app_.name_entry || app_.name_entry->text().trimmed().isEmpty()) return false;
  if (app_.current_sticker_id) return true;
  return app_.image_path && !app_.image_path->isEmpty() && !printer_var->get().isEmpty();
}

void StickerManagerTab::save_sticker_as() {
  if (!require_pin(app_, PIN_SAVE)) return;
  app_.current_sticker_id.reset();
  save_sticker(true);
}

void StickerManagerTab::preview_text(const QString& text, const QString& colour) {
  if (!app_.preview_label) return;
  app_.preview_label->setPixmap(QPixmap());
  app_.preview_label->setText(text);
  app_.preview_label->setStyleSheet(QStringLiteral("color:%1;background:%2;").arg(colour, TM().bg()));
}

void StickerManagerTab::reset_form(bool keep_bonus_and_presets) {
  app_.current_sticker_id.reset();
  app_.image_path.reset();
  set_edits(_default_edits());
  _current_lb_data.reset();
  _refresh_lb_pencil();
  if (app_.name_entry) app_.name_entry->clear();
  search_var->set(QString());
  filter_stickers();
  _apply_image_status(std::nullopt);
  printer_var->set(QString());
  _sticker_qty_var->set(QStringLiteral("1"));
  for (auto [var, editor] : {std::pair{app_._sticker_brand_var, brand_editor_}, std::pair{app_._sticker_tag_var, tag_editor_}}) {
    var->set(QString());
    if (!editor) continue;
    if (keep_bonus_and_presets) editor->_clear_entry();
    editor->_refresh_chips();
    editor->_refresh_existing();
  }
  app_.sticker_lock_var->set(false);
  app_.sticker_local_only_var->set(false);
  update_sticker_lock_indicator();
  app_.sticker_orientation_var->set(ORIENTATION_PORTRAIT);
  _update_orientation_btn();
  if (sticker_notes) sticker_notes->clear();
  app_._sticker_bonus_qty_var->set(1);
  if (!keep_bonus_and_presets) app_._sticker_bonus_on_var->set(false);
  _update_bonus_btn(app_._bonus_btns, app_._sticker_bonus_qty_var);
  if (qty_widget_) qty_widget_->refresh_bonus();
  preview_text(QStringLiteral("No image"), TM().fg_muted());
  if (tree_) tree_->selectionModel()->clearSelection();
  if (!keep_bonus_and_presets) {
    app_._sticker_presets.reset();
    if (app_._sticker_preset_force_render) app_._sticker_preset_force_render();
  }
}

void StickerManagerTab::new_sticker() { reset_form(false); }

void StickerManagerTab::_clear_sticker_details() {
  reset_form(true);
  QTimer::singleShot(POST_CLEAR_MS, this, [this] {
    if (app_.ops._collapse_all_tree) app_.ops._collapse_all_tree();
    else _collapse_all_tree();
    if (app_.sticker_search_entry) app_.sticker_search_entry->setFocus();
  });
}

void StickerManagerTab::_clear_image() {
  app_.image_path.reset();
  set_edits(_default_edits());
  _apply_image_status(std::nullopt);
  preview_text(QStringLiteral("No image"), TM().fg_muted());
}

void StickerManagerTab::_apply_image_status(const std::optional<QString>& path) {
  if (!image_row_) return;
  const QString p = path.value_or(QString());
  const auto clear_colour = [this](const QString& bg) {
    image_clear_->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:none;}").arg(bg));
  };
  if (p.isEmpty()) {
    image_browse_->show();
    image_name_->hide();
    clear_colour(TM().bg_alt());
    find_btn_->hide();
    return;
  }
  image_browse_->hide();
  image_name_->show();
  const QString base = QFileInfo(p).fileName();
  if (QFileInfo::exists(p)) {
    image_name_->setText(base);
    image_name_->setStyleSheet(QStringLiteral("background:white;color:#1A1A1A;"));
    clear_colour(TM().bg_alt());
    find_btn_->hide();
  } else {
    image_name_->setText(QStringLiteral("⚠  ") + base);
    image_name_->setStyleSheet(QStringLiteral("background:white;color:%1;").arg(TM().tree_miss()));
    clear_colour(TM().danger());
    find_btn_->show();
  }
}

QString StickerManagerTab::first_selected_key() const {
  if (!tree_) return {};
  QModelIndexList rows = tree_->selectionModel()->selectedRows(StickerTreeModel::TextColumn);
  if (rows.isEmpty()) return {};
  // Tree order: compare the visual positions.
  std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
    return tree_->visualRect(a).top() < tree_->visualRect(b).top();
  });
  return model_->key(rows.front());
}

std::vector<std::int64_t> StickerManagerTab::selected_sticker_ids() const {
  std::vector<std::int64_t> out;
  if (!tree_) return out;
  for (const QModelIndex& i : tree_->selectionModel()->selectedRows()) {
    const TreeItemId id = TreeItemId::parse(model_->key(i));
    if (id.kind == TreeItemId::Kind::Sticker) out.push_back(id.id);
  }
  return out;
}

void StickerManagerTab::delete_sticker() {
  if (!require_pin(app_, PIN_DELETE)) return;
  // The form's record is the one deleted: the user sees its name and fields, not the tree's highlight.
  if (!app_.current_sticker_id) {
    dialogs_.warning(QStringLiteral("None Selected"), QStringLiteral("Please select a sticker to delete."));
    return;
  }
  const std::int64_t id = *app_.current_sticker_id;
  QString name = app_.name_entry ? app_.name_entry->text().trimmed() : QString();
  for (const auto& r : list_.all_stickers())
    if (r.id == id) name = r.name;
  const bool selection_differs = first_selected_key() != sticker_key(id);
  if ((selection_differs || app_.popup_confirm_delete->get()) &&
      !dialogs_.ask_yes_no(QStringLiteral("Confirm Delete"), QStringLiteral("Delete sticker '%1'?").arg(name)))
    return;
  try {
    delete_sticker_row(id);
  } catch (const DbError& e) {
    dialogs_.error(WRITE_FAILED_TITLE,
                   QStringLiteral("The sticker could not be deleted:\n%1").arg(QString::fromUtf8(e.what())));
    return;
  }
  if (app_._autosave_timer) app_._autosave_timer->cancel();
  after_own_write();
  new_sticker();
}

void StickerManagerTab::copy_record_into_form(const StickerRecord& r) {
  app_._loading = true;
  struct Restore {
    bool& flag;
    ~Restore() { flag = false; }
  } restore{app_._loading};
  app_.current_sticker_id = r.id;
  if (app_.name_entry) app_.name_entry->setText(r.name);
  app_.image_path = r.image_path;
  _apply_image_status(r.image_path);
  copy_row_fields(r);
  _current_lb_data = r.label_builder_data && !r.label_builder_data->isEmpty() ? r.label_builder_data : std::nullopt;
  _refresh_lb_pencil();
  update_sticker_lock_indicator();
  _apply_sticker_master(_s_master_collapsed);
  if (!r.image_path.isEmpty() && QFileInfo::exists(r.image_path)) show_preview(r.image_path);
  else if (!r.image_path.isEmpty()) preview_text(QStringLiteral("⚠  Image file missing"), TM().tree_miss());
}

void StickerManagerTab::_on_sticker_tree_select() {
  if (app_._sticker_dragging) return;
  const TreeItemId id = TreeItemId::parse(first_selected_key());
  if (id.kind != TreeItemId::Kind::Sticker) return;
  const auto record = read_sticker(id.id);
  if (!record) return;
  copy_record_into_form(*record);
}

void StickerManagerTab::update_sticker_lock_indicator() {
  if (!sticker_lock_frame) return;
  sticker_lock_frame->setStyleSheet(QStringLiteral("background:%1;").arg(TM().bg()));
  lock_box_->setStyleSheet(QStringLiteral("QCheckBox{background:%1;color:%2;}"
                                          "QCheckBox::indicator{background:%3;border:1px solid %4;}"
                                          "QCheckBox::indicator:checked{background:%5;}")
                               .arg(TM().bg(), TM().fg(), TM().bg_input(), TM().border(), TM().accent()));
}

void StickerManagerTab::_toggle_sticker_local_only(const std::vector<std::int64_t>& sticker_ids) {
  try {
    toggle_sticker_local_only(sticker_ids);
  } catch (const DbError& e) {
    dialogs_.error(WRITE_FAILED_TITLE, QString::fromUtf8(e.what()));
    return;
  }
  if (app_.current_sticker_id &&
      std::find(sticker_ids.begin(), sticker_ids.end(), *app_.current_sticker_id) != sticker_ids.end())
    if (const auto r = read_sticker(*app_.current_sticker_id)) {
      const QSignalBlocker block(app_.sticker_local_only_var);
      app_.sticker_local_only_var->set(r->local_only);
      if (private_box_) private_box_->setChecked(r->local_only);
    }
  load_stickers();
}

void StickerManagerTab::_toggle_orientation() {
  const bool portrait = app_.sticker_orientation_var->get() == ORIENTATION_PORTRAIT;
  app_.sticker_orientation_var->set(portrait ? ORIENTATION_LANDSCAPE : ORIENTATION_PORTRAIT);
  _update_orientation_btn();
  if (app_.image_path && QFileInfo::exists(*app_.image_path)) show_preview(*app_.image_path);
}

void StickerManagerTab::_update_orientation_btn() {
  if (!_orient_btn) return;
  const bool landscape = app_.sticker_orientation_var->get() == ORIENTATION_LANDSCAPE;
  _orient_btn->setText(landscape ? QStringLiteral("🔄 Landscape") : QStringLiteral("🖼 Portrait"));
  _orient_btn->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:2px 6px;}")
                                 .arg(landscape ? TM().warn_dark() : TM().info(), TM().fg_inv()));
}

void StickerManagerTab::_on_sticker_name_key() {
  schedule_sticker_autosave(app_);
  if (app_.name_entry) search_var->set(app_.name_entry->text());
  // Every change of the search text refilters, also one to the same text.
  filter_stickers();
}

void StickerManagerTab::_refresh_lb_pencil() {
  if (_lb_pencil_btn) _lb_pencil_btn->setVisible(_current_lb_data.has_value());
}

void StickerManagerTab::take_image(const QString& path, const QString& name) {
  app_.image_path = path;
  if (app_.name_entry && app_.name_entry->text().trimmed().isEmpty()) app_.name_entry->setText(name);
  _apply_image_status(path);
  show_preview(path);
  schedule_sticker_autosave(app_);
}

void StickerManagerTab::browse_image() {
  QString dir = app_._last_browse_dir.value_or(QString());
  if (auto pick = tavorin::browse_image(app_.root, dir, int(app_._import_dpi), shared_images_dir())) {
    app_._last_browse_dir = dir;
    take_image(pick->path, pick->name);
  } else if (!dir.isEmpty()) {
    app_._last_browse_dir = dir;
  }
}

void StickerManagerTab::paste_image_from_clipboard() {
  if (auto pick = tavorin::paste_image_from_clipboard(app_.root, shared_images_dir())) take_image(pick->path, pick->name);
}

void StickerManagerTab::show_preview(const QString& path) {
  if (!app_.preview_label) return;
  PreviewRequest req;
  req.path = path;
  req.edits = edits();
  if (!printer_var->get().isEmpty()) {
    const PageResult page = port_.printable_page(printer_var->get());
    if (page.ok()) req.printable = QSize(page.page.width, page.page.height);
  }
  req.landscape = app_.sticker_orientation_var->get() == ORIENTATION_LANDSCAPE;
  const auto px = app_._PREVIEW_SIZES.find(app_._preview_size_var->get());
  req.preview_px = px != app_._PREVIEW_SIZES.end() ? px->second : PREVIEW_PX_FALLBACK;
  req.import_dpi = int(app_._import_dpi);
  req.previews_enabled = app_.should_show_preview();
  req.bg = TM().color(QStringLiteral("bg"));
  req.fg_muted = TM().color(QStringLiteral("fg_muted"));
  app_.preview_label->setStyleSheet(QString());
  tavorin::show_preview(app_.preview_label, req);
}

// ---- printing

StickerPrintForm StickerManagerTab::print_form() const {
  StickerPrintForm f;
  f.image_path = app_.image_path.value_or(QString());
  f.printer = printer_var->get();
  f.quantity_text = _sticker_qty_var->get();
  f.orientation = app_.sticker_orientation_var->get();
  f.effectively_locked = app_.is_effectively_locked(app_.sticker_lock_var->get());
  f.sticker_id = app_.current_sticker_id;
  f.name = app_.name_entry ? app_.name_entry->text() : QString();
  return f;
}

PageSource StickerManagerTab::composer() const {
  return sticker_page(app_.image_path.value_or(QString()), edits(), int(app_._import_dpi));
}

void StickerManagerTab::print_sticker() { printing_.print_sticker(print_form(), composer()); }

void StickerManagerTab::_print_sticker_silent(std::int64_t qty) {
  printing_._print_sticker_silent(qty, print_form(), composer());
}

// ---- the list and the tree

void StickerManagerTab::load_stickers() {
  const int generation = ++load_generation_;
  list_.load(StickerListState::ImageCheck::Worker);
  app_.all_stickers = list_.all_stickers();
  _render_sticker_tree(list_.all_stickers(), false);
  _refresh_sticker_brand_filters();
  _refresh_sticker_tag_filters();
  // The file checks may wait on a network share: a worker does them and the tree is drawn again
  // with the answers. An answer of an earlier load is dropped.
  image_check_running_ = true;
  start_image_exists_check(this, list_.image_paths(), [this, generation](ImageExistsMap answers) {
    if (generation != load_generation_) return;
    image_check_running_ = false;
    list_.set_image_answers(std::move(answers));
    // Only the row looks change here: the user's selection stays and loads nothing again.
    QStringList selected;
    if (tree_)
      for (const QModelIndex& i : tree_->selectionModel()->selectedRows()) selected << model_->key(i);
    _render_sticker_tree(list_.stickers(), last_force_expand_);
    if (!tree_ || selected.isEmpty()) return;
    rendering_ = true;
    for (const QString& key : selected) {
      const QModelIndex i = model_->index_for_key(key);
      if (i.isValid()) tree_->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    rendering_ = false;
  });
}

void StickerManagerTab::_render_sticker_tree(const std::vector<StickerListRow>& rows, bool force_expand) {
  last_force_expand_ = force_expand;
  const QSet<QString> open_before = model_->open_keys();
  TreeNodes nodes = list_.render(rows, force_expand, open_before, sticker_sort_from_key(app_._sticker_sort_var->get()));
  app_.stickers = list_.stickers();
  rendering_ = true;
  model_->set_tree(std::move(nodes));
  if (tree_) {
    for (const QModelIndex& i : model_->open_indexes()) tree_->expand(i);
  }
  rendering_ = false;
}

void StickerManagerTab::filter_stickers() { filter_timer_.start(FILTER_DELAY_MS); }

void StickerManagerTab::_do_filter_stickers() {
  filter_timer_.stop();
  StickerFilter f;
  f.search_text = search_var->get().toLower();
  f.brands = app_._active_sticker_brands;
  f.tags = app_._active_sticker_tags;
  const QSet<QString> open_before = model_->open_keys();
  TreeNodes nodes = list_.filter(f, open_before, sticker_sort_from_key(app_._sticker_sort_var->get()));
  last_force_expand_ = f.force_expand();
  app_.stickers = list_.stickers();
  rendering_ = true;
  model_->set_tree(std::move(nodes));
  if (tree_)
    for (const QModelIndex& i : model_->open_indexes()) tree_->expand(i);
  rendering_ = false;
  if (collapse_after_filter(f.search_text, app_.tree_collapse_on_clear->get())) _collapse_all_tree();
}

void StickerManagerTab::select_key(const QString& key) {
  if (!tree_) return;
  const QModelIndex idx = model_->index_for_key(key);
  if (!idx.isValid()) return;
  const QModelIndexList above = model_->ancestors(idx);
  for (auto it = above.rbegin(); it != above.rend(); ++it) tree_->expand(*it);
  tree_->selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  tree_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
  tree_->scrollTo(idx);
}

void StickerManagerTab::load_sticker_by_name() {
  if (!app_.name_entry) return;
  const auto match = list_.find_by_name(app_.name_entry->text());
  if (!match) return;
  select_key(sticker_key(match->id));
  const auto record = read_sticker(match->id);
  if (!record) return;
  copy_record_into_form(*record);
}

void StickerManagerTab::_expand_all_tree() {
  if (!tree_) return;
  for (const QModelIndex& i : model_->set_all_folders_open(true)) tree_->expand(i);
}

void StickerManagerTab::_collapse_all_tree() {
  if (!tree_) return;
  for (const QModelIndex& i : model_->set_all_folders_open(false)) tree_->collapse(i);
}

void StickerManagerTab::apply_tree_row_tags() {
  QFont bold11 = ui_font(11, true);
  model_->set_tag_style(TreeRowTag::Folder, {TM().color("tree_folder"), std::nullopt, bold11});
  model_->set_tag_style(TreeRowTag::FolderPrivate, {TM().color("purple"), std::nullopt, bold11});
  model_->set_tag_style(TreeRowTag::Sticker, {TM().color("fg"), std::nullopt, std::nullopt});
  model_->set_tag_style(TreeRowTag::StickerLocked, {TM().color("tree_locked"), std::nullopt, std::nullopt});
  model_->set_tag_style(TreeRowTag::StickerMissing, {TM().color("tree_miss"), std::nullopt, std::nullopt});
  model_->set_tag_style(TreeRowTag::DragTarget, {TM().color("drag_fg"), TM().color("drag_bg"), bold11});
}

// ---- tags, brands and the pill rows

QStringList StickerManagerTab::_get_all_tags() const {
  return all_tag_values(read_tag_catalog(TagColumn::Tags), tag_sort_order_from_key(app_._tag_sort));
}

QStringList StickerManagerTab::_get_all_brands() const {
  return all_tag_values(read_tag_catalog(TagColumn::Brands), tag_sort_order_from_key(app_._tag_sort));
}

void StickerManagerTab::_refresh_sticker_brand_filters() {
  QStringList texts;
  for (const auto& r : list_.all_stickers()) texts << r.brands;
  _rebuild_tag_buttons(dynamic_cast<WrapFrame*>(app_._sticker_brand_btn_frame.data()), texts,
                       app_._active_sticker_brands, app_._tag_sort, [this](const QString& v) { _toggle_sticker_brand(v); });
}

void StickerManagerTab::_refresh_sticker_tag_filters() {
  QStringList texts;
  for (const auto& r : list_.all_stickers()) texts << r.tags;
  _rebuild_tag_buttons(dynamic_cast<WrapFrame*>(app_._sticker_tag_btn_frame.data()), texts, app_._active_sticker_tags,
                       app_._tag_sort, [this](const QString& v) { _toggle_sticker_tag(v); });
}

void StickerManagerTab::_toggle_sticker_brand(const QString& value) {
  toggle_active_value(app_._active_sticker_brands, value);
  _refresh_sticker_brand_filters();
  filter_stickers();
}

void StickerManagerTab::_toggle_sticker_tag(const QString& value) {
  toggle_active_value(app_._active_sticker_tags, value);
  _refresh_sticker_tag_filters();
  filter_stickers();
}

void StickerManagerTab::_clear_sticker_brand_filters() {
  app_._active_sticker_brands.clear();
  _refresh_sticker_brand_filters();
  filter_stickers();
}

void StickerManagerTab::_clear_sticker_tag_filters() {
  app_._active_sticker_tags.clear();
  _refresh_sticker_tag_filters();
  filter_stickers();
}

// ---- the quantity widget's hooks

QtyPresets StickerManagerTab::shown_presets() const {
  return to_presets(app_._sticker_presets ? *app_._sticker_presets : app_._qty_presets);
}

void StickerManagerTab::_on_sticker_preset_change(int index, std::int64_t value) {
  if (app_._loading) return;
  std::optional<QtyPresets> own;
  if (app_._sticker_presets) own = to_presets(*app_._sticker_presets);
  apply_preset_change(own, to_presets(app_._qty_presets), index, value);
  app_._sticker_presets = to_ints(*own);
  schedule_sticker_autosave(app_);
}

void StickerManagerTab::_reset_sticker_presets() {
  app_._sticker_presets.reset();
  if (app_._sticker_preset_force_render) app_._sticker_preset_force_render();
}

}  // namespace tavorin
