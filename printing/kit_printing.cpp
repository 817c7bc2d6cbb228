#include "printing/kit_printing.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <climits>
#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>

#include "core/db.h"
#include "core/error_log.h"
#include "printing/compositor.h"
#include "printing/image_edits.h"
#include "printing/image_loader.h"
#include "printing/parallel_rows.h"
#include "printing/qty_presets.h"
#include "printing/raster.h"
#include "printing/raster_job.h"
#include "printing/scanner_trigger.h"

namespace tavorin {

namespace {

const QString RESULT_TITLE = QStringLiteral("Tavorin");

// Pages made ahead are read on a few worker threads, in the kit's order, each image on one thread: reading
// an image is most of an item's cost, so the first scan of a kit is bound by how many are read at once.
// At most PAGE_MAKERS images are in memory at a time, and the finished 1-bit pages waiting for their turn
// are at most PAGES_AHEAD beyond the one being sent, so the printer gets its jobs while the next pages are
// still being made and a long kit holds no more than that.
constexpr std::size_t PAGE_MAKERS = 7;
constexpr std::size_t PAGES_AHEAD = 16;

// The page of an item: its image read once, with its edits over the defaults, on the printer's page.
PageSource item_page(const KitRunItem& item, int import_dpi) {
  return page_for_orientation(item.orientation, sticker_page(item.image_path, parse_image_edits(item.edits), import_dpi));
}

bool takes_raster_road(const KitRunItem& item, bool silent) {
  return silent || item.orientation == ORIENTATION_LANDSCAPE;
}

void add_to_printer(KitRun& run, const QString& printer, std::int64_t quantity) {
  auto it = std::find_if(run.per_printer.begin(), run.per_printer.end(),
                         [&](const auto& entry) { return entry.first == printer; });
  if (it == run.per_printer.end()) run.per_printer.emplace_back(printer, quantity);
  else it->second += quantity;
}

// The raster-road pages of a run that the cache does not hold, made on worker threads ahead of the one
// being sent. A worker touches only its own image and page; the printer is asked for its page size, and
// the image file for its stamp, on this thread.
class PagePrefetch {
 public:
  PagePrefetch(PrinterPort& port, PageCache& cache, const std::vector<KitRunItem>& items, bool silent, int import_dpi)
      : items_(items), cache_(cache), ahead_(items.size()), import_dpi_(import_dpi) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const KitRunItem& item = items[i];
      if (!takes_raster_road(item, silent) || !QFileInfo::exists(item.image_path)) continue;
      if (!pages_.contains(item.printer)) pages_.insert(item.printer, port.printable_page(item.printer).page);
      const PrintablePage page = pages_.value(item.printer);
      if (!page.valid()) continue;
      // Stamped before a worker reads the file, so a page made ahead is kept under what it was made from.
      ahead_[i].key = cache.key_for(*item_page(item, import_dpi).recipe, page);
      if (ahead_[i].key && cache.contains(*ahead_[i].key)) continue;  // the second scan of a kit
      ahead_[i].page = ahead_[i].made.get_future();
      wanted_.push_back(i);
    }
    const std::size_t makers = std::min(PAGE_MAKERS, wanted_.size());
    for (std::size_t m = 0; m < makers; ++m) {
      try {
        makers_.push_back(std::async(std::launch::async, [this] { make_pages(); }));
      } catch (const std::system_error&) {
        break;  // no thread to be had: the pages no worker takes are made when their turn comes
      }
    }
  }

  ~PagePrefetch() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stopping_ = true;
    }
    turn_.notify_all();
    for (auto& maker : makers_) maker.wait();  // a page being made is finished, no new one begun
  }

  PagePrefetch(const PagePrefetch&) = delete;
  PagePrefetch& operator=(const PagePrefetch&) = delete;

  // What print_raster_copies prints the item with. A page made ahead with a stamp goes into the cache,
  // where it is found while the file is still as stamped; one without (a file changed a moment ago)
  // is used as it is when its size is the one the printer reports now, and is not kept.
  PageSource source(std::size_t index) {
    PageSource here = item_page(items_[index], import_dpi_);
    if (!take_turn(index)) return here;
    Ahead& ahead = ahead_[index];
    if (ahead.key) {
      try {
        cache_.insert(*ahead.key, ahead.page.get());
        return here;
      } catch (...) {
        // An image the worker could not read fails its item with the worker's reason, unread again.
        return PageSource([error = std::current_exception()](int, int) -> QImage { std::rethrow_exception(error); });
      }
    }
    auto made = std::make_shared<std::future<QImage>>(std::move(ahead.page));
    here.made_bitmap = [made](int width, int height) {
      const QImage page = made->get();  // rethrows the worker's ImageError
      return page.size() == QSize(width, height) ? page : QImage();
    };
    return here;
  }

 private:
  struct Ahead {
    std::optional<PageKey> key;  // the stamp the page is made under; none: not to be kept
    std::promise<QImage> made;   // the 1-bit page at the printer's size, null at another size
    std::future<QImage> page;
  };

  // The item is handed over: true when a worker took it, whose page is then to be waited for; false
  // when this thread is to make it (not wanted, or no worker got to it).
  bool take_turn(std::size_t index) {
    std::lock_guard<std::mutex> lock(m_);
    while (handed_ < wanted_.size() && wanted_[handed_] <= index) ++handed_;
    turn_.notify_all();
    if (handed_ == 0 || wanted_[handed_ - 1] != index) return false;
    if (handed_ - 1 < next_) return true;
    next_ = handed_;  // no worker will take it, nor those before it
    return false;
  }

  // A worker: takes the next wanted item in the kit's order while it is within PAGES_AHEAD of the one
  // being sent.
  void make_pages() {
    for (;;) {
      std::size_t i = 0;
      bool waited_for = false;
      {
        std::unique_lock<std::mutex> lock(m_);
        turn_.wait(lock, [&] { return stopping_ || next_ >= wanted_.size() || next_ < handed_ + PAGES_AHEAD; });
        if (stopping_ || next_ >= wanted_.size()) return;
        waited_for = next_ == handed_;
        i = wanted_[next_++];
      }
      // The page the run waits for next takes the shared workers; pages further ahead, which have time,
      // are each made on their own worker's thread and do not hold it up.
      std::optional<RowsOnThisThread> alone;
      if (!waited_for) alone.emplace();
      make_page(i);
    }
  }

  void make_page(std::size_t i) {
    const PrintablePage page = pages_.value(items_[i].printer);
    try {
      const QImage composed = item_page(items_[i], import_dpi_).compose(page.width, page.height);
      // A page of another size is not made here: composed again on this run's thread, it fails with its reason.
      ahead_[i].made.set_value(composed.size() == QSize(page.width, page.height) ? to_print_bitmap(composed) : QImage());
    } catch (...) {
      ahead_[i].made.set_exception(std::current_exception());
    }
  }

  const std::vector<KitRunItem>& items_;
  PageCache& cache_;
  std::vector<Ahead> ahead_;
  std::vector<std::size_t> wanted_;  // raster items with an image and a known page, not kept, in order
  QHash<QString, PrintablePage> pages_;  // read by the workers, written only before they start
  int import_dpi_;
  std::mutex m_;
  std::condition_variable turn_;
  std::size_t next_ = 0;    // wanted_[next_] is the next a worker takes
  std::size_t handed_ = 0;  // wanted_ before this were handed over
  bool stopping_ = false;
  std::vector<std::future<void>> makers_;  // last: they finish before the rest goes
};

}  // namespace

std::vector<KitRunItem> read_kit_run_items(std::int64_t kit_id) {
  Connection conn = get_conn();
  Statement st = conn.prepare(
      "SELECT s.image_path AS image_path, s.printer AS printer, ki.quantity AS quantity, s.edits AS edits, "
      "s.orientation AS orientation FROM kit_items ki JOIN stickers s ON s.id = ki.sticker_id "
      "WHERE ki.kit_id = ? ORDER BY ki.id",
      {kit_id});
  std::vector<KitRunItem> items;
  while (st.step()) {
    const Row r = st.row();
    KitRunItem item;
    item.image_path = r.text("image_path");
    item.printer = r.text("printer");
    item.quantity = r.int64("quantity", 1);
    item.edits = r.text("edits");
    if (!r.is_null("orientation")) item.orientation = r.text("orientation");
    items.push_back(std::move(item));
  }
  return items;
}

std::int64_t kit_run_jobs(const std::vector<KitRunItem>& items) {
  std::int64_t jobs = 0;
  for (const KitRunItem& item : items) jobs = saturating_add(jobs, std::max<std::int64_t>(1, item.quantity));
  return jobs;
}

std::optional<KitToPrint> find_kit_to_print(const QString& barcode) {
  Connection conn = get_conn();
  // BINARY collation: exact and case-sensitive, as the scanner's lookup must be.
  Statement st = conn.prepare("SELECT id, name, locked FROM kits WHERE barcode = ?", {barcode});
  if (!st.step()) return std::nullopt;
  const Row r = st.row();
  return KitToPrint{r.int64("id"), r.text("name"), r.int64("locked") != 0};
}

KitPrinting::KitPrinting(PrinterPort& port, MessageReporter& messages, const Preferences& prefs, PinGate require_pin,
                         PageCache& pages)
    : port_(port), messages_(messages), prefs_(prefs), require_pin_(std::move(require_pin)),
      pages_(pages) {
  if (!require_pin_) require_pin_ = [](const QString&) { return true; };
}

std::optional<KitToPrint> KitPrinting::selected_kit(const KitSelection& selection) {
  if (!selection.kit_row) {
    messages_.warning(QStringLiteral("None Selected"), QStringLiteral("Please select a kit to print."));
    return std::nullopt;
  }
  return selection.kit;  // a row the shown kits no longer hold ends the action without a message
}

void KitPrinting::print_kit(const KitSelection& selection, const QString& print_quantity_text) {
  if (!require_pin_(PIN_ACTION_PRINT_KIT)) return;
  const std::optional<KitToPrint> kit = selected_kit(selection);
  if (!kit) return;
  const bool silent = is_effectively_locked(kit->locked) || prefs_.kit_silent_print->get();
  const WholeNumber typed = read_print_quantity(print_quantity_text);
  // A number too large to count is refused as the save refuses it; other text prints the kit once.
  if (typed.status == WholeNumber::Status::TooLarge) {
    messages_.warning(INVALID_QUANTITY_TITLE, quantity_problem_text(typed.status));
    return;
  }
  const std::int64_t copies = typed.ok() ? typed.value : 1;
  if (copies > 1 && !within_job_bound(*kit, copies, SOURCE_KIT)) return;
  for (std::int64_t i = 0; i < copies; ++i) run_kit(*kit, silent, SOURCE_KIT);
}

void KitPrinting::_print_kit_silent(std::int64_t copies, const KitSelection& selection) {
  // The quick print asks the gate like Print Kit, so a protection the user switched on has no side door.
  if (!require_pin_(PIN_ACTION_PRINT_KIT)) return;
  const std::optional<KitToPrint> kit = selected_kit(selection);
  if (!kit) return;
  if (copies > 1 && !within_job_bound(*kit, copies, SOURCE_KIT)) return;
  for (std::int64_t i = 0; i < copies; ++i) run_kit(*kit, true, SOURCE_KIT);
}

bool KitPrinting::within_job_bound(const KitToPrint& kit, std::int64_t runs, const QString& source) {
  std::vector<KitRunItem> items;
  try {
    items = read_kit_run_items(kit.id);
  } catch (const DbError&) {
    return true;  // each run reads its items again and reports a failure itself
  }
  // An empty kit still counts one per run, so its warning is not repeated without end.
  const std::int64_t jobs = saturating_mul(std::max<std::int64_t>(1, kit_run_jobs(items)), runs);
  if (jobs <= MAX_JOBS_PER_PRINT_ACTION) return true;
  refuse_jobs(kit, jobs, source);
  return false;
}

void KitPrinting::refuse_jobs(const KitToPrint& kit, std::int64_t jobs, const QString& source) {
  // Shown also for a silent run: a scan that prints nothing must not look like one that printed.
  _tv_log(QStringLiteral("Kit '%1' (%2): refused %3 labels").arg(kit.name, source).arg(jobs));
  messages_.error(PRINT_ERROR_TITLE, too_many_jobs_text(jobs));
}

KitRun KitPrinting::_do_print_kit(const KitToPrint& kit, bool silent, const QString& source) {
  if (!require_pin_(PIN_ACTION_PRINT_KIT)) return {};
  return run_kit(kit, silent, source);
}

void KitPrinting::on_scan_complete(const QString& scan) {
  if (scan.isEmpty()) return;
  std::optional<KitToPrint> kit;
  try {
    kit = find_kit_to_print(scan);
  } catch (const DbError& e) {
    // A database another PC holds locked past the busy timeout: this scan is lost, so say so.
    _tv_log(QStringLiteral("Scan '%1': %2").arg(scan, e.text()));
    if (!prefs_.global_lock->get())
      messages_.error(PRINT_ERROR_TITLE, QStringLiteral("Something went wrong:\n%1").arg(e.text()));
    return;
  }
  if (kit) {
    _do_print_kit(*kit, is_effectively_locked(kit->locked), SOURCE_SCANNER);
    return;
  }
  if (const std::optional<ScanMiss> miss = scan_miss_message(scan, prefs_.global_lock->get()))
    messages_.warning(miss->title, miss->text);
}

KitRun KitPrinting::run_kit(const KitToPrint& kit, bool silent, const QString& source) {
  KitRun run;
  std::vector<KitRunItem> items;
  try {
    items = read_kit_run_items(kit.id);  // its connection is closed before printing
  } catch (const DbError& e) {
    _tv_log(QStringLiteral("Kit '%1' (%2): %3").arg(kit.name, source, e.text()));
    if (!silent) messages_.error(PRINT_ERROR_TITLE, QStringLiteral("Something went wrong:\n%1").arg(e.text()));
    return run;
  }
  if (const std::int64_t jobs = kit_run_jobs(items); jobs > MAX_JOBS_PER_PRINT_ACTION) {
    refuse_jobs(kit, jobs, source);
    return run;
  }
  if (items.empty()) {
    if (!silent)
      messages_.warning(QStringLiteral("Empty Kit"), QStringLiteral("Kit '%1' has no stickers assigned.").arg(kit.name));
    return run;
  }
  PagePrefetch pages(port_, pages_, items, silent, int(prefs_.import_dpi()));
  {
    // One history row per printer of the run, from the journal, which holds each job before it is sent.
    PrintAction record(port_, std::nullopt, std::nullopt, kit.id, kit.name, source);
    for (std::size_t i = 0; i < items.size(); ++i) print_item(items[i], silent, pages.source(i), run, record);
    record.finish();
  }
  report(kit, silent, source, run);
  return run;
}

void KitPrinting::print_item(const KitRunItem& item, bool silent, const PageSource& source, KitRun& run,
                             PrintAction& record) {
  if (!QFileInfo::exists(item.image_path)) {
    run.errors << QStringLiteral("File not found: %1").arg(item.image_path);
    return;
  }
  // A stored quantity below one prints one label, as the sticker road does; the run's bound keeps it small.
  const int copies = int(std::clamp<std::int64_t>(item.quantity, 1, MAX_JOBS_PER_PRINT_ACTION));
  int sent = 0;
  QString error;
  if (takes_raster_road(item, silent)) {
    const RasterRun raster = print_raster_copies(port_, item.printer, item.image_path, copies, source, pages_, &record);
    sent = raster.copies_sent;
    error = raster.error;
  } else {
    // The shell road: the file itself to the item's queue, which prints it with its own filters; the
    // named queue leaves the user's default printer alone.
    const QStringList tags = record.jobs_starting(item.printer, copies);
    for (; sent < copies; ++sent) {
      const QString& tag = tags[sent];
      const PortResult r = port_.submit_file(item.printer, item.image_path, item.image_path, tag);
      if (!r.ok()) {
        record.job_failed(tag);
        error = r.error;
        break;
      }
      record.job_accepted(tag, r.job_id);
    }
  }
  // Copies the scheduler took before a failure did print: they count, so the roll counter keeps up.
  if (sent > 0) {
    run.total += sent;
    add_to_printer(run, item.printer, sent);
  }
  if (error.isEmpty()) ++run.items_printed;
  else run.errors << error;
}

void KitPrinting::report(const KitToPrint& kit, bool silent, const QString& source, const KitRun& run) {
  const bool shown = !silent && prefs_.popup_print_result->get();
  if (!shown) {
    // Nobody sees these lines: the log keeps a trace of a printer that went away at the scanner station.
    for (const QString& line : run.errors) _tv_log(QStringLiteral("Kit '%1' (%2): %3").arg(kit.name, source, line));
    return;
  }
  if (!run.errors.isEmpty()) {
    messages_.warning(RESULT_TITLE, QStringLiteral("Printed %1 sticker(s) with errors:\n").arg(run.items_printed) +
                                        run.errors.join(QLatin1Char('\n')));
  } else {
    messages_.information(RESULT_TITLE, QStringLiteral("🦅 Kit '%1' printed!\n%2 sticker(s) sent.")
                                            .arg(kit.name, QString::number(run.items_printed)));
  }
}

}  // namespace tavorin
