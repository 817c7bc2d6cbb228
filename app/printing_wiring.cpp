#include "app/subsystems.h"
#include "printing/sticker_printing.h"

namespace tavorin {

void add_printing(StickerAppOps& ops) {
  ops.get_printers = [] { return get_printers(); };
}

}  // namespace tavorin
