#include "app/subsystems.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/sticker_manager_tab.h"

namespace tavorin {

void add_manager_autosave(StickerAppOps& ops, std::shared_ptr<ManagerTabs> tabs) {
  // The one autosave timer serves both forms; each form answers for its own through its own Save.
  ops.autosave_save = [tabs](AutosaveForm form) {
    if (form == AutosaveForm::Sticker && tabs->stickers) tabs->stickers->save_sticker(false);
    if (form == AutosaveForm::Kit && tabs->kits) tabs->kits->save_kit(false);
  };
  ops.autosave_ready = [tabs](AutosaveForm form) {
    if (form == AutosaveForm::Sticker) return tabs->stickers && tabs->stickers->autosave_ready();
    return tabs->kits && tabs->kits->autosave_ready();
  };
}

}  // namespace tavorin
