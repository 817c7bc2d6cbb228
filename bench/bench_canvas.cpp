// The designer canvas on a 4 x 6 in label at 300 dpi with 50 elements: from a mouse motion to the
// painted frame during a move and a resize, from an undo or redo to the painted frame, and a pan or
// zoom step at 100 % and at 2000 %. Each
// iteration is one event and one synchronous paint; the p95 and the slowest frame are reported as
// counters (milliseconds), and for pan and zoom the resident memory before and after (megabytes).
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/designer_bench.h"
#include "core/theme_manager.h"
#include "designer/element_geometry.h"
#include "designer/element_values.h"
#include "designer/label_handoff.h"
#include "designer/label_prefs.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"

using namespace tavorin;

namespace {

QString g_image_path;
QString g_data_dir;

double resident_mb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct CanvasRig {
  QWidget frame;
  LabelBuilderTab tab{&frame, nullptr, nullptr, TM(), g_data_dir};
  DesignCanvas* canvas = tab.canvas();

  CanvasRig() {
    frame.resize(1400, 900);
    frame.show();
    QCoreApplication::processEvents();
    tab.load_design_json(QString::fromStdString(one_line_json(_to_dict(bench::fifty_elements(g_image_path)))));
    paint();
  }
  void paint() {
    QCoreApplication::processEvents();
    canvas->repaint();
  }
  void send(QEvent::Type type, QPoint at, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), b, held, Qt::NoModifier);
    QApplication::sendEvent(canvas, &e);
  }
  void wheel(QPoint at, int delta) {
    QWheelEvent e(QPointF(at), canvas->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &e);
  }
  QPoint centre_of(int index) {
    const PxBox b = CanvasGeometry{tab.session(), canvas->view}._bbox_px(tab.session().elements[index]);
    return {b.cx(), b.cy()};
  }
};

using bench::frames;

void BM_DragMoveFrame(benchmark::State& state) {
  CanvasRig rig;
  const QPoint at = rig.centre_of(31);  // a Code 128 symbol among the texts
  rig.send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  rig.paint();  // the press has its own frame before the first motion
  frames(state, rig, [&](int i) {
    rig.send(QEvent::MouseMove, at + QPoint((i % 40) * 3, (i % 25) * 2), Qt::NoButton, Qt::LeftButton);
  });
  rig.send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_DragMoveFrame)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

void BM_DragResizeFrame(benchmark::State& state) {
  CanvasRig rig;
  rig.send(QEvent::MouseButtonPress, rig.centre_of(0), Qt::LeftButton, Qt::LeftButton);
  rig.send(QEvent::MouseButtonRelease, rig.centre_of(0), Qt::LeftButton, Qt::NoButton);
  const PxBox b = CanvasGeometry{rig.tab.session(), rig.canvas->view}._bbox_px(rig.tab.session().elements[0]);
  const QPoint se(b.x2, b.y2);
  rig.send(QEvent::MouseButtonPress, se, Qt::LeftButton, Qt::LeftButton);
  rig.paint();
  frames(state, rig, [&](int i) {
    rig.send(QEvent::MouseMove, se + QPoint((i % 30) * 2, (i % 20)), Qt::NoButton, Qt::LeftButton);
  });
  rig.send(QEvent::MouseButtonRelease, se, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_DragResizeFrame)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

// One undo or redo of an edit of the 50-element label, to the repainted canvas: the snapshot
// installed, the label rendered again from the element cache, the panel and the ZPL box refreshed.
void BM_UndoRedoFrame(benchmark::State& state) {
  CanvasRig rig;
  rig.tab.session().select_only(elem_id(rig.tab.session().elements[31]));
  rig.tab._nudge_selected(5, 0);
  rig.paint();
  const int renders = rig.canvas->label_bitmap.renders();
  frames(state, rig, [&](int i) {
    if (i % 2 == 0) rig.tab._undo();
    else rig.tab._redo();
  });
  state.counters["renders"] = rig.canvas->label_bitmap.renders() - renders;
}
BENCHMARK(BM_UndoRedoFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void zoom_to(CanvasRig& rig, double level) {
  rig.canvas->_zoom_fit_label();
  while (rig.canvas->view._zoom_level < level) rig.canvas->_do_zoom(ZOOM_STEP_IN, QPointF(500, 400));
  rig.paint();
}

void BM_PanStep(benchmark::State& state) {
  CanvasRig rig;
  zoom_to(rig, double(state.range(0)) / 100.0);
  const QPoint at(500, 400);
  rig.send(QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
  const double before = resident_mb();
  const int renders = rig.canvas->label_bitmap.renders();
  frames(state, rig, [&](int i) {
    rig.send(QEvent::MouseMove, at + QPoint((i % 50) * 4 - 100, (i % 30) * 3 - 45), Qt::NoButton, Qt::MiddleButton);
  });
  rig.send(QEvent::MouseButtonRelease, at, Qt::MiddleButton, Qt::NoButton);
  state.counters["rss_mb_before"] = before;
  state.counters["rss_mb_after"] = resident_mb();
  state.counters["renders"] = rig.canvas->label_bitmap.renders() - renders;
}
BENCHMARK(BM_PanStep)->Arg(100)->Arg(2000)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_ZoomStep(benchmark::State& state) {
  CanvasRig rig;
  zoom_to(rig, double(state.range(0)) / 100.0);
  const double before = resident_mb();
  const int renders = rig.canvas->label_bitmap.renders();
  // Out and in again about the same point, one wheel notch each iteration.
  frames(state, rig, [&](int i) { rig.wheel(QPoint(500, 400), i % 2 ? 120 : -120); });
  state.counters["rss_mb_before"] = before;
  state.counters["rss_mb_after"] = resident_mb();
  state.counters["renders"] = rig.canvas->label_bitmap.renders() - renders;
}
BENCHMARK(BM_ZoomStep)->Arg(100)->Arg(2000)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  g_data_dir = dir.path();
  g_image_path = dir.filePath("photo.png");
  bench::save_bench_photo(g_image_path);
  set_designer_bridge(nullptr);
  qputenv("HOME", dir.path().toLocal8Bit());
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  return 0;
}
