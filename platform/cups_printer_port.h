#pragma once
// PrinterPort on CUPS through libcups. Each call opens its own connection to the scheduler, so a
// scheduler that restarts, or a test that points CUPS_SERVER elsewhere, is picked up at the next call.
#include <QString>
#include <memory>

#include "platform/printer_port.h"

namespace tavorin {

class CupsPrinterPort : public PrinterPort {
 public:
  // server: a host[:port] or the path of the scheduler's socket; empty means CUPS_SERVER, else what
  // libcups's own configuration names.
  explicit CupsPrinterPort(QString server = {});
  ~CupsPrinterPort() override;

  QStringList list_printers() override;
  PageResult printable_page(const QString& queue) override;
  PortResult submit_raster(const QString& queue, const QString& title, const QImage& page,
                           const QString& job_uuid = {}) override;
  PortResult submit_file(const QString& queue, const QString& title, const QString& path,
                         const QString& job_uuid = {}) override;
  JobLookup find_job(const QString& queue, const QString& job_uuid) override;

  // The MIME type raster jobs for this queue are sent as; empty for an unknown queue.
  QString raster_format(const QString& queue);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavorin
