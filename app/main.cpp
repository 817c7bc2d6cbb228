// The program's entry: the start-up order, then the event loop.
#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>

#include "core/print_history.h"
#include "core/startup.h"
#include "core/ui/message_reporters.h"

namespace {
class MainWindow : public QMainWindow {
 protected:
  void closeEvent(QCloseEvent* e) override {
    tavorin::_end_app_session();
    e->accept();
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tavorin::install_message_box_reporters();
  tavorin::prepare_program();

  MainWindow window;
  window.setWindowTitle(QStringLiteral("\U0001F985 Tavorin"));
  tavorin::_start_app_session();
  window.showMaximized();
  app.exec();
  return 0;
}
