/*
 * Runs a bulk import from the PIN gate to the closing message. bulk_import_images picks the files,
 * reads the library and turns the files into proposals while a progress window is up, then hands
 * them to _show_bulk_import_dialog, where the stickers are stored from the dialog's callback. A
 * refused PIN, an empty pick, a cancelled progress or a rejected dialog each end the run early.
 */
#include "printing/ui/bulk_image_import.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>

#include "core/db.h"
#include "core/ui/sticker_app.h"
#include "printing/ui/bulk_import_dialog.h"
#include "printing/ui/work_progress.h"

namespace tavorin {

namespace {
const QString IMPORT_FAILED = QStringLiteral("Import Failed");
}

QStringList BulkImageImport::pick_with_file_dialog(QWidget* parent, const QString& title, const QString& start_dir,
                                                   const QString& filters) {
  return QFileDialog::getOpenFileNames(parent, title, start_dir, filters);
}

BulkImageImport::BulkImageImport(StickerApp& app, Preferences& prefs, PrinterPort& port,
                                 std::shared_ptr<MessageReporter> messages, PickFiles pick)
    : QObject(&app), app_(app), prefs_(prefs), port_(port), messages_(std::move(messages)), pick_(std::move(pick)) {}

void BulkImageImport::bulk_import_images() {
  if (!app_._require_pin(PIN_ACTION_SAVE_STICKER)) return;
  const QString filters = QStringLiteral("Image files (%1);;All files (*)").arg(BULK_IMAGE_PATTERNS);
  const QStringList files = pick_(app_.root(), BULK_PICK_TITLE, prefs_.last_browse_dir.value_or(QString()), filters);
  if (files.isEmpty()) return;
  // Remembered as soon as files are picked, so the folder stays even when the import is cancelled
  // later.
  prefs_.last_browse_dir = QFileInfo(files.front()).absolutePath();

  std::vector<BulkProposal> proposals;
  QStringList printers = port_.list_printers();
  try {
    const BulkLibrary library = read_bulk_library();
    WorkProgress progress(app_.root(), QStringLiteral("Bulk Import Images"), QStringLiteral("Reading the images\u2026"));
    // The cast avoids integer division: 3 of 12 images gives 0.25, not 0.
    proposals = build_proposals(files, library, printers, plain_image_size,
                                [&](int done, int total) { return progress.step(double(done) / total); });
    // A cancel drops whatever was proposed so far instead of showing the dialog.
    if (progress.cancelled()) return;
  } catch (const std::exception& e) {
    messages_->error(IMPORT_FAILED,
                     QStringLiteral("Could not read the sticker library:\n%1").arg(QString::fromUtf8(e.what())));
    return;
  }
  _show_bulk_import_dialog(proposals, printers);
}

void BulkImageImport::_show_bulk_import_dialog(const std::vector<BulkProposal>& proposals,
                                               const QStringList& printers) {
  BulkImportResult result;
  // The callback fills result by reference, so result is declared before the dialog and outlives
  // it.
  BulkImportDialog dialog(app_.root(), proposals, printers, [&](const std::vector<BulkRow>& rows) {
    try {
      result = insert_bulk_stickers(rows);
      return true;
    } catch (const std::exception& e) {
      // Nothing of the import is stored; the dialog stays open for another try.
      messages_->error(IMPORT_FAILED,
                       QStringLiteral("Could not import the images:\n%1").arg(QString::fromUtf8(e.what())));
      return false;
    }
  });
  if (app_.exec_modal(dialog) != QDialog::Accepted) return;
  // Announced only after the dialog was accepted, so listeners that reload find the new stickers
  // already stored.
  emit app_.library_changed();
  messages_->information(QStringLiteral("Import Complete"), bulk_import_message(result));
}

}  // namespace tavorin
