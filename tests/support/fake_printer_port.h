#pragma once
// A PrinterPort that keeps its jobs in memory: queues with a printable page each, and a failure that
// can be set to strike after a number of accepted jobs.
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "platform/printer_port.h"

namespace tavorin::test {

class FakePrinterPort : public PrinterPort {
 public:
  struct Job {
    QString queue;
    QString title;
    QImage page;   // raster jobs
    QString file;  // file jobs
    QString uuid;  // the tag the job was handed over with
  };
  // What CUPS answers for a queue it does not know.
  static inline const QString UNKNOWN_QUEUE = QStringLiteral("The printer or class does not exist.");

  // Adds a queue, or gives a known one another printable page (a driver set to another resolution).
  FakePrinterPort& add_queue(const QString& name, PrintablePage page = {812, 1218, 203, 203});
  void set_reachable(bool reachable) { reachable_ = reachable; }
  // Every job after the first `accepted` ones is refused with error.
  void fail_jobs_after(int accepted, const QString& error);

  QStringList list_printers() override;
  PageResult printable_page(const QString& queue) override;
  PortResult submit_raster(const QString& queue, const QString& title, const QImage& page,
                           const QString& job_uuid = {}) override;
  PortResult submit_file(const QString& queue, const QString& title, const QString& path,
                         const QString& job_uuid = {}) override;
  JobLookup find_job(const QString& queue, const QString& job_uuid) override;

  std::vector<Job> jobs;
  int page_queries = 0;

 private:
  const PrintablePage* find(const QString& queue) const;
  std::optional<QString> refusal();

  std::vector<std::pair<QString, PrintablePage>> queues_;
  bool reachable_ = true;
  std::optional<int> fail_after_;
  QString fail_error_;
};

}  // namespace tavorin::test
