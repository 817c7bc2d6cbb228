#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <exception>

#include "app/subsystems.h"
#include "core/db.h"
#include "core/startup.h"

namespace tavorin {

namespace {
// What was built of the window before start-up failed goes before the "Database Error" box, so no timer or
// signal of a half-built tab runs while the box waits.
void drop_half_built(QMainWindow& window) {
  window.hide();
  delete window.takeCentralWidget();
  QList<QPointer<QTimer>> timers;  // guarded: a timer may own another
  for (QTimer* t : window.findChildren<QTimer*>()) timers << t;
  for (const QPointer<QTimer>& t : timers) delete t.data();
}
}  // namespace

StickerApp* start_program(QMainWindow& window, const std::function<void()>& load_palettes) {
  begin_startup_lock_wait();
  try {
    prepare_program();
    if (load_palettes) load_palettes();
    // Owned by the window; its close handler ends this run's session row.
    return new StickerApp(&window, subsystem_operations());
  } catch (const DbError& e) {
    // The store failed while the window was built, as for a file that is not a database. A lock is
    // waited out inside and never ends up here.
    drop_half_built(window);
    report_fatal_db_error(e.text());
  } catch (const std::exception& e) {
    // Anything else thrown while the window is built came of what was read from the file.
    drop_half_built(window);
    report_fatal_db_error(QString::fromUtf8(e.what()));
  }
}

}  // namespace tavorin
