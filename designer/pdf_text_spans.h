#pragma once
// The text of a PDF page as spans: runs of one font, size and colour within one line, with their box
// in points (top-left origin), in the page's reading order. Poppler's Qt binding gives word boxes
// only, so the spans come from its GLib binding, which also knows each character's style.
#include <QByteArray>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace tavorin {

struct PdfTextSpan {
  QString text;                  // as on the page, not trimmed
  QRectF box;                    // null when no character of the span had a box
  double size = 0;               // points; 0 when unknown
  QString font;                  // without a subset tag ("ABCDEF+"); empty when unknown or unnamed
  std::optional<quint32> color;  // 0xRRGGBB
};

// Throws DocumentReadError when the data is no PDF the reader opens, or has no such page.
std::vector<PdfTextSpan> pdf_text_spans(const QByteArray& pdf, int page_index);

}  // namespace tavorin
