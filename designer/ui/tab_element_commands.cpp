// The element commands of the Label Builder tab over its design session: delete, copy, paste,
// duplicate, the text style, nudges, undo and redo, and the ZPL box they keep current.
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

#include "core/error_log.h"
#include "designer/element_commands.h"
#include "designer/label_zpl.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"

namespace tavorin {

void LabelBuilderTab::run(DesignerCommand command) {
  switch (command) {
    // The handlers check their own preconditions, so a command that has nothing to act on can be
    // sent here without a test beforehand.
    case DesignerCommand::Delete: return _delete_selected();
    case DesignerCommand::Copy: return _copy_selected();
    case DesignerCommand::Paste: return _paste_elements();
    case DesignerCommand::Duplicate: return _duplicate_selected();
    case DesignerCommand::Undo: return _undo();
    case DesignerCommand::Redo: return _redo();
    case DesignerCommand::PrintTest: return _cmd_print_test_label();
    case DesignerCommand::BringToFront: return _layer_bring_to_front();
    case DesignerCommand::BringForward: return _layer_bring_forward();
    case DesignerCommand::SendBackward: return _layer_send_backward();
    case DesignerCommand::SendToBack: return _layer_send_to_back();
    case DesignerCommand::PasteTextStyle: return _paste_text_style();
    case DesignerCommand::Nudge:  // a nudge carries its steps: `_nudge_selected(dx, dy)`
    case DesignerCommand::None: return;
  }
}

// An open inline edit is cancelled through the callback, not committed as in undo and redo. When
// nothing was deleted, the gesture and the panes stay untouched.
void LabelBuilderTab::_delete_selected() {
  const bool deleted = delete_selected(session_, history_, [this] { finish_inline_edit(InlineEditEnd::Cancel); });
  if (!deleted) return;
  // A drag still in progress could refer to elements that are now gone, so it ends before the
  // refresh.
  canvas_->gesture.cancel();
  after_edit(DesignerRefresh::Pane::NoSelection);
}

void LabelBuilderTab::_copy_selected() {
  ojson copies = selected_copies(session_);
  // With nothing selected, both clipboards keep what they held.
  if (copies.empty()) return;
  element_clipboard_ = copies;
  // A clipboard that cannot be written is ignored: the class clipboard already holds the copies.
  if (QClipboard* cb = QGuiApplication::clipboard()) {
    cb->clear();
    cb->setText(clipboard_text(copies));
  }
}

// Copies made in this tab win; the system clipboard's text is read only while element_clipboard_
// is empty. After a copy here, text copied in another program does not change what is pasted.
void LabelBuilderTab::_paste_elements() {
  ojson source = element_clipboard_;
  if (source.empty())
    if (const QClipboard* cb = QGuiApplication::clipboard()) source = elements_from_clipboard(cb->text());
  // Room is asked for the whole batch before anything is added: with three copied elements the
  // check gets 3, and a refusal pastes none of them.
  if (source.empty() || refuse_if_full(source.size())) return;
  if (paste_elements(session_, history_, source).empty()) return;
  after_edit(DesignerRefresh::Pane::Selection);
}

// Works from the selection directly, so neither clipboard changes. The copies made here serve only
// to count how many elements need room.
void LabelBuilderTab::_duplicate_selected() {
  if (session_._sel_ids.isEmpty() || refuse_if_full(selected_copies(session_).size())) return;
  if (duplicate_selected(session_, history_).empty()) return;
  after_edit(DesignerRefresh::Pane::Selection);
}

void LabelBuilderTab::_copy_text_style(const ojson& elem) { text_style_clipboard_ = copy_text_style(elem); }

void LabelBuilderTab::_paste_text_style() {
  if (!paste_text_style(session_, history_, text_style_clipboard_)) return;
  after_edit(DesignerRefresh::Pane::Selection);
}

// Asks for the PrimaryPosition refresh where the other edits ask for Selection, as a nudge changes
// nothing but position.
void LabelBuilderTab::_nudge_selected(double dx, double dy) {
  if (!nudge_selected(session_, history_, dx, dy)) return;
  after_edit(DesignerRefresh::Pane::PrimaryPosition);
}

void LabelBuilderTab::_undo() {
  // Text still in the inline editor has to reach the session first; otherwise the undo would run
  // on a state that lacks it.
  finish_inline_edit(InlineEditEnd::Commit);
  if (history_._undo(session_)) show_restored_state();
}

void LabelBuilderTab::_redo() {
  finish_inline_edit(InlineEditEnd::Commit);
  if (history_._redo(session_)) show_restored_state();
}

// Shared end of undo and redo. The queued redraw and the running gesture both stem from the state
// before the restore, so they are dropped before after_edit() refreshes the view.
void LabelBuilderTab::show_restored_state() {
  canvas_->cancel_pending_redraw();
  canvas_->gesture.cancel();
  after_edit(DesignerRefresh::Pane::Selection);
}

void LabelBuilderTab::write_zpl() {
  // Recorded before the early return and before generation, so the revision counts as handled even
  // when there is no box or generate_zpl() throws.
  zpl_shows_revision_ = session_.revision();
  if (!zpl_box_) return;
  // Stays empty when generation throws, which is how the box gets blanked.
  QString text;
  try {
    ZplContext ctx;
    ctx.cache = &_render_elem_cache();
    text = QString::fromStdString(generate_zpl(session_.doc, ctx));
  } catch (const std::exception& e) {
    // Only a stored value of the wrong kind gets here; the box must not show the old text as current.
    _tv_log(QStringLiteral("Designer ZPL: %1").arg(QString::fromUtf8(e.what())));
  }
  zpl_box_->setPlainText(text);
}

// Copies the text in the box as it stands, without generating it again. With no box the text is
// empty and still replaces the clipboard's content.
void LabelBuilderTab::_copy_zpl() {
  const QString text = zpl_box_ ? zpl_box_->toPlainText().trimmed() : QString();
  if (QClipboard* cb = QGuiApplication::clipboard()) {
    cb->clear();
    cb->setText(text);
  }
}

}  // namespace tavorin
