/*
 * Hooks a ScannerTrigger into the app's ops callbacks, one passing on key text and one passing on
 * the end of a scan.
 */
#include "printing/ui/scanner_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>

#include "core/ui/sticker_app.h"
#include "printing/scanner_trigger.h"

namespace tavorin {

// Both callbacks hold references, so app and trigger must outlive any call made through app.ops.
void attach_scanner(StickerApp& app, ScannerTrigger& trigger) {
  app.ops.on_key = [&app, &trigger](QKeyEvent& e) {
    if (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter) return;  // taken by on_scan_complete
    if (is_text_field(QApplication::focusWidget())) return;
    if (app.notebook && app.notebook->currentWidget() == app.tab_label_builder) return;
    trigger.on_key(e.text());
  };
  app.ops.on_scan_complete = [&trigger] { trigger.on_scan_complete(); };
}

}  // namespace tavorin
