/*
 * Passes kit print calls on to one KitPrinting object, which is put together here from the printer
 * port, a message reporter, the app's preferences and a PIN question asked of the app. Completed
 * scans from the trigger reach that same object.
 */
#include "printing/ui/kit_print_station.h"

#include <QMainWindow>

#include "core/ui/sticker_app.h"
#include "printing/ui/message_box_reporter.h"

namespace tavorin {

namespace {
const QString STATION_NAME = QStringLiteral("kit_print_station");

}  // namespace

bool require_kit_print_pin(StickerApp& app, const QString& action) { return app._require_pin(action); }

KitPrintStation::KitPrintStation(StickerApp& app, PrinterPort& port, MessageReporter* messages) : QObject(&app) {
  setObjectName(STATION_NAME);
  // A reporter passed in stays the caller's. The fallback is owned here and declared before
  // printing_, so it is destroyed after the object that was given it.
  if (!messages) {
    own_messages_ = std::make_unique<MessageBoxReporter>(app.root());
    messages = own_messages_.get();
  }
  printing_ = std::make_unique<KitPrinting>(port, *messages, app.preferences(),
                                            [&app](const QString& action) { return require_kit_print_pin(app, action); });
  connect(&trigger_, &ScannerTrigger::scanned, this, [this](const QString& scan) { printing_->on_scan_complete(scan); });
}

KitPrintStation::~KitPrintStation() = default;

void KitPrintStation::_do_print_kit(const KitToPrint& kit, bool silent, const QString& source) {
  printing_->_do_print_kit(kit, silent, source);
}

void KitPrintStation::print_kit(const KitSelection& selection, const QString& print_quantity_text) {
  printing_->print_kit(selection, print_quantity_text);
}

void KitPrintStation::_print_kit_silent(std::int64_t copies, const KitSelection& selection) {
  printing_->_print_kit_silent(copies, selection);
}

}  // namespace tavorin
