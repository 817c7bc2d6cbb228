/*
 * Gathers key text into scan_buffer_ until the timer runs out or the caller ends the scan, then
 * emits it as one barcode.
 */
#include "printing/scanner_trigger.h"

namespace tavorin {

ScannerTrigger::ScannerTrigger(QObject* parent) : QObject(parent) {
  scan_timer_.setSingleShot(true);
  scan_timer_.setInterval(SCAN_IDLE_MS);
  connect(&scan_timer_, &QTimer::timeout, this, &ScannerTrigger::on_scan_complete);
}

bool ScannerTrigger::is_printable(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    // One unprintable character rejects the whole text, not just itself.
    if (!c.isPrint()) return false;
  }
  return true;
}

void ScannerTrigger::on_key(const QString& text) {
  if (!is_printable(text)) return;
  scan_buffer_ += text;
  // Starting a running timer restarts it, so the quiet time counts from the last key.
  scan_timer_.start();
}

void ScannerTrigger::on_scan_complete() {
  const QString scan = scan_buffer_.trimmed();
  // Emptied before the signal, so keys that arrive during a slot begin a new scan.
  scan_buffer_.clear();
  scan_timer_.stop();
  if (scan.isEmpty()) return;
  emit scanned(scan);
}

std::optional<ScanMiss> scan_miss_message(const QString& scan, bool global_lock) {
  if (global_lock) return std::nullopt;
  return ScanMiss{QStringLiteral("Scanner"), QStringLiteral("No kit found for barcode: %1").arg(scan)};
}

}  // namespace tavorin
