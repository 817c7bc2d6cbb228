#pragma once
// The kit print roads a kit form starts; the kit print station serves them, a test gives a fake.
#include <QString>
#include <cstdint>

#include "printing/kit_printing.h"

namespace tavorin {

class KitPrintRoads {
 public:
  virtual ~KitPrintRoads() = default;
  // A kit chosen in the tree while effectively locked: printed once, silently, source "kit".
  virtual void _do_print_kit(const KitToPrint& kit, bool silent, const QString& source) = 0;
  // "🖨️  Print Kit": the selected kit, the typed quantity.
  virtual void print_kit(const KitSelection& selection, const QString& print_quantity_text) = 0;
  // The quantity widget's presets and Print Now.
  virtual void _print_kit_silent(std::int64_t copies, const KitSelection& selection) = 0;
};

}  // namespace tavorin
