#pragma once
// A main window with the real menu bar on a private database, and a modal runner that records and
// drives the dialogs the shell opens instead of blocking in their own event loop.
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "core/settings.h"
#include "core/theme_manager.h"
#include "core/ui/menus.h"
#include "core/ui/sticker_app.h"
#include "support/shell_parts.h"
#include "support/test_env.h"

namespace tavorin::test {

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
  }
  void TearDown() override {
    app.reset();
    window.reset();
    reset_TM();
  }

  // Builds the shell with the menu; `drive` sees every modal dialog and returns its result.
  // `add_tabs` fills the pages after the menu, as the workbench does; then the shell starts.
  void build(const std::function<void(StickerApp&)>& add_tabs = {}) {
    app.reset();
    window = std::make_unique<QMainWindow>();
    window->resize(1400, 900);
    app.reset(parts.make(window.get()));
    commands = menu_commands ? menu_commands(*app) : std::make_unique<UnservedMenuCommands>(*app);
    build_menu(*app, *commands);
    if (add_tabs) add_tabs(*app);
    app->start();
    app->set_modal_runner([this](QDialog& d) {
      titles.push_back(d.windowTitle());
      if (auto* box = qobject_cast<QMessageBox*>(&d)) texts.push_back(box->text());
      if (!drive) return int(QDialog::Rejected);
      d.show();
      d.activateWindow();
      if (!QTest::qWaitForWindowActive(&d)) ADD_FAILURE() << "dialog never became active";
      const int r = drive(d);
      d.hide();
      return r;
    });
  }

  // Types each character into whichever widget has the keyboard focus, as a user would.
  static void type(const QString& keys) {
    for (QChar c : keys) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  }

  TestEnv env;
  ShellParts parts;  // the forms' answers: a test fills them before build()
  // The menu's served items: a test may give its own; by default each says it is not available yet.
  std::function<std::unique_ptr<MenuCommands>(StickerApp&)> menu_commands;
  std::unique_ptr<MenuCommands> commands;
  std::unique_ptr<QMainWindow> window;
  std::unique_ptr<StickerApp> app;
  std::function<int(QDialog&)> drive;  // empty: every dialog is answered Rejected at once
  QStringList titles, texts;
};

}  // namespace tavorin::test
