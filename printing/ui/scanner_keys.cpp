/*
 * Wires two key signals to the scanner: one ends a scan, the other passes on key text that clears
 * three checks.
 */
#include "printing/ui/scanner_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>

#include "core/ui/sticker_app.h"
#include "printing/scanner_trigger.h"

namespace tavorin {

void attach_scanner(StickerApp& app, ScannerTrigger& trigger) {
  // Qt drops this connection when either the app or the trigger is destroyed, so the captured
  // references cannot dangle.
  QObject::connect(&app, &StickerApp::key_pressed, &trigger, [&app, &trigger](QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;  // taken by return_pressed
    if (is_text_field(QApplication::focusWidget())) return;
    if (app.notebook() && app.notebook()->currentWidget() == app.page(StickerApp::Page::LabelBuilder)) return;
    trigger.on_key(e->text());
  });
  QObject::connect(&app, &StickerApp::return_pressed, &trigger, [&trigger] { trigger.on_scan_complete(); });
}

}  // namespace tavorin
