#pragma once
// "Find Missing Image": searches nearby folders for a file of the missing image's name on a worker
// thread while the user may browse by hand; the chosen file becomes the sticker's image, and other
// stickers whose images went missing from the same folder are offered the same new folder.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/pin_check.h"
#include "printing/missing_image_remap.h"
#include "printing/missing_image_search.h"
#include "printing/ui/sticker_form.h"
#include "printing/ui/tool_dialogs.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tavorin {

// The browse dialog's filters, in order.
QStringList locate_image_filters();

class FindMissingImageDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int LIST_ROWS = 8;
  static constexpr int LIST_CHARS = 72;
  static constexpr int PROGRESS_MS = 250;

  struct Setup {
    QString missing_path;
    MissingImageSearchInput search;
    QString data_dir;
    ToolDialogs dialogs = ToolDialogs::standard();
    // Takes a path; false keeps the dialog open (the write was refused or failed).
    std::function<bool(const QString& path)> take;
    std::function<void(const QString& folder)> browsed_folder;  // a file chosen by hand
  };
  FindMissingImageDialog(QWidget* parent, Setup setup);
  ~FindMissingImageDialog() override;

  QListWidget* list() const { return list_; }
  QLabel* status() const { return status_; }
  QPushButton* use_button() const { return use_; }
  QPushButton* browse_button() const { return browse_; }
  QPushButton* cancel_button() const { return cancel_; }
  bool searching() const { return searching_; }
  // The path taken, once one was.
  const std::optional<QString>& taken() const { return taken_; }

  void use_selected();
  void browse();

 signals:
  void search_finished();

 private:
  struct Channel;
  void start_search();
  void show_results(const QStringList& found);
  void show_progress();
  void take(const QString& path);

  Setup setup_;
  std::shared_ptr<Channel> channel_;
  QListWidget* list_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* use_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer progress_timer_;
  bool searching_ = false;
  std::optional<QString> taken_;
};

// What the finder needs of the program beyond the sticker form.
struct MissingImageContext {
  QWidget* parent = nullptr;
  ToolDialogs dialogs = ToolDialogs::standard();
  std::function<std::optional<QString>()> last_browse_dir;
  std::function<void(const QString& folder)> set_last_browse_dir;
  std::function<QString()> data_dir;
  PinCheck* pin = nullptr;  // asked before a sticker is written; none: nothing is asked
  // Every sticker with an image path, and the write of new paths in one transaction (throws DbError).
  std::function<std::vector<StickerImagePath>()> read_image_paths;
  std::function<void(const std::vector<std::pair<std::int64_t, QString>>&)> write_image_paths;
  std::function<int(QDialog&)> exec_modal;  // runs the dialog; exec() when empty
};

class MissingImageFinder {
 public:
  MissingImageFinder(StickerForm& form, MissingImageContext context) : form_(form), ctx_(std::move(context)) {}

  // The form's "🔍 Find..." button; nothing without an image path in the form.
  void _find_missing_image();
  // The offer to point other stickers whose images went missing from old_path's folder at
  // new_path's folder. pin_asked: the gate already allowed this road's write.
  void _try_resolve_other_missing(const QString& old_path, const QString& new_path, bool pin_asked = false);

 private:
  bool take_path(const QString& path, bool* pin_asked);

  StickerForm& form_;
  MissingImageContext ctx_;
};

}  // namespace tavorin
