#pragma once
// The start-up order up to the window: data folder, configuration, error log, schema.

namespace tavorin {

// Steps 1 to 7 of start-up. A database that cannot be opened ends the program through the
// "Database Error" reporter before any window exists.
void prepare_program();

}  // namespace tavorin
