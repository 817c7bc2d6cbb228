#pragma once
// Printing the sticker the sticker form shows, on the printer the form names, as raster jobs; and the
// printer list every printer chooser shows.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/printer_port.h"
#include "printing/image_edits.h"
#include "printing/message_reporter.h"
#include "printing/page_cache.h"
#include "printing/raster_job.h"

namespace tavorin {

inline const QString ORIENTATION_PORTRAIT = QStringLiteral("portrait");
inline const QString ORIENTATION_LANDSCAPE = QStringLiteral("landscape");
inline const QString PIN_ACTION_PRINT_STICKER = QStringLiteral("print sticker");

// The installed printers in the spooler's order; empty when it cannot be asked.
QStringList get_printers();

// The page of a sticker: its image file, read once per composing, under its edits.
PageSource sticker_page(const QString& image_path, const ImageEdits& edits, int import_dpi);

// A landscape sticker is composed on the printer's page with width and height swapped, then turned
// 90 degrees counter-clockwise onto the page the printer has; a portrait one as it is.
PageSource page_for_orientation(const QString& orientation, PageSource source);
QImage turn_counter_clockwise(const QImage& image);

// What the sticker form holds when one of its print buttons is pressed.
struct StickerPrintForm {
  QString image_path;
  QString printer;
  QString quantity_text;                        // the form's quantity box (print_sticker only)
  QString orientation = ORIENTATION_PORTRAIT;
  bool effectively_locked = false;              // is_effectively_locked of the sticker's own lock
  std::optional<std::int64_t> sticker_id;       // nothing for a sticker never saved
  QString name;                                 // the name box as typed
};

struct StickerPrintResult {
  enum class Status { FileMissing, Printed, Failed };
  Status status = Status::Failed;
  int copies_sent = 0;
  bool printed() const { return status == Status::Printed; }
};

// The sticker print roads. The source makes the page from the form's image and current edits (unsaved
// edits print); it is composed at most once per print action, with the page size in dots (already
// swapped for landscape), and not at all while the cache holds that same page.
class StickerPrinting {
 public:
  using PinGate = std::function<bool(const QString& action)>;

  StickerPrinting(PrinterPort& port, MessageReporter& messages, PinGate require_pin = {},
                  PageCache& pages = print_page_cache());

  QStringList get_printers() const;

  // The "Print Now" button and the tree's Print: PIN gate, checks, the form's quantity.
  void print_sticker(const StickerPrintForm& form, const PageSource& source);
  // The quantity widget's Print Now and preset buttons: always silent.
  void _print_sticker_silent(std::int64_t qty, const StickerPrintForm& form, const PageSource& source);

  // qty copies, one job each, titled with the image path. silent only leaves out "File Not Found";
  // a failed job shows "Print Error" always. record, when given, journals each job.
  StickerPrintResult _do_print_sticker(const QString& image_path, const QString& printer, std::int64_t qty, bool silent,
                                       const QString& orientation, const PageSource& source,
                                       PrintAction* record = nullptr);

 private:
  bool form_ready(const StickerPrintForm& form);
  void print_and_record(const StickerPrintForm& form, std::int64_t qty, bool silent, const PageSource& source);

  PrinterPort& port_;
  MessageReporter& messages_;
  PinGate require_pin_;
  PageCache& pages_;
};

}  // namespace tavorin
