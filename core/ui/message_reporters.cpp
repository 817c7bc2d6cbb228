#include "core/ui/message_reporters.h"

#include <QMessageBox>
#include <QWidget>
#include <cstdlib>

#include "core/app_config.h"
#include "core/db.h"
#include "core/ui/box_owner.h"

namespace tavorin {

namespace {
void show_box(QMessageBox::Icon icon, const QString& title, const QString& text) {
  // Over the window on screen; before there is one, a hidden owner of its own.
  QWidget owner;
  QWidget* shown = box_owner();
  QMessageBox box(icon, title, text, QMessageBox::Ok, shown ? shown : &owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
}  // namespace

void install_message_box_reporters() {
  set_fatal_db_reporter([](const QString& title, const QString& text, int exit_code) {
    show_box(QMessageBox::Critical, title, text);
    std::exit(exit_code);
  });
  set_config_error_reporter(
      [](const QString& title, const QString& text) { show_box(QMessageBox::Critical, title, text); });
}

}  // namespace tavorin
