// The designer's two dialogs in the real main window: the Settings menu's font presets while another
// tab shows, and the test print through the printers and history the main program wires in.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "app/workbench.h"
#include "core/theme_manager.h"
#include "designer/label_prefs.h"
#include "designer/ui/font_preset_dialog.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/test_print_dialog.h"
#include "platform/cups_printer_port.h"
#include "platform/printer_port.h"
#include "support/cupsd_harness.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::CupsdHarness;

// Runs each test against a real cupsd and a complete main window. The members depend on their
// order: env comes before everything that uses its folders, cupsd before the port that takes its
// socket path, and the port before the scope that installs it. They are destroyed in reverse,
// after TearDown has deleted the app.
class DesignerDialogsInTheWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    window.resize(1400, 900);
    window.move(40, 30);
    app = &(new Workbench(window))->shell();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    designer = window.findChild<LabelBuilderTab*>();
    ASSERT_TRUE(designer);
    // Hooked in only once the window is up, so the count starts at 0 and holds just the rebuilds a
    // test causes.
    designer->set_refresh_props_hook([this] { ++rebuilds; });
  }
  void TearDown() override {
    delete app;
    reset_TM();
    // The bridge is not a member and would outlive this fixture, so the core one is put back once
    // the app is gone.
    set_designer_bridge(core_designer_bridge());
  }
  // Looks only at the direct entries of the Settings menu, not in submenus. Labels are trimmed
  // before comparing, so padding around the text does not matter; null means no match, and the
  // caller has to check for it.
  QAction* settings_item(const QString& text) {
    for (QAction* top : window.menuBar()->actions())
      if (top->text() == "Settings" && top->menu())
        for (QAction* a : top->menu()->actions())
          if (a->text().trimmed() == text) return a;
    return nullptr;
  }

  test::TestEnv env;
  CupsdHarness cupsd;
  // The socket path is read while the members are built, before SetUp starts the daemon, so it
  // must be known by then.
  CupsPrinterPort port{cupsd.socket_path()};
  ScopedPrinterPort use_port{port};
  QMainWindow window;
  StickerApp* app = nullptr;
  LabelBuilderTab* designer = nullptr;
  int rebuilds = 0;
};

TEST_F(DesignerDialogsInTheWindow, TheSettingsMenuOpensTheFontPresetsOverTheMainWindow) {
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Stickers));
  QAction* item = settings_item(QStringLiteral("Label Builder Font Presets…"));
  ASSERT_TRUE(item);
  item->trigger();
  QPointer<FontPresetDialog> dlg = window.findChild<FontPresetDialog*>();
  ASSERT_TRUE(dlg) << "opened over the main window";
  EXPECT_EQ(dlg->pos(), window.mapToGlobal(QPoint(0, 0)) + QPoint(60, 60));
  EXPECT_EQ(app->notebook()->currentWidget(), app->page(StickerApp::Page::Stickers));
  QComboBox* slot1 = dlg->text_slots.at(0);
  // A missing font gives index -1, which clears the slot, and the preset comparison below then
  // fails.
  slot1->setCurrentIndex(slot1->findText("DejaVu Sans"));
  dlg->findChild<QPushButton*>("Save")->click();
  // Lets the deferred deletion of the closed dialog run; only then does the QPointer turn null.
  QTest::qWait(20);
  EXPECT_FALSE(dlg);
  EXPECT_EQ(designer->font_presets(), (QStringList{"DejaVu Sans", "Roboto", "Roboto Condensed", "Anton"}));
  EXPECT_EQ(_load_font_presets(), designer->font_presets());
  EXPECT_EQ(rebuilds, 1) << "the designer's pane is rebuilt, whatever tab shows";
}

TEST_F(DesignerDialogsInTheWindow, TheTestPrintListsTheSpoolersPrintersAndRecordsInTheSharedHistory) {
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::LabelBuilder));
  designer->_add_element("qrcode");
  designer->session().elements[0]["content"] = "LOT-9";
  // Found by object name, not by the text on the button.
  window.findChild<QPushButton*>("🖨 Print Test Label")->click();
  QCoreApplication::processEvents();
  QPointer<TestPrintDialog> dlg = window.findChild<TestPrintDialog*>();
  ASSERT_TRUE(dlg);
  const QPoint centre = app->page(StickerApp::Page::LabelBuilder)->mapToGlobal(app->page(StickerApp::Page::LabelBuilder)->rect().center());
  EXPECT_EQ(dlg->pos(), centre - QPoint(200, 220));
  QStringList listed;
  for (int i = 0; i < dlg->printer_box->count(); ++i) listed << dlg->printer_box->itemText(i);
  EXPECT_EQ(listed, port.list_printers());
  dlg->printer_box->setCurrentText(CupsdHarness::LABEL_QUEUE);
  dlg->quantity_entry->setText("2");
  dlg->print_btn->click();
  // Quantity 2 reaches the queue as two jobs, while the history below holds a single row with
  // quantity 2.
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 2)) << cupsd.error_log_tail().toStdString();
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT printer, quantity, source FROM print_history"),
            "tv_label|2|label-builder-test");
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT labels_used FROM printer_supplies WHERE printer_name='tv_label'"),
            "2");
}

}  // namespace
}  // namespace tavorin
