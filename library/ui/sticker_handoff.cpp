// The sticker form's side of the designer hand-off: a finished label fills the form and is saved, and a
// stored design reopens in the designer.
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <limits>

#include "library/tree_item_id.h"
#include "library/ui/chip_editor.h"
#include "library/ui/sticker_manager_tab.h"
#include "library/ui/tab_parts.h"
#include "printing/ui/qty_widget.h"

namespace tavorin {

namespace {
const QString SELECT_PRINTER_TITLE = QStringLiteral("Select a Printer");
const QString LINK_GONE_TITLE = QStringLiteral("Sticker Not Found");
const QString LINK_GONE_TEXT = QStringLiteral(
    "The sticker this label was made for no longer exists; another PC may have deleted it.\n"
    "The label is in the form as a new sticker.");
const QString NOT_READY_TITLE = QStringLiteral("Not Ready");
const QString NOT_READY_TEXT = QStringLiteral("Label Builder is not available.");

QString select_printer_text(const QString& name) {
  return QStringLiteral("Label \"%1\" is ready.\n\nPlease select a printer, then click  \U0001F4BE Save Sticker  to add it to the list.")
      .arg(name);
}

}  // namespace

void StickerManagerTab::_on_label_builder_load(const QString& image_path, const QString& design_json,
                                               const QString& name, std::optional<std::int64_t> sticker_id) {
  // The tab change (and the clear it may bring) happens first; the fill waits for the next turn.
  if (app_.notebook()) app_.notebook()->setCurrentWidget(app_.page(StickerApp::Page::Stickers));
  QTimer::singleShot(0, this, [this, image_path, design_json, name, sticker_id] {
    _populate_and_save(image_path, design_json, name, sticker_id);
  });
}

void StickerManagerTab::copy_row_fields(const StickerRecord& r) {
  printer_var->set(r.printer);
  _sticker_qty_var->set(QString::number(r.quantity));
  lock_var_->set(r.locked);
  set_edits(parse_image_edits(r.edits));
  tag_var_->set(r.tags);
  brand_var_->set(r.brands);
  for (ChipEditor* e : {brand_editor_, tag_editor_}) {
    if (!e) continue;
    e->_refresh_chips();
    e->_refresh_existing(e->entry()->text());
  }
  set_notes_text(sticker_notes, r.notes);
  bonus_qty_var_->set(r.bonus_qty);
  _update_bonus_btn(bonus_buttons_, bonus_qty_var_);
  bonus_on_var_->set(r.bonus_on);
  if (qty_widget_) qty_widget_->refresh_bonus();
  orientation_var_->set(r.orientation);
  _update_orientation_btn();
  local_only_var_->set(r.local_only);
  if (r.qty_presets) {
    std::vector<int> own;
    for (auto v : *r.qty_presets) own.push_back(int(std::min<std::int64_t>(v, std::numeric_limits<int>::max())));
    _sticker_presets = own;
  } else {
    _sticker_presets.reset();
  }
  if (preset_render_) preset_render_();
}

void StickerManagerTab::reset_for_new_design() {
  LoadingGuard loading(loading_);
  current_sticker_id_.reset();
  set_edits(_default_edits());
  _sticker_qty_var->set(QStringLiteral("1"));
  lock_var_->set(false);
  local_only_var_->set(false);
  orientation_var_->set(QStringLiteral("portrait"));
  _update_orientation_btn();
}

void StickerManagerTab::_populate_and_save(const QString& image_path, const QString& design_json,
                                           const QString& name, std::optional<std::int64_t> sticker_id) {
  std::optional<std::int64_t> id = sticker_id;
  if (id) {
    // A store that cannot be read leaves the form as it was; the design stays in the designer.
    std::optional<StickerRecord> row;
    if (!read_row(*id, row)) return;
    if (row) {
      LoadingGuard loading(loading_);
      copy_row_fields(*row);
    } else {
      // Deleted by another PC since the design was opened: the update must not vanish unseen.
      dialogs_.warning(LINK_GONE_TITLE, LINK_GONE_TEXT);
      id.reset();
      load_stickers();  // the list is stale too: the name check must not see the deleted row
    }
  }
  if (!id) reset_for_new_design();
  {
    LoadingGuard loading(loading_);
    current_sticker_id_ = id;
    image_path_ = image_path;
    _current_lb_data = design_json;
    if (name_entry_) name_entry_->setText(name);
    _apply_image_status(image_path);
  }
  if (QFileInfo::exists(image_path)) show_preview(image_path);
  if (printer_var->get().isEmpty()) {
    dialogs_.warning(SELECT_PRINTER_TITLE, select_printer_text(name));
    return;
  }
  if (!save_sticker(false)) return;
  _refresh_lb_pencil();
  if (!current_sticker_id_) return;
  select_key(sticker_key(*current_sticker_id_));
  _on_sticker_tree_select();
}

void StickerManagerTab::_edit_in_label_builder(
    const std::function<bool(const QString&, std::optional<std::int64_t>, std::optional<QString>)>& load_design_json) {
  if (!_current_lb_data || _current_lb_data->isEmpty()) return;
  if (!load_design_json) {
    dialogs_.error(NOT_READY_TITLE, NOT_READY_TEXT);
    return;
  }
  const QString typed = name_entry_ ? name_entry_->text().trimmed() : QString();
  load_design_json(*_current_lb_data, current_sticker_id_,
                   typed.isEmpty() ? std::nullopt : std::optional<QString>(typed));
  if (app_.notebook()) app_.notebook()->setCurrentWidget(app_.page(StickerApp::Page::LabelBuilder));
}

}  // namespace tavorin
