#pragma once
// The printers of this machine: what the spooler lists, how large a queue's printable page is in its
// own dots, and handing it jobs. The print roads talk only to this interface, so tests can put a fake
// in its place and the CUPS code stays in one file.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace tavorin {

// A queue's printable area: its default media less the hardware margins, in device dots at its
// default resolution.
struct PrintablePage {
  int width = 0;   // dots across
  int height = 0;  // dots down
  int dpi_x = 0;
  int dpi_y = 0;
  bool valid() const { return width > 0 && height > 0; }
};

// What a spooler call gives back. error holds the spooler's own text when it refused; it is never
// empty on failure.
struct PortResult {
  QString error;
  int job_id = 0;
  bool ok() const { return error.isEmpty(); }
};

// Whether the spooler holds a job with a given tag: the answer for a job whose hand-over was cut off.
enum class JobLookup { Found, NotFound, Unknown };

struct PageResult {
  PrintablePage page;
  QString error;
  bool ok() const { return error.isEmpty(); }
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;

  // Queue names in the scheduler's order; empty when the scheduler cannot be asked.
  virtual QStringList list_printers() = 0;

  // The printable page of a queue; an error for a queue the scheduler does not know.
  virtual PageResult printable_page(const QString& queue) = 0;

  // One job of one page. page is two-level (a dot darker than mid-grey prints black) and exactly the
  // queue's printable size, one pixel per dot, so nothing downstream resamples or dithers it again.
  // job_uuid, when given ("urn:uuid:..."), is stored with the job, so find_job can tell later whether the
  // spooler took a job whose answer never arrived.
  virtual PortResult submit_raster(const QString& queue, const QString& title, const QImage& page,
                                   const QString& job_uuid = {}) = 0;

  // One job holding the file as it is; the queue's own filters print it.
  virtual PortResult submit_file(const QString& queue, const QString& title, const QString& path,
                                 const QString& job_uuid = {}) = 0;

  // Whether the queue holds (or held) a job submitted with job_uuid; Unknown when the spooler cannot be asked.
  virtual JobLookup find_job(const QString& queue, const QString& job_uuid) {
    (void)queue;
    (void)job_uuid;
    return JobLookup::Unknown;
  }
};

// The job name IPP allows: at most 255 bytes of UTF-8 without control characters. A longer title
// keeps its end, the file name of a path, and is cut between characters.
inline constexpr int IPP_NAME_MAX_BYTES = 255;
QByteArray ipp_job_title(const QString& title);

// The port the program prints through: CUPS unless a test installed another one.
PrinterPort& printer_port();

// Puts a port in place for as long as this object lives (tests); the previous one comes back after.
class ScopedPrinterPort {
 public:
  explicit ScopedPrinterPort(PrinterPort& port);
  ~ScopedPrinterPort();
  ScopedPrinterPort(const ScopedPrinterPort&) = delete;
  ScopedPrinterPort& operator=(const ScopedPrinterPort&) = delete;

 private:
  PrinterPort* previous_;
};

}  // namespace tavorin
