#include "designer/key_bindings.h"

#include "designer/element_commands.h"

namespace tavorin {

namespace {

using C = DesignerCommand;

// The arrow's direction, whatever else is held, as the binding of a bare arrow also fires with
// other modifiers; Shift makes the long step.
bool arrow_step(const KeyPress& k, int& dx, int& dy) {
  const int step = k.shift ? NUDGE_SHIFT_STEP : NUDGE_STEP;
  switch (k.key) {
    case Qt::Key_Left: dx = -step, dy = 0; return true;
    case Qt::Key_Right: dx = step, dy = 0; return true;
    case Qt::Key_Up: dx = 0, dy = -step; return true;
    case Qt::Key_Down: dx = 0, dy = step; return true;
    default: return false;
  }
}

bool is_delete(const KeyPress& k) { return k.key == Qt::Key_Delete || k.key == Qt::Key_Backspace; }

// Control with a letter, Shift or not; Alt is left out, since Control and Alt together type
// characters on many keyboards.
bool control_letter(const KeyPress& k, int letter) { return k.control && !k.alt && k.key == letter; }

}  // namespace

KeyAction canvas_key_action(const KeyPress& k, bool inline_edit) {
  KeyAction a;
  // The entry lets Up and Down go on to the canvas; while it is open they belong to its text.
  if (arrow_step(k, a.dx, a.dy)) return {inline_edit ? C::None : C::Nudge, a.dx, a.dy, true};
  if (is_delete(k)) return {C::Delete, 0, 0, false};
  if (control_letter(k, Qt::Key_C)) return {inline_edit ? C::None : C::Copy, 0, 0, true};
  if (control_letter(k, Qt::Key_V)) return {inline_edit ? C::None : C::Paste, 0, 0, true};
  return {};
}

KeyAction window_key_action(const KeyPress& k, const KeyFocus& f) {
  if (!f.tab_showing) return {};
  KeyAction a;
  if (arrow_step(k, a.dx, a.dy))
    return f.text_input || f.inline_edit ? KeyAction{} : KeyAction{C::Nudge, a.dx, a.dy, true};
  // Undo and redo act on the design whatever has the focus.
  if (control_letter(k, Qt::Key_Z)) return {k.shift ? C::Redo : C::Undo, 0, 0, true};
  if (control_letter(k, Qt::Key_Y)) return {C::Redo, 0, 0, true};
  if (is_delete(k)) return f.text_input ? KeyAction{} : KeyAction{C::Delete, 0, 0, true};
  if (control_letter(k, Qt::Key_C)) {
    const bool acts = (f.has_selection && !f.inline_edit) || !f.text_input;
    return acts ? KeyAction{C::Copy, 0, 0, true} : KeyAction{};
  }
  if (control_letter(k, Qt::Key_V))
    return !f.inline_edit || !f.text_input ? KeyAction{C::Paste, 0, 0, true} : KeyAction{};
  if (control_letter(k, Qt::Key_P)) return f.text_input ? KeyAction{} : KeyAction{C::PrintTest, 0, 0, true};
  return {};
}

}  // namespace tavorin
