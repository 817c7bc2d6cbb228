#include <QMainWindow>
#include <QPointer>

#include "app/subsystems.h"
#include "core/app_paths.h"
#include "core/theme_manager.h"
#include "designer/label_prefs.h"
#include "designer/ui/label_builder_tab.h"

namespace tavorin {

void add_label_builder(StickerAppOps& ops, std::shared_ptr<LabelBuilderLink> link) {
  ops._build_label_builder_tab = [link](StickerApp& app) {
    QPointer<StickerApp> shell(&app);
    set_designer_bridge(core_designer_bridge([shell] {
      return shell && shell->ops.get_printers ? shell->ops.get_printers() : QStringList{};
    }));
    auto tab_ref = std::make_shared<QPointer<LabelBuilderTab>>();
    auto on_load = [link, tab_ref](const QString& png, const QString& json, const QString& name,
                                   std::optional<std::int64_t> sticker_id) {
      if (link->on_label_builder_load) return link->on_label_builder_load(png, json, name, sticker_id);
      if (*tab_ref) (*tab_ref)->not_available_yet(QStringLiteral("Loading a label into the Sticker Manager"));
    };
    auto* tab = new LabelBuilderTab(app.tab_label_builder, &app.preferences(), on_load, TM(), paths().APP_DIR);
    *tab_ref = tab;
    // A design linked to a sticker id of the old database must not update the new one's sticker of that id.
    QObject::connect(&app, &StickerApp::database_switched, tab, [tab] { tab->forget_sticker_link(); });
    // The properties pane is built in the colours of the mode; a change of mode builds it again, so the
    // frame, the scroll bar and the view never show two schemes side by side.
    QObject::connect(&app, &StickerApp::theme_changed, tab, [tab] { tab->_refresh_props(); });
    link->load_design_json = [tab_ref](const QString& json, std::optional<std::int64_t> id,
                                       std::optional<QString> name) {
      return *tab_ref && (*tab_ref)->load_design_json(json, id, std::move(name));
    };
    // Settings > Label Builder Font Presets…: over the main window, whatever tab is showing.
    app.ops.open_font_preset_settings = [tab_ref, shell] {
      if (*tab_ref) (*tab_ref)->open_font_preset_settings(shell ? shell->root : nullptr);
    };
  };
}

}  // namespace tavorin
