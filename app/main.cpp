// The program's entry: the start-up order, then the event loop.
#include <QApplication>
#include <QMainWindow>
#include <QScreen>

#include "core/startup.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/menus.h"
#include "core/ui/message_reporters.h"
#include "app/subsystems.h"
#include "core/ui/sticker_app.h"

namespace {
constexpr int DEFAULT_FONT_PT = 10;

// The operations of the subsystems the shell calls. Each subsystem's tab builder creates its area
// objects and fills the further entries it serves (load_stickers, paste_image_from_clipboard ...).
tavorin::StickerAppOps subsystem_operations() {
  tavorin::StickerAppOps ops;
  ops.build_menu = tavorin::build_menu;
  tavorin::add_printing(ops);
  tavorin::add_statistics(ops);
  tavorin::add_sticker_manager(ops);
  tavorin::add_kit_manager(ops);
  tavorin::add_label_builder(ops);
  return ops;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tavorin::install_message_box_reporters();
  tavorin::install_font_substitutions();
  QApplication::setFont(tavorin::ui_font(DEFAULT_FONT_PT));
  tavorin::prepare_program();
  tavorin::_load_color_themes();

  QMainWindow window;
  // Owned by the window; its close handler ends this run's session row.
  new tavorin::StickerApp(&window, subsystem_operations());
  // Without a window manager there is nobody to maximise the window; it then covers the screen.
  window.setGeometry(window.screen()->availableGeometry());
  window.show();
  return app.exec();
}
