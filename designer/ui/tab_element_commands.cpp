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

void LabelBuilderTab::_delete_selected() {
  const bool deleted = delete_selected(session, history, [this] { finish_inline_edit(InlineEditEnd::Cancel); });
  if (!deleted) return;
  _canvas->gesture.cancel();
  after_edit(DesignerRefresh::Pane::NoSelection);
}

void LabelBuilderTab::_copy_selected() {
  ojson copies = selected_copies(session);
  if (copies.empty()) return;
  _lb_elem_clipboard = copies;
  // A clipboard that cannot be written is ignored: the class clipboard already holds the copies.
  if (QClipboard* cb = QGuiApplication::clipboard()) {
    cb->clear();
    cb->setText(clipboard_text(copies));
  }
}

void LabelBuilderTab::_paste_elements() {
  ojson source = _lb_elem_clipboard;
  if (source.empty())
    if (const QClipboard* cb = QGuiApplication::clipboard()) source = elements_from_clipboard(cb->text());
  if (source.empty() || refuse_if_full(source.size())) return;
  if (paste_elements(session, history, source).empty()) return;
  after_edit(DesignerRefresh::Pane::Selection);
}

void LabelBuilderTab::_duplicate_selected() {
  if (session._sel_ids.isEmpty() || refuse_if_full(selected_copies(session).size())) return;
  if (duplicate_selected(session, history).empty()) return;
  after_edit(DesignerRefresh::Pane::Selection);
}

void LabelBuilderTab::_copy_text_style(const ojson& elem) { _lb_text_style = copy_text_style(elem); }

void LabelBuilderTab::_paste_text_style() {
  if (!paste_text_style(session, history, _lb_text_style)) return;
  after_edit(DesignerRefresh::Pane::Selection);
}

void LabelBuilderTab::_nudge_selected(double dx, double dy) {
  if (!nudge_selected(session, history, dx, dy)) return;
  after_edit(DesignerRefresh::Pane::PrimaryPosition);
}

void LabelBuilderTab::_undo() {
  finish_inline_edit(InlineEditEnd::Commit);
  if (history._undo(session)) show_restored_state();
}

void LabelBuilderTab::_redo() {
  finish_inline_edit(InlineEditEnd::Commit);
  if (history._redo(session)) show_restored_state();
}

void LabelBuilderTab::show_restored_state() {
  _canvas->cancel_pending_redraw();
  _canvas->gesture.cancel();
  after_edit(DesignerRefresh::Pane::Selection);
}

void LabelBuilderTab::write_zpl() {
  zpl_shows_revision_ = session.revision();
  if (!_zpl_text) return;
  QString text;
  try {
    ZplContext ctx;
    ctx.cache = &_render_elem_cache();
    text = QString::fromStdString(generate_zpl(session.doc, ctx));
  } catch (const std::exception& e) {
    // Only a stored value of the wrong kind gets here; the box must not show the old text as current.
    _tv_log(QStringLiteral("Designer ZPL: %1").arg(QString::fromUtf8(e.what())));
  }
  _zpl_text->setPlainText(text);
}

void LabelBuilderTab::_copy_zpl() {
  const QString text = _zpl_text ? _zpl_text->toPlainText().trimmed() : QString();
  if (QClipboard* cb = QGuiApplication::clipboard()) {
    cb->clear();
    cb->setText(text);
  }
}

}  // namespace tavorin
