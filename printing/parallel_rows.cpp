/*
 * Cuts the rows into consecutive bands, runs the first on the calling thread and the others on new
 * threads, and joins them all before returning. fn runs on several bands at once and must not
 * throw.
 */
#include "printing/parallel_rows.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace tavorin {

namespace {
constexpr long long kWorkPerThread = 400000;  // below this, starting a thread costs more than it saves
constexpr unsigned kMaxThreads = 8;
}  // namespace

void parallel_rows(int rows, long long work_per_row, const std::function<void(int, int)>& fn) {
  if (rows <= 0) return;
  const long long total = static_cast<long long>(rows) * std::max(1LL, work_per_row);
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  // 1000 rows of work 2000 make 2,000,000, enough for 5 threads.
  const unsigned by_work = static_cast<unsigned>(std::max(1LL, total / kWorkPerThread));
  const unsigned n = std::min({hw, kMaxThreads, by_work, static_cast<unsigned>(rows)});
  if (n <= 1) {
    fn(0, rows);
    return;
  }
  std::vector<std::thread> workers;
  workers.reserve(n - 1);
  // Rounded up so no row is left over; 5 rows on 4 threads give bands of 2, 2 and 1, and the empty
  // fourth is skipped.
  const int band = (rows + int(n) - 1) / int(n);
  for (unsigned i = 1; i < n; ++i) {
    const int b = int(i) * band, e = std::min(rows, b + band);
    if (b < e) workers.emplace_back(fn, b, e);
  }
  fn(0, std::min(rows, band));
  for (auto& t : workers) t.join();
}

}  // namespace tavorin
