// Document imports from the file to the element list, picture written:
// - a 4 x 6 in Photoshop file at 300 dpi (1200 x 1800, PackBits RGB) with 10 text layers;
// - a 3-page Word document packed by python3's zipfile;
// - an Illustrator (PDF) letter page with 40 lines of text and shapes, through the PDF library.
// The Photoshop run also reports the peak memory it adds, as a multiple of the decoded composite.
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <string>

#include "designer/doc_import.h"
#include "tests/designer/psd_writer.h"

using namespace tavorin;

namespace {

QTemporaryDir* g_dir = nullptr;
QString g_psd, g_docx, g_ai;
const LabelSettings LABEL_300{1200, 1800, 300};
const LabelSettings LABEL_203{812, 1218, 203};

// A picture with the texture of a photograph: gradients under fine noise, so PackBits and PNG work
// as hard as on real artwork.
QImage artwork(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  quint32 seed = 12345;
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int n = int(seed >> 28) - 8;
      line[x] = qRgb(std::clamp(x * 255 / w + n, 0, 255), std::clamp(y * 255 / h + n, 0, 255),
                     std::clamp(128 + ((x / 40 + y / 40) % 2) * 60 + n, 0, 255));
    }
  }
  return img;
}

void write_psd() {
  test::PsdSpec spec;
  spec.composite = artwork(1200, 1800);
  for (int i = 0; i < 10; ++i) {
    test::PsdTextLayer t;
    t.top = 60 + i * 170, t.left = 80, t.bottom = t.top + 90, t.right = 1100;
    t.text = QStringLiteral("Layer %1: lot 4711-%2 best before 2031").arg(i).arg(i * 37);
    t.size_entry = QStringLiteral("/FontSize %1").arg(14 + i * 2);
    spec.texts.push_back(t);
  }
  QFile f(g_psd);
  f.open(QIODevice::WriteOnly);
  f.write(test::PsdWriter::write(spec));
}

void write_docx() {
  QString body;
  for (int i = 0; i < 150; ++i)  // about 50 paragraphs of two lines to a page
    body += QStringLiteral(
                "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Roboto\"/><w:sz w:val=\"%1\"/><w:color w:val=\"1F4E79\"/></w:rPr>"
                "<w:t xml:space=\"preserve\">Paragraph %2 of the product data sheet, with enough words to wrap twice "
                "across a page of ordinary width.</w:t></w:r><w:r><w:t> More.</w:t></w:r></w:p>")
                .arg(20 + (i % 5) * 4)
                .arg(i);
  const char* script =
      "import sys, zipfile\n"
      "W='http://schemas.openxmlformats.org/wordprocessingml/2006/main'\n"
      "doc='<?xml version=\"1.0\"?><w:document xmlns:w=\"%s\"><w:body>%s</w:body></w:document>' % (W, sys.stdin.read())\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.writestr('word/document.xml', doc)\n";
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), g_docx});
  p.waitForStarted();
  p.write(body.toUtf8());
  p.closeWriteChannel();
  p.waitForFinished();
}

void write_ai() {
  QPdfWriter w(g_ai);
  w.setResolution(72);
  w.setPageSize(QPageSize(QPageSize::Letter));
  w.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter p(&w);
  for (int i = 0; i < 12; ++i) p.fillRect(QRectF(30 + i * 45, 600, 40, 150), QColor::fromHsv(i * 30, 200, 220));
  p.setPen(QPen(Qt::black, 3));
  p.drawEllipse(QRectF(200, 420, 220, 150));
  QFont f(QStringLiteral("DejaVu Sans"));
  for (int i = 0; i < 40; ++i) {
    f.setPointSizeF(8 + i % 4 * 2);
    p.setFont(f);
    p.setPen(QColor::fromHsv(i * 9, 255, 160));
    p.drawText(QPointF(40, 30 + i * 14), QStringLiteral("Line %1 of the artwork: batch 2024-%2").arg(i).arg(i * 3));
  }
}

// A line of /proc/self/status in kB: VmHWM, the peak resident memory (which the kernel lets us
// reset), or VmRSS, the present one.
long status_kb(const std::string& key) {
  std::ifstream s("/proc/self/status");
  std::string line;
  while (std::getline(s, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void check(benchmark::State& state, const ImportResult& r, std::size_t elements) {
  if (!r.ok() || (elements && r.elements.size() != elements) || r.elements.empty())
    state.SkipWithError(("import failed: " + r.error.toStdString() + " / " + std::to_string(r.elements.size())).c_str());
}

void BM_ImportPsd4x6At300With10TextLayers(benchmark::State& state) {
  const QString data = g_dir->filePath(QStringLiteral("data"));
  double worst = 0;
  for (auto _ : state) {
    reset_peak();
    const long before = status_kb("VmRSS");
    const ImportResult r = import_document(g_psd, LABEL_300, data);
    const long added = status_kb("VmHWM") - before;
    worst = std::max(worst, double(added) * 1024 / (1200.0 * 1800 * 4));
    check(state, r, 11);
    for (const QString& pic : r.picture_paths) QFile::remove(pic);
  }
  state.counters["peak_memory_x_composite"] = worst;
}
BENCHMARK(BM_ImportPsd4x6At300With10TextLayers)->Unit(benchmark::kMillisecond);

void BM_ImportDocx3Pages(benchmark::State& state) {
  std::size_t n = 0;
  for (auto _ : state) {
    const ImportResult r = import_document(g_docx, LABEL_203, g_dir->path());
    check(state, r, 0);
    n = r.elements.size();
  }
  state.counters["elements"] = double(n);
}
BENCHMARK(BM_ImportDocx3Pages)->Unit(benchmark::kMillisecond);

void BM_ImportAiThroughPoppler(benchmark::State& state) {
  const QString data = g_dir->filePath(QStringLiteral("data"));
  for (auto _ : state) {
    const ImportResult r = import_document(g_ai, LABEL_203, data);
    check(state, r, 41);
    for (const QString& pic : r.picture_paths) QFile::remove(pic);
  }
}
BENCHMARK(BM_ImportAiThroughPoppler)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A fixed threshold: large blocks are always mapped and given back, so each run's peak is its own.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  g_dir = &dir;
  g_psd = dir.filePath(QStringLiteral("label.psd"));
  g_docx = dir.filePath(QStringLiteral("sheet.docx"));
  g_ai = dir.filePath(QStringLiteral("art.ai"));
  write_psd();
  write_docx();
  write_ai();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
