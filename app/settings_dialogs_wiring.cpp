/*
 * Fills the shell's table with the settings, update and About commands at the moment the menu is
 * built. The dialogs are opened as free functions on the shell, while the update check and the
 * About box go through one shared updater object.
 */
#include <memory>

#include "app/subsystems.h"
#include "core/ui/db_location_dialogs.h"
#include "core/ui/palette_editor.h"
#include "core/ui/preview_settings_dialogs.h"
#include "core/ui/updater.h"
#include "core/update_config.h"

namespace tavorin {

void add_settings_dialogs(StickerAppOps& ops, UpdateServiceConfig update_config) {
  // The commands need the shell, which exists once the menu is built.
  auto previous_menu = ops.build_menu;
  // The configuration is captured by value because the builder runs after this function has
  // returned.
  ops.build_menu = [previous_menu, update_config](StickerApp& app) {
    auto* updater = new Updater(app, update_config,
                                std::make_shared<Ed25519SignatureVerifier>(update_config.public_key),
                                std::make_shared<XdgDesktopOpener>());
    StickerAppOps& o = app.ops;
    o.open_db_settings = [&app] { open_db_settings(app); };
    o.open_join_db_dialog = [&app] { open_join_db_dialog(app); };
    o.open_import_dpi_settings = [&app] { open_import_dpi_settings(app); };
    o.open_color_theme_editor = [&app] { open_color_theme_editor(app); };
    o._auto_check_for_update = [updater] { updater->_auto_check_for_update(); };
    o._manual_check_for_update = [updater] { updater->_manual_check_for_update(); };
    o.show_about = [updater] { updater->show_about(); };
    // Runs last, so the earlier builder finds the commands above already in the table.
    if (previous_menu) previous_menu(app);
  };
}

}  // namespace tavorin
