#include "core/startup.h"

#include "core/app_config.h"
#include "core/app_paths.h"
#include "core/db.h"
#include "core/error_log.h"
#include "core/print_journal.h"

namespace tavorin {

void prepare_program() {
  init_program_paths();
  paths().DB_PATH = get_db_path();
  _init_tv_logger();
  check_start_tables_sound();
  check_core_columns();
  init_db();
  _migrate_existing_db();
  // Prints an earlier run could not record (killed, locked out) are recorded before anything else.
  record_waiting_prints();
}

}  // namespace tavorin
