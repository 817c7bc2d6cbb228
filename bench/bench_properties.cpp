// The properties pane and the size bar on a 4 x 6 in label at 300 dpi with 50 elements: a click on
// another element until the rebuilt pane and the canvas are painted; one slider step of a property
// until the canvas is painted again; and a change of resolution from 203 to 300 dpi of that design,
// every element rescaled, until the canvas is painted. The p95 and the slowest are counters (ms).
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

#include "bench/designer_bench.h"
#include "bench/designer_bench.h"
#include "core/theme_manager.h"
#include "core/ui/widget_style.h"
#include "designer/element_geometry.h"
#include "designer/label_handoff.h"
#include "designer/label_prefs.h"
#include "designer/label_size.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/properties_panel.h"

using namespace tavorin;

namespace {

QString g_image_path;
QString g_data_dir;

struct PanelRig {
  QWidget frame;
  LabelBuilderTab tab{&frame, nullptr, nullptr, TM(), g_data_dir};
  DesignCanvas* canvas = tab.canvas();

  explicit PanelRig(std::int64_t dpi = 300) {
    frame.resize(1600, 1000);
    frame.show();
    QCoreApplication::processEvents();
    load(dpi);
  }
  void load(std::int64_t dpi) {
    LabelDesign d = bench::fifty_elements(g_image_path);
    if (dpi != d.settings.dpi) {
      _rescale_elements_for_dpi(d.elements, d.settings.dpi, dpi);
      d.settings = {812, 1218, dpi};
    }
    tab.load_design_json(QString::fromStdString(one_line_json(_to_dict(d))));
    paint();
  }
  void paint() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    canvas->repaint();
    tab.properties_scroll()->viewport()->repaint();
  }
  void click(QPoint at) {
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(t, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(canvas, &e);
    }
  }
  QPoint centre_of(int index) {
    const PxBox b = CanvasGeometry{tab.session(), canvas->view}._bbox_px(tab.session().elements[index]);
    return {b.cx(), b.cy()};
  }
};

using bench::frames;

// Texts, a Code 128, a UPC-A, a QR code, shapes and a picture in turn: each click shows another view.
void BM_SelectAnotherElement(benchmark::State& state) {
  PanelRig rig;
  const int picks[] = {0, 31, 13, 35, 38, 40, 44, 48, 7, 33};
  std::vector<QPoint> at;
  for (int i : picks) at.push_back(rig.centre_of(i));
  frames(state, rig, [&](int i) { rig.click(at[std::size_t(i) % at.size()]); });
}
BENCHMARK(BM_SelectAnotherElement)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// A text's font size and a barcode's bar width, one slider step each iteration.
void BM_SliderStep(benchmark::State& state) {
  PanelRig rig;
  const int index = int(state.range(0));
  const char* key = index == 0 ? "font_size_slider" : "bar_width_slider";
  rig.click(rig.centre_of(index));
  rig.paint();
  auto* slider = rig.tab.properties_panel()->view()->findChild<QSlider*>(key);
  if (!slider) return state.SkipWithError("no slider");
  const int base = slider->value();
  frames(state, rig, [&](int i) { slider->setValue(base + (i % 40) - 20); });
}
BENCHMARK(BM_SliderStep)->Arg(0)->Arg(31)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// The design at 203 dpi; Apply with 300 chosen rescales all 50 elements and renders them again.
void BM_ResolutionChange(benchmark::State& state) {
  PanelRig rig(203);
  auto* box = rig.frame.findChild<QComboBox*>("_dpi_cb");
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    rig.load(203);
    box->setCurrentText("203");
    rig.tab.resolution_var()->set("300");
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    rig.tab._apply_label_size();
    rig.paint();
    const double took = double(t.nsecsElapsed()) / 1e6;
    ms.push_back(took);
    state.SetIterationTime(took / 1000.0);
  }
  if (rig.tab.session()._label_dpi != 300) state.SkipWithError("not applied");
  bench::report_frames(state, ms);
}
BENCHMARK(BM_ResolutionChange)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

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
  // The program's own look: Fusion with the themed style sheet over every widget.
  WidgetStyle style;
  apply_widget_style(style, TM());
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  return 0;
}
