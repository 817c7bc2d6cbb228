#pragma once
// The six archive commands of the "Database Tools" menu: export the selected or all stickers or kits to
// a .tvpak file, and import a sticker or kit archive. Long work shows its progress and can be cancelled;
// nothing half written is kept.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "printing/message_reporter.h"

class QWidget;

namespace tavorin {

class Preferences;
class StickerApp;

// The file choosers of the commands; tests answer in their place. An empty answer is a cancel.
struct ArchiveFileDialogs {
  std::function<QString(QWidget*parent, const QString&title)> save_path, open_path;
  static ArchiveFileDialogs file_dialogs();
};

class ArchiveCommands : public QObject {
  Q_OBJECT
 public:
  // The ids of the selected sticker or kit rows of their tree (folder rows left out).
  using Selection = std::function<std::vector<std::int64_t>()>;

  ArchiveCommands(StickerApp& app, const Preferences& prefs, std::shared_ptr<MessageReporter> messages,
                  Selection selected_stickers, Selection selected_kits, ArchiveFileDialogs files = ArchiveFileDialogs::file_dialogs());

  void export_stickers();
  void export_all_stickers();
  void import_stickers();
  void export_kits();
  void export_all_kits();
  void import_kits();

 private:
  using Build = std::function<int(const QString& target, const std::function<bool(double)>& progress)>;
  void write_archive(const QString& title, const QString& noun, const Build& build);
  template <typename Rows>
  void export_all(const QString& title, const QString& noun, const QString& none_found,
                  Rows (*read)(const std::optional<std::vector<std::int64_t>>&),
                  int (*build)(const Rows&, const QString&, const std::function<bool(double)>&));
  template <typename Import, typename Message>
  void read_archive(const QString& pin_action, const QString& title, Import import, Message message);

  StickerApp& app_;
  const Preferences& prefs_;
  std::shared_ptr<MessageReporter> messages_;
  Selection selected_stickers_, selected_kits_;
  ArchiveFileDialogs files_;
};

}  // namespace tavorin
