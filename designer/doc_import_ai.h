#pragma once
// The Illustrator import. A PDF-based file goes to the linked PDF library (page 1 as a picture and
// its text spans as text elements), else to pdftoppm (picture only), else to Ghostscript; a
// PostScript-based file goes to Ghostscript straight away. Pages are rasterised near the size they
// take on the label, so no page size can ask for a huge bitmap.
#include <QString>

namespace tavorin {

inline const QString AI_EMPTY_TEXT = QStringLiteral("Empty document");
inline const QString AI_RENDER_FAILED_TEXT = QStringLiteral(
    "Could not render the Illustrator file.\n\n"
    "Install one of the following to enable .ai import:\n"
    "• Poppler's PDF library with text extraction (Debian packages libpoppler-qt6-3 and libpoppler-glib8)\n"
    "• pdftoppm together with Poppler (Debian package poppler-utils)\n"
    "• Ghostscript (gswin64c / gs must be on PATH)");

// The linked PDF library drawing page 1 for longer than the outside programs may run.
inline QString ai_timed_out_text(int timeout_ms) {
  return QStringLiteral("Could not render the Illustrator file.\n\nDrawing its first page took longer than %1 seconds "
                        "and was stopped.")
      .arg(timeout_ms / 1000.0);
}

}  // namespace tavorin
