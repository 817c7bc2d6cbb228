#pragma once
// The designer's key bindings on the widgets: the canvas hands its key presses here, and a filter
// on the application sees every key pressed in the main window, so nudging, deleting, copying and
// pasting keep working after a click elsewhere on the tab has taken the focus from the canvas.
#include <QObject>
#include <QPointer>

#include "designer/key_bindings.h"

class QKeyEvent;
class QWidget;

namespace tavorin {

class DesignerEditor;

class DesignerKeys : public QObject {
 public:
  explicit DesignerKeys(DesignerEditor& editor);
  ~DesignerKeys() override;

  // The canvas's bindings for a key pressed on it; true when the binding stops the key there.
  bool canvas_key(QKeyEvent& e);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DesignerEditor& editor_;
  // What the window-level guards see now.
  KeyFocus focus_state() const;
  void carry_out(const KeyAction& a);
};

}  // namespace tavorin
