// New Label, Save .tvlbl and Open .tvlbl of the Label Builder tab, and the "Saved" popup.
#include <QPushButton>

#include "core/preferences.h"
#include "designer/label_design_file.h"
#include "designer/label_prefs.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/save_confirm_dialog.h"

namespace tavorin {

namespace {
const QString NEW_LABEL_TITLE = QStringLiteral("New Label");
const QString NEW_LABEL_QUESTION = QStringLiteral("Discard the current design and start a new label?");
const QString DESIGN_SUFFIX = QStringLiteral("tvlbl");
}  // namespace

void LabelBuilderTab::forget_sticker_link() {
  editing_sticker_id_.reset();
  editing_sticker_name_.reset();
  _refresh_save_btn_label();
}

void LabelBuilderTab::_cmd_new_label() {
  if (!session_.elements.empty() && !(dialogs_.ask_yes_no && dialogs_.ask_yes_no(NEW_LABEL_TITLE, NEW_LABEL_QUESTION)))
    return;
  finish_inline_edit(InlineEditEnd::Cancel);
  canvas_->cancel_gestures();
  // The label's size and resolution stay, as do the unit, the zoom and the pan.
  LabelDesign fresh;
  fresh.settings = session_.doc.settings;
  session_.install(std::move(fresh));
  history_.clear();  // New cannot be undone
  design_name_->set(UNTITLED_LABEL);
  forget_sticker_link();
  after_edit(DesignerRefresh::Pane::NoSelection);
}

void LabelBuilderTab::_cmd_save_tvlbl() {
  const QString path = dialogs_.save_file ? dialogs_.save_file(SAVE_DESIGN_TITLE, design_name_->get(), DESIGN_SUFFIX,
                                                               design_file_filters().split(QStringLiteral(";;")))
                                          : QString();
  if (path.isEmpty()) return;
  session_.doc.design_name = design_name_->get();
  const QString error = save_design_file(session_.doc, path, &_render_elem_cache());
  if (!error.isEmpty()) {
    dialogs_.error(SAVE_ERROR_TITLE, error);
    return;
  }
  _show_save_confirm(path);
}

void LabelBuilderTab::_show_save_confirm(const QString& path) {
  if (prefs_) {
    if (!prefs_->show_save_confirm->get()) return;
  } else if (_lb_load_setting(SHOW_SAVE_CONFIRM_KEY, QStringLiteral("1")).value_or(QStringLiteral("1")) ==
             QLatin1String("0")) {
    return;  // a setting that cannot be read shows the popup
  }
  SaveConfirmDialog dlg(frame_, theme_, path, prefs_ ? prefs_->show_save_confirm : nullptr);
  dlg.adjustSize();
  if (frame_) dlg.move(frame_->mapToGlobal(frame_->rect().center()) - dlg.rect().center());
  dlg.exec();  // the save command waits until the popup is gone
}

void LabelBuilderTab::_cmd_open_tvlbl() {
  const QString path = dialogs_.open_file
                           ? dialogs_.open_file(OPEN_DESIGN_TITLE, design_file_filters().split(QStringLiteral(";;")))
                           : QString();
  if (path.isEmpty()) return;
  OpenedDesign opened = open_design_file(path);
  if (!opened.design) {
    dialogs_.error(OPEN_ERROR_TITLE, opened.error);
    return;  // the sticker link stays as it was
  }
  install_design(std::move(*opened.design));
  forget_sticker_link();
}

}  // namespace tavorin
