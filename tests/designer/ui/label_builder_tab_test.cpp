// The Label Builder tab built offscreen: its controls, the canvas showing what the Add bar adds, the
// hand-off through the button, reopening a design, and the picture export.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme_manager.h"
#include "designer/label_prefs.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/hover_tooltip.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/designer_test_util.h"
#include "designer/handoff_oracles.h"
#include "support/test_env.h"

namespace tavorin::test {
namespace {

// Builds a fresh tab inside a shown 1400x900 frame for each test and drives it through buttons,
// direct calls and sent events. What would leave the tab is caught in the fixture: the hand-off
// callback appends to `deliveries`, the message dialogs append to `boxes`, and the file choosers
// return `save_answer` or `open_answer`. A test therefore sets its answers first, acts, then reads
// those lists, the session's elements and the drawn or written pixels. `boxes` keeps growing until
// it is cleared, so tests that count messages clear it before the action they measure.
struct Delivery {
  QString png, json, name;
  std::optional<std::int64_t> id;
};

// One message the tab tried to show. `kind` tells which of the three dialog hooks was called:
// "info", "warning" or "error".
struct Box {
  QString kind, title, text;
};

// Owns the tab and stands in for all that surrounds it. The frame is the tab's parent and would
// delete it as a child, so the tab has to go first; being declared last ensures that even without
// the reset in `TearDown`.
class TabFixture : public ::testing::Test {
 protected:
  TestEnv env{false};
  QWidget frame;
  std::vector<Delivery> deliveries;
  std::vector<Box> boxes;
  // Optional extra step for the receiver, run after the delivery is recorded. A test can throw
  // from it to play a receiver that fails.
  std::function<void()> on_delivery;
  // Read when a chooser is opened, not when the hooks are installed, so a test can change the
  // answer between two clicks.
  QString save_answer, open_answer;
  std::unique_ptr<LabelBuilderTab> tab;

  void SetUp() override {
    // Comes before the tab is constructed, so the tab never sees a bridge. The start-state test
    // depends on it when it expects a single entry in the printer list.
    set_designer_bridge(nullptr);
    // The canvas gets its size from this frame, and the fit scale follows from the canvas, so
    // pixel checks depend on these numbers.
    frame.resize(1400, 900);
    tab = std::make_unique<LabelBuilderTab>(
        &frame, nullptr,
        [this](const QString& png, const QString& json, const QString& name, std::optional<std::int64_t> id) {
          // Recorded before the hook runs, so a throwing hook still leaves its entry in
          // `deliveries`, and the exception passes on into the tab's hand-off code.
          deliveries.push_back({png, json, name, id});
          if (on_delivery) on_delivery();
        },
        TM(), env.dir());
    // Makes a recorder for one kind of message. The inner lambda keeps only the `kind` pointer,
    // which stays valid because string literals live for the whole program.
    auto rec = [this](const char* kind) {
      return [this, kind](const QString& t, const QString& x) { boxes.push_back({kind, t, x}); };
    };
    tab->dialogs().info = rec("info");
    tab->dialogs().warning = rec("warning");
    tab->dialogs().error = rec("error");
    tab->dialogs().save_file = [this](const QString&, const QString&, const QString&, const QStringList&) {
      return save_answer;
    };
    tab->dialogs().open_file = [this](const QString&, const QStringList&) { return open_answer; };
    frame.show();
    // Lets the show and layout events run, so that tests read settled sizes and positions from
    // their first line.
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The tab is destroyed while the bridge is still null and while the members its callbacks
    // capture through `this` still exist. Only then is the regular bridge put back for later
    // tests.
    tab.reset();
    set_designer_bridge(core_designer_bridge());
  }

  // Searches the whole tree below the frame by object name and returns null when the name is
  // absent or the widget is not a `T`. Dereferencing the result directly, as many checks do,
  // relies on the name being present.
  template <class T = QWidget>
  T* named(const QString& name) {
    return frame.findChild<T*>(name);
  }
  // Finds the button by object name, which for these buttons equals the caption. The ASSERT leaves
  // only this helper, so after a missing button the calling test still runs on.
  void click(const QString& caption) {
    auto* b = named<QPushButton>(caption);
    ASSERT_NE(b, nullptr) << caption.toStdString();
    b->click();
    QCoreApplication::processEvents();
  }
  QImage canvas_image() { return tab->canvas()->grab().toImage(); }
  // How many pixels inside the drawn label are dark.
  int dark_pixels_in_label() {
    const QImage img = canvas_image();
    // Moves 3 pixels in from each side to keep the label's outline out of the count; an empty
    // label must give exactly 0. The rectangle is in widget coordinates and is used directly on
    // the grabbed image, which matches at a device pixel ratio of 1.
    const QRect r = tab->canvas()->label_rect().adjusted(3, 3, -3, -3);
    int n = 0;
    // `bottom()` and `right()` of a QRect are the last row and column inside it, hence `<=` in
    // both loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += qGray(img.pixel(x, y)) < 100;
    return n;
  }
};

TEST_F(TabFixture, FreshTabHasEveryControlAndTheStartState) {
  for (const char* name : {"_canvas", "_prop_cv", "_prop_inner_frame", "_zpl_text", "_orient_btn", "_uom_label",
                           "_printer_from_cb", "_save_to_sticker_btn", "_width_spin", "_height_spin",
                           "_custom_dpi_entry", "_uom_cb", "_preset_cb", "_dpi_cb", "_zoom_label", "design_name_entry"})
    EXPECT_NE(named(name), nullptr) << name;
  for (const char* caption : {"T Text", "▥ Barcode", "⬛ UPC-A", "◼ QR Code", "─ H-Line", "│ V-Line", "□ Box", "○ Circle",
                              "⊞ Grid", "🖼 Image", "−", "+", "Fit Label", "Zoom All", "✓ Apply", "✚ New Label",
                              "💾 Save .tvlbl", "📂 Open .tvlbl", "🖼 Save as Image", "🖨 Print Test Label", "↻ Refresh",
                              "📋 Copy ZPL"})
    EXPECT_NE(named<QPushButton>(QString::fromUtf8(caption)), nullptr) << caption;

  EXPECT_EQ(named<QLineEdit>("design_name_entry")->text(), "Untitled Label");
  EXPECT_EQ(named<QAbstractSpinBox>("_width_spin")->text(), "4.0000");
  EXPECT_EQ(named<QAbstractSpinBox>("_height_spin")->text(), "6.0000");
  EXPECT_LT(named("_height_spin")->x(), named("_width_spin")->x());  // height first
  EXPECT_EQ(named<QComboBox>("_dpi_cb")->currentText(), "203");
  EXPECT_EQ(named<QComboBox>("_uom_cb")->currentText(), "in");
  EXPECT_EQ(named<QComboBox>("_preset_cb")->currentText(), QString::fromUtf8(LABEL_PRESETS().front().name));
  EXPECT_EQ(named<QComboBox>("_printer_from_cb")->count(), 1);  // no printers without the main program
  EXPECT_EQ(named<QComboBox>("_printer_from_cb")->currentText(), "— select printer —");
  EXPECT_FALSE(named("_custom_dpi_entry")->isVisible());
  EXPECT_EQ(named<QLabel>("_uom_label")->text(), "in");
  EXPECT_EQ(tab->orientation_button()->text(), "↕ Portrait");
  EXPECT_EQ(named<QLabel>("_zoom_label")->text(), "100%");
  EXPECT_EQ(tab->save_to_sticker_button()->text(), "📤 Load to Sticker Mgr");
  EXPECT_EQ(named<QLabel>("no_selection_text")->text(),
            "No element selected.\n\nClick an element on the\ncanvas to edit it,\nor add one above.");
  EXPECT_TRUE(tab->zpl_box()->toPlainText().isEmpty());
  EXPECT_TRUE(tab->zpl_box()->isReadOnly());
  EXPECT_GE(named("properties_pane")->width(), 250);
  // Dots are inches times dpi: 4 x 203 = 812 wide and 6 x 203 = 1218 high.
  EXPECT_EQ(tab->session()._label_w, 812);
  EXPECT_EQ(tab->session()._label_h, 1218);
  EXPECT_EQ(tab->session()._label_dpi, 203);
  EXPECT_TRUE(tab->session().elements.empty());
}

TEST_F(TabFixture, CanvasShowsTheLabelAtTheFitScale) {
  const QSize c = tab->canvas()->size();
  // The 20 pixels leave a margin of 10 on each side. The smaller ratio wins so that both
  // directions fit, and the next line adds a floor of 0.05 for very small canvases.
  const double fit = std::min((c.width() - 20) / 812.0, (c.height() - 20) / 1218.0);
  EXPECT_DOUBLE_EQ(tab->canvas()->view._fit_scale, std::max(0.05, fit));
  const QRect r = tab->canvas()->label_rect();
  // Cut down to whole pixels, not rounded, so the expected value has to use the same `int`
  // conversion.
  EXPECT_EQ(r.width(), int(812 * tab->canvas()->view._scale));
  EXPECT_EQ(r.height(), int(1218 * tab->canvas()->view._scale));
  EXPECT_NEAR(r.center().x(), c.width() / 2, 2);  // a label smaller than the canvas is centred
  EXPECT_EQ(dark_pixels_in_label(), 0);

  // The view arithmetic on the canvas size of the example.
  tab->canvas()->resize(600, 820);
  QCoreApplication::processEvents();
  // Height decides here: 800 / 1218 = 0.6568 is less than 580 / 812 = 0.7143. The label is then
  // about 533 x 800 pixels, which leaves (600 - 533) / 2 = 33 at the left and (820 - 800) / 2 = 10
  // at the top.
  EXPECT_NEAR(tab->canvas()->view._fit_scale, 0.6568, 1e-4);
  EXPECT_EQ(tab->canvas()->view._cx_off, 33);
  EXPECT_EQ(tab->canvas()->view._cy_off, 10);
}

TEST_F(TabFixture, AddBarElementIsRenderedOnTheCanvas) {
  click("◼ QR Code");
  ASSERT_EQ(tab->session().elements.size(), 1u);
  EXPECT_EQ(tab->session().elements[0]["type"], "qrcode");
  // Adding an element also selects it, which is why the properties pane can show its heading at
  // the end of this test.
  EXPECT_EQ(tab->session()._sel_id, QString::fromStdString(tab->session().elements[0]["id"].get<std::string>()));
  EXPECT_GT(dark_pixels_in_label(), 100);
  // Zoomed in about the symbol, the canvas shows the QR code of the new element under the pointer.
  for (int i = 0; i < 3; ++i) {
    // The point lies 60 dots right of and below the element's corner at (406, 609). It is measured
    // again on each pass, so the one pixel of rounding allowed below does not add up over three
    // zooms.
    const QPoint centre = tab->canvas()->_d2p(466, 669);
    tab->canvas()->_do_zoom(1.25, QPointF(centre));
    const QPoint moved = tab->canvas()->_d2p(466, 669) - centre;
    EXPECT_LE(std::max(std::abs(moved.x()), std::abs(moved.y())), 1);
  }
  // The percentage is relative to the fit scale: 1.25 x 1.25 x 1.25 = 1.953, shown as 195%. That
  // is also why fitting the label brings it back to 100%.
  EXPECT_EQ(named<QLabel>("_zoom_label")->text(), "195%");
  EXPECT_EQ(zbar_decode(canvas_image()), "https://example.com");
  click("Fit Label");
  EXPECT_EQ(named<QLabel>("_zoom_label")->text(), "100%");
  // The add is the one recorded step; three zooms and a fit change the view and leave no entry in
  // the history.
  EXPECT_EQ(tab->history()._history.size(), 1u);
  EXPECT_EQ(tab->zpl_box()->toPlainText(),
            "^XA\n^PW812\n^LL1218\n^MNN\n^FO406,609^BQN,2,3^FDMA,https://example.com^FS\n^XZ");
  ASSERT_NE(named<QLabel>("prop_heading"), nullptr);
  EXPECT_EQ(named<QLabel>("prop_heading")->text(), "QR Code");
}

TEST_F(TabFixture, EveryAddButtonAddsItsType) {
  const std::vector<std::pair<const char*, const char*>> buttons = {
      {"T Text", "text"}, {"▥ Barcode", "barcode128"}, {"⬛ UPC-A", "upca"}, {"◼ QR Code", "qrcode"},
      {"─ H-Line", "line_h"}, {"│ V-Line", "line_v"}, {"□ Box", "box"}, {"○ Circle", "circle"}, {"⊞ Grid", "grid"}};
  for (const auto& [caption, type] : buttons) {
    click(QString::fromUtf8(caption));
    EXPECT_EQ(tab->session().elements.back()["type"], type) << caption;
  }
  // The first element starts with its corner at the middle of the label: 812 / 2 = 406 and 1218 /
  // 2 = 609.
  EXPECT_EQ(tab->session().elements[0]["x"], 406);
  EXPECT_EQ(tab->session().elements[0]["y"], 609);
  EXPECT_TRUE(boxes.empty());

  // The image button asks for a file; Cancel adds nothing, a picture is fitted, a non-picture refused.
  click("🖼 Image");
  EXPECT_EQ(tab->session().elements.size(), buttons.size());
  QImage pic(800, 200, QImage::Format_RGB32);
  pic.fill(Qt::black);
  open_answer = env.path("pic.png");
  ASSERT_TRUE(pic.save(open_answer));
  click("🖼 Image");
  ASSERT_EQ(tab->session().elements.size(), buttons.size() + 1);
  // The 800x200 picture is halved in both directions, so its 4:1 shape is kept.
  EXPECT_EQ(tab->session().elements.back()["width"], 400);
  EXPECT_EQ(tab->session().elements.back()["height"], 100);
  open_answer = env.path("notes.txt");
  QFile f(open_answer);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  // Closing writes the buffered text to disk before the tab opens the file.
  f.close();
  click("🖼 Image");
  EXPECT_EQ(tab->session().elements.size(), buttons.size() + 1);
  // No clear is needed first: neither the cancelled chooser nor the accepted picture raised a
  // message, so the single box belongs to the text file.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Image Error");
  EXPECT_TRUE(boxes[0].text.startsWith("Could not open image:\n"));
}

// An ICO file as another program writes it: the adding step must read its size as the renderer does.
TEST_F(TabFixture, AnIcoPictureIsAddedAndDrawn) {
  open_answer = env.path("mark.ico");
  ASSERT_EQ(run_python("import sys; from PIL import Image; Image.new('RGB', (48, 32), (200, 0, 0)).save(sys.argv[1], sizes=[(48, 32)])",
                       {open_answer}),
            "");
  click("🖼 Image");
  // The streamed text is evaluated only when the assertion fails, and then `boxes` has a first
  // entry to read.
  ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
  ASSERT_EQ(tab->session().elements.size(), 1u);
  // A picture this small keeps its own size of 48x32; it is not enlarged.
  EXPECT_EQ(tab->session().elements[0]["width"], 48);
  EXPECT_EQ(tab->session().elements[0]["height"], 32);
  const QImage img = render_to_pil(tab->session().doc);
  // Samples the middle of the icon, 24 and 16 dots in from its corner. The renderer draws one
  // pixel per label dot, so no canvas scale is involved, and 0xc80000 is the red (200, 0, 0)
  // written above.
  EXPECT_EQ(rgb_at(img, 406 + 24, 609 + 16), 0xc80000u);
}

TEST_F(TabFixture, HandOffDeliversPngJsonNameAndNoId) {
  // Typed keys are added to what the field already holds, so the default name is removed first.
  // The trailing space in the typed name is deliberate: it tells the trimmed name from the raw
  // one.
  named<QLineEdit>("design_name_entry")->setText("");
  QTest::keyClicks(named<QLineEdit>("design_name_entry"), "Shelf tag: A/B ");
  click("◼ QR Code");
  click("▥ Barcode");
  tab->session().elements[1]["y"] = 100;  // beside the QR code, not on it
  boxes.clear();
  tab->save_to_sticker_button()->click();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_TRUE(boxes.empty());
  const Delivery& d = deliveries[0];
  // The delivered name is trimmed, while the name inside the JSON keeps its trailing space, as
  // checked further down.
  EXPECT_EQ(d.name, "Shelf tag: A/B");
  EXPECT_FALSE(d.id.has_value());
  EXPECT_EQ(QFileInfo(d.png).absolutePath(), QDir(env.dir()).filePath("label_builder_images"));
  // Space, colon and slash each become one underscore, so ": " gives two. Six hex digits follow,
  // which keep files of the same name apart.
  EXPECT_TRUE(QRegularExpression("^Shelf_tag__A_B_[0-9a-f]{6}\\.png$").match(QFileInfo(d.png).fileName()).hasMatch());
  EXPECT_EQ(pil_describe(d.png), "PNG RGB 812x1218");
  // Reads the symbols back from the written file, not from the canvas, so the delivered picture
  // itself has to be scannable.
  const QByteArray symbols = zbar_decode(QImage(d.png));
  EXPECT_TRUE(symbols.contains("https://example.com")) << symbols.toStdString();
  EXPECT_TRUE(symbols.contains("12345")) << symbols.toStdString();

  const QByteArray json = d.json.toUtf8();
  EXPECT_EQ(python_redump(json), json);
  const ojson back = ojson::parse(d.json.toStdString());
  EXPECT_EQ(back["meta"]["name"], "Shelf tag: A/B ");  // as typed
  EXPECT_EQ(back["elements"], tab->session().elements);
  EXPECT_EQ(back["label_settings"]["dpi"], 203);
}

TEST_F(TabFixture, HandOffIsRefusedWithoutNameOrWithProblems) {
  // `add` lists the element types placed on the label before the hand-off. The first case has an
  // element, so that only the blank name can be the reason for the refusal.
  struct Case {
    QString name;
    std::vector<std::string> add;
    QString title, text;
  } cases[] = {
      {"   ", {"text"}, "No Name", "Enter a design name before loading."},
      {"Tag", {}, "Validation", "Please fix these issues:\n\n• The label has no elements."},
      {"Tag", {"qrcode", "text", "barcode128"}, "Validation",
       "Please fix these issues:\n\n• A qrcode element has no data content.\n• A barcode128 element has no data content."},
  };
  for (const auto& c : cases) {
    tab->session().elements = ojson::array();
    for (const auto& t : c.add) tab->_add_element(t);
    // A lone space must count as no data. Text elements keep their content, so the third case adds
    // three elements but reports just two problems, in the order they were added.
    for (auto& e : tab->session().elements)
      if (e["type"] != "text") e["content"] = " ";
    tab->design_name()->set(c.name);
    boxes.clear();
    tab->_cmd_load_to_sticker_mgr();
    ASSERT_EQ(boxes.size(), 1u) << c.title.toStdString();
    EXPECT_EQ(boxes[0].kind, "warning");
    EXPECT_EQ(boxes[0].title, c.title);
    EXPECT_EQ(boxes[0].text, c.text);
  }
  EXPECT_TRUE(deliveries.empty());
  // The refusal comes before anything is written: not even the picture folder is created.
  EXPECT_FALSE(QDir(env.dir()).exists("label_builder_images"));
}

// A design of every element type, laid out so each can be seen.
QString every_type_json(const QString& picture) {
  // The unfamiliar "extra" key in `meta` is there to show that a load followed by a hand-off keeps
  // it.
  ojson d = {{"version", "1.0"},
             {"label_settings", {{"width_dots", 812}, {"height_dots", 1218}, {"dpi", 203}}},
             {"elements", ojson::array()},
             {"meta", {{"name", "Every element"}, {"extra", "kept"}}}};
  auto add = [&](ojson e) { d["elements"].push_back(std::move(e)); };
  add({{"id", "e_t"}, {"type", "text"}, {"x", 40}, {"y", 30}, {"content", "Grüße — Tavorin"}, {"font_size", 60},
       {"width", 700}, {"font", "Oswald"}, {"rotation", 0}});
  add({{"id", "e_b"}, {"type", "barcode128"}, {"x", 40}, {"y", 130}, {"content", "TV-12345"}, {"bar_height", 120},
       {"bar_width", 420}, {"hr_font_size", 28}, {"hr_gap", 3}, {"rotation", 0}});
  add({{"id", "e_u"}, {"type", "upca"}, {"x", 40}, {"y", 330}, {"content", "012345678905"}, {"bar_height", 120},
       {"bar_width", 380}, {"hr_font_size", 20}, {"hr_gap", 14}, {"rotation", 0}});
  add({{"id", "e_q"}, {"type", "qrcode"}, {"x", 520}, {"y", 330}, {"content", "https://example.com"}, {"size", 240},
       {"rotation", 0}});
  add({{"id", "e_h"}, {"type", "line_h"}, {"x", 40}, {"y", 600}, {"length", 730}, {"thickness", 6}, {"rotation", 0}});
  // Runs down the gap between the box, which ends at x = 360, and the circle, which starts at 460.
  // Its end at y = 900 stays above the grid at 940.
  add({{"id", "e_v"}, {"type", "line_v"}, {"x", 406}, {"y", 640}, {"length", 260}, {"thickness", 6}, {"rotation", 0}});
  add({{"id", "e_x"}, {"type", "box"}, {"x", 40}, {"y", 640}, {"width", 320}, {"height", 120}, {"thickness", 6},
       {"corner_radius", 20}, {"rotation", 0}});
  add({{"id", "e_c"}, {"type", "circle"}, {"x", 460}, {"y", 640}, {"width", 300}, {"height", 160}, {"thickness", 6},
       {"rotation", 0}});
  add({{"id", "e_g"}, {"type", "grid"}, {"x", 40}, {"y", 940}, {"width", 730}, {"height", 140}, {"thickness", 4},
       {"rows", 2}, {"cols", 4}, {"corner_radius", 0}, {"rotation", 0}});
  add({{"id", "e_i"}, {"type", "image"}, {"x", 40}, {"y", 790}, {"width", 320}, {"height", 120},
       {"file_path", picture.toStdString()}, {"rotation", 0}});
  // `dump()` yields UTF-8 and `fromStdString` reads UTF-8, so the umlauts and the dash in the text
  // element survive.
  return QString::fromStdString(d.dump());
}

TEST_F(TabFixture, ReopenedDesignRoundTripsAndLinksTheSticker) {
  // The same 320x120 as the image element in the design, so its proportions match the space it is
  // drawn in.
  QImage pic(320, 120, QImage::Format_RGB32);
  pic.fill(QColor("#C03030"));
  ASSERT_TRUE(pic.save(env.path("pic.png")));
  const QString json = every_type_json(env.path("pic.png"));
  ASSERT_TRUE(tab->load_design_json(json, 42, QString("Stored name")));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(tab->save_to_sticker_button()->text(), "💾 Update Sticker");
  // The field takes the name stored in the design, not the "Stored name" passed with the id. That
  // one is held apart and used for the delivery.
  EXPECT_EQ(tab->design_name()->get(), "Every element");
  EXPECT_EQ(named<QLineEdit>("design_name_entry")->text(), "Every element");
  EXPECT_EQ(tab->session().elements, ojson::parse(json.toStdString())["elements"]);
  EXPECT_GT(dark_pixels_in_label(), 2000);
  // Widgets released with `deleteLater` can still be found until their deferred delete is sent.
  // Sending it here makes the next line count only labels that are really in use.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(frame.findChildren<QLabel*>("no_selection_text").size(), 1);
  EXPECT_TRUE(named<QLabel>("no_selection_text")->isVisible());
  // Saves a picture of the whole frame when the variable holds a path. No check depends on it.
  if (const QByteArray shot = qgetenv("TAVORIN_SHOT"); !shot.isEmpty()) frame.grab().save(QString::fromLocal8Bit(shot));

  // Handing it off updates sticker 42 under its stored name; the same design comes back.
  tab->_cmd_load_to_sticker_mgr();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].id, 42);
  EXPECT_EQ(deliveries[0].name, "Stored name");
  EXPECT_TRUE(QFileInfo(deliveries[0].png).fileName().startsWith("Stored_name_"));
  // A successful hand-off ends the link to the sticker, so the caption goes back and the id is
  // gone. The design has to be loaded with its id again before the second round.
  EXPECT_EQ(tab->save_to_sticker_button()->text(), "📤 Load to Sticker Mgr");
  EXPECT_FALSE(tab->editing_sticker_id().has_value());
  const ojson sent = ojson::parse(deliveries[0].json.toStdString());
  EXPECT_EQ(sent["meta"]["extra"], "kept");
  EXPECT_EQ(sent["elements"], ojson::parse(json.toStdString())["elements"]);

  // Reopened from what was handed off, the design is the same; a second hand-off writes a new PNG.
  ASSERT_TRUE(tab->load_design_json(deliveries[0].json, 42, QString("Stored name")));
  tab->_cmd_load_to_sticker_mgr();
  ASSERT_EQ(deliveries.size(), 2u);
  // Both hand-offs use the same stored name, so only the suffix separates the files, and the
  // earlier picture is left in place.
  EXPECT_NE(deliveries[1].png, deliveries[0].png);
  EXPECT_TRUE(QFile::exists(deliveries[0].png));
  EXPECT_EQ(ojson::parse(deliveries[1].json.toStdString())["elements"], sent["elements"]);
}

TEST_F(TabFixture, HostileDesignIsRefusedAndTheTabStaysAsItWas) {
  ASSERT_TRUE(tab->load_design_json(every_type_json(""), 7, QString("Seven")));
  const ojson before = tab->session().elements;
  // Well-formed JSON nested 200 levels deep, so it tests the depth and not the syntax.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const QString cases[] = {
      "not json",
      "[1, 2]",
      QString::fromStdString(R"({"elements": )" + deep + "}"),
      R"({"label_settings": {"width_dots": "812"}, "elements": []})",
      R"({"label_settings": {"dpi": 1e300}, "elements": []})",
      R"({"elements": [{"id": "e_1", "type": "text", "x": "left"}]})",
      R"({"elements": [{"type": "text"}]})",
      R"({"elements": {"id": "e_1"}})",
      R"({"meta": {"name": 5}})",
  };
  for (const QString& c : cases) {
    boxes.clear();
    // Each attempt carries id 99 and the name "Other". If a refused load changed the link before
    // failing, the checks for 7 and "Seven" after the loop would show it.
    EXPECT_FALSE(tab->load_design_json(c, 99, QString("Other"))) << c.left(60).toStdString();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "error");
    EXPECT_EQ(boxes[0].title, "Load Error");
    EXPECT_TRUE(boxes[0].text.startsWith("Could not load label design:\n"));
  }
  EXPECT_EQ(tab->session().elements, before);
  EXPECT_EQ(tab->design_name()->get(), "Every element");
  EXPECT_EQ(tab->editing_sticker_id(), 7);
  EXPECT_EQ(tab->editing_sticker_name(), QString("Seven"));
  EXPECT_EQ(tab->save_to_sticker_button()->text(), "💾 Update Sticker");

  // A design the sticker's row could not give back is not handed off.
  tab->session().elements = ojson::array();
  // The `<=` makes one element more than `MAX_ELEMENTS`, the smallest count that is over the
  // limit.
  for (std::size_t i = 0; i <= MAX_ELEMENTS; ++i)
    tab->session().elements.push_back({{"id", "b_" + std::to_string(i)}, {"type", "box"}, {"x", 10}, {"y", 10}});
  tab->session().touch();
  boxes.clear();
  tab->_cmd_load_to_sticker_mgr();
  EXPECT_TRUE(deliveries.empty());
  ASSERT_EQ(boxes.size(), 1u);
  // The title is "Error", not "Validation": the design has a name and passes the checks for
  // missing content, then fails while being prepared.
  EXPECT_EQ(boxes[0].title, "Error");
  EXPECT_TRUE(boxes[0].text.contains("too many elements")) << boxes[0].text.toStdString();
  EXPECT_EQ(tab->editing_sticker_id(), 7);
}

TEST_F(TabFixture, FailingReceiverKeepsTheLink) {
  ASSERT_TRUE(tab->load_design_json(every_type_json(""), 5, QString("Five")));
  on_delivery = [] { throw std::runtime_error("the form is busy"); };
  tab->_cmd_load_to_sticker_mgr();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Error");
  EXPECT_EQ(boxes[0].text, "Could not prepare label:\nthe form is busy");
  // The link is dropped only once the receiver has returned normally, so after a failure the user
  // can try again and still update sticker 5.
  EXPECT_EQ(tab->editing_sticker_id(), 5);
  EXPECT_EQ(tab->save_to_sticker_button()->text(), "💾 Update Sticker");
}

TEST_F(TabFixture, SaveAsImageWritesTheChosenFormat) {
  click("○ Circle");
  tab->design_name()->set("Shelf tag: A/B");
  QString suggested;
  // Replaces the fixture's chooser to check what the tab asks for, yet still returns
  // `save_answer`. It refers to the local `suggested`, so it may only be called while this test
  // runs.
  tab->dialogs().save_file = [&](const QString& title, const QString& name, const QString& suffix,
                                 const QStringList& filters) {
    EXPECT_EQ(title, "Export Label as Image");
    EXPECT_EQ(suffix, "jpg");
    EXPECT_EQ(filters.size(), 3);
    suggested = name;
    return save_answer;
  };
  save_answer = "";
  click("🖼 Save as Image");
  // Cleaned by the same substitutions as the hand-off picture's name, but without the hex suffix.
  EXPECT_EQ(suggested, "Shelf_tag__A_B.jpg");
  EXPECT_TRUE(boxes.empty());
  for (const char* file : {"out.png", "out.jpg"}) {
    boxes.clear();
    save_answer = env.path(file);
    click("🖼 Save as Image");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Exported");
    EXPECT_EQ(boxes[0].text, "Image saved:\n" + save_answer);
    // The extension of the chosen file decides the format. The size is the label in dots, whatever
    // the scale of the canvas.
    EXPECT_EQ(pil_describe(save_answer), QString(file).endsWith("png") ? "PNG RGB 812x1218" : "JPEG RGB 812x1218");
  }
  boxes.clear();
  save_answer = env.path("out.xyz");
  click("🖼 Save as Image");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Export Error");
}

TEST_F(TabFixture, HoverTooltipOpensBelowAndClosesOnLeaveOrPress) {
  auto* target = named<QPushButton>("Fit Label");
  // The tooltip object is a child of the button it serves and exists before any hovering; only its
  // window comes and goes.
  auto* tip = target->findChild<Tooltip*>();
  ASSERT_NE(tip, nullptr);
  QEvent enter(QEvent::Enter);
  // `sendEvent` delivers at once, so the window must be open when the call returns, without a
  // delay or a real pointer.
  QApplication::sendEvent(target, &enter);
  ASSERT_NE(tip->window(), nullptr);
  EXPECT_EQ(tip->window()->text(), "Zoom to fit the label in the canvas (resets pan)");
  // The window's corner sits at half the button's width, 4 pixels below its lower edge, in screen
  // coordinates.
  EXPECT_EQ(tip->window()->pos(), target->mapToGlobal(QPoint(target->width() / 2, target->height() + 4)));
  QLabel* first = tip->window();
  QApplication::sendEvent(target, &enter);
  EXPECT_EQ(tip->window(), first);  // one window at a time
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(target, &leave);
  EXPECT_EQ(tip->window(), nullptr);
  QApplication::sendEvent(target, &enter);
  ASSERT_NE(tip->window(), nullptr);
  QTest::mousePress(target, Qt::LeftButton);
  EXPECT_EQ(tip->window(), nullptr);
  // Pairs the press so that the button is not left held down.
  QTest::mouseRelease(target, Qt::LeftButton);
}

}  // namespace
}  // namespace tavorin::test
