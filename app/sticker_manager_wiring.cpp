/*
 * Builds the sticker form and connects it to the image tools, the label designer, the kit tab and
 * the shell. The parts are created at different times, so they meet through shared holders: the
 * hooks look into them when they are called, and this builder fills in its own side once the tab
 * exists. The shell's load and preview operations and its page, database and paste signals then
 * lead straight to the tab.
 */
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <limits>
#include <memory>

#include "app/subsystems.h"
#include "core/ui/preview_settings_dialogs.h"
#include "library/ui/chip_editor.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/sticker_manager_tab.h"
#include "platform/printer_port.h"
#include "printing/image_edits.h"
#include "printing/qty_presets.h"
#include "printing/ui/message_box_reporter.h"

namespace tavorin {

void add_sticker_manager(StickerAppOps& ops, std::shared_ptr<LabelBuilderLink> link, std::shared_ptr<ManagerTabs> tabs) {
  // A preset loader already in the table is kept.
  if (!ops._load_qty_presets)
    ops._load_qty_presets = [] {
      std::vector<int> out;
      // Clamped before the cast, because a 64-bit value may not fit an int: 3000000000 becomes
      // 2147483647.
      for (auto v : _load_qty_presets()) out.push_back(int(std::min<std::int64_t>(v, std::numeric_limits<int>::max())));
      return out;
    };
  ops.build_sticker_tab = [link, tabs](StickerApp& app) {
    // The reporter lives as long as the window: the tab's print roads hold a reference to it.
    auto* reporter = new MessageBoxReporter(app.root);
    QObject::connect(&app, &QObject::destroyed, [reporter] { delete reporter; });
    StickerTabHooks hooks;
    // Starts out null because the tab's constructor takes the hooks, so they must exist before the
    // tab does.
    auto tab_ref = std::make_shared<QPointer<StickerManagerTab>>();
    connect_image_tools(app, hooks, tab_ref);
    hooks.open_in_designer = [link, tab_ref] {
      // The designer's loader is read from the link at each call, as the Label Builder's own
      // builder fills it in separately.
      if (*tab_ref) (*tab_ref)->_edit_in_label_builder(link->load_design_json);
    };
    hooks.refresh_kit_sticker_dropdown = [tabs] {
      // Does nothing while there is no kit tab.
      if (tabs->kits) tabs->kits->refresh_kit_sticker_dropdown();
    };
    auto* tab = new StickerManagerTab(app, app.preferences(), printer_port(), *reporter, StickerFormDialogs::message_boxes(app.root), hooks);
    *tab_ref = tab;
    link->on_label_builder_load = [tab_ref](const QString& png, const QString& json, const QString& name,
                                            std::optional<std::int64_t> id) {
      if (*tab_ref) (*tab_ref)->_on_label_builder_load(png, json, name, id);
    };
    tab->build_sticker_tab();
    tabs->stickers = tab;
    app.ops.load_stickers = [tab] { tab->load_stickers(StoreFailure::Throw); };
    app.ops.show_preview = [tab](const QString& path) { tab->show_preview(path); };
    QObject::connect(&app, &StickerApp::page_entered, tab, [&app, tab](QWidget* page) {
      if (page == app.tab_stickers && app.preferences().sticker_clear_on_enter->get()) tab->new_sticker();
    });
    QObject::connect(&app, &StickerApp::database_switching, tab, [tab] { tab->new_sticker(); });
    QObject::connect(&app, &StickerApp::image_paste_asked, tab, [tab] { tab->paste_image_from_clipboard(); });
    // Settings > Configure Preview Sizes... redraws this form's preview at the new sizes.
    app.ops.open_preview_size_settings = [&app, tab] { open_preview_size_settings(app, *tab); };
  };
}

}  // namespace tavorin
