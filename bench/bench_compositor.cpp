// Compositing speed: 812 x 1218 (4 x 6 in at 203 dpi) and 1200 x 1800 (300 dpi) pages from a decoded
// 3000 x 4000 image, with and without a turn, next to Pillow doing the same steps in the same run
// (bench/pillow_compose.py). The compose-and-dither rows take an opaque photo as a print road does.
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "printing/bicubic_rotate.h"
#include "printing/compositor.h"
#include "printing/image_loader.h"
#include "printing/lanczos_resample.h"
#include "printing/raster.h"

using namespace tavorin;

namespace {

// Both paths are set in main before a benchmark runs. source() and photo_source() read them once,
// on their first call, so a change after that has no effect.
QString g_png;
QString g_photo_png;

// The alpha makes this the costlier kind of source: it falls from 255 to 192 across 64 columns and
// then starts again, so nearly every pixel is partly transparent. The colour shades stay in range
// by integer division; at x = 2999 of 3000 red is 2999 * 255 / 3000 = 254.
QImage pattern(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgba(x * 255 / w, ((x / 9 + y / 7) % 2) ? 220 : 30, y * 255 / h, 255 - (x % 64));
  }
  return img;
}

// A photo without transparency: smooth shades, fine detail and some noise.
QImage photo(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // The noise comes from the coordinates alone, so each run makes the same picture. It lies
      // between 0 and 16: x = 1, y = 1 gives (7919 + 104729) ^ 1 = 112649, and 112649 % 17 = 7,
      // hence the colour (7, 67, 3) at 3000 x 4000. At that size the products stay well inside an
      // int.
      const int n = ((x * 7919 + y * 104729) ^ (x * y)) % 17;
      row[x] = qRgb((x * 200 / w + n) % 256, ((x / 9 + y / 7) % 2 ? 180 : 60) + n, (y * 230 / h + n / 2) % 256);
    }
  }
  return img;
}

// Decoded on the first call and kept until the program ends, so the benchmarks that share it work
// on the same pixels and do not decode the file again.
const QImage& source() {
  static const QImage img = _load_image_any(g_png);
  return img;
}

// Kept like source(), but read through load_image_for_page instead of _load_image_any.
const QImage& photo_source() {
  static const QImage img = load_image_for_page(g_photo_png);
  return img;
}

// What a print road does with a decoded photo: compose the page, then grey and dither it to 1 bit.
void BM_ComposeAndDither(benchmark::State& state) {
  ImageEdits e = _default_edits();
  e.rotation = int(state.range(2));
  // Fetched ahead of the loop, which keeps the decoding out of the measured time.
  const QImage& img = photo_source();
  for (auto _ : state) {
    QImage bits = to_print_bitmap(apply_image_edits(img, int(state.range(0)), int(state.range(1)), e));
    benchmark::DoNotOptimize(bits.constBits());
  }
}
BENCHMARK(BM_ComposeAndDither)
    ->Args({812, 1218, 0})
    ->Args({1200, 1800, 0})
    ->Args({812, 1218, 15})
    ->Unit(benchmark::kMillisecond);

// The page is composed once before the loop, so only to_print_bitmap is timed. Set against
// BM_ComposeAndDither at the same size and no turn, it shows how much of that time the composing
// takes.
void BM_Dither(benchmark::State& state) {
  const QImage page = apply_image_edits(photo_source(), int(state.range(0)), int(state.range(1)), _default_edits());
  // The temporary bitmap lives until the end of the full statement, so the pointer is still valid
  // when DoNotOptimize takes it.
  for (auto _ : state) benchmark::DoNotOptimize(to_print_bitmap(page).constBits());
}
BENCHMARK(BM_Dither)->Args({812, 1218})->Args({1200, 1800})->Unit(benchmark::kMillisecond);

// The dither alone on a grey page, in one pass (0 tasks) or on some tasks with a given span.
void BM_DitherTasks(benchmark::State& state) {
  const QImage grey = to_grey(apply_image_edits(photo_source(), 812, 1218, _default_edits()));
  // The span only reaches the wavefront version; with 0 tasks the serial one runs and the span is
  // ignored.
  const int tasks = int(state.range(0)), span = int(state.range(1));
  for (auto _ : state) {
    const QImage bits = tasks == 0 ? dither_floyd_steinberg_serial(grey) : dither_floyd_steinberg_wavefront(grey, tasks, span);
    benchmark::DoNotOptimize(bits.constBits());
  }
}
// One task against the serial row shows what the wavefront costs by itself. The rows with 4 tasks
// then vary the span from 16 to 64, and those with 8 tasks from 32 to 128.
BENCHMARK(BM_DitherTasks)
    ->Args({0, 0})
    ->Args({1, 32})
    ->Args({2, 32})
    ->Args({4, 32})
    ->Args({8, 32})
    ->Args({4, 16})
    ->Args({4, 64})
    ->Args({8, 64})
    ->Args({8, 128})
    ->Unit(benchmark::kMillisecond);

void BM_Composite(benchmark::State& state) {
  ImageEdits e = _default_edits();
  e.rotation = int(state.range(2));
  const QImage& img = source();
  for (auto _ : state) {
    QImage page = apply_image_edits(img, int(state.range(0)), int(state.range(1)), e);
    benchmark::DoNotOptimize(page.constBits());
  }
}
// Sizes and turns match the first run_pillow call in main, in the same order. Change both
// together, or the rows can no longer be compared.
BENCHMARK(BM_Composite)
    ->Args({812, 1218, 0})
    ->Args({1200, 1800, 0})
    ->Args({812, 1218, 15})
    ->Args({1200, 1800, 15})
    ->Args({812, 1218, 90})
    ->Unit(benchmark::kMillisecond);

// A photo without transparency decodes opaque and skips premultiplication.
void BM_CompositeOpaque(benchmark::State& state) {
  // Static because the library may call this function several times, for each size and while it
  // looks for an iteration count; the conversion is done once and never timed.
  static const QImage opaque = source().convertToFormat(QImage::Format_RGB32);
  for (auto _ : state) {
    QImage page = apply_image_edits(opaque, int(state.range(0)), int(state.range(1)), _default_edits());
    benchmark::DoNotOptimize(page.constBits());
  }
}
BENCHMARK(BM_CompositeOpaque)->Args({812, 1218})->Args({1200, 1800})->Unit(benchmark::kMillisecond);

// The two steps that cost most, alone.
void BM_Premultiply(benchmark::State& state) {
  for (auto _ : state) {
    QImage p = source().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    benchmark::DoNotOptimize(p.constBits());
  }
}
BENCHMARK(BM_Premultiply)->Unit(benchmark::kMillisecond);

void BM_Lanczos(benchmark::State& state) {
  // The resize gets premultiplied pixels, and that conversion stays outside the loop because
  // BM_Premultiply measures it.
  const QImage p = source().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // This is the 3000 x 4000 source fitted to a page width of 812: 4000 * 812 / 3000 = 1082.67,
    // cut to 1082.
    QImage r = lanczos_resize(p, 812, 1082);
    benchmark::DoNotOptimize(r.constBits());
  }
}
BENCHMARK(BM_Lanczos)->Unit(benchmark::kMillisecond);

// Turns the source at its full 3000 x 4000 size, with no scaling before it.
void BM_QuarterTurn(benchmark::State& state) {
  for (auto _ : state) {
    QImage r = rotate_clockwise(source(), 90);
    benchmark::DoNotOptimize(r.constBits());
  }
}
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond);

// Blocks until the script ends, for at most 15 minutes, and prints its output only then, so the
// Pillow figures stand above the benchmark table. If Python can't be started, both outputs are
// empty and the benchmarks still run.
void run_pillow(const QStringList& args) {
  QProcess py;
  py.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(TAVORIN_BENCH_DIR "/pillow_compose.py")} + args);
  py.waitForFinished(900000);
  std::fputs(py.readAllStandardOutput().constData(), stdout);
  std::fputs(py.readAllStandardError().constData(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin while it is
  // constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir tmp;
  g_png = tmp.filePath(QStringLiteral("source.png"));
  // Both sides read this same file. PNG is lossless and keeps the alpha, so Pillow starts from the
  // same pixels.
  pattern(3000, 4000).save(g_png);
  g_photo_png = tmp.filePath(QStringLiteral("photo.png"));
  photo(3000, 4000).save(g_photo_png);
  const QString runs = qEnvironmentVariable("PILLOW_RUNS", QStringLiteral("5"));
  run_pillow({g_png, runs, "812", "1218", "0", "1200", "1800", "0", "812", "1218", "15", "1200", "1800", "15", "812", "1218", "90"});
  // Here each size and turn is followed by the word dither, and the three groups match the rows of
  // BM_ComposeAndDither.
  run_pillow({g_photo_png, runs, "812", "1218", "0", "dither", "1200", "1800", "0", "dither", "812", "1218", "15", "dither"});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
