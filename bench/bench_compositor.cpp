// Compositing speed: 812 x 1218 (4 x 6 in at 203 dpi) and 1200 x 1800 (300 dpi) pages from a decoded
// 3000 x 4000 image, with and without a turn, next to Pillow doing the same steps in the same run.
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

using namespace tavorin;

namespace {

// Set in main before any benchmark runs; source() reads it once.
QString g_png;

QImage pattern(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    // Red ramps across and blue ramps down, green makes a checkerboard of 9 x 7 pixel cells, and
    // alpha falls from 255 to 192 in every 64 columns, so most pixels need real blending. At width
    // 3000 the pixel (1500, 0) gets red 127, green 30, blue 0 and alpha 227.
    for (int x = 0; x < w; ++x) row[x] = qRgba(x * 255 / w, ((x / 9 + y / 7) % 2) ? 220 : 30, y * 255 / h, 255 - (x % 64));
  }
  return img;
}

// Decoded at the first call and kept, so the file must be written before that.
const QImage& source() {
  static const QImage img = _load_image_any(g_png);
  return img;
}

void BM_Composite(benchmark::State& state) {
  ImageEdits e = _default_edits();
  e.rotation = int(state.range(2));
  // Fetched ahead of the loop to keep the decoding out of the measured time.
  const QImage& img = source();
  for (auto _ : state) {
    QImage page = apply_image_edits(img, int(state.range(0)), int(state.range(1)), e);
    benchmark::DoNotOptimize(page.constBits());
  }
}
// The arguments are page width, page height and rotation in degrees. The Pillow script runs the
// same five cases, so both lists must change together.
BENCHMARK(BM_Composite)
    ->Args({812, 1218, 0})
    ->Args({1200, 1800, 0})
    ->Args({812, 1218, 15})
    ->Args({1200, 1800, 15})
    ->Args({812, 1218, 90})
    ->Unit(benchmark::kMillisecond);

// The two steps that cost most, alone.
void BM_Premultiply(benchmark::State& state) {
  for (auto _ : state) {
    QImage p = source().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    benchmark::DoNotOptimize(p.constBits());
  }
}
BENCHMARK(BM_Premultiply)->Unit(benchmark::kMillisecond);

void BM_Lanczos(benchmark::State& state) {
  // Premultiplied outside the loop, so the resampling is timed alone.
  const QImage p = source().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // The source fitted into 812 x 1218: the scale is 812 / 3000, which makes the height 1082.67,
    // cut to 1082.
    QImage r = lanczos_resize(p, 812, 1082);
    benchmark::DoNotOptimize(r.constBits());
  }
}
BENCHMARK(BM_Lanczos)->Unit(benchmark::kMillisecond);

void BM_QuarterTurn(benchmark::State& state) {
  for (auto _ : state) {
    QImage r = rotate_clockwise(source(), 90);
    benchmark::DoNotOptimize(r.constBits());
  }
}
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond);

// Each case runs once untimed as a warm-up and is then averaged over five runs. Pillow turns
// counter-clockwise for positive angles, hence the negated rotation.
const char* kPillow = R"(
import sys, time
from PIL import Image
src = Image.open(sys.argv[1]); src.load()
def composite(img, W, H, rot):
    img = img.convert("RGBA")
    if rot:
        img = img.rotate(-rot, resample=Image.BICUBIC, expand=True)
    iw, ih = img.size
    fit = min(W / iw, H / ih)
    w, h = max(1, int(iw * fit)), max(1, int(ih * fit))
    img = img.resize((w, h), Image.LANCZOS)
    page = Image.new("RGBA", (W, H), (255, 255, 255, 255))
    page.paste(img, ((W - w) // 2, (H - h) // 2), img)
    return page.convert("RGB")
for W, H, rot in ((812, 1218, 0), (1200, 1800, 0), (812, 1218, 15), (1200, 1800, 15), (812, 1218, 90)):
    n = 5
    composite(src, W, H, rot)
    t = time.perf_counter()
    for _ in range(n):
        composite(src, W, H, rot)
    print("Pillow composite %dx%d rotation %d: %.1f ms" % (W, H, rot, (time.perf_counter() - t) * 1000 / n))
)";

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin when constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir tmp;
  g_png = tmp.filePath(QStringLiteral("source.png"));
  pattern(3000, 4000).save(g_png);
  QProcess py;
  py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kPillow), g_png});
  // Pillow finishes, or ten minutes pass, before the C++ benchmarks start, so normally the two do
  // not compete for the processor.
  py.waitForFinished(600000);
  std::fputs(py.readAllStandardOutput().constData(), stdout);
  // Passing on the error stream shows why the Pillow figures are absent, for example when the
  // module is not installed; the benchmarks below run regardless.
  std::fputs(py.readAllStandardError().constData(), stderr);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
