/*
 * Chooses the port that print jobs go through and trims job titles to the IPP limit. A shared
 * pointer overrides the CUPS port, which is built on first need; scoped objects swap that pointer
 * and restore it, so nested ones must end in reverse order.
 */
#include "platform/printer_port.h"

#include "platform/cups_printer_port.h"

namespace tavorin {

namespace {
bool is_utf8_continuation(char c) { return (uchar(c) & 0xC0) == 0x80; }

PrinterPort*& installed_port() {
  static PrinterPort* port = nullptr;
  return port;
}
}  // namespace

QByteArray ipp_job_title(const QString& title) {
  QString clean;
  clean.reserve(title.size());
  for (const QChar c : title) {
    if (c.category() != QChar::Other_Control) clean.append(c);
  }
  QByteArray utf8 = clean.toUtf8();
  if (utf8.size() <= IPP_NAME_MAX_BYTES) return utf8;
  // For 257 bytes the cut starts at byte 2, then moves on past any continuation bytes, so the
  // result may be slightly under the limit.
  qsizetype start = utf8.size() - IPP_NAME_MAX_BYTES;
  while (start < utf8.size() && is_utf8_continuation(utf8[start])) ++start;
  return utf8.mid(start);
}

PrinterPort& printer_port() {
  if (PrinterPort* p = installed_port()) return *p;
  static CupsPrinterPort cups;
  return cups;
}

ScopedPrinterPort::ScopedPrinterPort(PrinterPort& port) : previous_(installed_port()) { installed_port() = &port; }

ScopedPrinterPort::~ScopedPrinterPort() { installed_port() = previous_; }

}  // namespace tavorin
