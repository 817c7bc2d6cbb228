/*
 * Builds the statistics tab into its notebook page with colours taken from the theme, then links
 * it to the shell in both directions: captions go out to the notebook, and page entry comes in as
 * a refresh.
 */
#include <QMainWindow>
#include <QTabWidget>

#include "app/subsystems.h"
#include "core/theme_manager.h"
#include "printing/stats_clock.h"
#include "printing/ui/statistics_tab.h"

namespace tavorin {

void add_statistics(StickerAppOps& ops) {
  ops.build_statistics_tab = [](StickerApp& app) {
    StatsPalette palette = StatsPalette::from_tokens([](const char* token) { return TM().get(QString::fromLatin1(token)); });
    palette.font_ui = ThemeManager::FONT_UI;
    auto* tab = new StatisticsTab(palette, std::make_shared<SystemStatsClock>(), &app);
    tab->set_dialogs(StatsDialogs::message_boxes(app.root));
    tab->build_statistics_tab(app.tab_stats);
    QObject::connect(tab, &StatisticsTab::tab_caption_changed, &app, [&app](const QString& caption) {
      // The index is looked up at every caption change, so the right tab is renamed even if its
      // position has changed.
      app.notebook->setTabText(app.notebook->indexOf(app.tab_stats), caption);
    });
    QObject::connect(&app, &StickerApp::page_entered, tab, [&app, tab](QWidget* page) {
      if (page == app.tab_stats) tab->refresh_statistics();
    });
  };
}

}  // namespace tavorin
