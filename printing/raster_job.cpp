#include "printing/raster_job.h"

#include <exception>

#include "printing/number_text.h"
#include "printing/raster.h"

namespace tavorin {

namespace {
// The bitmap every copy gets, or the reason there is none.
QImage compose_bitmap(const PrintablePage& page, const PageSource& source, QString* error) {
  QImage composed;
  try {
    if (source.made_bitmap) {
      const QImage made = source.made_bitmap(page.width, page.height);
      if (!made.isNull() && made.size() == QSize(page.width, page.height)) return made;
    }
    composed = source.compose(page.width, page.height);
  } catch (const std::exception& e) {
    *error = QString::fromUtf8(e.what());
  } catch (...) {
    *error = QStringLiteral("The page could not be composed.");
  }
  if (!error->isEmpty()) return {};
  if (composed.width() != page.width || composed.height() != page.height) {
    *error = QStringLiteral("The page came out %1 x %2 dots instead of %3 x %4.")
                 .arg(composed.width()).arg(composed.height()).arg(page.width).arg(page.height);
    return {};
  }
  return to_print_bitmap(composed);
}
}  // namespace

QString too_many_jobs_text(std::int64_t jobs) {
  return QStringLiteral("Nothing was printed: this would send %1 labels, and one print action sends at most %2.\n\n"
                        "Check the quantities of the sticker or of the kit's items.")
      .arg(with_thousands(jobs), with_thousands(MAX_JOBS_PER_PRINT_ACTION));
}

RasterRun print_raster_copies(PrinterPort& port, const QString& printer, const QString& title, int copies,
                              const PageSource& source, PageCache& cache, PrintAction* record) {
  RasterRun run;
  const PageResult page = port.printable_page(printer);
  if (!page.ok()) {
    run.error = page.error;
    return run;
  }
  // The key is taken before the image is read, so a page is never kept under a newer file's stamp.
  const std::optional<PageKey> key = source.recipe ? cache.key_for(*source.recipe, page.page) : std::nullopt;
  QImage bitmap = key ? cache.find(*key) : QImage();
  if (bitmap.isNull()) {
    bitmap = compose_bitmap(page.page, source, &run.error);
    if (!run.ok()) return run;
    if (key) cache.insert(*key, bitmap);
  }
  // The copies' intents go into the journal in one commit; each one then goes out right after the last.
  const QStringList tags = record && copies > 0 ? record->jobs_starting(printer, copies) : QStringList();
  for (int i = 0; i < copies; ++i) {
    const QString tag = tags.value(i);
    const PortResult sent = port.submit_raster(printer, title, bitmap, tag);
    if (!sent.ok()) {
      if (record) record->job_failed(tag);
      run.error = sent.error;
      return run;
    }
    if (record) record->job_accepted(tag, sent.job_id);
    ++run.copies_sent;
  }
  return run;
}

}  // namespace tavorin
