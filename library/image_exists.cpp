#include "library/image_exists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <utility>

namespace tavorin {

namespace {
// The names in one folder. A folder that lists nothing and cannot be read may still let its files be
// reached by name: then each file is asked on its own.
void check_folder(const QString& dir, const QStringList& paths, ImageExistsMap& out) {
  const QDir d(dir);
  if (!d.exists()) {
    for (const QString& p : paths) out.insert(p, false);
    return;
  }
  // Without QDir::System broken links are left out, as a file whose target is gone is missing.
  const QStringList names = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  if (names.isEmpty()) {
    const bool readable = QFileInfo(dir).isReadable();
    for (const QString& p : paths) out.insert(p, !readable && QFileInfo::exists(p));
    return;
  }
  const QSet<QString> present(names.begin(), names.end());
  for (const QString& p : paths) out.insert(p, present.contains(p.mid(p.lastIndexOf(QLatin1Char('/')) + 1)));
}
}  // namespace

ImageExistsMap check_images_exist(const QStringList& paths) {
  QHash<QString, QStringList> by_folder;
  ImageExistsMap out;
  out.reserve(paths.size());
  for (const QString& p : paths) {
    if (p.isEmpty() || out.contains(p)) continue;
    // Split on the last separator as text: the folder is listed by the system, which resolves "..".
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0 || slash == p.size() - 1 || QDir::isRelativePath(p)) {
      // The root folder itself, a path ending in a separator, or one relative to the working folder.
      out.insert(p, QFileInfo::exists(p));
      continue;
    }
    out.insert(p, false);  // placeholder, so a repeated path is grouped once
    by_folder[p.left(slash)] << p;
  }
  for (auto it = by_folder.cbegin(); it != by_folder.cend(); ++it) check_folder(it.key(), it.value(), out);
  return out;
}

namespace {
// The answer travels through the application object, which outlives every worker; whether context is
// still there is asked only on the main thread, where it lives.
void deliver_on_main_thread(const QPointer<QObject>& guard, std::function<void(ImageExistsMap)> done,
                            ImageExistsMap answers) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app, [guard, done = std::move(done), answers = std::move(answers)]() mutable {
        if (guard) done(std::move(answers));
      },
      Qt::QueuedConnection);
}
}  // namespace

void start_image_exists_check(QObject* context, const QStringList& paths, std::function<void(ImageExistsMap)> done) {
  QPointer<QObject> guard(context);
  QThreadPool::globalInstance()->start([guard, paths, done = std::move(done)]() mutable {
    deliver_on_main_thread(guard, std::move(done), check_images_exist(paths));
  });
}

std::shared_ptr<ImageCheckInFlight> ImageCheckInFlight::start(const QStringList& paths) {
  auto check = std::make_shared<ImageCheckInFlight>();
  QThreadPool::globalInstance()->start([check, paths] { check->finish(check_images_exist(paths)); });
  return check;
}

void ImageCheckInFlight::finish(ImageExistsMap answers) {
  std::unique_lock lock(mutex_);
  if (!followed_) {
    answers_ = std::move(answers);
    lock.unlock();
    answered_.notify_all();
    return;
  }
  const QPointer<QObject> guard = context_;
  std::function<void(ImageExistsMap)> done = std::move(done_);
  lock.unlock();
  deliver_on_main_thread(guard, std::move(done), std::move(answers));
}

std::optional<ImageExistsMap> ImageCheckInFlight::wait_for(int ms) {
  std::unique_lock lock(mutex_);
  answered_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return answers_.has_value() || followed_; });
  return answers_;
}

std::optional<ImageExistsMap> ImageCheckInFlight::take_or_follow(QObject* context,
                                                                 std::function<void(ImageExistsMap)> done) {
  const std::lock_guard lock(mutex_);
  if (answers_) return std::exchange(answers_, std::nullopt);
  followed_ = true;
  context_ = context;
  done_ = std::move(done);
  return std::nullopt;
}

bool ImageExistsCache::replace(ImageExistsMap answers) {
  bool changed = !pending_;
  if (pending_) {
    for (auto it = answers.cbegin(); it != answers.cend() && !changed; ++it)
      changed = *it != provisional_.value(it.key(), true);
  }
  map_ = std::move(answers);
  provisional_.clear();
  pending_ = false;
  return changed;
}

bool ImageExistsCache::exists(const QString& path) {
  const auto it = map_.constFind(path);
  if (it != map_.cend()) return *it;
  if (pending_) return provisional_.value(path, true);
  const bool there = QFileInfo::exists(path);
  map_.insert(path, there);
  return there;
}

}  // namespace tavorin
