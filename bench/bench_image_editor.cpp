// The image editor's redraw while the pointer drags, on a 300 dpi label page (1200 x 1800) with a
// sticker image of a letter page rendered at 300 dpi (2550 x 3300): the drag maths and the quick
// picture alone, then a real mouse move through the dialog and its repaint. The exact redraw that a
// release or a control change makes is measured beside them.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "printing/image_editor_picture.h"
#include "printing/ui/image_editor_dialog.h"

using namespace tavorin;

namespace {

const QSize PAGE_300DPI(1200, 1800);
QString g_png;

QImage pattern(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgba(x * 255 / w, ((x / 9 + y / 7) % 2) ? 220 : 30, y * 255 / h, 255 - (x % 64));
  }
  return img;
}

const QImage& source() {
  static const QImage img = pattern(2550, 3300);
  return img;
}

ImageEdits bench_edits(int rotation) {
  ImageEdits e = _default_edits();
  e.rotation = rotation;
  e.scale = 0.8;
  e.text = QStringLiteral("FRAGILE - KEEP DRY");
  return e;
}

// range(0): 0 moves the image, 1 drags its bottom-right corner; range(1): rotation.
void BM_EditorDragStep(benchmark::State& state) {
  EditorPicture picture(PAGE_300DPI, source());
  ImageEdits e = bench_edits(int(state.range(1)));
  const EditorShapes shapes = picture.shapes(e);
  const QPointF grab = state.range(0) == 0 ? shapes.image->center() : shapes.image->bottomRight();
  const EditorDrag drag = editor_press(e, picture.canvas(), shapes, grab);
  picture.draw_quick(e);  // the press makes the small copy
  int step = 0;
  for (auto _ : state) {
    editor_drag_to(e, picture.canvas(), drag, grab + QPointF(step % 40, (step % 40) / 2));
    QImage canvas = picture.draw_quick(e);
    benchmark::DoNotOptimize(canvas.constBits());
    ++step;
  }
}
BENCHMARK(BM_EditorDragStep)->Args({0, 0})->Args({1, 0})->Args({0, 15})->Args({1, 15})->Unit(benchmark::kMillisecond);

// A mouse move delivered to the dialog's canvas and painted, as under the user's hand.
void BM_EditorDialogMouseMove(benchmark::State& state) {
  ImageEditorSetup setup;
  setup.image_path = g_png;
  setup.page = PAGE_300DPI;
  setup.edits = bench_edits(int(state.range(0)));
  ImageEditorDialog dialog(nullptr, setup);
  dialog.show();
  QWidget* canvas = dialog.canvas();
  const QPointF grab = dialog.shapes().image->center();
  QMouseEvent press(QEvent::MouseButtonPress, grab, canvas->mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(canvas, &press);
  int step = 0;
  for (auto _ : state) {
    const QPointF at = grab + QPointF(step % 40, 0);
    QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    canvas->repaint();
    ++step;
  }
}
BENCHMARK(BM_EditorDialogMouseMove)->Arg(0)->Arg(15)->Unit(benchmark::kMillisecond);

// The exact page after a release or a control change: composited at 1200 x 1800, then shrunk.
void BM_EditorExactRedraw(benchmark::State& state) {
  EditorPicture picture(PAGE_300DPI, source());
  const ImageEdits e = bench_edits(int(state.range(0)));
  for (auto _ : state) {
    QImage canvas = picture.draw(e);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_EditorExactRedraw)->Arg(0)->Arg(15)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir tmp;
  g_png = tmp.filePath(QStringLiteral("letter_300dpi.png"));
  source().save(g_png);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
