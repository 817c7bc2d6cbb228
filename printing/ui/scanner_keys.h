#pragma once
// Joins the scanner to the main window's key dispatch.

namespace tavorin {

class ScannerTrigger;
class StickerApp;

// Every key press the window sees feeds the scanner, unless the focus is in a text field or the designer
// tab is showing; Return anywhere in the window takes the scan.
void attach_scanner(StickerApp& app, ScannerTrigger& trigger);

}  // namespace tavorin
