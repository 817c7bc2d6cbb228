// The program's entry: the start-up order, then the event loop.
#include <QMainWindow>
#include <QScreen>

#include "core/db.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/guarded_application.h"
#include "app/subsystems.h"
#include "core/ui/message_reporters.h"
#include "core/ui/sticker_app.h"

namespace {
constexpr int DEFAULT_FONT_PT = 10;

}  // namespace

int main(int argc, char** argv) {
  tavorin::GuardedApplication app(argc, argv);
  tavorin::install_message_box_reporters();
  tavorin::install_font_substitutions();
  QApplication::setFont(tavorin::ui_font(DEFAULT_FONT_PT));
  QMainWindow window;
  tavorin::start_program(window, [] { tavorin::_load_color_themes(); });
  // Without a window manager there is nobody to maximise the window; it then covers the screen.
  window.setGeometry(window.screen()->availableGeometry());
  window.show();
  tavorin::end_startup_lock_wait();
  return app.exec();
}
