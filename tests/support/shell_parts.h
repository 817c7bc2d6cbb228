#pragma once
// What a test hands the window, as the workbench does in the program: the settings, the PIN gate and
// the forms' answers (each may stay empty: an empty one does nothing, or answers "not ready").
#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

#include "core/pin_gate.h"
#include "core/preferences.h"
#include "core/ui/sticker_app.h"
#include "core/ui/window_forms.h"

namespace tavorin::test {

struct FakeWindowForms : WindowForms {
  std::function<void()> on_load_stickers, on_load_kits;
  std::function<void(AutosaveForm)> on_save;
  std::function<bool(AutosaveForm)> on_ready;

  void load_stickers() override {
    if (on_load_stickers) on_load_stickers();
  }
  void load_kits() override {
    if (on_load_kits) on_load_kits();
  }
  void save(AutosaveForm form) override {
    if (on_save) on_save(form);
  }
  bool ready(AutosaveForm form) const override { return on_ready && on_ready(form); }
};

// Declare it before the window and the shell, so it outlives both.
struct ShellParts {
  std::unique_ptr<Preferences> prefs;
  PinGate gate;
  FakeWindowForms forms;

  // A new window shell with fresh settings read from the store; the caller fills its pages and starts it.
  StickerApp* make(QMainWindow* window, std::vector<int> qty_presets = {}) {
    prefs = std::make_unique<Preferences>(std::move(qty_presets));
    return new StickerApp(window, *prefs, gate, &forms);
  }
};

}  // namespace tavorin::test
