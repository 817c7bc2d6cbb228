/*
 * Sends a rendered label to a printer as raster jobs, one per copy, and supplies the input checks,
 * wording and preview for doing so. test_print_request turns raw field texts into the printer and
 * copy count that print_test_label takes. That opens a journal record, lets _lb_print_image send
 * the jobs, and books the result from the run it returns. Nothing is kept here between calls.
 */
#include "designer/label_test_print.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <stdexcept>

#include "designer/label_prefs.h"
#include "designer/units.h"
#include "printing/lanczos_resample.h"
#include "printing/page_cache.h"
#include "printing/sticker_printing.h"

namespace tavorin {

namespace {
const QString PREVIEW_FRAME = QStringLiteral("#888888");
}  // namespace

RasterRun _lb_print_image(const QImage& pil_img, const QString& printer, std::int64_t qty, PrinterPort& port,
                          PrintAction* record) {
  // Each copy is a job spooled from the UI thread: a run past the print roads' bound sends nothing.
  if (qty > MAX_JOBS_PER_PRINT_ACTION) return RasterRun{0, too_many_jobs_text(qty)};
  const QImage rgb = pil_img.convertToFormat(QImage::Format_RGB888);
  const int copies = int(std::max<std::int64_t>(qty, 1));
  // The picture is made inside the callback because the target size is known only when the callee
  // passes it in. The callback borrows rgb, so it must not run after this call returns.
  return print_raster_copies(port, printer, TEST_LABEL_DOC_NAME, copies, [&rgb](int width, int height) {
    if (rgb.isNull()) throw std::runtime_error("The label has no picture to print.");
    return lanczos_resize(rgb, width, height);
  }, print_page_cache(), record);
}

RasterRun print_test_label(const TestPrintLabel& label, const QString& printer, std::int64_t copies,
                           PrinterPort& port) {
  const std::unique_ptr<PrintAction> record = _lb_begin_print_action(port, label.sticker_id, label.design_name);
  const RasterRun run = _lb_print_image(label.image, printer, copies, port, record.get());
  // Only one branch books the copies. Without a record the row counts accepted copies, not
  // requested ones: 3 of 5 gives 3, and 0 gives no row.
  if (record) record->finish();
  else if (run.copies_sent > 0) _lb_record_print_history(printer, run.copies_sent, label.sticker_id, label.design_name);
  return run;
}

TestPrintRequest test_print_request(const QString& printer_text, const QString& quantity_text) {
  TestPrintRequest r;
  r.printer = printer_text.trimmed();
  if (r.printer.isEmpty()) {
    r.warning_title = QStringLiteral("No Printer");
    r.warning_text = QStringLiteral("Please select a printer.");
    return r;
  }
  const std::optional<std::int64_t> qty = parse_whole_number(quantity_text);
  // Only the upper end is refused. Zero and negative numbers pass and become 1 copy below.
  if (!qty || *qty > INT_MAX) {
    r.warning_title = QStringLiteral("Invalid Quantity");
    r.warning_text = QStringLiteral("Please enter a whole number.");
    return r;
  }
  r.copies = std::max<std::int64_t>(1, *qty);
  return r;
}

QString initial_test_printer(const QStringList& printers, const QString& remembered) {
  if (!remembered.isEmpty() && printers.contains(remembered)) return remembered;
  // value(0) gives an empty string for an empty list, where first() would need an entry.
  return printers.value(0);
}

QString test_print_caption(const LabelSettings& s) {
  // A design read from a file may carry a resolution of 0; its inches are then shown as 0.
  auto inches = [&s](std::int64_t dots) {
    return QString::number(s.dpi > 0 ? dots_to_inches(double(dots), double(s.dpi)) : 0.0, 'f', 2);
  };
  return QStringLiteral("%1 × %2 dots  (%3\" × %4\"  @ %5 dpi)")
      .arg(s.width_dots)
      .arg(s.height_dots)
      .arg(inches(s.width_dots), inches(s.height_dots))
      .arg(s.dpi);
}

QString test_print_sent_text(std::int64_t copies, const QString& printer) {
  // The printer name goes in with the last arg call, so a name containing "%2" is not taken for a
  // placeholder.
  return QStringLiteral("✓  %1 %2 sent to %3")
      .arg(copies)
      .arg(copies == 1 ? QStringLiteral("label") : QStringLiteral("labels"), printer);
}

QImage test_print_preview(const QImage& label) {
  if (label.isNull()) return {};
  // The tighter side sets the scale: 520 x 1040 gives 0.25 and so 130 x 260. Smaller labels are
  // enlarged.
  const double f = std::min(double(TEST_PREVIEW_MAX_PX) / label.width(), double(TEST_PREVIEW_MAX_PX) / label.height());
  const int w = std::max(1, int(label.width() * f)), h = std::max(1, int(label.height() * f));
  QImage out = lanczos_resize(label.convertToFormat(QImage::Format_RGB888), w, h).convertToFormat(QImage::Format_RGB32);
  QPainter p(&out);
  p.setPen(QColor(PREVIEW_FRAME));
  p.setBrush(Qt::NoBrush);
  p.drawRect(0, 0, w - 1, h - 1);  // a cosmetic pen on integer corners covers exactly the outermost pixels
  return out;
}

}  // namespace tavorin
