/*
 * Takes a sticker from the form to the printer as one raster run. print_sticker and
 * _print_sticker_silent both pass the PIN gate, then the form checks, and meet in
 * print_and_record, which opens the journal record, lets _do_print_sticker send the copies and
 * then finishes the record. The page travels as a PageSource, a function that composes on demand
 * plus a recipe describing its result; page_for_orientation wraps that function for landscape just
 * before sending.
 */
#include "printing/sticker_printing.h"

#include <QFileInfo>
#include <QTransform>
#include <algorithm>

#include "core/print_history.h"
#include "printing/compositor.h"
#include "printing/image_loader.h"
#include "printing/qty_presets.h"

namespace tavorin {

namespace {
constexpr int COUNTER_CLOCKWISE = 270;  // QTransform turns clockwise on a y-down page
}  // namespace

QStringList get_printers() { return printer_port().list_printers(); }

QImage turn_counter_clockwise(const QImage& image) {
  return image.transformed(QTransform().rotate(COUNTER_CLOCKWISE));
}

PageSource sticker_page(const QString& image_path, const ImageEdits& edits, int import_dpi) {
  // Captures copies, not references, because the function runs later, once the page size is known,
  // and must not depend on the form still holding these values.
  ComposePage compose = [image_path, edits, import_dpi](int width, int height) {
    return apply_image_edits(load_image_for_page(image_path, import_dpi), width, height, edits);
  };
  return PageSource(std::move(compose), PageRecipe{image_path, edits, import_dpi, false});
}

PageSource page_for_orientation(const QString& orientation, PageSource source) {
  if (orientation != ORIENTATION_LANDSCAPE) return source;
  // For an 800 x 1200 printer page the sticker is composed at 1200 x 800, and the turn brings it
  // back to 800 x 1200. The inner function is moved into the closure before source.compose is
  // replaced, so the wrapper calls the original and not itself.
  source.compose = [compose = std::move(source.compose)](int width, int height) {
    return turn_counter_clockwise(compose(height, width));
  };
  // The recipe has to record the turn, or it would still describe the portrait page.
  if (source.recipe) source.recipe->landscape = true;
  return source;
}

StickerPrinting::StickerPrinting(PrinterPort& port, MessageReporter& messages, PinGate require_pin, PageCache& pages)
    : port_(port), messages_(messages), require_pin_(std::move(require_pin)), pages_(pages) {
  // Calling an empty std::function throws, so a missing gate becomes one that always agrees.
  if (!require_pin_) require_pin_ = [](const QString&) { return true; };
}

QStringList StickerPrinting::get_printers() const { return port_.list_printers(); }

bool StickerPrinting::form_ready(const StickerPrintForm& form) {
  if (form.image_path.isEmpty() || form.printer.isEmpty()) {
    messages_.warning(QStringLiteral("Missing Info"), QStringLiteral("Please select a sticker and printer first."));
    return false;
  }
  if (!QFileInfo::exists(form.image_path)) {
    messages_.error(QStringLiteral("File Not Found"), QStringLiteral("Image file not found:\n%1").arg(form.image_path));
    return false;
  }
  return true;
}

void StickerPrinting::print_sticker(const StickerPrintForm& form, const PageSource& source) {
  if (!require_pin_(PIN_ACTION_PRINT_STICKER)) return;
  if (!form_ready(form)) return;
  const WholeNumber qty = read_print_quantity(form.quantity_text);
  // As the quantity widget's own Print Now: text that is no number prints nothing and says nothing; a number
  // too large says so, as the save does.
  if (qty.status == WholeNumber::Status::TooLarge) messages_.warning(INVALID_QUANTITY_TITLE, quantity_problem_text(qty.status));
  if (!qty.ok()) return;
  print_and_record(form, qty.value, form.effectively_locked, source);
}

void StickerPrinting::_print_sticker_silent(std::int64_t qty, const StickerPrintForm& form,
                                            const PageSource& source) {
  // The quick print asks the gate like Print Now, so a protection the user switched on has no side door.
  if (!require_pin_(PIN_ACTION_PRINT_STICKER)) return;
  if (!form_ready(form)) return;
  // A quantity of 0 or less prints one copy here, whereas print_sticker goes on only with a number
  // read_print_quantity accepts.
  print_and_record(form, std::max<std::int64_t>(1, qty), true, source);
}

void StickerPrinting::print_and_record(const StickerPrintForm& form, std::int64_t qty, bool silent,
                                       const PageSource& source) {
  // Every copy the scheduler took is counted, also those before a failure, so the roll counter keeps up;
  // the journal holds each one before it is sent.
  PrintAction record(port_, form.sticker_id, form.name.trimmed(), std::nullopt, std::nullopt, SOURCE_MANUAL);
  _do_print_sticker(form.image_path, form.printer, qty, silent, form.orientation, source, &record);
  record.finish();
}

StickerPrintResult StickerPrinting::_do_print_sticker(const QString& image_path, const QString& printer,
                                                      std::int64_t qty, bool silent, const QString& orientation,
                                                      const PageSource& source, PrintAction* record) {
  StickerPrintResult result;
  // Checked again although form_ready did so, for callers that come here directly and for a file
  // removed in between.
  if (!QFileInfo::exists(image_path)) {
    if (!silent)
      messages_.error(QStringLiteral("File Not Found"), QStringLiteral("Image file not found:\n%1").arg(image_path));
    result.status = StickerPrintResult::Status::FileMissing;
    return result;
  }
  // Refused before anything is sent; the result keeps its defaults, Failed with 0 copies. The
  // check also comes before the narrowing to int below.
  if (qty > MAX_JOBS_PER_PRINT_ACTION) {
    messages_.error(PRINT_ERROR_TITLE, too_many_jobs_text(qty));
    return result;
  }
  const int copies = int(std::max<std::int64_t>(qty, 1));
  const RasterRun run =
      print_raster_copies(port_, printer, image_path, copies, page_for_orientation(orientation, source), pages_, record);
  // Filled in before the failure check, so a run that breaks off after 3 of 5 copies still reports
  // 3.
  result.copies_sent = run.copies_sent;
  if (!run.ok()) {
    messages_.error(QStringLiteral("Print Error"), QStringLiteral("Something went wrong:\n%1").arg(run.error));
    result.status = StickerPrintResult::Status::Failed;
    return result;
  }
  result.status = StickerPrintResult::Status::Printed;
  return result;
}

}  // namespace tavorin
