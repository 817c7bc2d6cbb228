#include <QMainWindow>
#include <QTimer>

#include "app/subsystems.h"
#include "library/ui/kit_manager_tab.h"
#include "platform/printer_port.h"

namespace tavorin {

void add_kit_manager(StickerAppOps& ops, std::function<void(KitManagerTab&)> on_built) {
  ops.build_kit_tab = [on_built](StickerApp& app) {
    auto* tab = new KitManagerTab(app, printer_port(), StickerFormDialogs::message_boxes(app.root));
    tab->build_kit_tab();
    app.ops.load_kits = [tab] { tab->load_kits(); };
    app.ops.clear_kit_form = [tab] { tab->clear_kit_form(); };
    // Both trees: the sticker tab may have put its own collapse here already.
    auto previous_collapse = app.ops._collapse_all_tree;
    app.ops._collapse_all_tree = [tab, previous_collapse] {
      tab->_collapse_all_tree();
      if (previous_collapse) previous_collapse();
    };
    auto previous_tags = app.ops.apply_tree_row_tags;
    app.ops.apply_tree_row_tags = [tab, previous_tags] {
      tab->apply_tree_row_tags();
      if (previous_tags) previous_tags();
      // The shell walks the tab's widgets after this hook; the tab's own sheets follow that walk.
      QTimer::singleShot(0, tab, [tab] { tab->retheme(); });
    };
    // The kit form's autosave goes through its own Save, PIN gate included; the other form keeps its own.
    auto previous_save = app.ops.autosave_save;
    app.ops.autosave_save = [tab, previous_save](AutosaveForm form) {
      if (form == AutosaveForm::Kit) tab->save_kit(false);
      else if (previous_save) previous_save(form);
    };
    if (on_built) on_built(*tab);
  };
}

}  // namespace tavorin
