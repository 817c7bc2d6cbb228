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
#include "core/error_log.h"
#include "core/settings.h"
#include "core/sqlite_db.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/wrap_frame.h"
#include "library/item_edits.h"
#include "library/tag_list.h"
#include "library/tree_item_id.h"
#include "library/ui/chip_editor.h"
#include "library/ui/multi_edit_dialogs.h"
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
// Copied from the constant above, so it must stay below it: within one source file such objects
// are initialised in the order they are defined.
const QString READ_FAILED_TITLE = WRITE_FAILED_TITLE;


}  // namespace

bool require_pin(StickerApp& app, const QString& action) { return app._require_pin(action); }


namespace {
FormTabSpec sticker_form_spec(Preferences& prefs) {
  return form_tab_spec(QStringLiteral("sticker"), QStringLiteral("master_toggle"), QStringLiteral("  Sticker Details  "), 8,
                       prefs.preview_size, [] { return setting_number("sticker_sash"); },
                       [](int width) { return width / 4; });
}

ListPaneSpec sticker_pane_spec(Preferences& prefs) {
  return list_pane_spec(QStringLiteral("sticker"), QStringLiteral("  Saved Stickers  "), QStringLiteral("sticker_tree"),
                        QStringLiteral("clear_search"), sticker_sort_choices(), prefs.sticker_sort,
                        StickerManagerTab::FILTER_DELAY_MS);
}
}  // namespace

StickerManagerTab::StickerManagerTab(StickerApp& app, Preferences& prefs, PrinterPort& port, MessageReporter& print_messages,
                                     StickerFormDialogs dialogs, StickerTabHooks hooks)
    : LibraryFormTab(app, prefs, sticker_form_spec(prefs)),
      pane_(new LibraryListPane(app, prefs, list_, sticker_pane_spec(prefs), themer(this), this)),
      search_var(pane_->search_var),
      _active_sticker_brands(pane_->active_brands),
      _active_sticker_tags(pane_->active_tags),
      _sticker_brand_btn_frame(pane_->brand_btn_frame),
      _sticker_tag_btn_frame(pane_->tag_btn_frame),
      port_(port),
      printing_(port, print_messages, [&app](const QString& action) { return require_pin(app, action); }),
      dialogs_(std::move(dialogs)),
      hooks_(std::move(hooks)) {
  printer_var = new TextVar(QString(), this);
  _sticker_qty_var = new TextVar(QStringLiteral("1"), this);
  image_edits_ = _default_edits();
  pane_->load = [this] { load_stickers(); };
  pane_->dialogs = &dialogs_;
  pane_->run_item_command = [this](MenuCommand c, const std::vector<std::int64_t>& ids) { run_menu_command(c, ids); };
  pane_->items_written = [this](const QString& field, const std::vector<std::int64_t>& ids) {
    follow_store(field, ids);
    if (hooks_.refresh_kit_sticker_dropdown) hooks_.refresh_kit_sticker_dropdown();
  };
  connect(pane_, &LibraryListPane::selection_changed, this, &StickerManagerTab::_on_sticker_tree_select);
}

// ---- the form's values

StickerFields StickerManagerTab::read_form(bool* quantity_ok) const {
  StickerFields f;
  f.name = name_entry_ ? name_entry_->text().trimmed() : QString();
  f.image_path = image_path_.value_or(QString());
  f.printer = printer_var->get();
  const WholeNumber q = read_whole_number(_sticker_qty_var->get());
  *quantity_ok = q.ok();
  f.quantity = q.value;
  f.locked = lock_var_->get();
  f.edits = image_edits_to_text(image_edits_);
  f.tags = tag_var_->get().trimmed();
  f.brands = brand_var_->get().trimmed();
  f.notes = sticker_notes ? sticker_notes->toPlainText().trimmed() : QString();
  f.bonus_qty = std::clamp<std::int64_t>(bonus_qty_var_->get(), BONUS_QTY_MIN, BONUS_QTY_MAX);
  f.orientation = orientation_var_->get();
  f.local_only = local_only_var_->get();
  if (_sticker_presets) f.qty_presets = std::vector<std::int64_t>(_sticker_presets->begin(), _sticker_presets->end());
  f.bonus_on = bonus_on_var_->get();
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
  if (auto problem = sticker_save_problem(f, loaded, current_sticker_id_)) {
    dialogs_.warning(problem->title, problem->text);
    return false;
  }
  if (!quantity_ok) {
    dialogs_.warning(INVALID_QUANTITY_TITLE, quantity_problem_text(read_whole_number(_sticker_qty_var->get()).status));
    return false;
  }
  bool stored = false;
  try {
    const StickerFields* loaded =
        current_sticker_id_ && loaded_fields_ && loaded_fields_->first == *current_sticker_id_ ? &loaded_fields_->second
                                                                                                     : nullptr;
    const auto id = write_sticker(f, current_sticker_id_, loaded);
    if (!id) {
      // Another PC deleted the row: nothing changed, and the id must not point at it any more.
      current_sticker_id_.reset();
      dialogs_.warning(NOT_FOUND_TITLE, NOT_FOUND_TEXT);
    } else {
      current_sticker_id_ = id;
      loaded_fields_.emplace(*id, f);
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
  app_.note_own_write();
  load_stickers();
  if (hooks_.refresh_kit_sticker_dropdown) hooks_.refresh_kit_sticker_dropdown();
}

bool StickerManagerTab::autosave_ready() const {
  if (loading_) return false;
  if (!name_entry_ || name_entry_->text().trimmed().isEmpty()) return false;
  if (current_sticker_id_) return true;
  return image_path_ && !image_path_->isEmpty() && !printer_var->get().isEmpty();
}

void StickerManagerTab::schedule_autosave() {
  if (!loading_) app_._schedule_autosave_sticker();
}

QString StickerManagerTab::printer() const { return printer_var->get(); }

bool StickerManagerTab::landscape() const { return orientation_var_->get() == ORIENTATION_LANDSCAPE; }

void StickerManagerTab::set_image_path(const QString& path) {
  image_path_ = path;
  _apply_image_status(path);
}

void StickerManagerTab::refresh_printers() {
  if (!printer_dropdown_) return;
  const QString selected = printer_dropdown_->currentText();
  printer_dropdown_->clear();
  printer_dropdown_->addItems(printing_.get_printers());
  printer_dropdown_->setCurrentText(selected);
}

void StickerManagerTab::save_sticker_as() {
  if (!require_pin(app_, PIN_SAVE)) return;
  current_sticker_id_.reset();
  save_sticker(true);
}

void StickerManagerTab::preview_text(const QString& text, const QString& colour) {
  if (!preview_label_) return;
  preview_label_->setPixmap(QPixmap());
  preview_label_->setText(text);
  preview_label_->setStyleSheet(QStringLiteral("color:%1;background:%2;").arg(colour, TM().bg()));
}

void StickerManagerTab::reset_form(bool keep_bonus_and_presets) {
  current_sticker_id_.reset();
  loaded_fields_.reset();
  image_path_.reset();
  set_edits(_default_edits());
  _current_lb_data.reset();
  _refresh_lb_pencil();
  if (name_entry_) name_entry_->clear();
  search_var->set(QString());
  filter_stickers();
  _apply_image_status(std::nullopt);
  printer_var->set(QString());
  _sticker_qty_var->set(QStringLiteral("1"));
  for (auto [var, editor] : {std::pair{brand_var_, brand_editor_}, std::pair{tag_var_, tag_editor_}}) {
    var->set(QString());
    if (!editor) continue;
    if (keep_bonus_and_presets) editor->_clear_entry();
    editor->_refresh_chips();
    editor->_refresh_existing();
  }
  lock_var_->set(false);
  local_only_var_->set(false);
  update_sticker_lock_indicator();
  orientation_var_->set(ORIENTATION_PORTRAIT);
  _update_orientation_btn();
  if (sticker_notes) sticker_notes->clear();
  bonus_qty_var_->set(1);
  if (!keep_bonus_and_presets) bonus_on_var_->set(false);
  _update_bonus_btn(bonus_buttons_, bonus_qty_var_);
  if (qty_widget_) qty_widget_->refresh_bonus();
  preview_text(QStringLiteral("No image"), TM().fg_muted());
  pane_->clear_selection();
  if (!keep_bonus_and_presets) {
    _sticker_presets.reset();
    if (preset_render_) preset_render_();
  }
}

void StickerManagerTab::new_sticker() { reset_form(false); }

void StickerManagerTab::_clear_sticker_details() {
  reset_form(true);
  QTimer::singleShot(CLEARED_FORM_SETTLED_MS, this, [this] {
    emit app_.collapse_all_trees();
    if (pane_->search_entry()) pane_->search_entry()->setFocus();
  });
}

void StickerManagerTab::_clear_image() {
  image_path_.reset();
  set_edits(_default_edits());
  _apply_image_status(std::nullopt);
  preview_text(QStringLiteral("No image"), TM().fg_muted());
}

// Three states: no path shows the browse button; an existing file shows its name; a missing file
// shows the name with a warning and the find button. Once image_row_ exists the other widgets of
// the row are used without a check, so they must be built together with it.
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
  // Only the last part of the path is shown: "images/cat.png" becomes "cat.png".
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

void StickerManagerTab::delete_sticker() {
  if (!require_pin(app_, PIN_DELETE)) return;
  // The form's record is the one deleted: the user sees its name and fields, not the tree's highlight.
  if (!current_sticker_id_) {
    dialogs_.warning(QStringLiteral("None Selected"), QStringLiteral("Please select a sticker to delete."));
    return;
  }
  const std::int64_t id = *current_sticker_id_;
  QString name = name_entry_ ? name_entry_->text().trimmed() : QString();
  for (const auto& r : list_.all_stickers())
    if (r.id == id) name = r.name;
  const bool selection_differs = first_selected_key() != sticker_key(id);
  if ((selection_differs || prefs_.popup_confirm_delete->get()) &&
      !dialogs_.ask_yes_no(QStringLiteral("Confirm Delete"), QStringLiteral("Delete sticker '%1'?").arg(name)))
    return;
  try {
    delete_sticker_row(id);
  } catch (const DbError& e) {
    dialogs_.error(WRITE_FAILED_TITLE,
                   QStringLiteral("The sticker could not be deleted:\n%1").arg(QString::fromUtf8(e.what())));
    return;
  }
  if (app_.autosave_scheduler()) app_.autosave_scheduler()->cancel();
  after_own_write();
  new_sticker();
}

void StickerManagerTab::copy_record_into_form(const StickerRecord& r) {
  LoadingGuard loading(loading_);
  current_sticker_id_ = r.id;
  if (name_entry_) name_entry_->setText(r.name);
  image_path_ = r.image_path;
  _apply_image_status(r.image_path);
  copy_row_fields(r);
  _current_lb_data = r.label_builder_data && !r.label_builder_data->isEmpty() ? r.label_builder_data : std::nullopt;
  _refresh_lb_pencil();
  update_sticker_lock_indicator();
  apply_master(master_collapsed_);
  // A row without an image must not keep the previous sticker's preview.
  if (r.image_path.isEmpty()) preview_text(QStringLiteral("No image"), TM().fg_muted());
  else if (QFileInfo::exists(r.image_path)) show_preview(r.image_path);
  else preview_text(QStringLiteral("⚠  Image file missing"), TM().tree_miss());
  bool quantity_ok = false;
  loaded_fields_.emplace(r.id, read_form(&quantity_ok));
}

void StickerManagerTab::_on_sticker_tree_select() { select_row_into_form(); }

bool StickerManagerTab::select_row_into_form() {
  // Selection changes during a drag leave the form alone and count as success.
  if (pane_->drag.dragging) return true;
  const TreeItemId id = TreeItemId::parse(first_selected_key());
  // A key of another kind, such as a folder row, leaves the form as it is and is no error.
  if (id.kind != TreeItemId::Kind::Sticker) return true;
  std::optional<StickerRecord> record;
  if (!read_row(id.id, record)) return false;
  if (record) copy_record_into_form(*record);
  return true;
}

bool StickerManagerTab::read_row(std::int64_t id, std::optional<StickerRecord>& record) {
  try {
    record = read_sticker(id);
    return true;
  } catch (const DbError& e) {
    dialogs_.error(READ_FAILED_TITLE, QStringLiteral("The sticker could not be read:\n%1").arg(e.text()));
    return false;
  }
}

void StickerManagerTab::update_sticker_lock_indicator() {
  if (!lock_frame_) return;
  lock_frame_->setStyleSheet(QStringLiteral("background:%1;").arg(TM().bg()));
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
  if (form_record_among(current_sticker_id_, sticker_ids)) {
    try {
      if (const auto r = read_sticker(*current_sticker_id_)) {
        const QSignalBlocker block(local_only_var_);
        local_only_var_->set(r->local_only);
        if (private_box_) private_box_->setChecked(r->local_only);
        if (loaded_fields_ && loaded_fields_->first == r->id) loaded_fields_->second.local_only = r->local_only;
      }
    } catch (const DbError& e) {
      // The flag was written; the box shows the new state at the form's next load.
      _tv_log(QStringLiteral("Private/Local: the form's sticker could not be read again: %1").arg(e.text()));
    }
  }
  pane_->reload_keeping_selection();
}

void StickerManagerTab::_toggle_orientation() {
  const bool portrait = orientation_var_->get() == ORIENTATION_PORTRAIT;
  orientation_var_->set(portrait ? ORIENTATION_LANDSCAPE : ORIENTATION_PORTRAIT);
  _update_orientation_btn();
  if (image_path_ && QFileInfo::exists(*image_path_)) show_preview(*image_path_);
}

void StickerManagerTab::_update_orientation_btn() {
  if (!orient_button_) return;
  const bool landscape = orientation_var_->get() == ORIENTATION_LANDSCAPE;
  orient_button_->setText(landscape ? QStringLiteral("🔄 Landscape") : QStringLiteral("🖼 Portrait"));
  orient_button_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:2px 6px;}")
                                 .arg(landscape ? TM().warn_dark() : TM().info(), TM().fg_inv()));
}

void StickerManagerTab::_on_sticker_name_key() {
  schedule_autosave();
  if (name_entry_) search_var->set(name_entry_->text());
  // Every change of the search text refilters, also one to the same text.
  filter_stickers();
}

void StickerManagerTab::_refresh_lb_pencil() {
  if (designer_pencil_) designer_pencil_->setVisible(_current_lb_data.has_value());
}

void StickerManagerTab::take_image(const QString& path, const QString& name) {
  image_path_ = path;
  if (name_entry_ && name_entry_->text().trimmed().isEmpty()) name_entry_->setText(name);
  _apply_image_status(path);
  show_preview(path);
  schedule_autosave();
}

void StickerManagerTab::browse_image() {
  QString dir = prefs_.last_browse_dir.value_or(QString());
  if (auto pick = tavorin::browse_image(app_.root(), dir, int(prefs_.import_dpi()), shared_images_dir())) {
    prefs_.last_browse_dir = dir;
    take_image(pick->path, pick->name);
  } else if (!dir.isEmpty()) {
    prefs_.last_browse_dir = dir;
  }
}

void StickerManagerTab::paste_image_from_clipboard() {
  if (auto pick = tavorin::paste_image_from_clipboard(app_.root(), shared_images_dir())) take_image(pick->path, pick->name);
}

void StickerManagerTab::show_preview(const QString& path) {
  if (!preview_label_) return;
  PreviewRequest req;
  req.path = path;
  req.edits = image_edits_;
  if (!printer_var->get().isEmpty()) {
    const PageResult page = port_.printable_page(printer_var->get());
    if (page.ok()) req.printable = QSize(page.page.width, page.page.height);
  }
  req.landscape = orientation_var_->get() == ORIENTATION_LANDSCAPE;
  req.preview_px = prefs_.preview_px(prefs_.preview_size->get(), PREVIEW_PX_FALLBACK);
  req.import_dpi = int(prefs_.import_dpi());
  req.previews_enabled = app_.should_show_preview();
  req.bg = TM().color(QStringLiteral("bg"));
  req.fg_muted = TM().color(QStringLiteral("fg_muted"));
  preview_label_->setStyleSheet(QString());
  tavorin::show_preview(preview_label_, req);
}

// ---- printing

StickerPrintForm StickerManagerTab::print_form() const {
  StickerPrintForm f;
  f.image_path = image_path_.value_or(QString());
  f.printer = printer_var->get();
  f.quantity_text = _sticker_qty_var->get();
  f.orientation = orientation_var_->get();
  f.effectively_locked = app_.is_effectively_locked(lock_var_->get());
  f.sticker_id = current_sticker_id_;
  f.name = name_entry_ ? name_entry_->text() : QString();
  return f;
}

PageSource StickerManagerTab::composer() const {
  return sticker_page(image_path_.value_or(QString()), image_edits_, int(prefs_.import_dpi()));
}

void StickerManagerTab::print_sticker() { printing_.print_sticker(print_form(), composer()); }

// The quantity comes from the caller and is passed beside the form's own quantity text; everything
// else is taken from the form.
void StickerManagerTab::_print_sticker_silent(std::int64_t qty) {
  printing_._print_sticker_silent(qty, print_form(), composer());
}

// ---- the list and the tree

void StickerManagerTab::load_stickers(StoreFailure on_failure, std::optional<StartupStickers> first) {
  pane_->catalogs->forget();  // a write of this program's own comes before every load
  try {
    if (first) {
      list_.take(std::move(first->list), StickerListState::ImageCheck::Worker);
      if (first->answers) list_.set_image_answers(*first->answers);
      if (first->drawing) list_.take_drawing(std::move(*first->drawing));
    } else {
      list_.load(StickerListState::ImageCheck::Worker);
    }
  } catch (const DbError& e) {
    if (on_failure == StoreFailure::Throw) throw;
    // The list keeps the rows of the last load; the image answers still pending belong to them.
    dialogs_.error(READ_FAILED_TITLE, QStringLiteral("The sticker list could not be read:\n%1\nThe list shows what it showed before.")
                                          .arg(e.text()));
    return;
  }
  const int generation = ++load_generation_;
  // The file checks may wait on a network share: a worker does them and the rows take the answers'
  // marks when they come. An answer of an earlier load is dropped.
  auto take_answers = [this, generation](ImageExistsMap answers) {
    if (generation != load_generation_) return;
    image_check_running_ = false;
    // A reload of the same files (after a move, a rename ...) shows the last answers at once: nothing to
    // change. Otherwise only the marks can differ: the rows take their new looks in place, without
    // building the tree again.
    if (list_.set_image_answers(std::move(answers))) model()->set_row_looks(list_.shown_row_looks());
  };
  image_check_running_ = true;
  if (first && first->images) {
    // The check begun with the read ahead: answers in before the drawing are drawn with it.
    pane_->show_all_rows();
    if (first->answers) image_check_running_ = false;
    else if (auto answers = first->images->take_or_follow(this, take_answers)) take_answers(std::move(*answers));
    return;
  }
  pane_->show_all_rows();
  start_image_exists_check(this, list_.image_paths(), take_answers);
}

void StickerManagerTab::_render_sticker_tree(const std::vector<StickerListRow>& rows, bool force_expand) {
  pane_->show_tree(list_.render(rows, force_expand, model()->open_keys(), sticker_sort_from_key(prefs_.sticker_sort->get())),
                   force_expand);
}

void StickerManagerTab::filter_stickers() { pane_->filter(); }

void StickerManagerTab::_do_filter_stickers() { pane_->do_filter(); }

void StickerManagerTab::load_sticker_by_name() {
  if (!name_entry_) return;
  const auto match = list_.find_by_name(name_entry_->text());
  if (!match) return;
  select_key(sticker_key(match->id));
  std::optional<StickerRecord> record;
  if (!read_row(match->id, record) || !record) return;
  copy_record_into_form(*record);
}


// The colours are read from the theme at the time of the call, so a change of theme reaches the
// rows only after another call.
void StickerManagerTab::apply_tree_row_tags() {
  QFont bold11 = ui_font(11, true);
  LibraryTreeModel* model_ = model();
  model_->set_tag_style(TreeRowTag::Folder, {TM().color("tree_folder"), std::nullopt, bold11});
  model_->set_tag_style(TreeRowTag::FolderPrivate, {TM().color("purple"), std::nullopt, bold11});
  model_->set_tag_style(TreeRowTag::Sticker, {TM().color("fg"), std::nullopt, std::nullopt});
  model_->set_tag_style(TreeRowTag::StickerLocked, {TM().color("tree_locked"), std::nullopt, std::nullopt});
  model_->set_tag_style(TreeRowTag::StickerMissing, {TM().color("tree_miss"), std::nullopt, std::nullopt});
  model_->set_tag_style(TreeRowTag::DragTarget, {TM().color("drag_fg"), TM().color("drag_bg"), bold11});
}

// ---- the tree's menu

void StickerManagerTab::run_menu_command(MenuCommand command, const std::vector<std::int64_t>& ids) {
  switch (command) {
    case MenuCommand::Load: _on_sticker_tree_select(); break;
    case MenuCommand::Print:
      // A row that could not be read must not print what the form showed before.
      if (select_row_into_form()) print_sticker();
      break;
    // Rename and Duplicate work on the first id alone. The list must not be empty for them, since
    // front() on an empty vector is undefined.
    case MenuCommand::Rename: _rename_sticker(ids.front()); break;
    case MenuCommand::Duplicate: _duplicate_sticker(ids.front()); break;
    case MenuCommand::ChangePrinter: _multi_change_printer(ids); break;
    case MenuCommand::TogglePrivate: _toggle_sticker_local_only(ids); break;
    case MenuCommand::DeleteItems: _delete_stickers_by_ids(ids); break;
    default: break;
  }
}

void StickerManagerTab::after_list_write() {
  load_stickers();
  if (hooks_.refresh_kit_sticker_dropdown) hooks_.refresh_kit_sticker_dropdown();
}

void StickerManagerTab::follow_store(const QString& field, const std::vector<std::int64_t>& ids) {
  if (!form_record_among(current_sticker_id_, ids)) return;
  std::optional<StickerRecord> r;
  try {
    r = read_sticker(*current_sticker_id_);
  } catch (const DbError&) {
    return;  // the form keeps what it shows; the store holds the edit
  }
  if (!r) return;
  LoadingGuard loading(loading_);
  if (field == QLatin1String("printer")) printer_var->set(r->printer);
  else if (field == QLatin1String("brands")) show_chip_text(brand_var_, brand_editor_, r->brands);
  else show_chip_text(tag_var_, tag_editor_, r->tags);
  // The form now shows what the file holds for that field: it is no change of this form's.
  if (loaded_fields_ && loaded_fields_->first == r->id) {
    bool quantity_ok = false;
    const StickerFields shown = read_form(&quantity_ok);
    if (field == QLatin1String("printer")) loaded_fields_->second.printer = shown.printer;
    else if (field == QLatin1String("brands")) loaded_fields_->second.brands = shown.brands;
    else loaded_fields_->second.tags = shown.tags;
  }
}

void StickerManagerTab::_delete_stickers_by_ids(const std::vector<std::int64_t>& ids) {
  if (ids.empty() || !require_pin(app_, PIN_DELETE)) return;
  if (!confirm_and_delete(ids, QStringLiteral("sticker"), QStringLiteral("stickers"), delete_stickers_by_ids)) return;
  // The form keeps its fields without an id: saving it afterwards stores a new sticker.
  if (form_record_among(current_sticker_id_, ids)) {
    if (app_.autosave_scheduler()) app_.autosave_scheduler()->cancel();
    current_sticker_id_.reset();
  }
  after_list_write();
}

void StickerManagerTab::_multi_change_printer(const std::vector<std::int64_t>& ids) {
  if (ids.empty() || !require_pin(app_, PIN_SAVE)) return;
  const QStringList printers = printing_.get_printers();
  if (printers.isEmpty()) {
    dialogs_.warning(QStringLiteral("No Printers"), QStringLiteral("No printers found."));
    return;
  }
  ChangePrinterDialog dialog(app_.root(), ids.size(), printers);
  if (app_.exec_modal(dialog) != QDialog::Accepted || dialog.printer().isEmpty()) return;
  try {
    set_sticker_printer(ids, dialog.printer());
  } catch (const DbError& e) {
    dialogs_.error(WRITE_FAILED_TITLE, e.text());
    return;
  }
  follow_store(QStringLiteral("printer"), ids);
  pane_->reload_keeping_selection();
}

void StickerManagerTab::_rename_sticker(std::int64_t sid) {
  if (!require_pin(app_, PIN_SAVE)) return;
  const StickerListRow* row = list_.loaded(sid);
  if (row && rename_row(FOLDER_TYPE_STICKER, sid, row->name, QStringLiteral("Rename Sticker"), current_sticker_id_ == sid))
    after_list_write();
}

void StickerManagerTab::_duplicate_sticker(std::int64_t sid) {
  if (!require_pin(app_, PIN_SAVE)) return;
  QStringList taken;
  for (const StickerListRow& r : list_.all_stickers()) taken << r.name;
  const auto source_name = [](std::int64_t id) -> std::optional<QString> {
    const auto source = read_sticker(id);
    return source ? std::optional(source->name) : std::nullopt;
  };
  std::optional<std::int64_t> copy;
  if (!duplicate_row(sid, taken, source_name, duplicate_sticker_row, WRITE_FAILED_TITLE, copy)) return;
  after_list_write();
  // Shown: open its folders, select it alone (which loads it) and scroll to it.
  if (copy) select_key(sticker_key(*copy));
}

// ---- tags, brands and the pill rows

std::shared_ptr<TagCatalogs> StickerManagerTab::tag_catalogs() const { return pane_->catalogs; }

void StickerManagerTab::_refresh_sticker_brand_filters() { pane_->refresh_pills(TagColumn::Brands); }

void StickerManagerTab::_refresh_sticker_tag_filters() { pane_->refresh_pills(TagColumn::Tags); }

void StickerManagerTab::_toggle_sticker_brand(const QString& value) { pane_->toggle_pill(TagColumn::Brands, value); }

void StickerManagerTab::_toggle_sticker_tag(const QString& value) { pane_->toggle_pill(TagColumn::Tags, value); }

void StickerManagerTab::_clear_sticker_brand_filters() { pane_->clear_pills(TagColumn::Brands); }

void StickerManagerTab::_clear_sticker_tag_filters() { pane_->clear_pills(TagColumn::Tags); }

}  // namespace tavorin
