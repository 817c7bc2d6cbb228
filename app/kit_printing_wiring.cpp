#include "app/subsystems.h"
#include "printing/ui/kit_print_station.h"

namespace tavorin {

void add_kit_printing(StickerAppOps& ops) {
  // The station comes first, so the kit tab that follows finds it for its print buttons.
  ops.build_kit_tab = [build_tab = std::move(ops.build_kit_tab)](StickerApp& app) {
    install_kit_printing(app);
    if (build_tab) build_tab(app);
  };
}

}  // namespace tavorin
