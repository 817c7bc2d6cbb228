#include "app/subsystems.h"
#include "core/ui/menus.h"

namespace tavorin {

StickerAppOps subsystem_operations() {
  StickerAppOps ops;
  ops.build_menu = build_menu;
  add_settings_dialogs(ops);
  add_printing(ops);
  add_image_capture(ops);
  add_statistics(ops);
  add_bulk_import(ops);
  // The designer and the sticker form meet only through this link.
  auto designer_link = std::make_shared<LabelBuilderLink>();
  auto manager_tabs = std::make_shared<ManagerTabs>();
  add_archives(ops, manager_tabs);
  add_sticker_manager(ops, designer_link, manager_tabs);
  add_kit_manager(ops, manager_tabs);
  add_manager_autosave(ops, manager_tabs);
  add_label_builder(ops, designer_link);
  return ops;
}

}  // namespace tavorin
