#pragma once
// Splits the rows of one bitmap operation across a few threads. The caller waits for all of them,
// so the operation stays one synchronous step of the UI thread; the threads touch only the pixels
// they are given.
#include <functional>

namespace tavorin {

// Calls fn(begin, end) over [0, rows) in bands; small jobs run on the calling thread alone.
void parallel_rows(int rows, long long work_per_row, const std::function<void(int, int)>& fn);

// Calls fn(0) .. fn(tasks - 1), each once, on the shared workers and the calling thread, whatever the
// size of the work. A task must not wait for another to start: on a busy pool they may run one by one.
void parallel_tasks(int tasks, const std::function<void(int)>& fn);

// While one lives, the passes this thread starts run on this thread alone: a page that is not wanted
// yet leaves the shared workers to the one that is.
class RowsOnThisThread {
 public:
  RowsOnThisThread();
  ~RowsOnThisThread();
  RowsOnThisThread(const RowsOnThisThread&) = delete;
  RowsOnThisThread& operator=(const RowsOnThisThread&) = delete;
};

}  // namespace tavorin
