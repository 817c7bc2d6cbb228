/*
 * An empty name returns the fallback without asking the port; a failed answer and an invalid page
 * are treated alike.
 */
#include "printing/printable_page.h"

namespace tavorin {

QSize printable_size_or_default(PrinterPort& port, const QString& printer) {
  const QSize fallback(FALLBACK_PAGE_WIDTH, FALLBACK_PAGE_HEIGHT);
  if (printer.isEmpty()) return fallback;
  const PageResult r = port.printable_page(printer);
  if (!r.ok() || !r.page.valid()) return fallback;
  return QSize(r.page.width, r.page.height);
}

}  // namespace tavorin
