#include <QMainWindow>
#include <QTimer>
#include <limits>
#include <memory>

#include "app/subsystems.h"
#include "library/ui/sticker_manager_tab.h"
#include "platform/printer_port.h"
#include "printing/image_edits.h"
#include "printing/qty_presets.h"
#include "printing/ui/message_box_reporter.h"

namespace tavorin {

void add_sticker_manager(StickerAppOps& ops) {
  if (!ops._default_edits) ops._default_edits = [] { return std::any(_default_edits()); };
  if (!ops._load_qty_presets)
    ops._load_qty_presets = [] {
      std::vector<int> out;
      for (auto v : _load_qty_presets()) out.push_back(int(std::min<std::int64_t>(v, std::numeric_limits<int>::max())));
      return out;
    };
  ops.build_sticker_tab = [](StickerApp& app) {
    // The reporter lives as long as the window: the tab's print roads hold a reference to it.
    auto* reporter = new MessageBoxReporter(app.root);
    QObject::connect(&app, &QObject::destroyed, [reporter] { delete reporter; });
    auto* tab = new StickerManagerTab(app, printer_port(), *reporter, StickerFormDialogs::message_boxes(app.root));
    tab->build_sticker_tab();
    app.ops.load_stickers = [tab] { tab->load_stickers(); };
    app.ops.new_sticker = [tab] { tab->new_sticker(); };
    app.ops.paste_image_from_clipboard = [tab] { tab->paste_image_from_clipboard(); };
    app.ops._update_orientation_btn = [tab] { tab->_update_orientation_btn(); };
    // Both trees: the kit tab may have put its own collapse here already.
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
  };
}

}  // namespace tavorin
