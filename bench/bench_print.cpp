// Printing a 4 x 6 in sticker, 10 copies, on a label queue of a private cupsd (Zebra driver, 203 dpi):
// from the click to the last job the scheduler accepted, and what one more copy costs next to composing.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "platform/cups_printer_port.h"
#include "printing/raster.h"
#include "printing/sticker_printing.h"
#include "support/cupsd_harness.h"
#include "support/recording_reporter.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

// Typed into the form as the quantity and used again as the divisor of per_copy_ms, so the two
// can't drift apart.
constexpr int COPIES = 10;

// Members are destroyed in reverse order, so the port goes before the cupsd it talks to, and the
// test environment goes last.
struct Station {
  test::TestEnv env;
  test::CupsdHarness cupsd;
  std::unique_ptr<CupsPrinterPort> port;
  QString image;
};
// Registered benchmarks take nothing but their State, so they reach the station through this
// pointer. It points into main's stack and must be set before the benchmarks run.
Station* station = nullptr;

// A photo-like sticker image larger than the label, so composing does real resampling.
QString make_sticker_image(const QString& dir) {
  QImage img(1600, 2400, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 1600, 2400);
  g.setColorAt(0, QColor(20, 90, 200));
  g.setColorAt(1, QColor(240, 200, 40));
  p.fillRect(img.rect(), g);
  p.setPen(QPen(Qt::black, 12));
  for (int i = 0; i < 20; ++i) p.drawEllipse(QPoint(800, 1200), 60 * i, 40 * i);
  p.end();
  const QString path = dir + QStringLiteral("/sticker.png");
  img.save(path);
  return path;
}

// Stands in for the compositor: read the image, fit it to the page with smooth scaling, centre it.
ComposePage composer(const QString& path) {
  // The path is captured by value because the returned function outlives the argument. The file is
  // read anew at each call, so decoding counts as part of composing.
  return [path](int w, int h) {
    const QImage src(path);
    // The smaller of the two ratios wins: on an 800 x 1218 page, 1600 x 2400 becomes 800 x 1200
    // and is drawn 9 pixels down.
    const QImage fitted = src.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage page(w, h, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the margins beside the fitted image need this
    // fill.
    page.fill(Qt::white);
    QPainter(&page).drawImage((w - fitted.width()) / 2, (h - fitted.height()) / 2, fitted);
    return page;
  };
}

// Failures come back through the reporter rather than a return value, so its messages are checked
// once the loop is over.
void BM_PrintTenCopies(benchmark::State& state) {
  test::RecordingReporter messages;
  StickerPrinting printing(*station->port, messages);
  StickerPrintForm form;
  form.image_path = station->image;
  form.printer = test::CupsdHarness::LABEL_QUEUE;
  form.quantity_text = QString::number(COPIES);
  form.name = QStringLiteral("Bench");
  QElapsedTimer clock;
  qint64 total_ns = 0;
  for (auto _ : state) {
    clock.start();
    printing.print_sticker(form, composer(station->image));
    total_ns += clock.nsecsElapsed();
  }
  if (!messages.messages.empty()) state.SkipWithError(messages.messages[0].text.toStdString().c_str());
  // With 5 iterations taking 400 ms in all, this gives 400 / (5 * 10) = 8 ms a copy, composing
  // included.
  state.counters["per_copy_ms"] = double(total_ns) / 1e6 / (double(state.iterations()) * COPIES);
}
// Real time, because the scheduler works in another process and waiting for it would not show up
// as this process's CPU time.
BENCHMARK(BM_PrintTenCopies)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComposeAndDither(benchmark::State& state) {
  const PageResult page = station->port->printable_page(test::CupsdHarness::LABEL_QUEUE);
  const ComposePage compose = composer(station->image);
  for (auto _ : state) benchmark::DoNotOptimize(to_print_bitmap(compose(page.page.width, page.page.height)));
}
BENCHMARK(BM_ComposeAndDither)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bitmap is composed and dithered once before the loop, so the loop times the submission
// alone. The image's path serves as the job title.
void BM_SendOneCopy(benchmark::State& state) {
  const PageResult page = station->port->printable_page(test::CupsdHarness::LABEL_QUEUE);
  const QImage bitmap = to_print_bitmap(composer(station->image)(page.page.width, page.page.height));
  for (auto _ : state) {
    const PortResult r = station->port->submit_raster(test::CupsdHarness::LABEL_QUEUE, station->image, bitmap);
    if (!r.ok()) state.SkipWithError(r.error.toStdString().c_str());
  }
}
BENCHMARK(BM_SendOneCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavorin

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  tavorin::Station s;
  if (!s.cupsd.start()) {
    std::fprintf(stderr, "cupsd: %s\n", qPrintable(s.cupsd.error()));
    return 1;
  }
  // The socket path is taken after the daemon has started, and the port must exist before any
  // benchmark uses the station.
  s.port = std::make_unique<tavorin::CupsPrinterPort>(s.cupsd.socket_path());
  s.image = tavorin::make_sticker_image(s.env.dir());
  tavorin::station = &s;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
