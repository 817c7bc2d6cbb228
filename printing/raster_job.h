#pragma once
// One print action on the raster road: the printer's printable page is asked for once, the page is
// composed and dithered once, and the same bitmap goes out as one job per copy.
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/print_journal.h"
#include "platform/printer_port.h"
#include "printing/page_cache.h"

namespace tavorin {

// One print action (a sticker's copies, or a kit's runs) sends at most this many jobs. A quantity
// from the shared file may be anything; the whole action is refused before its first job.
inline constexpr std::int64_t MAX_JOBS_PER_PRINT_ACTION = 10000;
inline const QString PRINT_ERROR_TITLE = QStringLiteral("Print Error");
// "Nothing was printed: ... {jobs} labels ... at most 10,000 ..."
QString too_many_jobs_text(std::int64_t jobs);

// Makes the page to print at exactly width x height dots. Throws std::exception with the reason when
// it cannot (an unreadable image, for one).
using ComposePage = std::function<QImage(int width, int height)>;

// How the page of a print action is made. With a recipe, which names everything compose reads apart
// from the page size, the finished 1-bit page is kept in a PageCache and sent again while nothing of it
// changed; without one (a page made some other way) it is made for each action.
struct PageSource {
  ComposePage compose;
  std::optional<PageRecipe> recipe;
  // The 1-bit page of compose at exactly width x height when it was already made (on another thread),
  // else a null image and the page is composed and dithered here. Throws what compose threw.
  ComposePage made_bitmap;
  // A bare composer (any callable of width and height) is never kept.
  template <typename F, typename = std::enable_if_t<std::is_invocable_r_v<QImage, F&, int, int>>>
  PageSource(F&& c) : compose(std::forward<F>(c)) {}
  PageSource(ComposePage c, PageRecipe r) : compose(std::move(c)), recipe(std::move(r)) {}
};

struct RasterRun {
  int copies_sent = 0;  // jobs the scheduler accepted, also when a later copy failed
  QString error;        // the reason of the failure that stopped the run
  bool ok() const { return error.isEmpty(); }
};

// The printer's page is asked for once; the bitmap comes from the cache or is composed and dithered
// once; the same bitmap goes out as one job per copy. Each job is journaled in record, when given,
// before it is handed over and as the spooler answers.
RasterRun print_raster_copies(PrinterPort& port, const QString& printer, const QString& title, int copies,
                              const PageSource& source, PageCache& cache, PrintAction* record = nullptr);

}  // namespace tavorin
