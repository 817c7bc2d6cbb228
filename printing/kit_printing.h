#pragma once
// Printing a kit: one run over its items, each sticker as many times as its item's quantity on the
// sticker's own printer; and the scanned barcode that starts a run.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/preferences.h"
#include "core/print_history.h"
#include "platform/printer_port.h"
#include "printing/image_loader.h"
#include "printing/message_reporter.h"
#include "printing/page_cache.h"
#include "printing/raster_job.h"
#include "printing/sticker_printing.h"

namespace tavorin {

inline const QString PIN_ACTION_PRINT_KIT = QStringLiteral("print kit");

// The fields of a kit row that a run reads.
struct KitToPrint {
  std::int64_t id = 0;
  QString name;
  bool locked = false;
};

// What the kit tree's selection hands the Print roads.
struct KitSelection {
  bool kit_row = false;           // the first selected row is a kit row ("k_...")
  std::optional<KitToPrint> kit;  // that row's kit among the kits the tree shows; none when gone
  static KitSelection none() { return {}; }
  static KitSelection of(KitToPrint kit) { return {true, std::move(kit)}; }
  static KitSelection gone() { return {true, std::nullopt}; }
};

// One item of a run: its kit_items row joined to its sticker.
struct KitRunItem {
  QString image_path;
  QString printer;
  std::int64_t quantity = 1;
  QString edits;  // the sticker's stored edits JSON
  QString orientation = ORIENTATION_PORTRAIT;
};

// The items of a kit whose sticker still exists, in the kit's item order, on one connection.
std::vector<KitRunItem> read_kit_run_items(std::int64_t kit_id);
// The labels one run of these items sends: each item's quantity, at least 1, added without overflow.
std::int64_t kit_run_jobs(const std::vector<KitRunItem>& items);

// The kit whose barcode equals the scan exactly (same case), or none.
std::optional<KitToPrint> find_kit_to_print(const QString& barcode);

// The tallies of one run.
struct KitRun {
  int items_printed = 0;
  std::int64_t total = 0;                                   // labels sent
  std::vector<std::pair<QString, std::int64_t>> per_printer;  // in the order of first use
  QStringList errors;
};

class KitPrinting {
 public:
  using PinGate = std::function<bool(const QString& action)>;

  // pages: where the 1-bit pages of recent runs are kept, so a second scan of a kit costs its jobs only.
  // prefs: the switches a run reads (global_lock, kit_silent_print, popup_print_result, the import
  // resolution), asked at each run so a toggle counts at once.
  KitPrinting(PrinterPort& port, MessageReporter& messages, const Preferences& prefs, PinGate require_pin = {},
              PageCache& pages = print_page_cache());

  // The kit form's Print Kit button and the tree's Print: PIN gate, the selected kit, the form's
  // Print Quantity (at least 1; other text counts as 1) complete runs.
  void print_kit(const KitSelection& selection, const QString& print_quantity_text);
  // The kit quantity widget's Print Now and preset buttons: `copies` silent runs.
  void _print_kit_silent(std::int64_t copies, const KitSelection& selection);
  // One run, after the PIN gate (selecting a locked kit calls this with silent = true).
  KitRun _do_print_kit(const KitToPrint& kit, bool silent = false, const QString& source = SOURCE_KIT);
  // A finished scan: the kit with exactly that barcode runs once, silent when effectively locked.
  void on_scan_complete(const QString& scan);

  bool is_effectively_locked(bool kit_locked) const { return prefs_.global_lock->get() || kit_locked; }

 private:
  std::optional<KitToPrint> selected_kit(const KitSelection& selection);
  // Whether `runs` runs of the kit stay within the job bound of one print action; says why not.
  bool within_job_bound(const KitToPrint& kit, std::int64_t runs, const QString& source);
  void refuse_jobs(const KitToPrint& kit, std::int64_t jobs, const QString& source);
  KitRun run_kit(const KitToPrint& kit, bool silent, const QString& source);
  void print_item(const KitRunItem& item, bool silent, const PageSource& source, KitRun& run, PrintAction& record);
  void report(const KitToPrint& kit, bool silent, const QString& source, const KitRun& run);

  PrinterPort& port_;
  MessageReporter& messages_;
  const Preferences& prefs_;
  PinGate require_pin_;
  PageCache& pages_;
};

}  // namespace tavorin
