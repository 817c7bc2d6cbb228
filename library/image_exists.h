#pragma once
// Whether each sticker's image file is there, asked once per load. A folder is listed once for all of
// its files, so a slow network share costs one round trip per folder, not one per sticker; the check
// touches no database and no widget, so it may run on a worker thread.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>

class QObject;

namespace tavorin {

using ImageExistsMap = QHash<QString, bool>;

// Every non-empty path of paths, once, to whether that file exists.
ImageExistsMap check_images_exist(const QStringList& paths);

// Runs check_images_exist on the global thread pool and hands the answer to done on the main thread,
// through its event loop. Nothing is delivered when context (a main-thread object) is gone by then.
void start_image_exists_check(QObject* context, const QStringList& paths, std::function<void(ImageExistsMap)> done);

// A check begun before anyone waits for its answers (start-up begins it as soon as the list is read, while
// the window is still built). It runs on the global thread pool and is never waited for: a share that
// hangs holds up no one.
class ImageCheckInFlight {
 public:
  static std::shared_ptr<ImageCheckInFlight> start(const QStringList& paths);
  // On the main thread, once: the answers if they are in. Otherwise nothing, and done gets them on the
  // main thread when they come, unless context is gone by then.
  std::optional<ImageExistsMap> take_or_follow(QObject* context, std::function<void(ImageExistsMap)> done);
  // On any thread: the answers if they come within ms (they stay there for take_or_follow).
  std::optional<ImageExistsMap> wait_for(int ms);

 private:
  void finish(ImageExistsMap answers);

  std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<ImageExistsMap> answers_;
  bool followed_ = false;
  QPointer<QObject> context_;
  std::function<void(ImageExistsMap)> done_;
};

// `_img_exists_cache`: the answers of the last load; a path the load did not see is tested on the spot
// and remembered.
class ImageExistsCache {
 public:
  // Takes the answers of a load. Returns whether any of them differs from what was shown while they were
  // pending, that is whether rows drawn meanwhile must be drawn again.
  bool replace(ImageExistsMap answers);
  // While a worker checks the paths, a path keeps the answer of the load before (a path new since then
  // counts as present) and is not tested on the UI thread; the answers arrive through replace().
  void set_pending() {
    provisional_ = std::move(map_);
    map_.clear();
    pending_ = true;
  }
  bool pending() const { return pending_; }
  bool exists(const QString& path);
  // Whether the row shows "⚠": a path is set and its file is missing.
  bool missing(const QString& path) { return !path.isEmpty() && !exists(path); }
  const ImageExistsMap& answers() const { return map_; }

 private:
  ImageExistsMap map_;
  ImageExistsMap provisional_;  // the answers shown while new ones are pending
  bool pending_ = false;
};

}  // namespace tavorin
