#pragma once
// The page size previews compose on: the printer's printable area in dots, or 850 x 1100 when there is
// no printer, the spooler does not know it, or it reports nothing.
#include <QSize>
#include <QString>

#include "platform/printer_port.h"

namespace tavorin {

inline constexpr int FALLBACK_PAGE_WIDTH = 850;
inline constexpr int FALLBACK_PAGE_HEIGHT = 1100;

// Never fails; landscape callers swap the two values themselves.
QSize printable_size_or_default(PrinterPort& port, const QString& printer);
inline QSize printable_size_or_default(const QString& printer) {
  return printable_size_or_default(printer_port(), printer);
}

}  // namespace tavorin
