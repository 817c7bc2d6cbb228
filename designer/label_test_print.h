#pragma once
// The designer's test print: the rendered label stretched over the printer's whole printable area,
// dithered to two levels like every other print road, one job per copy, and one history row for the
// copies the printer took. Also the texts and the preview of the Print Test Label dialog.
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "designer/label_design.h"
#include "platform/printer_port.h"
#include "printing/raster_job.h"

namespace tavorin {

inline const QString TEST_LABEL_DOC_NAME = QStringLiteral("Tavorin – Test Label");

// _lb_print_image: the label resized to exactly the printable width x height (Lanczos, aspect not
// kept), grey, Floyd-Steinberg to 1 bit, sent as max(1, qty) jobs. The run says how many copies the
// printer took and, when one was refused, why; the remaining copies are not sent. More than
// MAX_JOBS_PER_PRINT_ACTION copies send nothing, with the print roads' too_many_jobs_text. Each job is
// journaled in record, when given, before it is handed over and as the spooler answers.
RasterRun _lb_print_image(const QImage& pil_img, const QString& printer, std::int64_t qty,
                          PrinterPort& port = printer_port(), PrintAction* record = nullptr);

// What a test print is about: the sticker the design is linked to and the design's name as typed.
struct TestPrintLabel {
  QImage image;
  std::optional<std::int64_t> sticker_id;
  QString design_name;
};

// The print and its history row (source "label-builder-test") for the copies actually sent, also when
// a later copy failed, so the roll count keeps up with what came out of the printer. Through the main
// program's bridge each copy is journaled before it is sent, and a record the shared file cannot take
// now waits for the next chance, as on the sticker and kit roads.
RasterRun print_test_label(const TestPrintLabel& label, const QString& printer, std::int64_t copies,
                           PrinterPort& port = printer_port());

// The dialog's Print Now checks: the trimmed printer name, and the copies from a whole number (blanks
// and a sign allowed; raised to at least 1). A number beyond what a print run can count is refused
// like any other text that is not a quantity.
struct TestPrintRequest {
  QString printer;
  std::int64_t copies = 1;
  QString warning_title, warning_text;  // set when the request cannot be printed
  bool ok() const { return warning_title.isEmpty(); }
};
TestPrintRequest test_print_request(const QString& printer_text, const QString& quantity_text);

// The printer the dialog starts with: the remembered test printer while it is installed, else the
// first installed one, else none.
QString initial_test_printer(const QStringList& printers, const QString& remembered);

// "812 × 1218 dots  (4.00" × 6.00"  @ 203 dpi)".
QString test_print_caption(const LabelSettings& settings);

// "✓  1 label sent to Zebra" / "✓  3 labels sent to Zebra".
QString test_print_sent_text(std::int64_t copies, const QString& printer);

// The dialog's preview: the label scaled to fit 260 x 260 (each side at least 1 pixel, Lanczos) with a
// one-pixel "#888888" frame on its outermost pixels.
inline constexpr int TEST_PREVIEW_MAX_PX = 260;
QImage test_print_preview(const QImage& label);

}  // namespace tavorin
