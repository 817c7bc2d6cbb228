/*
 * Supplies the printer list and the command that edits the quantity presets. The dialog works on a
 * copy, and its callback writes the new list back to the app and has both forms draw their preset
 * rows again.
 */
#include "app/subsystems.h"
#include <QMainWindow>

#include "printing/qty_presets.h"
#include "printing/sticker_printing.h"
#include "printing/ui/qty_presets_dialog.h"

namespace tavorin {

void add_printing(StickerAppOps& ops) {
  ops.get_printers = [] { return get_printers(); };
  // Settings > Quantity Presets: the global list of both forms' preset rows.
  auto previous_menu = ops.build_menu;
  ops.build_menu = [previous_menu](StickerApp& app) {
    app.ops.open_preset_settings = [&app] {
      const QtyPresets current(app._qty_presets.begin(), app._qty_presets.end());
      open_preset_settings(
          app.root, [&app](const QString& action) { return app._require_pin(action); }, current,
          [&app](const QtyPresets& list) {
            app._qty_presets.assign(list.begin(), list.end());
            // Either form's render callback may be unset, so each is checked before the call.
            if (app._sticker_preset_force_render) app._sticker_preset_force_render();
            if (app._kit_preset_force_render) app._kit_preset_force_render();
          });
    };
    if (previous_menu) previous_menu(app);
  };
}

}  // namespace tavorin
