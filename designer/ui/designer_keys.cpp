#include "designer/ui/designer_keys.h"

#include <QApplication>
#include <QKeyEvent>

#include "core/error_log.h"
#include "core/ui/sticker_app.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/designer_editor.h"

namespace tavorin {

DesignerKeys::DesignerKeys(DesignerEditor& editor) : QObject(&editor), editor_(editor) {
  qApp->installEventFilter(this);
}

DesignerKeys::~DesignerKeys() {
  if (qApp) qApp->removeEventFilter(this);
}

KeyFocus DesignerKeys::focus_state() const {
  KeyFocus f;
  f.tab_showing = editor_._lb_is_visible();
  f.text_input = is_text_field(QApplication::focusWidget());
  f.inline_edit = !editor_.inline_edit_elem_id().isEmpty();
  f.has_selection = !editor_.session()._sel_ids.isEmpty();
  return f;
}

void DesignerKeys::carry_out(const KeyAction& a) {
  // No exception may leave a key handler: what a command cannot finish is logged.
  try {
    if (a.command == DesignerCommand::Nudge)
      editor_._nudge_selected(a.dx, a.dy);
    else
      editor_.run(a.command);
  } catch (const std::exception& e) {
    _tv_log(QStringLiteral("Designer key: %1").arg(QString::fromUtf8(e.what())));
  }
}

bool DesignerKeys::canvas_key(QKeyEvent& e) {
  const KeyAction a = canvas_key_action(KeyPress::of(e.key(), e.modifiers()), !editor_.inline_edit_elem_id().isEmpty());
  carry_out(a);
  return a.stop;
}

bool DesignerKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  QWidget* window = editor_.frame() ? editor_.frame()->window() : nullptr;
  // Each key press once: where it is first delivered, inside the designer's own window.
  QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : window;
  if (!w || w != first || !window || w->window() != window) return false;
  auto* ke = static_cast<QKeyEvent*>(event);
  const KeyPress k = KeyPress::of(ke->key(), ke->modifiers());
  // The canvas's own bindings come first and stop the keys they bind. Delete goes on to this level,
  // where by then nothing is selected.
  if (w == editor_.canvas_widget()) {
    const KeyAction c = canvas_key_action(k, !editor_.inline_edit_elem_id().isEmpty());
    if (c.acts() || c.stop) return false;
  }
  const KeyAction a = window_key_action(k, focus_state());
  if (!a.acts()) return false;
  carry_out(a);
  return a.stop;
}

}  // namespace tavorin
