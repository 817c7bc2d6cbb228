#pragma once
// What the window asks of the two manager forms it shows: their lists loaded (a refresh, the start-up, an
// auto-refresh; a failure of the store is thrown to the caller) and their autosave. The workbench answers.
#include "core/autosave.h"

namespace tavorin {

class WindowForms {
 public:
  virtual ~WindowForms() = default;
  virtual void load_stickers() = 0;
  virtual void load_kits() = 0;
  // The form's own save (the PIN gate asked as its Save does).
  virtual void save(AutosaveForm form) = 0;
  // Whether the form may be autosaved now (a name, and a stored id or what a new record needs).
  virtual bool ready(AutosaveForm form) const = 0;
};

}  // namespace tavorin
