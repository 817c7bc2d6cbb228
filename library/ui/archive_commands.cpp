/*
 * Runs the export and import of sticker and kit archives, from the menu action to the closing
 * message box. An export gathers ids or rows, then goes through write_archive, which asks for a
 * target path, runs the build step under a progress window and reports the count. An import goes
 * through read_archive, which passes the PIN check, asks for a file, runs the import step and
 * emits library_changed on the app. The steps that differ are handed in as functions, so both
 * kinds of item share one handling of cancels and errors.
 */
#include "library/ui/archive_commands.h"

#include <QFileDialog>
#include <QMainWindow>

#include "core/app_paths.h"
#include "core/ui/sticker_app.h"
#include "library/archive_import.h"
#include "library/imported_images.h"
#include "library/sticker_archive.h"
#include "printing/ui/work_progress.h"

namespace tavorin {

namespace {
const QString NONE_SELECTED = QStringLiteral("None Selected");
const QString NOTHING_TO_EXPORT = QStringLiteral("Nothing to Export");
const QString IMPORT_FAILED = QStringLiteral("Import Failed");
const QString EXPORT_FAILED = QStringLiteral("Export Failed");
const QString STICKERS = QStringLiteral("sticker(s)");
const QString KITS = QStringLiteral("kit(s)");
const QString HOLD_CTRL = QStringLiteral("\n(Hold Ctrl or Shift to select multiple.)");

QStringList archive_filters() {
  return {QStringLiteral("%1 (*.%2)").arg(ARCHIVE_FILE_TYPE, ARCHIVE_SUFFIX), QStringLiteral("All files (*)")};
}

QString reason(const std::exception& e) { return QString::fromUtf8(e.what()); }
}  // namespace

ArchiveFileDialogs ArchiveFileDialogs::file_dialogs() {
  ArchiveFileDialogs d;
  d.save_path = [](QWidget* parent, const QString& title) {
    // A dialog object is built here because the static getSaveFileName takes no default suffix.
    // With the suffix set, a name typed without one gets it added.
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(ARCHIVE_SUFFIX);
    dialog.setNameFilters(archive_filters());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().front();
  };
  d.open_path = [](QWidget* parent, const QString& title) {
    return QFileDialog::getOpenFileName(parent, title, QString(), archive_filters().join(QStringLiteral(";;")));
  };
  return d;
}

// The app becomes the QObject parent, so it owns this object and deletes it. prefs_ is a bare
// reference whose target must live at least as long.
ArchiveCommands::ArchiveCommands(StickerApp& app, const Preferences& prefs, std::shared_ptr<MessageReporter> messages,
                                 Selection selected_stickers, Selection selected_kits, ArchiveFileDialogs files)
    : QObject(&app),
      app_(app),
      prefs_(prefs),
      messages_(std::move(messages)),
      selected_stickers_(std::move(selected_stickers)),
      selected_kits_(std::move(selected_kits)),
      files_(std::move(files)) {}

// build gets the chosen path and the progress callback and returns the number of items written,
// which goes into the closing message with noun. It runs before this method returns, so it may
// refer to the caller's locals.
void ArchiveCommands::write_archive(const QString& title, const QString& noun, const Build& build) {
  const QString target = files_.save_path(app_.root(), title);
  if (target.isEmpty()) return;
  int written = 0;
  // The progress window lives inside the try block, so it is destroyed before a message box opens.
  // Handlers are tried in order, so a cancel is met before the general one could report it as a
  // failure.
  try {
    WorkProgress progress(app_.root(), title, QStringLiteral("Writing the archive\u2026"));
    written = build(target, progress.callback());
  } catch (const ArchiveCancelled&) {
    return;  // the earlier file, if any, is untouched
  } catch (const std::exception& e) {
    messages_->error(EXPORT_FAILED, QStringLiteral("Could not export archive:\n%1").arg(reason(e)));
    return;
  }
  // The first arg() fills %1 with the number; the second fills %2 and %3 in one pass, so a path
  // that itself contains %3 is left as it is.
  messages_->information(QStringLiteral("Exported"),
                         QStringLiteral("Exported %1 %2 to:\n%3").arg(written).arg(noun, target));
}

template <typename Rows>
void ArchiveCommands::export_all(const QString& title, const QString& noun, const QString& none_found,
                                 Rows (*read)(const std::optional<std::vector<std::int64_t>>&),
                                 int (*build)(const Rows&, const QString&, const ArchiveProgress&)) {
  // The rows are read before the file chooser opens, so an empty library or a failed read ends the
  // command without asking for a path.
  Rows rows;
  try {
    rows = read(std::nullopt);
  } catch (const std::exception& e) {
    messages_->error(EXPORT_FAILED, QStringLiteral("Could not export archive:\n%1").arg(reason(e)));
    return;
  }
  if (rows.empty()) {
    messages_->warning(NOTHING_TO_EXPORT, none_found);
    return;
  }
  write_archive(title, noun,
                [&rows, build](const QString& target, const auto& progress) { return build(rows, target, progress); });
}

void ArchiveCommands::export_stickers() {
  const std::vector<std::int64_t> ids = selected_stickers_ ? selected_stickers_() : std::vector<std::int64_t>{};
  if (ids.empty()) {
    messages_->warning(NONE_SELECTED, QStringLiteral("Select one or more stickers in the list first.") + HOLD_CTRL);
    return;
  }
  // The ids are fixed here, before the file chooser opens, but the records are read inside the
  // build. A read that throws is thereby reported by write_archive's handlers.
  write_archive(QStringLiteral("Export Selected Stickers"), STICKERS,
                [ids](const QString& target, const auto& progress) {
                  return _build_archive(_get_stickers_for_export(ids), target, progress);
                });
}

void ArchiveCommands::export_all_stickers() {
  export_all(QStringLiteral("Export All Stickers"), STICKERS, QStringLiteral("No stickers found."),
             &_get_stickers_for_export, &_build_archive);
}

void ArchiveCommands::export_kits() {
  const std::vector<std::int64_t> ids = selected_kits_ ? selected_kits_() : std::vector<std::int64_t>{};
  if (ids.empty()) {
    messages_->warning(NONE_SELECTED, QStringLiteral("Select one or more kits in the list first.") + HOLD_CTRL);
    return;
  }
  write_archive(QStringLiteral("Export Selected Kits"), KITS, [ids](const QString& target, const auto& progress) {
    return _build_kit_archive(_get_kits_for_export(ids), target, progress);
  });
}

void ArchiveCommands::export_all_kits() {
  export_all(QStringLiteral("Export All Kits"), KITS, QStringLiteral("No kits found."), &_get_kits_for_export,
             &_build_kit_archive);
}

template <typename Import, typename Message>
void ArchiveCommands::read_archive(const QString& pin_action, const QString& title, Import import, Message message) {
  if (!app_._require_pin(pin_action)) return;
  const QString path = files_.open_path(app_.root(), title);
  if (path.isEmpty()) return;
  QString text;
  // KitDataMissing is caught ahead of std::exception so that a sticker archive given to the kit
  // import gets its own hint instead of the general text. The return in each handler skips
  // library_changed below.
  try {
    WorkProgress progress(app_.root(), title, QStringLiteral("Unpacking the images\u2026"));
    ArchiveImportOptions options;
    options.allow_duplicates = prefs_.import_allow_duplicates->get();
    options.images_dir = imported_images_dir_for(paths().DB_PATH);
    options.progress = progress.callback();
    text = message(import(path, options));
  } catch (const ArchiveCancelled&) {
    return;  // neither rows nor images of this import are kept
  } catch (const KitDataMissing&) {
    messages_->error(IMPORT_FAILED, QStringLiteral("This archive does not contain kit data.\n"
                                                   "Use 'Import Stickers' for sticker archives."));
    return;
  } catch (const std::exception& e) {
    messages_->error(IMPORT_FAILED, QStringLiteral("Could not import archive:\n%1").arg(reason(e)));
    return;
  }
  emit app_.library_changed();
  messages_->information(QStringLiteral("Imported"), text);
}

void ArchiveCommands::import_stickers() {
  read_archive(QStringLiteral("save sticker"), QStringLiteral("Import Stickers"), import_sticker_archive,
               sticker_import_message);
}

void ArchiveCommands::import_kits() {
  read_archive(QStringLiteral("save kit"), QStringLiteral("Import Kits"), import_kit_archive, kit_import_message);
}

}  // namespace tavorin
