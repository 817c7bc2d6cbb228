#pragma once
// A private CUPS scheduler for one test: its own ServerRoot, state, cache, spool and log in a temporary
// folder, reached through a Unix socket that CUPS_SERVER points at while it runs (start() up to stop()).
// Its queues use real CUPS drivers; a small backend at the end of each writes what the printer would
// get to a file per queue, overwritten by every job. The scheduler is the oracle: jobs, their names
// and states are read back with ipptool.
//
//   CupsdHarness cupsd;                       // the label queue and the PWG queue below
//   ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
//   CupsPrinterPort port(cupsd.socket_path()); // or printer_port(), which follows CUPS_SERVER
//   ... print ...
//   ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 3));
//   cupsd.jobs(CupsdHarness::LABEL_QUEUE);     // ids, names, states
//   decode_zpl_graphic(cupsd.output(CupsdHarness::LABEL_QUEUE), 812);  // the last label's dots
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace tavorin::test {

class CupsdHarness {
 public:
  struct Queue {
    QString name;
    QString driver;       // a drv:/// driver URI
    QStringList options;  // lpadmin -o defaults, e.g. "PageSize=w288h432"
  };
  struct Job {
    int id = 0;
    QString name;
    QString state;  // "completed", "aborted", "processing" ...
  };

  // Zebra ZPL label printer (the driver CUPS ships), 203 dpi, 4 x 6 in: 812 x 1218 dots.
  static inline const QString LABEL_QUEUE = QStringLiteral("tv_label");
  static inline const QString LABEL_DRIVER = QStringLiteral("drv:///sample.drv/zebra.ppd");
  // The PWG raster driver of cups-filters, 300 dpi, 4 x 6 in: 1200 x 1800 dots.
  static inline const QString PWG_QUEUE = QStringLiteral("tv_pwg");
  static inline const QString PWG_DRIVER = QStringLiteral("drv:///cupsfilters.drv/pwgrast.ppd");
  static std::vector<Queue> standard_queues();

  explicit CupsdHarness(std::vector<Queue> queues = standard_queues());
  ~CupsdHarness();
  CupsdHarness(const CupsdHarness&) = delete;
  CupsdHarness& operator=(const CupsdHarness&) = delete;

  // Starts the scheduler and adds the queues; false with error() telling why.
  bool start();
  void stop();
  bool running() const;
  QString error() const { return error_; }

  QString socket_path() const;
  bool add_queue(const Queue& queue);
  QString output_path(const QString& queue) const;
  QByteArray output(const QString& queue) const;  // what the queue's driver wrote for its last job

  // Job ids of a queue, which = "completed", "not-completed" or "all".
  std::vector<int> job_ids(const QString& queue, const QString& which = QStringLiteral("completed")) const;
  // The jobs with their names and states, as the scheduler reports them one by one.
  std::vector<Job> jobs(const QString& queue, const QString& which = QStringLiteral("all")) const;
  // Waits until the queue has count completed jobs and none still pending.
  bool wait_for_jobs(const QString& queue, int count, int timeout_ms = 20000) const;

  // Runs a CUPS client program (lpstat, lp ...) against this scheduler.
  int run_client(const QString& program, const QStringList& args, QString* out = nullptr,
                 QString* err = nullptr) const;
  QString error_log_tail(int lines = 40) const;

 private:
  bool write_config();
  bool wait_until_listening(int timeout_ms);
  QString printer_uri(const QString& queue) const;
  QString ipptool(const QString& test_file, const QString& uri, const QStringList& defines) const;

  std::vector<Queue> queues_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<QProcess> cupsd_;
  QString error_;
  QByteArray old_server_;
  bool had_server_ = false;
  bool server_set_ = false;
};

// The printer dots of a Zebra ZPL job (the ~DG graphic rastertolabel writes), one pixel per dot, black
// where the printer burns a dot. A null image when the data is not such a job.
QImage decode_zpl_graphic(const QByteArray& zpl, int width_dots);

// The first page of a PWG raster stream as a bitmap, black where the page is black.
QImage decode_pwg_raster(const QByteArray& data);

}  // namespace tavorin::test
