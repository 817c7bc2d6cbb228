#pragma once
// The kit print roads in the main window: its switches, message boxes over it, the PIN gate and the
// scanner, kept together as one child object of the window shell. The workbench feeds the scanner.
#include <QObject>
#include <memory>

#include "platform/printer_port.h"
#include "printing/kit_printing.h"
#include "printing/ui/kit_print_roads.h"
#include "printing/scanner_trigger.h"

namespace tavorin {

class StickerApp;

class KitPrintStation : public QObject, public KitPrintRoads {
  Q_OBJECT
 public:
  // messages: where the roads' boxes go; message boxes over the window when none is given.
  explicit KitPrintStation(StickerApp& app, PrinterPort& port = printer_port(), MessageReporter* messages = nullptr);
  ~KitPrintStation() override;

  KitPrinting& printing() { return *printing_; }
  ScannerTrigger& trigger() { return trigger_; }

  void _do_print_kit(const KitToPrint& kit, bool silent, const QString& source) override;
  void print_kit(const KitSelection& selection, const QString& print_quantity_text) override;
  void _print_kit_silent(std::int64_t copies, const KitSelection& selection) override;

 private:
  std::unique_ptr<MessageReporter> own_messages_;
  std::unique_ptr<KitPrinting> printing_;
  ScannerTrigger trigger_;
};

// The kit print gate. Every kit print road asks it with "print kit".
bool require_kit_print_pin(StickerApp& app, const QString& action);

}  // namespace tavorin
