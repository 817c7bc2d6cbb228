/*
 * Joins the kit form to the kit list and moves kits between the form, the store and the print
 * code. A click on a row goes through select_row_into_form, which fills the form from the row or,
 * for a locked kit, prints it at once. A save runs from read_form through kit_save_problem to
 * write_kit, and a write that succeeds reloads the list. current_kit_id_ tells which stored kit
 * the form edits; without it a save adds a new one. kit_items_ and the rows of kit_items_list run
 * in parallel, so a change must touch both.
 */
#include "library/ui/kit_manager_tab.h"

#include "core/db.h"
#include "library/ui/add_sticker_to_kit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMainWindow>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTreeView>
#include <algorithm>
#include <limits>

#include "core/error_log.h"
#include "core/settings.h"
#include "core/sqlite_db.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/wrap_frame.h"
#include "library/folder_record.h"
#include "library/item_edits.h"
#include "library/sticker_list_state.h"
#include "library/shown_text.h"
#include "library/sticker_record.h"
#include "library/tag_list.h"
#include "library/tree_item_id.h"
#include "library/ui/chip_editor.h"
#include "library/ui/multi_edit_dialogs.h"
#include "platform/printer_port.h"
#include "printing/image_edits.h"
#include "printing/sticker_preview.h"
#include "printing/ui/qty_widget.h"

namespace tavorin {

namespace {

const QString PIN_SAVE = QStringLiteral("save kit");
const QString PIN_DELETE = QStringLiteral("delete kit");
const QString NOT_AVAILABLE_TITLE = QStringLiteral("Print Kit");
const QString NOT_AVAILABLE_TEXT = QStringLiteral("Kit printing is not available yet.");
const QString GONE_TITLE = QStringLiteral("Kit Not Found");
const QString GONE_TEXT = QStringLiteral(
    "This kit no longer exists in the database; another PC may have deleted it.\n"
    "Nothing was saved. Save again to store the form as a new kit.");
const QString WRITE_FAILED_TITLE = QStringLiteral("Database Error");
const QString READ_FAILED_TITLE = WRITE_FAILED_TITLE;
constexpr int PAGE_FALLBACK_W = 850;
constexpr int PAGE_FALLBACK_H = 1100;


// "  {name}  ×{quantity}" for rows added here; "x" for rows read back from the store.
QString item_row_text(const QString& name, const QString& quantity, bool loaded) {
  // One arg() call fills all three places in a single pass, so a name that itself contains %2 is
  // not expanded.
  return QStringLiteral("  %1  %2%3").arg(shown_text(name), loaded ? QStringLiteral("x") : QStringLiteral("×"), quantity);
}

FormTabSpec kit_form_spec(Preferences& prefs) {
  // A missing or non-numeric kit_sash setting reads as 0. The default sash is a third of the
  // width, but no less than SASH_DEFAULT_MIN_PX: a width of 1200 gives 400 unless that minimum is
  // larger.
  FormTabSpec s = form_tab_spec(
      QStringLiteral("kit"), QStringLiteral("kit_master_toggle"), QStringLiteral("  Create / Edit Kit  "), 4,
      prefs.kit_preview_size,
      [] { return load_setting(QStringLiteral("kit_sash")).value_or(QString()).trimmed().toLongLong(); },
      [](int width) { return std::max(width / 3, KitManagerTab::SASH_DEFAULT_MIN_PX); });
  // The kit tab starts hidden behind the sticker tab; a sash too narrow for the form is forgotten.
  s.fields_may_narrow = true;
  s.sash_restore_min = s.sash_save_min = KitManagerTab::SASH_MIN_PX;
  s.forget_unplaced_sash = true;
  s.sash_waits_for_show = true;
  s.blank_notes_close = true;
  return s;
}

ListPaneSpec kit_pane_spec(Preferences& prefs) {
  // The kit list filters at once.
  return list_pane_spec(QStringLiteral("kit"), QStringLiteral("  Saved Kits  "), QStringLiteral("kits_tree"),
                        QStringLiteral("kit_search_clear"), kit_sort_choices(), prefs.kit_sort, 0);
}

}  // namespace

// The names after pane_ are set from its members, so pane_ must be initialised before them; C++
// follows the order of declaration in the class, not the order written here.
KitManagerTab::KitManagerTab(StickerApp& app, Preferences& prefs, PrinterPort& port, StickerFormDialogs dialogs,
                             KitPrintRoads* printing)
    : LibraryFormTab(app, prefs, kit_form_spec(prefs)),
      pane_(new LibraryListPane(app, prefs, list_, kit_pane_spec(prefs), themer(this), this)),
      kit_search_var(pane_->search_var),
      _active_kit_brands(pane_->active_brands),
      _active_kit_tags(pane_->active_tags),
      _kit_brand_btn_frame(pane_->brand_btn_frame),
      _kit_tag_btn_frame(pane_->tag_btn_frame),
      port_(port),
      dialogs_(std::move(dialogs)),
      printing_(printing) {
  _kit_qty_var = new TextVar(QStringLiteral("1"), this);
  pane_->load = [this] { load_kits(); };
  pane_->dialogs = &dialogs_;
  pane_->run_item_command = [this](MenuCommand c, const std::vector<std::int64_t>& ids) { run_menu_command(c, ids); };
  pane_->items_written = [this](const QString& field, const std::vector<std::int64_t>& ids) { follow_store(field, ids); };
  connect(pane_, &LibraryListPane::selection_changed, this, &KitManagerTab::load_selected_kit);
}

// ---- the form

KitFields KitManagerTab::read_form() const {
  // A widget that has not been built reads as empty text. Texts are trimmed and the bonus quantity
  // is clamped to its range, so what is checked and saved may differ from what was typed.
  KitFields f;
  f.name = name_entry_ ? name_entry_->text().trimmed() : QString();
  f.barcode = barcode_entry_ ? barcode_entry_->text().trimmed() : QString();
  f.locked = lock_var_->get();
  f.tags = tag_var_->get().trimmed();
  f.brands = brand_var_->get().trimmed();
  f.notes = kit_notes ? kit_notes->toPlainText().trimmed() : QString();
  f.bonus_qty = std::clamp<std::int64_t>(bonus_qty_var_->get(), BONUS_QTY_MIN, BONUS_QTY_MAX);
  if (_kit_presets) f.qty_presets = std::vector<std::int64_t>(_kit_presets->begin(), _kit_presets->end());
  f.bonus_on = bonus_on_var_->get();
  return f;
}

// _pin_checked lets save_kit_as, which has asked already, avoid a second PIN question.
void KitManagerTab::save_kit(bool _pin_checked) {
  if (!_pin_checked && !app_._require_pin(PIN_SAVE)) return;
  const KitFields f = read_form();
  // kit_save_problem gets the names and ids of the list as last loaded, with the id of the form's
  // own kit. A problem found there ends the save before the store is touched.
  std::vector<NamedId> loaded;
  loaded.reserve(list_.all_kits().size());
  for (const auto& k : list_.all_kits()) loaded.push_back({k.id, k.name});
  if (auto problem = kit_save_problem(f, kit_items_.size(), loaded, current_kit_id_)) {
    dialogs_.warning(problem->title, problem->text);
    return;
  }
  std::vector<KitItemEntry> items;
  items.reserve(kit_items_.size());
  for (const auto& [sticker, qty] : kit_items_) items.push_back({sticker, qty});
  try {
    // loaded_kit_ holds the form as it was at the last load or save, with the id of its kit. It
    // goes to write_kit only when that id is the one being saved; a new kit, or a snapshot of some
    // other kit, gives null. Inside this block the name hides the vector above.
    const KitLoaded* loaded =
        current_kit_id_ && loaded_kit_ && loaded_kit_->first == *current_kit_id_ ? &loaded_kit_->second : nullptr;
    const KitSaveResult r = write_kit(f, items, current_kit_id_, loaded);
    if (r.status == KitSaveResult::Status::DuplicateBarcode) {
      const Problem p = duplicate_barcode_problem(f.barcode);
      dialogs_.error(p.title, p.text);
      return;
    }
    if (r.status == KitSaveResult::Status::Gone) {
      // Another PC deleted the kit: nothing was written, and the id must not point at it any more.
      current_kit_id_.reset();
      dialogs_.warning(GONE_TITLE, GONE_TEXT);
      return;
    }
    // From here a further save updates this row instead of adding another, and the snapshot is
    // what was just written.
    current_kit_id_ = r.id;
    loaded_kit_.emplace(r.id, KitLoaded{f, items});
  } catch (const DbError& e) {
    dialogs_.error(WRITE_FAILED_TITLE, QStringLiteral("The kit could not be saved:\n%1").arg(QString::fromUtf8(e.what())));
    return;
  }
  after_own_write();
}

void KitManagerTab::after_own_write() {
  app_.note_own_write();
  load_kits();
}

void KitManagerTab::save_kit_as() {
  if (!app_._require_pin(PIN_SAVE)) return;
  // Without an id save_kit stores the form as a new kit, and the kit loaded before keeps its row.
  current_kit_id_.reset();
  save_kit(true);
}

void KitManagerTab::delete_kit() {
  if (!app_._require_pin(PIN_DELETE)) return;
  // The row selected in the tree decides what is deleted, not the kit in the form. A folder row or
  // no selection ends in the warning; a kit that is no longer shown ends without a message.
  const TreeItemId id = TreeItemId::parse(first_selected_key());
  if (id.kind != TreeItemId::Kind::Kit) {
    dialogs_.warning(QStringLiteral("None Selected"), QStringLiteral("Please select a kit to delete."));
    return;
  }
  const auto kit = list_.shown_kit(id.id);
  if (!kit) return;
  if (prefs_.popup_confirm_delete->get() &&
      !dialogs_.ask_yes_no(QStringLiteral("Confirm Delete"), QStringLiteral("Delete kit '%1'?").arg(kit->name)))
    return;
  try {
    delete_kit_row(kit->id);
  } catch (const DbError& e) {
    dialogs_.error(WRITE_FAILED_TITLE, QStringLiteral("The kit could not be deleted:\n%1").arg(QString::fromUtf8(e.what())));
    return;
  }
  current_kit_id_.reset();
  after_own_write();
  clear_kit_form();
}

void KitManagerTab::copy_kit_into_form(const KitListRow& k) {
  // The items are read before the form changes: a store that fails leaves the form whole, never the new
  // kit's fields over the old kit's items (a save would then write that mix).
  const std::vector<KitItemRecord> items = read_kit_items(k.id);
  {
    // While the guard lives, schedule_autosave does nothing, so filling the fields does not count
    // as an edit and start a save.
    LoadingGuard loading(loading_);
    current_kit_id_ = k.id;
    if (name_entry_) name_entry_->setText(k.name);
    if (barcode_entry_) barcode_entry_->setText(k.barcode.value_or(QString()));
    lock_var_->set(k.locked);
    update_kit_lock_indicator(k.locked);
    brand_var_->set(k.brands);
    tag_var_->set(k.tags);
    // Setting the vars does not redraw the chip editors, so both are told to. The highlighted
    // pills follow what is still typed in the entry.
    for (ChipEditor* e : {brand_editor_, tag_editor_})
      if (e) {
        e->_refresh_chips();
        e->_refresh_existing(e->entry()->text());
      }
    bonus_qty_var_->set(k.bonus_qty > 0 ? k.bonus_qty : 1);
    bonus_on_var_->set(k.bonus_on);
    _update_bonus_btn(bonus_buttons_, bonus_qty_var_);
    if (qty_widget_) qty_widget_->refresh_bonus();
    set_notes_text(kit_notes, k.notes);
    // Presets are stored as 64-bit numbers but kept as int here; a larger value is capped, so
    // 3000000000 becomes 2147483647. A kit without presets of its own clears those of the kit
    // before it.
    if (k.qty_presets) {
      std::vector<int> own;
      for (auto v : *k.qty_presets) own.push_back(int(std::min<std::int64_t>(v, std::numeric_limits<int>::max())));
      _kit_presets = own;
    } else {
      _kit_presets.reset();
    }
    if (kit_items_list) kit_items_list->clear();
    kit_items_.clear();
    _clear_kit_preview();
    // One pair and one list row are added per item, in the same order, so a row number is also the
    // index into kit_items_.
    for (const KitItemRecord& item : items) {
      kit_items_.emplace_back(item.sticker_id, item.quantity);
      if (kit_items_list) kit_items_list->addItem(item_row_text(item.sticker_name, QString::number(item.quantity), true));
    }
  }
  if (preset_render_) preset_render_();
  apply_master(master_collapsed_);
  // The snapshot is read back from the form, not copied from the row, so it holds the same trimmed
  // and clamped values that a save of the untouched form would read.
  std::vector<KitItemEntry> shown;
  for (const auto& [sticker, qty] : kit_items_) shown.push_back({sticker, qty});
  loaded_kit_.emplace(k.id, KitLoaded{read_form(), std::move(shown)});
}

void KitManagerTab::load_selected_kit() { select_row_into_form(); }

// False means that the kit could not be read and the form still shows what it did before; the
// other ways out return true, even when nothing was loaded. run_menu_command uses this to stop a
// print.
bool KitManagerTab::select_row_into_form() {
  // A selection change during a drag must not load or print a kit.
  if (pane_->drag.dragging) return true;
  const TreeItemId id = TreeItemId::parse(first_selected_key());
  if (id.kind != TreeItemId::Kind::Kit) return true;
  const auto kit = list_.shown_kit(id.id);
  if (!kit) return true;
  // A locked kit is not copied into the form: selecting it prints it, or shows the not-available
  // box when no printing is set up.
  if (app_.is_effectively_locked(kit->locked)) {
    if (printing_) printing_->_do_print_kit(KitToPrint{kit->id, kit->name, kit->locked}, true, QStringLiteral("kit"));
    else not_available();
    return true;
  }
  try {
    copy_kit_into_form(*kit);
  } catch (const DbError& e) {
    dialogs_.error(READ_FAILED_TITLE, QStringLiteral("The kit could not be read:\n%1").arg(e.text()));
    return false;
  }
  return true;
}

void KitManagerTab::clear_kit_form() {
  current_kit_id_.reset();
  loaded_kit_.reset();
  if (name_entry_) name_entry_->clear();
  kit_search_var->set(QString());
  _filter_kits();
  if (barcode_entry_) barcode_entry_->clear();
  lock_var_->set(false);
  update_kit_lock_indicator(false);
  brand_var_->set(QString());
  tag_var_->set(QString());
  for (ChipEditor* e : {brand_editor_, tag_editor_})
    if (e) {
      e->_refresh_chips();
      e->_refresh_existing();
    }
  if (kit_notes) kit_notes->clear();
  kit_items_.clear();
  if (kit_items_list) kit_items_list->clear();
  _clear_kit_preview();
  bonus_qty_var_->set(1);
  bonus_on_var_->set(false);
  _update_bonus_btn(bonus_buttons_, bonus_qty_var_);
  if (qty_widget_) qty_widget_->refresh_bonus();
  pane_->clear_selection();
  _kit_presets.reset();
  if (preset_render_) preset_render_();
  QTimer::singleShot(CLEARED_FORM_SETTLED_MS, this, [this] {
    emit app_.collapse_all_trees();
    if (pane_->search_entry()) pane_->search_entry()->setFocus();
  });
}

void KitManagerTab::remove_kit_item() {
  if (!kit_items_list) return;
  const int row = kit_items_list->currentRow();
  // A list can have a current row that is not selected, so both are checked before anything is
  // removed.
  if (row < 0 || !kit_items_list->item(row) || !kit_items_list->item(row)->isSelected()) return;
  // takeItem hands the item to the caller, who must delete it. The pair at the same index goes
  // next: of A, B, C with row 1 chosen, both lists keep A, C.
  delete kit_items_list->takeItem(row);
  if (row < int(kit_items_.size())) kit_items_.erase(kit_items_.begin() + row);
  schedule_autosave();
  if (kit_items_list->selectedItems().isEmpty()) _clear_kit_preview();
}

void KitManagerTab::copy_kit_item() {
  const int row = kit_items_list ? kit_items_list->currentRow() : -1;
  if (row < 0 || row >= int(kit_items_.size()) || kit_items_list->selectedItems().isEmpty()) {
    dialogs_.information(QStringLiteral("Copy Sticker"), QStringLiteral("Select a sticker in the list first."));
    return;
  }
  // The clipboard keeps the sticker id and quantity by value, so it outlasts loading another kit.
  // The message shows the row's text, quantity included.
  item_clipboard_ = kit_items_[std::size_t(row)];
  const QString name = kit_items_list->item(row)->text().trimmed();
  dialogs_.information(QStringLiteral("Copied"),
                       QStringLiteral("Copied: %1\n\nSwitch to another kit and click Paste to add it there.").arg(name));
}

const StickerListRow* KitManagerTab::sticker_in_all(std::int64_t id) const {
  // `all_stickers` is the sticker tab's list as last loaded; the tab is this tab's sibling under the shell.
  const auto* stickers = app_.findChild<StickerManagerTab*>(QString(), Qt::FindDirectChildrenOnly);
  return stickers ? stickers->list().loaded(id) : nullptr;
}

void KitManagerTab::paste_kit_item() {
  if (!item_clipboard_) {
    dialogs_.information(QStringLiteral("Paste Sticker"),
                         QStringLiteral("Nothing copied yet. Select a sticker and click Copy first."));
    return;
  }
  const auto [sticker_id, qty] = *item_clipboard_;
  // The sticker is looked up again because it may have been deleted since the copy. If it is gone
  // the clipboard is emptied, and the next paste reports that nothing is copied.
  const StickerListRow* s = sticker_in_all(sticker_id);
  if (!s) {
    dialogs_.error(QStringLiteral("Paste Failed"), QStringLiteral("The copied sticker no longer exists."));
    item_clipboard_.reset();
    return;
  }
  for (const auto& item : kit_items_)
    if (item.first == sticker_id) {
      dialogs_.warning(QStringLiteral("Already in Kit"), QStringLiteral("\"%1\" is already in this kit.").arg(s->name));
      return;
    }
  append_kit_item(sticker_id, s->name, QString::number(qty));
}

// The quantity is kept twice: as a number for saving and as the given text in the row. Text that
// is not a whole number is stored as 0, so callers must pass digits.
void KitManagerTab::append_kit_item(std::int64_t sticker_id, const QString& sticker_name, const QString& quantity_text) {
  kit_items_.emplace_back(sticker_id, quantity_text.toLongLong());
  if (kit_items_list) kit_items_list->addItem(item_row_text(sticker_name, quantity_text, false));
  schedule_autosave();
}

int KitManagerTab::kit_preview_px() const {
  return prefs_.preview_px(prefs_.kit_preview_size->get(), PREVIEW_PX_FALLBACK);
}

void KitManagerTab::_on_kit_items_list_select() {
  if (!kit_preview_lbl) return;
  const int row = kit_items_list ? kit_items_list->currentRow() : -1;
  if (row < 0 || row >= int(kit_items_.size()) || kit_items_list->selectedItems().isEmpty()) {
    _clear_kit_preview();
    return;
  }
  const StickerListRow* s = sticker_in_all(kit_items_[std::size_t(row)].first);
  if (!s) {
    _clear_kit_preview();
    return;
  }
  const int px = kit_preview_px();
  if (s->image_path.isEmpty() || !QFileInfo::exists(s->image_path)) {
    QPixmap square(px, px);
    square.fill(TM().color(QStringLiteral("lock_bg")));
    QPainter p(&square);
    p.setFont(ui_font(9));
    p.setPen(TM().color(QStringLiteral("tree_miss")));
    p.drawText(square.rect(), Qt::AlignCenter, QStringLiteral("⚠  Image missing"));
    // The painter must release the pixmap before the label takes it.
    p.end();
    kit_preview_lbl->setText(QString());
    kit_preview_lbl->setPixmap(square);
    preview_state_ = QStringLiteral("missing");
    return;
  }
  ImageEdits edits = _default_edits();
  // A sticker without a printer of its own is drawn for the printer the sticker form names.
  QString printer = shared_stickers_ ? shared_stickers_->printer() : QString();
  bool landscape = false;
  try {
    // The record is read for the edits, printer and orientation. The sticker's own printer wins,
    // then the one in the sticker form; with neither, the page stays 850 by 1100.
    if (const auto rec = read_sticker(s->id)) {
      edits = parse_image_edits(rec->edits);
      if (!rec->printer.isEmpty()) printer = rec->printer;
      landscape = rec->orientation == ORIENTATION_LANDSCAPE;
    }
  } catch (const DbError&) {
    // The defaults stand in for what could not be read.
  }
  QSize printable(PAGE_FALLBACK_W, PAGE_FALLBACK_H);
  if (!printer.isEmpty()) {
    const PageResult page = port_.printable_page(printer);
    if (page.ok() && page.page.valid()) printable = QSize(page.page.width, page.page.height);
  }
  try {
    const QImage thumb = render_sticker_preview(s->image_path, edits, preview_page_size(printable, landscape), px,
                                                int(prefs_.import_dpi()));
    kit_preview_lbl->setText(QString());
    kit_preview_lbl->setStyleSheet(QString());
    kit_preview_lbl->setPixmap(QPixmap::fromImage(thumb));
    preview_state_ = QStringLiteral("image");
  } catch (const std::exception&) {
    _clear_kit_preview();
  }
}

void KitManagerTab::_clear_kit_preview() {
  if (!kit_preview_lbl) return;
  kit_preview_lbl->setPixmap(QPixmap());
  kit_preview_lbl->setText(QStringLiteral("No image"));
  kit_preview_lbl->setStyleSheet(QStringLiteral("color:%1;background:%2;").arg(TM().fg_muted(), TM().bg()));
  preview_state_ = QStringLiteral("none");
}

void KitManagerTab::update_kit_lock_indicator(bool locked) {
  if (!lock_frame_ || !lock_check_) return;
  const bool on = locked || prefs_.global_lock->get();
  const QString bg = on ? TM().lock_bg() : TM().bg();
  // The selector names the frame's object name, so the colour does not spread to its child
  // widgets.
  lock_frame_->setStyleSheet(QStringLiteral("QWidget#kit_lock_frame{background:%1;}").arg(bg));
  lock_check_->setStyleSheet(QStringLiteral("QCheckBox{background:%1;color:%2;}"
                                               "QCheckBox::indicator{background:%3;border:1px solid %4;}"
                                               "QCheckBox::indicator:checked{background:%5;}")
                                    .arg(bg, TM().fg(), TM().bg_input(), TM().border(), TM().accent()));
  lock_frame_->setProperty("lock_bg", bg);
}

void KitManagerTab::_on_kit_name_key() {
  schedule_autosave();
  if (name_entry_) kit_search_var->set(name_entry_->text());
  _filter_kits();
}

// ---- the Add Sticker to Kit dialog

namespace {
std::vector<KitStickerChoice> sticker_choices(const std::vector<StickerListRow>& rows) {
  // Pointers are sorted instead of the rows, which spares moving their strings; they are used only
  // while rows is alive.
  std::vector<const StickerListRow*> by_id;
  by_id.reserve(rows.size());
  for (const auto& r : rows) by_id.push_back(&r);
  // The table's order is its id order already; the sort is then one pass.
  std::stable_sort(by_id.begin(), by_id.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
  std::vector<KitStickerChoice> out;
  out.reserve(rows.size());
  for (const auto* r : by_id) out.push_back({r->id, r->name, r->image_path, r->tags, r->brands});
  return out;
}
}  // namespace

void KitManagerTab::share_sticker_list(StickerManagerTab* stickers) {
  shared_stickers_ = stickers;
  if (stickers) pane_->catalogs = stickers->tag_catalogs();
}

void KitManagerTab::refresh_kit_sticker_dropdown() {
  // Every road that changes sticker rows reloads the sticker list before it gets here; the dialog
  // itself reads the table afresh when it opens.
  if (shared_stickers_) {
    const StickerListState& list = shared_stickers_->list();
    // An index that is already there is kept, such as one handed in by set_barcode_index. The
    // choices are merely marked stale; _all_stickers_for_kit builds them when they are asked for.
    if (!barcode_index_) barcode_index_ = list.barcode_index();
    choices_stale_ = true;
    return;
  }
  read_sticker_choices();
}

const std::vector<KitStickerChoice>& KitManagerTab::_all_stickers_for_kit() const {
  // Rebuilds the cache on first use after a change. The reference returned is to that cache, so a
  // later rebuild changes what it refers to.
  if (choices_stale_ && shared_stickers_) {
    stickers_for_kit_ = sticker_choices(shared_stickers_->list().all_stickers());
  }
  choices_stale_ = false;
  return stickers_for_kit_;
}

void KitManagerTab::read_sticker_choices() {
  std::vector<KitStickerChoice> out;
  try {
    Connection conn = get_conn();
    const std::vector<StickerListRow> rows = read_sticker_rows(conn);
    if (!barcode_index_) barcode_index_ = read_design_barcode_index(conn);
    out = sticker_choices(rows);
  } catch (const DbError&) {
    return;  // the cache keeps its last good state
  }
  // Replaced only after both reads succeeded, so a failure in either leaves the choices as they
  // were.
  stickers_for_kit_ = std::move(out);
  choices_stale_ = false;
}

void KitManagerTab::set_barcode_index(DesignBarcodeIndex index) { barcode_index_ = std::move(index); }

void KitManagerTab::add_kit_item() {
  // Stickers saved since the last kit load must be choosable: read the list and the design text afresh.
  barcode_index_.reset();
  read_sticker_choices();
  // A read that failed leaves the choices as last made: from the shared list as last loaded, when stale.
  const std::vector<KitStickerChoice>& choices = _all_stickers_for_kit();
  if (choices.empty()) {
    dialogs_.warning(QStringLiteral("No Stickers"),
                     QStringLiteral("No stickers found. Please add stickers in the Sticker Manager first."));
    return;
  }
  AddStickerToKitDialog::Setup setup;
  setup.stickers = choices;
  // The index is still unset if the read above failed; the dialog then starts with an empty one.
  setup.barcode_index = barcode_index_.value_or(DesignBarcodeIndex{});
  setup.presets = prefs_.qty_presets();
  setup.show_bonus = prefs_.show_bonus_btn->get();
  setup.dialogs = dialog_boxes_.warning ? dialog_boxes_ : dialogs_;
  // The handler may capture this because the dialog is a local that ends with this method; a
  // confirmed choice goes straight into the form's items.
  setup.confirm = [this](const KitStickerChoice& s, const QString& qty) { append_kit_item(s.id, s.name, qty); };
  AddStickerToKitDialog dialog(app_.root(), std::move(setup));
  app_.exec_modal(dialog);
}

// ---- printing

void KitManagerTab::not_available() { dialogs_.information(NOT_AVAILABLE_TITLE, NOT_AVAILABLE_TEXT); }

// Three answers are told apart: no kit row selected, a selected kit that the list no longer shows,
// and a kit to print.
KitSelection KitManagerTab::print_selection() const {
  const TreeItemId id = TreeItemId::parse(first_selected_key());
  if (id.kind != TreeItemId::Kind::Kit) return KitSelection::none();
  const auto kit = list_.shown_kit(id.id);
  return kit ? KitSelection::of(KitToPrint{kit->id, kit->name, kit->locked}) : KitSelection::gone();
}

void KitManagerTab::print_kit() {
  if (printing_) printing_->print_kit(print_selection(), print_quantity_text());
  else not_available();
}

void KitManagerTab::_print_kit_silent(std::int64_t qty) {
  if (printing_) printing_->_print_kit_silent(qty, print_selection());
  else not_available();
}

// ---- the list and the tree

void KitManagerTab::load_kits(StoreFailure on_failure, std::optional<StartupKits> first) {
  pane_->catalogs->forget();  // a write of this program's own comes before every load
  try {
    // Rows read ahead at start-up are taken over without a second read. A failed read returns or
    // throws before show_all_rows, so the tree is not redrawn.
    if (first) list_.take(std::move(first->rows), std::move(first->drawing));
    else list_.load();
  } catch (const DbError& e) {
    if (on_failure == StoreFailure::Throw) throw;
    dialogs_.error(READ_FAILED_TITLE, QStringLiteral("The kit list could not be read:\n%1\nThe list shows what it showed before.")
                                          .arg(e.text()));
    return;
  }
  pane_->show_all_rows();
  refresh_kit_sticker_dropdown();
}

void KitManagerTab::_render_kit_tree(const std::vector<KitListRow>& rows, bool force_expand) {
  pane_->show_tree(list_.render(rows, force_expand, model()->open_keys(), kit_sort_from_key(prefs_.kit_sort->get())),
                   force_expand);
}

void KitManagerTab::_filter_kits() { pane_->do_filter(); }


void KitManagerTab::apply_tree_row_tags() {
  // Colours are looked up at the time of the call, so this must run again after a change of theme.
  // The drag background is fixed.
  QFont bold11 = ui_font(11, true);
  LibraryTreeModel* model_ = model();
  model_->set_tag_style(TreeRowTag::Folder, {TM().color("tree_folder"), std::nullopt, bold11});
  model_->set_tag_style(TreeRowTag::Kit, {TM().color("fg"), std::nullopt, std::nullopt});
  model_->set_tag_style(TreeRowTag::KitLocked, {TM().color("tree_locked"), std::nullopt, std::nullopt});
  model_->set_tag_style(TreeRowTag::DragTarget, {TM().color("tree_folder"), QColor(QStringLiteral("#BBDEFB")), bold11});
}

// ---- the tree's menu

void KitManagerTab::run_menu_command(MenuCommand command, const std::vector<std::int64_t>& ids) {
  // Print, Rename and Duplicate take the first id, so ids must not be empty for them;
  // _delete_kits_by_ids checks for that itself.
  switch (command) {
    case MenuCommand::Load: load_selected_kit(); break;
    // select_row_into_form is skipped for a locked kit because it prints one itself; print_kit
    // would then print it a second time.
    case MenuCommand::Print: {
      // One print_kit either way: a locked kit prints without being loaded first.
      const auto kit = list_.shown_kit(ids.front());
      // A kit that could not be read must not print what the form showed before.
      if (kit && !app_.is_effectively_locked(kit->locked) && !select_row_into_form()) break;
      print_kit();
      break;
    }
    case MenuCommand::Rename: _rename_kit(ids.front()); break;
    case MenuCommand::Duplicate: _duplicate_kit(ids.front()); break;
    case MenuCommand::DeleteItems: _delete_kits_by_ids(ids); break;
    default: break;
  }
}

void KitManagerTab::follow_store(const QString& field, const std::vector<std::int64_t>& ids) {
  // The id is dereferenced right after, so this test must fail for a form without one.
  if (!form_record_among(current_kit_id_, ids)) return;
  const KitListRow* k = list_.loaded(*current_kit_id_);
  if (!k) return;
  // Just the one changed field is shown anew, so unsaved edits in the other fields stay, and the
  // guard keeps this from starting an autosave.
  LoadingGuard loading(loading_);
  if (field == QLatin1String("brands")) show_chip_text(brand_var_, brand_editor_, k->brands);
  else show_chip_text(tag_var_, tag_editor_, k->tags);
}

void KitManagerTab::_delete_kits_by_ids(const std::vector<std::int64_t>& ids) {
  if (ids.empty() || !app_._require_pin(PIN_DELETE)) return;
  if (!confirm_and_delete(ids, QStringLiteral("kit"), QStringLiteral("kits"), delete_kits_by_ids)) return;
  // The form is cleared only if its own kit was among those deleted; edits of another kit stay.
  if (form_record_among(current_kit_id_, ids)) {
    current_kit_id_.reset();
    clear_kit_form();
  }
  load_kits();
}

void KitManagerTab::_rename_kit(std::int64_t kid) {
  if (!app_._require_pin(PIN_SAVE)) return;
  // A kit missing from the loaded list is passed over. The last argument tells whether the form
  // holds this kit; an unset id never equals kid.
  const KitListRow* kit = list_.loaded(kid);
  if (kit && rename_row(FOLDER_TYPE_KIT, kid, kit->name, QStringLiteral("Rename Kit"), current_kit_id_ == kid))
    load_kits();
}

void KitManagerTab::_duplicate_kit(std::int64_t kid) {
  if (!app_._require_pin(PIN_SAVE)) return;
  QStringList taken;
  for (const KitListRow& k : list_.all_kits()) taken << k.name;
  // Reads the name from the store, not the list, so a kit deleted meanwhile gives no name.
  const auto source_name = [](std::int64_t id) -> std::optional<QString> {
    const auto source = read_kit(id);
    return source ? std::optional(source->name) : std::nullopt;
  };
  std::optional<std::int64_t> copy;
  if (!duplicate_row(kid, taken, source_name, duplicate_kit_row, QStringLiteral("Duplicate Failed"), copy)) return;
  // The reload comes first, since the new row has to be in the tree before it can be selected.
  load_kits();
  // As a click: a copy of a locked kit (or any copy under the global lock) prints at once.
  if (copy) select_key(kit_key(*copy));
}

// ---- tags, brands and the pill rows

void KitManagerTab::_refresh_kit_brand_filters() { pane_->refresh_pills(TagColumn::Brands); }

void KitManagerTab::_refresh_kit_tag_filters() { pane_->refresh_pills(TagColumn::Tags); }

void KitManagerTab::_clear_kit_brand_filters() { pane_->clear_pills(TagColumn::Brands); }

void KitManagerTab::_clear_kit_tag_filters() { pane_->clear_pills(TagColumn::Tags); }

// ---- the quantity widget's hooks

void KitManagerTab::schedule_autosave() {
  // Edits made in this tab reach the autosave through here, so changes made while loading_ is set
  // are ignored.
  if (!loading_) app_._schedule_autosave_kit();
}

// A kit already stored needs just a name to be autosaved. A new one needs a barcode and at least
// one item too, so a form with a name alone is not stored.
bool KitManagerTab::autosave_ready() const {
  const auto trimmed = [](const QLineEdit* e) { return e ? e->text().trimmed() : QString(); };
  if (loading_ || trimmed(name_entry_).isEmpty()) return false;
  return current_kit_id_ || (!trimmed(barcode_entry_).isEmpty() && !kit_items_.empty());
}

}  // namespace tavorin
