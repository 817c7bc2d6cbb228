#pragma once
// The keyboard-wedge scanner: printable keys collect into a buffer; 100 ms of quiet, or Return, takes the
// buffer as one scan.
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

namespace tavorin {

inline constexpr int SCAN_IDLE_MS = 100;

class ScannerTrigger : public QObject {
  Q_OBJECT
 public:
  explicit ScannerTrigger(QObject* parent = nullptr);

  // A key that produced text: printable characters (blank included) are appended and restart the idle
  // timer; control characters and empty text leave buffer and timer alone.
  void on_key(const QString& text);
  // Return, or the idle timer: the trimmed buffer becomes one scan (an empty one is dropped).
  void on_scan_complete();

  const QString& scan_buffer() const { return scan_buffer_; }
  bool collecting() const { return scan_timer_.isActive(); }

  static bool is_printable(const QString& text);

 signals:
  void scanned(const QString& barcode);

 private:
  QString scan_buffer_;
  QTimer scan_timer_;
};

// The scan's warning when no kit has the barcode; none with the global lock on.
struct ScanMiss {
  QString title;
  QString text;
};
std::optional<ScanMiss> scan_miss_message(const QString& scan, bool global_lock);

}  // namespace tavorin
