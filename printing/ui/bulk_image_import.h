#pragma once
// "Bulk Import Images...": picks the files, proposes a row for each and shows the review dialog, whose
// Import stores the stickers. The window's shared state (the last browse folder, the PIN gate, the
// printer list, the announcement that the library changed) comes from the shell.
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "printing/bulk_import.h"
#include "platform/printer_port.h"
#include "printing/message_reporter.h"

class QWidget;

namespace tavorin {

class Preferences;
class StickerApp;

class BulkImageImport : public QObject {
  Q_OBJECT
 public:
  // Answers the chosen files, or nothing when the dialog was cancelled; tests answer in its place.
  using PickFiles = std::function<QStringList(QWidget* parent, const QString& title, const QString& start_dir,
                                              const QString& filters)>;
  static QStringList pick_with_file_dialog(QWidget* parent, const QString& title, const QString& start_dir,
                                           const QString& filters);

  // port: the printers a proposal may name.
  BulkImageImport(StickerApp& app, Preferences& prefs, PrinterPort& port, std::shared_ptr<MessageReporter> messages,
                  PickFiles pick = pick_with_file_dialog);

  void bulk_import_images();
  void _show_bulk_import_dialog(const std::vector<BulkProposal>& proposals, const QStringList& printers);

 private:
  StickerApp& app_;
  Preferences& prefs_;
  PrinterPort& port_;
  std::shared_ptr<MessageReporter> messages_;
  PickFiles pick_;
};

}  // namespace tavorin
