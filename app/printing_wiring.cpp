/*
 * Provides the printer list and the quantity preset command. The first is set at once, the second
 * when the menu is built, since it needs the shell.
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
      // The dialog gets its own copy of the presets; the stored list changes only through the
      // callback, which converts the edited list back.
      const std::vector<int>& shown = app.preferences().qty_presets();
      const QtyPresets current(shown.begin(), shown.end());
      open_preset_settings(
          app.root, [&app](const QString& action) { return app._require_pin(action); }, current,
          [&app](const QtyPresets& list) { app.preferences().set_qty_presets({list.begin(), list.end()}); });
    };
    if (previous_menu) previous_menu(app);
  };
}

}  // namespace tavorin
