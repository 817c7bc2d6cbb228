#include <QMainWindow>

#include "app/subsystems.h"
#include "core/db.h"
#include "core/startup.h"

namespace tavorin {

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
    report_fatal_db_error(e.text());
  }
}

}  // namespace tavorin
