#pragma once
// The worker threads of the update check and the installer download. A worker touches no database and
// no widget; it posts its results to the UI thread. When the program quits, every worker is told to
// stop (its transfer is aborted within a few milliseconds) and is waited for, so none outlives the
// objects it uses and none keeps the program alive.
#include <atomic>
#include <functional>

namespace tavorin {

class UpdateWorkers {
 public:
  using Job = std::function<void(const std::atomic<bool>& stopping)>;
  // Runs the job on a thread of its own. Needs a QCoreApplication.
  static void start(Job job);
  // The flag every worker's transfers watch.
  static const std::atomic<bool>& stopping();
  // Tells every worker to stop and waits for them (the program's quit; tests between cases).
  static void stop_all();
  // Waits until no worker runs (tests), at most timeout_ms; true when none is left.
  static bool wait_idle(int timeout_ms);
  static int running();
  // Posts fn to the UI thread's event loop; dropped when the application is gone.
  static void post(std::function<void()> fn);
};

}  // namespace tavorin
