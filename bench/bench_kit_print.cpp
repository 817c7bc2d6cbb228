// The main road: from the scan's Return to the last job the scheduler accepted, for a locked kit whose
// items print on three queues of a private cupsd. Arguments: items, labels in all. The first scan's
// time should follow the items (one composed page each), not the labels (one more job of the same
// bitmap); a second scan of the unchanged kit finds its pages kept and costs its jobs only.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "platform/cups_printer_port.h"
#include "printing/compositor.h"
#include "printing/image_loader.h"
#include "printing/kit_printing.h"
#include "printing/page_cache.h"
#include "printing/raster.h"
#include "printing/scanner_trigger.h"
#include "support/cupsd_harness.h"
#include "support/kit_fixture.h"
#include "support/recording_reporter.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

const QString THIRD_QUEUE = QStringLiteral("tv_label_b");

struct Station {
  test::TestEnv env;
  test::CupsdHarness cupsd;
  std::unique_ptr<CupsPrinterPort> port;
  QStringList queues;
  int kits = 0;
};
Station* station = nullptr;

// A photo-like image larger than the label, so composing does real resampling.
void draw_photo(const QString& path, int seed) {
  QImage img(1600, 2400, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 1600, 2400);
  g.setColorAt(0, QColor(20 + seed * 10, 90, 200));
  g.setColorAt(1, QColor(240, 200, 40 + seed * 5));
  p.fillRect(img.rect(), g);
  p.setPen(QPen(Qt::black, 12));
  for (int i = 0; i < 20; ++i) p.drawEllipse(QPoint(800, 1200), 60 * i + seed, 40 * i);
  p.end();
  img.save(path);
}

// A locked kit of `items` stickers over the three queues, `labels` labels in all; its barcode.
QString make_kit(int items, int labels) {
  test::KitFixture fx{station->env.db_path(), station->env.dir()};
  const int kit_no = ++station->kits;
  std::vector<std::pair<std::int64_t, int>> entries;
  for (int i = 0; i < items; ++i) {
    const QString name = QStringLiteral("k%1_s%2").arg(kit_no).arg(i);
    const std::int64_t id = fx.sticker(name, station->queues[i % station->queues.size()]);
    draw_photo(fx.image_of(id), i);
    entries.emplace_back(id, labels / items + (i < labels % items ? 1 : 0));
  }
  const QString barcode = QStringLiteral("KIT%1").arg(kit_no, 3, 10, QLatin1Char('0'));
  fx.kit(QStringLiteral("Kit %1").arg(kit_no), barcode, true, entries);
  return barcode;
}

// The station's port with a clock on it: when the scheduler accepted the latest job.
class ClockedPort : public PrinterPort {
 public:
  explicit ClockedPort(PrinterPort& port) : port_(port) { clock.start(); }
  QStringList list_printers() override { return port_.list_printers(); }
  PageResult printable_page(const QString& queue) override { return port_.printable_page(queue); }
  PortResult submit_raster(const QString& queue, const QString& title, const QImage& page,
                           const QString& job_uuid = {}) override {
    return noted(port_.submit_raster(queue, title, page, job_uuid));
  }
  PortResult submit_file(const QString& queue, const QString& title, const QString& path,
                         const QString& job_uuid = {}) override {
    return noted(port_.submit_file(queue, title, path, job_uuid));
  }
  JobLookup find_job(const QString& queue, const QString& job_uuid) override { return port_.find_job(queue, job_uuid); }
  QElapsedTimer clock;
  qint64 last_accepted_ns = 0;

 private:
  PortResult noted(PortResult r) {
    if (r.ok()) last_accepted_ns = clock.nsecsElapsed();
    return r;
  }
  PrinterPort& port_;
};

enum class Scan { First, Second };

// Scans of one kit, timed from the scan's Return to the last job the scheduler accepted (the whole
// scan, with its history rows, is the counter scan_ms). First: the page cache is emptied before each
// scan, as at the first scan of a day. Second: the images are older than the cache's two seconds of
// distrust, one scan went before, and scans are far enough apart that the port asks the scheduler
// for each queue's description again, as between two real scans.
void scan_to_last_job(benchmark::State& state, Scan scan) {
  constexpr unsigned long QUEUE_DESCRIPTION_STALE_MS = 2100;
  const int items = int(state.range(0)), labels = int(state.range(1));
  const QString barcode = make_kit(items, labels);
  test::RecordingReporter messages;
  PageCache pages;
  ClockedPort port(*station->port);
  const Preferences prefs({});
  KitPrinting printing(port, messages, prefs, {}, pages);
  ScannerTrigger trigger;
  QObject::connect(&trigger, &ScannerTrigger::scanned, [&](const QString& scan) { printing.on_scan_complete(scan); });
  auto type_barcode = [&] {
    for (const QChar c : barcode) trigger.on_key(QString(c));
  };
  if (scan == Scan::Second) {
    QThread::msleep(PageCache::Limits{}.recent_change_ns / 1'000'000 + 100);
    type_barcode();
    trigger.on_scan_complete();
  }
  const QString before = test::sqlite3_cli(station->env.db_path(), "SELECT ifnull(sum(quantity), 0) FROM print_history");
  double scan_ms = 0;
  for (auto _ : state) {
    if (scan == Scan::First) pages.clear();
    else QThread::msleep(QUEUE_DESCRIPTION_STALE_MS);
    type_barcode();
    const qint64 start = port.clock.nsecsElapsed();
    trigger.on_scan_complete();  // Return
    scan_ms += (port.clock.nsecsElapsed() - start) / 1e6;
    state.SetIterationTime((port.last_accepted_ns - start) / 1e9);
  }
  state.counters["scan_ms"] = benchmark::Counter(scan_ms / double(state.iterations()));
  const QString after = test::sqlite3_cli(station->env.db_path(), "SELECT ifnull(sum(quantity), 0) FROM print_history");
  if (after.toLongLong() - before.toLongLong() != std::int64_t(labels) * state.iterations())
    state.SkipWithError("not every label was printed and recorded");
  if (!messages.messages.empty()) state.SkipWithError(messages.messages[0].text.toStdString().c_str());
  if (scan == Scan::Second && pages.size() != items) state.SkipWithError("the kit's pages were not kept");
}

void BM_ScanToLastJob(benchmark::State& state) { scan_to_last_job(state, Scan::First); }
void BM_SecondScanToLastJob(benchmark::State& state) { scan_to_last_job(state, Scan::Second); }

BENCHMARK(BM_ScanToLastJob)
    ->ArgNames({"items", "labels"})
    ->Args({10, 30})
    ->Args({10, 60})
    ->Args({10, 120})
    ->Args({5, 30})
    ->Args({20, 30})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_SecondScanToLastJob)
    ->ArgNames({"items", "labels"})
    ->Args({10, 30})
    ->Args({10, 120})
    ->Args({20, 30})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);

// What one item costs on the label queue's page, step by step: 0 = read the image, 1 = compose, 2 = dither.
void BM_OneItemStep(benchmark::State& state) {
  const QString path = station->env.dir() + QStringLiteral("/step.png");
  draw_photo(path, 1);
  const QImage image = _load_image_any(path);
  const QImage page = apply_image_edits(image, 812, 1218, _default_edits());
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: benchmark::DoNotOptimize(_load_image_any(path)); break;
      case 1: benchmark::DoNotOptimize(apply_image_edits(image, 812, 1218, _default_edits())); break;
      default: benchmark::DoNotOptimize(to_print_bitmap(page)); break;
    }
  }
}
BENCHMARK(BM_OneItemStep)->ArgName("step")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavorin

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  tavorin::Station s;
  if (!s.cupsd.start() ||
      !s.cupsd.add_queue({tavorin::THIRD_QUEUE, tavorin::test::CupsdHarness::LABEL_DRIVER, {QStringLiteral("PageSize=w288h432")}})) {
    std::fprintf(stderr, "cupsd: %s\n", qPrintable(s.cupsd.error()));
    return 1;
  }
  s.port = std::make_unique<tavorin::CupsPrinterPort>(s.cupsd.socket_path());
  s.queues = {tavorin::test::CupsdHarness::LABEL_QUEUE, tavorin::test::CupsdHarness::PWG_QUEUE, tavorin::THIRD_QUEUE};
  tavorin::station = &s;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
