// Hostile designs through a built designer tab offscreen: the element bound on paste, Add, duplicate
// and import with the box that says why; Save and Open agreeing on it; a million-element file and
// clipboard text refused at once; pipes given to Open and to the document import; and a PDF-based
// Illustrator file whose page takes longer to draw than the time limit, while the window goes on.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/theme_manager.h"
#include "designer/doc_import_ai.h"
#include "designer/label_design_file.h"
#include "designer/label_prefs.h"
#include "designer/psd_writer.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/save_confirm_dialog.h"
#include "support/test_env.h"

namespace tavorin::test {
namespace {

// Ends the whole program with a message when the guarded call has not returned in time, so a hang
// fails the run instead of holding it. It measures no speed.
class Watchdog {
 public:
  explicit Watchdog(int seconds)
      : thread_([this, seconds] {
          std::unique_lock lock(m_);
          if (!cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "hung: the designer did not answer within %d seconds\n", seconds);
            std::_Exit(3);
          }
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(m_);
      done_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};
constexpr int HANG_SECONDS = 60;

struct Box {
  QString kind, title, text;
};

// A PDF page of `fills` one-dot fills in one compressed stream (a few hundred KB for millions).
const char* const FILL_PDF = R"PY(
import sys, zlib
n = int(sys.argv[2])
chunk = b"0 0 1 1 re f\n" * 100000
c = zlib.compressobj(9)
stream = b"".join(c.compress(chunk) for _ in range(n // 100000)) + c.flush()
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 288 432] /Contents 4 0 R >>",
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(stream) + stream + b"\nendstream"]
out = bytearray(b"%PDF-1.4\n")
offs = []
for i, o in enumerate(objs):
    offs.append(len(out))
    out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
x = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
out += b"".join(b"%010d 00000 n \n" % o for o in offs)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
open(sys.argv[1], "wb").write(out)
)PY";

class HostileDesignsTab : public ::testing::Test {
 protected:
  TestEnv env;  // a real database: the "Saved" popup's setting is switched off in it
  QWidget frame;
  std::unique_ptr<LabelBuilderTab> tab;
  std::vector<Box> boxes;
  QString open_answer, save_answer;

  void SetUp() override {
    set_designer_bridge(core_designer_bridge());
    _lb_save_setting(SHOW_SAVE_CONFIRM_KEY, QStringLiteral("0"));
    LabelBuilderTab::element_clipboard() = ojson::array();
    frame.resize(1400, 900);
    tab = std::make_unique<LabelBuilderTab>(&frame, nullptr, nullptr, TM(), env.dir());
    auto rec = [this](const char* kind) {
      return [this, kind](const QString& t, const QString& x) { boxes.push_back({kind, t, x}); };
    };
    tab->dialogs().info = rec("info");
    tab->dialogs().warning = rec("warning");
    tab->dialogs().error = rec("error");
    tab->dialogs().ask_yes_no = [](const QString&, const QString&) { return true; };
    tab->dialogs().open_file = [this](const QString&, const QStringList&) { return open_answer; };
    tab->dialogs().save_file = [this](const QString&, const QString&, const QString&, const QStringList&) {
      return save_answer;
    };
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
  void TearDown() override {
    tab.reset();
    LabelBuilderTab::element_clipboard() = ojson::array();
  }
  void click(const QString& caption) {
    QPushButton* b = frame.findChild<QPushButton*>(caption);
    ASSERT_TRUE(b) << caption.toStdString();
    b->click();
    QCoreApplication::processEvents();
  }
  static ojson boxes_json(std::size_t n, const char* prefix = "b_") {
    ojson list = ojson::array();
    for (std::size_t i = 0; i < n; ++i)
      list.push_back({{"id", prefix + std::to_string(i)}, {"type", "box"}, {"x", double(i % 700)}, {"y", double(i % 1100)}});
    return list;
  }
  void fill_design(std::size_t n) {
    LabelDesign d;
    d.elements = boxes_json(n);
    tab->_from_dict(_to_dict(d));
    tab->session().select_only("b_0");
  }
  void python(const char* script, const QStringList& args) {
    QProcess py;
    py.start("/usr/bin/python3", QStringList{"-c", script} + args);
    ASSERT_TRUE(py.waitForFinished(120000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  }
};

// Two pastes of 10,000 boxes: the second is refused with a box before anything changes, and what
// is left saves and opens again.
TEST_F(HostileDesignsTab, TheSecondPasteOfTenThousandIsRefusedAndTheDesignOpensAgain) {
  LabelBuilderTab::element_clipboard() = boxes_json(10000);
  {
    const Watchdog w(HANG_SECONDS);
    tab->_paste_elements();
  }
  ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
  ASSERT_EQ(tab->session().elements.size(), 10000u);
  const std::uint64_t rev = tab->session().revision();
  const std::size_t steps = tab->history()._history.size();
  tab->_paste_elements();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "warning");
  EXPECT_EQ(boxes[0].title, "Too Many Elements");
  EXPECT_TRUE(boxes[0].text.contains("at most 10000 elements")) << boxes[0].text.toStdString();
  EXPECT_EQ(tab->session().elements.size(), 10000u);
  EXPECT_EQ(tab->session().revision(), rev);
  EXPECT_EQ(tab->history()._history.size(), steps);

  // Every other road that adds refuses the same way.
  boxes.clear();
  tab->session().select_only(QString::fromStdString(tab->session().elements[0]["id"].get<std::string>()));
  tab->_duplicate_selected();
  click(QStringLiteral("□ Box"));
  tab->_add_element("text");
  open_answer = env.path("picture.png");
  QImage(40, 20, QImage::Format_RGB32).save(open_answer);
  tab->_add_element("image");
  ASSERT_EQ(boxes.size(), 4u);
  for (const Box& b : boxes) EXPECT_EQ(b.title, "Too Many Elements") << b.text.toStdString();
  EXPECT_EQ(tab->session().elements.size(), 10000u);
  EXPECT_EQ(tab->session().revision(), rev);

  boxes.clear();
  save_answer = env.path("ten-thousand.tvlbl");
  tab->_cmd_save_tvlbl();
  ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
  tab->_cmd_new_label();
  open_answer = save_answer;
  tab->_cmd_open_tvlbl();
  ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
  EXPECT_EQ(tab->session().elements.size(), 10000u);
}

TEST_F(HostileDesignsTab, SaveRefusesADesignThatOpenWouldRefuse) {
  fill_design(3);
  // Past the bound by a road that asks nobody (a hand-made list): Save says so and writes nothing.
  tab->session().elements = boxes_json(MAX_ELEMENTS + 1);
  tab->session().touch();
  save_answer = env.path("past.tvlbl");
  tab->_cmd_save_tvlbl();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Save Error");
  EXPECT_TRUE(boxes[0].text.contains("too many elements")) << boxes[0].text.toStdString();
  EXPECT_FALSE(QFile::exists(save_answer));
}

TEST_F(HostileDesignsTab, AMillionEmptyElementsAreRefusedAtOnceAsAFileAndAsAPaste) {
  fill_design(2);
  const QString path = env.path("million.tvlbl");
  python("import json, sys\nopen(sys.argv[1], 'w').write(sys.argv[2] + json.dumps(eval(sys.argv[3])))",
         {path, "", "{'elements': [{}] * 1000000}"});
  open_answer = path;
  {
    const Watchdog w(HANG_SECONDS);
    tab->_cmd_open_tvlbl();
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Open Error");
  EXPECT_TRUE(boxes[0].text.contains("too many elements")) << boxes[0].text.toStdString();
  EXPECT_EQ(tab->session().elements.size(), 2u);

  const QString clip = env.path("clip.txt");
  python("import json, sys\nopen(sys.argv[1], 'w').write(sys.argv[2] + json.dumps(eval(sys.argv[3])))",
         {clip, CLIPBOARD_TAG, "[{'type': 'box'}] * 1000000"});
  QFile f(clip);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QGuiApplication::clipboard()->setText(QString::fromUtf8(f.readAll()));
  {
    const Watchdog w(HANG_SECONDS);
    tab->_paste_elements();
  }
  EXPECT_EQ(tab->session().elements.size(), 2u);
}

TEST_F(HostileDesignsTab, APhotoshopFileWithMoreTextLayersThanTheBoundIsRefused) {
  PsdSpec spec;
  spec.composite = QImage(200, 100, QImage::Format_RGB32);
  spec.composite.fill(Qt::gray);
  for (int i = 0; i < int(MAX_ELEMENTS); ++i) {
    PsdTextLayer t;
    t.top = i % 90, t.left = i % 180, t.bottom = t.top + 10, t.right = t.left + 20;
    t.text = QStringLiteral("L%1").arg(i);
    spec.texts.push_back(t);
  }
  const QString path = env.path("layers.psd");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(PsdWriter::write(spec));
  f.close();
  fill_design(1);
  open_answer = path;
  click(QStringLiteral("🖼 Image"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Import Error");
  EXPECT_TRUE(boxes[0].text.contains("10001 more would not fit")) << boxes[0].text.toStdString();
  EXPECT_EQ(tab->session().elements.size(), 1u);
  EXPECT_TRUE(tab->history()._history.empty());
}

TEST_F(HostileDesignsTab, PipesGivenToOpenAndToTheImportAreRefusedWithoutWaiting) {
  fill_design(1);
  for (const char* name : {"pipe.tvlbl", "pipe.psd", "pipe.ai", "pipe.docx", "pipe.png"}) {
    SCOPED_TRACE(name);
    const QString pipe = env.path(name);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    boxes.clear();
    open_answer = pipe;
    {
      const Watchdog w(HANG_SECONDS);
      if (QString(name).endsWith(".tvlbl")) tab->_cmd_open_tvlbl();
      else click(QStringLiteral("🖼 Image"));
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "error");
    EXPECT_EQ(tab->session().elements.size(), 1u);
  }
}

// 20,000,000 fills take the PDF library far longer than the limit to draw. The import ends with
// its message soon after the limit, and meanwhile the window's own timers and paints go on.
TEST_F(HostileDesignsTab, AnIllustratorPageThatDrawsTooLongEndsAtTheTimeLimitWhileTheWindowGoesOn) {
  const QString path = env.path("fills.ai");
  python(FILL_PDF, {path, "20000000"});
  fill_design(1);
  tab->import_options().ai.timeout_ms = 1500;
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    tab->canvas()->repaint();
  });
  ticker.start(50);
  open_answer = path;
  QElapsedTimer clock;
  clock.start();
  {
    const Watchdog w(HANG_SECONDS);
    click(QStringLiteral("🖼 Image"));
  }
  const qint64 took = clock.elapsed();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Import Error");
  EXPECT_EQ(boxes[0].text, ai_timed_out_text(1500));
  EXPECT_GE(took, 1500);
  EXPECT_GT(ticks, 5);  // the event loop ran during the import
  EXPECT_EQ(tab->session().elements.size(), 1u);
  QDir imports(env.dir() + "/" + IMPORT_DIR_NAME);
  EXPECT_TRUE(imports.entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace tavorin::test
