#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <limits>
#include <memory>

#include "app/subsystems.h"
#include "library/ui/chip_editor.h"
#include "library/ui/sticker_manager_tab.h"
#include "platform/printer_port.h"
#include "printing/image_edits.h"
#include "printing/qty_presets.h"
#include "printing/ui/message_box_reporter.h"

namespace tavorin {

void add_sticker_manager(StickerAppOps& ops, std::shared_ptr<LabelBuilderLink> link) {
  if (!ops._default_edits) ops._default_edits = [] { return std::any(_default_edits()); };
  if (!ops._load_qty_presets)
    ops._load_qty_presets = [] {
      std::vector<int> out;
      for (auto v : _load_qty_presets()) out.push_back(int(std::min<std::int64_t>(v, std::numeric_limits<int>::max())));
      return out;
    };
  ops.build_sticker_tab = [link](StickerApp& app) {
    // The reporter lives as long as the window: the tab's print roads hold a reference to it.
    auto* reporter = new MessageBoxReporter(app.root);
    QObject::connect(&app, &QObject::destroyed, [reporter] { delete reporter; });
    StickerTabHooks hooks;
    auto tab_ref = std::make_shared<QPointer<StickerManagerTab>>();
    connect_image_tools(app, hooks, tab_ref);
    hooks.open_in_designer = [link, tab_ref] {
      if (*tab_ref) (*tab_ref)->_edit_in_label_builder(link->load_design_json);
    };
    auto* tab = new StickerManagerTab(app, printer_port(), *reporter, StickerFormDialogs::message_boxes(app.root), hooks);
    *tab_ref = tab;
    link->on_label_builder_load = [tab_ref](const QString& png, const QString& json, const QString& name,
                                            std::optional<std::int64_t> id) {
      if (*tab_ref) (*tab_ref)->_on_label_builder_load(png, json, name, id);
    };
    tab->build_sticker_tab();
    app.ops.load_stickers = [tab] { tab->load_stickers(); };
    app.ops.new_sticker = [tab] { tab->new_sticker(); };
    app.ops.show_preview = [tab](const QString& path) { tab->show_preview(path); };
    app.ops.paste_image_from_clipboard = [tab] { tab->paste_image_from_clipboard(); };
    app.ops._update_orientation_btn = [tab] { tab->_update_orientation_btn(); };
    // A new tag sort order: the chip editors' value pills, then the filter rows (brands before tags).
    auto previous_redraw = app.ops.redraw_tag_pills;
    app.ops.redraw_tag_pills = [tab, previous_redraw] {
      if (tab->brand_editor()) tab->brand_editor()->_refresh_existing();
      if (previous_redraw) previous_redraw();
      if (tab->tag_editor()) tab->tag_editor()->_refresh_existing();
      tab->_refresh_sticker_brand_filters();
      tab->_refresh_sticker_tag_filters();
    };
    // The one autosave timer serves both forms; the sticker form answers for its own.
    auto previous_save = app.ops.autosave_save;
    app.ops.autosave_save = [tab, previous_save](AutosaveForm form) {
      if (form == AutosaveForm::Sticker) tab->save_sticker(false);
      else if (previous_save) previous_save(form);
    };
    auto previous_ready = app.ops.autosave_ready;
    app.ops.autosave_ready = [tab, previous_ready, &app](AutosaveForm form) {
      if (form == AutosaveForm::Sticker) return tab->autosave_ready();
      return previous_ready ? previous_ready(form) : app.default_autosave_ready(form);
    };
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
