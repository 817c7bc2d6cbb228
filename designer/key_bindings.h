#pragma once
// The designer's keys at their two levels: the canvas's own bindings while it has the focus, and the
// window's, which act wherever the focus is in the main window while the designer tab shows. Each
// binding says which command a key gives under which guard; the widgets only read the key and the
// focus and carry the command out.
#include <Qt>

namespace tavorin {

// The commands the designer's widgets hand to the editor; the keys give those up to PrintTest.
enum class DesignerCommand {
  None,
  Nudge,
  Delete,
  Copy,
  Paste,
  Undo,
  Redo,
  PrintTest,
  Duplicate,
  BringToFront,
  BringForward,
  SendBackward,
  SendToBack,
  PasteTextStyle,
};

struct KeyPress {
  int key = 0;  // Qt::Key; a letter is the same key with or without Shift
  bool shift = false, control = false, alt = false;
  static KeyPress of(int key, Qt::KeyboardModifiers m) {
    return {key, bool(m & Qt::ShiftModifier), bool(m & Qt::ControlModifier), bool(m & Qt::AltModifier)};
  }
};

struct KeyAction {
  DesignerCommand command = DesignerCommand::None;
  int dx = 0, dy = 0;  // a nudge's step in dots
  bool stop = false;   // the key goes no further
  bool acts() const { return command != DesignerCommand::None; }
};

// What the window-level guards look at.
struct KeyFocus {
  bool tab_showing = false;
  bool text_input = false;   // a one-line entry, a drop-down list, a spin box or a text box has the focus
  bool inline_edit = false;  // the inline text editor is open
  bool has_selection = false;
};

// The canvas's bindings: nudges, Delete and BackSpace (which go on to the window level), copy and
// paste; arrows, copy and paste are stopped and do nothing while an inline edit is open. None for
// other keys.
KeyAction canvas_key_action(const KeyPress& k, bool inline_edit);
// The window's bindings with their guards; None (the key passes untouched) when a guard fails.
KeyAction window_key_action(const KeyPress& k, const KeyFocus& f);

}  // namespace tavorin
