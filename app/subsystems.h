#pragma once
// Where the house is assembled: each subsystem adds its area objects and operations to the shell's table.
#include "core/ui/sticker_app.h"

namespace tavorin {

// Statistics tab: built into tab_stats, refreshed when the tab is entered, its caption kept up to date.
void add_statistics(StickerAppOps& ops);

// The printer list of the system's print service for every printer chooser.
void add_printing(StickerAppOps& ops);

// Kit printing and the scanner: every scan outside text fields runs the kit with that barcode. Wraps
// the kit tab builder set before it, so it is added after the library's tabs.
void add_kit_printing(StickerAppOps& ops);

}  // namespace tavorin
