#include <QMainWindow>
#include <QTimer>

#include "app/subsystems.h"
#include "library/ui/kit_manager_tab.h"
#include "printing/ui/kit_print_station.h"
#include "platform/printer_port.h"

namespace tavorin {

void add_kit_manager(StickerAppOps& ops, std::shared_ptr<ManagerTabs> tabs) {
  ops.build_kit_tab = [tabs](StickerApp& app) {
    // The print roads and the scanner first: the form's print buttons are joined to them.
    KitPrintStation* station = install_kit_printing(app);
    auto* tab = new KitManagerTab(app, app.preferences(), printer_port(), StickerFormDialogs::message_boxes(app.root));
    // The Sticker Manager is built first and loads first: its list is the drop-down's.
    if (tabs->stickers) tab->share_sticker_list(tabs->stickers);
    tab->build_kit_tab();
    tabs->kits = tab;
    app.ops.load_kits = [tab] { tab->load_kits(StoreFailure::Throw); };
    QObject::connect(&app, &StickerApp::page_entered, tab, [&app, tab](QWidget* page) {
      if (page == app.tab_kits && app.preferences().kit_clear_on_enter->get()) tab->clear_kit_form();
    });
    QObject::connect(&app, &StickerApp::database_switching, tab, [tab] { tab->clear_kit_form(); });
    connect_kit_printing(*tab, *station);
  };
}

}  // namespace tavorin
