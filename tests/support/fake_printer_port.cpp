/*
 * Answers printer calls from queues and accepted jobs held in memory. A submission passes the
 * queue check, then for rasters the size check, then refusal(), and is stored only if it passes
 * them all. An unreachable port gives submissions and page queries the same error as an unknown
 * queue.
 */
#include "support/fake_printer_port.h"

namespace tavorin::test {

FakePrinterPort& FakePrinterPort::add_queue(const QString& name, PrintablePage page) {
  for (auto& [queue, known] : queues_) {
    if (queue == name) {
      known = page;
      return *this;
    }
  }
  queues_.emplace_back(name, page);
  return *this;
}

void FakePrinterPort::fail_jobs_after(int accepted, const QString& error) {
  fail_after_ = accepted;
  fail_error_ = error;
}

// The pointer leads into queues_, so it must not be kept across an add_queue that may grow the
// vector.
const PrintablePage* FakePrinterPort::find(const QString& queue) const {
  for (const auto& [name, page] : queues_) {
    if (name == queue) return &page;
  }
  return nullptr;
}

std::optional<QString> FakePrinterPort::refusal() {
  // Counts every job in `jobs`, also those stored before the limit was set: with 2 stored and a
  // limit of 3, one more gets through. Refused jobs are not stored, so the refusals go on.
  if (fail_after_ && int(jobs.size()) >= *fail_after_) return fail_error_;
  return std::nullopt;
}

QStringList FakePrinterPort::list_printers() {
  QStringList names;
  if (!reachable_) return names;
  for (const auto& q : queues_) names << q.first;
  return names;
}

PageResult FakePrinterPort::printable_page(const QString& queue) {
  ++page_queries;
  const PrintablePage* page = reachable_ ? find(queue) : nullptr;
  if (!page) return {{}, UNKNOWN_QUEUE};
  return {*page, {}};
}

PortResult FakePrinterPort::submit_raster(const QString& queue, const QString& title, const QImage& page,
                                          const QString& job_uuid) {
  const PrintablePage* p = reachable_ ? find(queue) : nullptr;
  if (!p) return {UNKNOWN_QUEUE};
  if (page.width() != p->width || page.height() != p->height) return {QStringLiteral("wrong page size")};
  if (auto error = refusal()) return {*error};
  jobs.push_back({queue, title, page, {}, job_uuid});
  // The id is the new size of `jobs`, so the first job gets 1.
  return {{}, int(jobs.size())};
}

PortResult FakePrinterPort::submit_file(const QString& queue, const QString& title, const QString& path,
                                        const QString& job_uuid) {
  if (!reachable_ || !find(queue)) return {UNKNOWN_QUEUE};
  if (auto error = refusal()) return {*error};
  jobs.push_back({queue, title, {}, path, job_uuid});
  return {{}, int(jobs.size())};
}

JobLookup FakePrinterPort::find_job(const QString& queue, const QString& job_uuid) {
  if (!reachable_) return JobLookup::Unknown;
  // An empty uuid matches nothing, even though untagged jobs are stored with one.
  for (const Job& j : jobs)
    if (j.queue == queue && !job_uuid.isEmpty() && j.uuid == job_uuid) return JobLookup::Found;
  return JobLookup::NotFound;
}

}  // namespace tavorin::test
