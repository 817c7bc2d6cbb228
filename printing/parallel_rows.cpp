#include "printing/parallel_rows.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tavorin {

namespace {
constexpr long long kWorkPerThread = 400000;  // below this, handing out a band costs more than it saves
constexpr unsigned kMaxThreads = 8;
constexpr unsigned kBandsPerThread = 4;

// The bands of one call: how many are still out, and the first exception one of them threw.
struct Call {
  std::mutex m;
  std::condition_variable done;
  int open = 0;
  std::exception_ptr error;
};

struct Band {
  const std::function<void(int, int)>* fn;
  int begin, end;
  Call* call;
};

// Worker threads that live as long as the program: a page used to start and join a fresh set of threads
// for every pass, which cost more than some passes themselves. Several callers (pages made ahead on
// their own threads) share the workers; a caller runs bands itself while it waits, so a call never waits
// on workers that are all busy with other calls.
class BandPool {
 public:
  static BandPool& instance() {
    static BandPool* pool = new BandPool;  // never destroyed: workers may still be parked at exit
    return *pool;
  }

  unsigned workers() const { return unsigned(threads_.size()); }

  void run(const std::function<void(int, int)>& fn, int rows, unsigned n) {
    Call call;
    // Smaller bands than threads: a worker the system is slow to wake costs one small band, which the
    // caller and the others take over, not a whole share of the rows.
    const unsigned bands = std::min<unsigned>(unsigned(rows), n * kBandsPerThread);
    const int band = (rows + int(bands) - 1) / int(bands);
    {
      std::lock_guard<std::mutex> lock(m_);
      for (unsigned i = 1; i < bands; ++i) {
        const int b = int(i) * band, e = std::min(rows, b + band);
        if (b >= e) break;
        queue_.push_back({&fn, b, e, &call});
        ++call.open;
      }
    }
    for (unsigned i = 1; i < n; ++i) wake_.notify_one();
    execute({&fn, 0, std::min(rows, band), nullptr}, call);
    // Help with whatever is queued until this call's own bands are done.
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(call.m);
        if (call.open == 0) break;
      }
      Band next{};
      if (take(&next)) {
        finish(next);
        continue;
      }
      std::unique_lock<std::mutex> lock(call.m);
      call.done.wait(lock, [&] { return call.open == 0; });
      break;
    }
    if (call.error) std::rethrow_exception(call.error);
  }

 private:
  BandPool() {
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const unsigned n = std::min(hw, kMaxThreads) - 1;
    for (unsigned i = 0; i < n; ++i) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // fewer helpers; the callers do the rest
      }
    }
    for (auto& t : threads_) t.detach();
  }

  static void execute(const Band& b, Call& call) {
    try {
      (*b.fn)(b.begin, b.end);
    } catch (...) {
      std::lock_guard<std::mutex> lock(call.m);
      if (!call.error) call.error = std::current_exception();
    }
  }

  static void finish(const Band& b) {
    execute(b, *b.call);
    std::lock_guard<std::mutex> lock(b.call->m);
    if (--b.call->open == 0) b.call->done.notify_all();
  }

  bool take(Band* out) {
    std::lock_guard<std::mutex> lock(m_);
    if (queue_.empty()) return false;
    *out = queue_.front();
    queue_.pop_front();
    return true;
  }

  void work() {
    for (;;) {
      Band b{};
      {
        std::unique_lock<std::mutex> lock(m_);
        wake_.wait(lock, [&] { return !queue_.empty(); });
        b = queue_.front();
        queue_.pop_front();
      }
      finish(b);
    }
  }

  std::mutex m_;
  std::condition_variable wake_;
  std::deque<Band> queue_;
  std::vector<std::thread> threads_;
};

thread_local int rows_on_this_thread = 0;

}  // namespace

RowsOnThisThread::RowsOnThisThread() { ++rows_on_this_thread; }
RowsOnThisThread::~RowsOnThisThread() { --rows_on_this_thread; }

void parallel_rows(int rows, long long work_per_row, const std::function<void(int, int)>& fn) {
  if (rows <= 0) return;
  const long long total = static_cast<long long>(rows) * std::max(1LL, work_per_row);
  const unsigned by_work = static_cast<unsigned>(std::max(1LL, total / kWorkPerThread));
  unsigned n = std::min({kMaxThreads, by_work, static_cast<unsigned>(rows)});
  if (n > 1) n = rows_on_this_thread ? 1 : std::min(n, BandPool::instance().workers() + 1);
  if (n <= 1) {
    fn(0, rows);
    return;
  }
  BandPool::instance().run(fn, rows, n);
}

void parallel_tasks(int tasks, const std::function<void(int)>& fn) {
  if (tasks <= 0) return;
  const std::function<void(int, int)> each = [&fn](int b, int e) {
    for (int i = b; i < e; ++i) fn(i);
  };
  const unsigned n = rows_on_this_thread ? 1 : std::min(unsigned(tasks), BandPool::instance().workers() + 1);
  if (n <= 1) {
    each(0, tasks);
    return;
  }
  BandPool::instance().run(each, tasks, n);
}

}  // namespace tavorin
