// The program's entry: the start-up order, then the event loop.
#include <QDir>
#include <QMainWindow>
#include <QScreen>

#include "core/db.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/guarded_application.h"
#include "app/workbench.h"
#include "core/ui/message_reporters.h"
#include "core/ui/product_logo.h"
#include "core/ui/sticker_app.h"
#include "designer/label_design_file.h"
#include "platform/file_type_registry.h"
#include "platform/termination_signals.h"

namespace {
constexpr int DEFAULT_FONT_PT = 10;

// The installed program, or empty for a development run from the build tree, which registers no
// open command for design files.
QString packaged_executable() {
  const QString here = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
  if (here == QDir(QStringLiteral(TAVORIN_BUILD_APP_DIR)).canonicalPath()) return {};
  return QCoreApplication::applicationFilePath();
}

}  // namespace

int main(int argc, char** argv) {
  tavorin::GuardedApplication app(argc, argv);
  tavorin::install_message_box_reporters();
  tavorin::install_font_substitutions();
  QApplication::setFont(tavorin::ui_font(DEFAULT_FONT_PT));
  // Caught from here on; one that arrives while the window is being built waits until it is up.
  tavorin::TerminationSignals ends;
  QMainWindow window;
  tavorin::StickerApp* sticker_app = tavorin::start_program(window, [] {
    tavorin::_load_color_themes();
    // The design file type is told to the desktop at every start; every failure is ignored.
    tavorin::FreedesktopFileTypeRegistry registry;
    tavorin::register_file_type(registry, packaged_executable(),
                                tavorin::product_logo(tavorin::PRODUCT_LOGO_PX).toImage());
  });
  // Without a window manager there is nobody to maximise the window; it then covers the screen.
  window.setGeometry(window.screen()->availableGeometry());
  QObject::connect(&ends, &tavorin::TerminationSignals::received, sticker_app,
                   [sticker_app] { sticker_app->end_by_request(); });
  ends.start_delivering();
  window.show();
  tavorin::end_startup_lock_wait();
  tavorin::set_open_failure_fatal(false);
  return app.exec();
}
