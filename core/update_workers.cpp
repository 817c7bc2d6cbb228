/*
 * Runs each job on its own thread and lists the threads in a registry that is a child of the
 * application object, created at the first start. Stopping raises one shared flag, waits for the
 * listed threads and lowers the flag again, so new jobs can run afterwards. Results travel back
 * through post, which queues a function on the application's thread.
 */
#include "core/update_workers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <vector>

namespace tavorin {

namespace {
std::atomic<bool> g_stopping{false};

// Lives as a child of the application, so the workers are stopped before it goes away.
class Registry : public QObject {
 public:
  explicit Registry(QObject* parent) : QObject(parent) {
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [] { UpdateWorkers::stop_all(); });
  }
  // Covers an application destroyed without aboutToQuit having been emitted; after a normal quit
  // the list is usually empty by now.
  ~Registry() override { stop_and_join(); }

  void add(QThread* t) {
    QMutexLocker lock(&mutex);
    threads.push_back(t);
  }
  void stop_and_join() {
    g_stopping = true;
    // Waits without limit, so a job that ignores the flag holds up the program's exit.
    join(QDeadlineTimer::Forever);
    g_stopping = false;
  }
  bool join(QDeadlineTimer deadline) {
    // The list is taken out under the lock and waited on without it, so a slow worker does not
    // block add or count. Threads that miss the deadline are put back.
    std::vector<QThread*> all;
    {
      QMutexLocker lock(&mutex);
      all.swap(threads);
    }
    bool done = true;
    std::vector<QThread*> left;
    for (QThread* t : all) {
      // The deadline is a fixed moment shared by all threads: with 500 ms and three busy workers
      // the whole call takes about 500 ms, not 1500.
      if (t->wait(deadline)) {
        delete t;
      } else {
        done = false;
        left.push_back(t);
      }
    }
    QMutexLocker lock(&mutex);
    threads.insert(threads.end(), left.begin(), left.end());
    return done;
  }
  int count() {
    QMutexLocker lock(&mutex);
    int n = 0;
    for (QThread* t : threads) n += t->isFinished() ? 0 : 1;
    return n;
  }
  // Finished threads are deleted as new ones come, so the list stays short.
  void reap() {
    QMutexLocker lock(&mutex);
    std::erase_if(threads, [](QThread* t) {
      if (!t->isFinished()) return false;
      t->wait();
      delete t;
      return true;
    });
  }

  QMutex mutex;
  std::vector<QThread*> threads;
};

// The pointer clears itself when the application deletes the registry, so a later application gets
// a new one. Callers that only stop, wait or count use this reference and never create a registry.
QPointer<Registry>& registry_ref() {
  static QPointer<Registry> r;
  return r;
}

Registry* registry() {
  QPointer<Registry>& r = registry_ref();
  if (!r && QCoreApplication::instance()) r = new Registry(QCoreApplication::instance());
  return r;
}
}  // namespace

void UpdateWorkers::start(Job job) {
  Registry* r = registry();
  if (!r) return;
  r->reap();
  QThread* t = QThread::create([job = std::move(job)] { job(g_stopping); });
  t->setObjectName(QStringLiteral("tv_update_worker"));
  r->add(t);
  t->start();
}

const std::atomic<bool>& UpdateWorkers::stopping() { return g_stopping; }

void UpdateWorkers::stop_all() {
  if (Registry* r = registry_ref()) r->stop_and_join();
}

bool UpdateWorkers::wait_idle(int timeout_ms) {
  Registry* r = registry_ref();
  return !r || r->join(QDeadlineTimer(timeout_ms));
}

void UpdateWorkers::post(std::function<void()> fn) {
  // Queued even when called on the application's own thread, so fn never runs inside post.
  if (QCoreApplication* a = QCoreApplication::instance()) QMetaObject::invokeMethod(a, std::move(fn), Qt::QueuedConnection);
}

int UpdateWorkers::running() {
  Registry* r = registry_ref();
  return r ? r->count() : 0;
}

}  // namespace tavorin
