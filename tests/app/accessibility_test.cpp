// The real window as a screen reader or UI automation sees it: drawn buttons are push buttons named by
// their text whose press action does what a click does, the notebook's tabs say which is selected, and
// no control of the window or of any dialog is left without a name.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "app/workbench.h"
#include "core/pin_gate.h"
#include "core/theme_manager.h"
#include "core/ui/accessible_name.h"
#include "core/ui/db_location_dialogs.h"
#include "core/ui/palette_editor.h"
#include "core/ui/pin_pad.h"
#include "core/ui/preview_settings_dialogs.h"
#include "core/ui/security_settings_dialog.h"
#include "core/ui/update_windows.h"
#include "core/ui/widget_kit.h"
#include "designer/ui/font_preset_dialog.h"
#include "designer/ui/save_confirm_dialog.h"
#include "designer/ui/test_print_dialog.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/sticker_manager_tab.h"
#include "library/ui/add_sticker_to_kit_dialog.h"
#include "library/ui/multi_edit_dialogs.h"
#include "printing/ui/bulk_import_dialog.h"
#include "printing/ui/find_missing_image_dialog.h"
#include "printing/ui/image_editor_dialog.h"
#include "printing/ui/pdf_capture_dialog.h"
#include "printing/ui/qty_presets_dialog.h"
#include "printing/ui/qty_widget.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

// The controls a user operates: each must carry a name for a screen reader to say.
bool is_control(QAccessible::Role role) {
  // Roles outside this list, such as static text or page tabs, are never reported, however empty
  // their name is.
  switch (role) {
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
      return true;
    default:
      return false;
  }
}

// "role 'object name' (class)" of every shown control under `root` that has no name.
QStringList unnamed_controls(QWidget* root) {
  QStringList out;
  // A std::function rather than a plain auto lambda, because the body has to call itself by name.
  std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
    // The depth limit ends the recursion even if an interface reports one of its ancestors as a
    // child.
    if (!a || !a->isValid() || depth > 64) return;
    // Returning here skips the whole subtree, so the pages behind the selected notebook tab are
    // not examined. A caller that wants them must select each tab in turn.
    if (a->state().invisible) return;
    // Trimming makes a name of nothing but blanks count as missing.
    if (is_control(a->role()) && a->text(QAccessible::Name).trimmed().isEmpty()) {
      // An accessible element need not have a QObject behind it; the object name and class are
      // then left blank in the report.
      QObject* o = a->object();
      out << QStringLiteral("role %1 '%2' (%3) under '%4'")
                 .arg(QString::number(a->role()), o ? o->objectName() : QString(),
                      o ? QString::fromLatin1(o->metaObject()->className()) : QString(),
                      a->parent() ? a->parent()->text(QAccessible::Name) : QString());
    }
    // Children are visited whether or not the control itself has a name, so an entry inside a
    // named composite is still judged on its own.
    for (int i = 0; i < a->childCount(); ++i) walk(a->child(i), depth + 1);
  };
  walk(QAccessible::queryAccessibleInterface(root), 0);
  return out;
}

// Builds the whole application window over a temporary environment for each test. The window has
// to be really on screen, because unnamed_controls passes over whatever is invisible.
class WindowAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The theme manager is shared by the whole process, so it is reset before and after each test
    // to keep one test's theme out of the next.
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    window.resize(1400, 900);
    app = &(new Workbench(window))->shell();
    window.show();
    // A fatal failure in SetUp keeps the test body from running against a window that never
    // appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);
    QAccessible::setActive(true);
  }
  void TearDown() override {
    // Runs before the fixture's members are destroyed, so the app goes while the window it was
    // built on still exists.
    delete app;
    reset_TM();
  }
  // Declared before the window and therefore destroyed after it, as members go in reverse order.
  test::TestEnv env;
  QMainWindow window;
  StickerApp* app = nullptr;
};

// Gathers three drawn button classes and checks role, name and press action on each, then presses
// one through the accessibility interface alone, with no mouse event.
TEST_F(WindowAccessTest, DrawnButtonsArePushButtonsNamedByTheirTextThatPress) {
  std::vector<QWidget*> drawn;
  for (auto* b : window.findChildren<RoundButton*>()) drawn.push_back(b);
  for (auto* b : window.findChildren<PillButton*>()) drawn.push_back(b);
  for (auto* b : window.findChildren<CanvasButton*>()) drawn.push_back(b);
  // Without a lower bound the loop below would pass on an empty list; at least 11 buttons must be
  // found.
  ASSERT_GT(drawn.size(), 10u);
  QStringList names;
  for (QWidget* w : drawn) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr) << w->metaObject()->className();
    EXPECT_EQ(a->role(), QAccessible::PushButton) << a->text(QAccessible::Name).toStdString();
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->metaObject()->className();
    ASSERT_NE(a->actionInterface(), nullptr);
    EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    names << a->text(QAccessible::Name);
  }
  // The list lookup compares whole strings, so symbols and the double blank in the caption have to
  // match exactly.
  for (const char* expected : {"\U0001F5A8\uFE0F  Print Now", "\u21BA"}) {
    EXPECT_TRUE(names.contains(QString::fromUtf8(expected))) << expected << " in " << names.join(" | ").toStdString();
  }
  // The press action is the click: the bonus button switches the bonus on.
  auto* bonus = window.findChildren<CanvasButton*>("bonus").value(0);
  // value(0) yields a null pointer when no button has this object name, which the assertion turns
  // into a clear failure.
  ASSERT_NE(bonus, nullptr);
  auto* stickers = window.findChild<StickerManagerTab*>();
  auto* kits = window.findChild<KitManagerTab*>();
  // The button found first may belong to either tab, so both switches are read. With both off the
  // result is false, and pressing either button makes it true; if the other tab's switch were
  // already on, the change would not show.
  const auto bonus_on = [&] { return stickers->bonus_on_var()->get() || kits->bonus_on_var()->get(); };
  const bool before = bonus_on();
  QAccessible::queryAccessibleInterface(bonus)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_NE(bonus_on(), before);
}

TEST_F(WindowAccessTest, TheNotebooksTabsSayWhichIsSelected) {
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(app->notebook()->tabBar());
  ASSERT_NE(bar, nullptr);
  QStringList tabs, selected;
  for (int i = 0; i < bar->childCount(); ++i) {
    QAccessibleInterface* tab = bar->child(i);
    if (tab->role() != QAccessible::PageTab) continue;  // the bar's scroll buttons
    tabs << tab->text(QAccessible::Name).trimmed();
    if (tab->state().selected) selected << tabs.back();
  }
  EXPECT_EQ(tabs.size(), 4);
  // Comparing the whole list proves two things at once: the chosen tab reports itself selected,
  // and no other tab does.
  EXPECT_EQ(selected, QStringList{QString::fromUtf8("\U0001F4E6  Kit Manager")});
}

TEST_F(WindowAccessTest, EveryControlOfTheWindowAndOfEveryDialogHasAName) {
  {
    // The walk finds what it is meant to find: an entry without a name, and one named by its label.
    QDialog probe(&window);
    auto* lay = new QVBoxLayout(&probe);
    auto* caption = new QLabel("Path to shared database:", &probe);
    auto* named = new QLineEdit(&probe);
    lay->addWidget(caption);
    lay->addWidget(named);
    lay->addWidget(new QLineEdit(&probe));
    probe.show();
    // Both entries lack a name at first, giving 2; the caption label is static text and is not
    // counted. Naming one of them by its label brings the count to 1.
    EXPECT_EQ(unnamed_controls(&probe).size(), 2u);
    name_by_label(caption, named);
    // The label's trailing colon is not carried into the name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(named)->text(QAccessible::Name), "Path to shared database");
    EXPECT_EQ(unnamed_controls(&probe).size(), 1u);
  }
  // The window on each of its tabs, in light and in dark.
  for (const char* palette : {"light", "dark"}) {
    // Toggles only when the current mode differs, so the test does not depend on the mode the
    // window starts in.
    if (TM().mode() != QLatin1String(palette)) app->_toggle_theme();
    for (int i = 0; i < app->notebook()->count(); ++i) {
      // Each page must be made current, since the walk ignores hidden ones.
      app->notebook()->setCurrentIndex(i);
      QTest::qWait(30);
      EXPECT_EQ(unnamed_controls(&window), QStringList()) << palette << " tab " << i;
    }
  }
  // A real image file for the dialogs that take a path; those that take the picture itself get
  // pic.
  const QString image = env.path("picture.png");
  QImage pic(120, 80, QImage::Format_RGB32);
  pic.fill(Qt::darkCyan);
  ASSERT_TRUE(pic.save(image));
  // Captured by reference for the PIN pad, so it must outlive the loop at the end of the test.
  PinGate gate;
  using Make = std::function<QDialog*(StickerApp&, QWidget*)>;
  // Each entry pairs a name for failure messages with a factory, so a dialog is built only when
  // its turn comes. Factories receive both the app and the parent window and leave unnamed
  // whichever they do not use. A new dialog gets covered by adding an entry here.
  const std::pair<const char*, Make> dialogs[] = {
      {"Preview Sizes",
       [this](StickerApp& a, QWidget*) { return new PreviewSizesDialog(a, a.preferences(), *window.findChild<StickerManagerTab*>()); }},
      {"Image Import Resolution", [](StickerApp& a, QWidget*) { return new ImportDpiDialog(a, a.preferences()); }},
      {"Database Location", [](StickerApp& a, QWidget*) { return new DatabaseLocationDialog(a, {}); }},
      {"Join Network Database", [](StickerApp& a, QWidget*) { return new JoinDatabaseDialog(a, {}); }},
      {"Custom Palette Editor", [](StickerApp& a, QWidget*) { return new PaletteEditorDialog(a, a.preferences()); }},
      {"Security & PIN Settings", [](StickerApp& a, QWidget*) { return new SecuritySettingsDialog(a, a.preferences()); }},
      {"PIN pad", [&gate](StickerApp&, QWidget* w) { return new PinPad(w, gate, "1234", "save sticker"); }},
      {"Check for Updates", [](StickerApp&, QWidget* w) { return new UpdateCheckDialog(w, {}); }},
      {"Update Available",
       [](StickerApp&, QWidget* w) {
         UpdateInfo info;
         info.updateAvailable = true;
         info.latestVersion = "v9.0";
         return new UpdateBanner(w, info, [] {});
       }},
      {"Downloading Update", [](StickerApp&, QWidget* w) { return new InstallerProgressWindow(w); }},
      {"Add Tags", [](StickerApp&, QWidget* w) { return new MultiCsvDialog(w, "Add Tags", 3, {"sale", "new"}); }},
      {"Change Printer", [](StickerApp&, QWidget* w) { return new ChangePrinterDialog(w, 2, {"Zebra", "Dymo"}); }},
      {"Add Sticker to Kit",
       [image](StickerApp&, QWidget* w) {
         AddStickerToKitDialog::Setup setup;
         setup.stickers = {{1, "Alpha", image, "sale", "acme"}};
         setup.presets = {1, 2, 5};
         return new AddStickerToKitDialog(w, std::move(setup));
       }},
      {"Quantity Presets", [](StickerApp&, QWidget* w) { return new QtyPresetsDialog(w, {1, 2, 3}); }},
      {"Image Editor",
       [image](StickerApp&, QWidget* w) {
         ImageEditorSetup setup;
         setup.image_path = image;
         setup.page = QSize(600, 400);
         return new ImageEditorDialog(w, std::move(setup));
       }},
      {"PDF / Image Capture", [image](StickerApp&, QWidget* w) { return new CaptureDialog(w, {image, 300}); }},
      {"Save Captured Sticker",
       [pic](StickerApp&, QWidget* w) {
         return new CaptureSaveDialog(w, pic, "picture.png", {"Zebra"}, [](const CapturedSticker&) { return true; });
       }},
      {"Find Missing Image",
       [this](StickerApp&, QWidget* w) {
         FindMissingImageDialog::Setup setup;
         // This test writes no file under that name, so the dialog opens on a path with nothing
         // behind it.
         setup.missing_path = env.path("gone.png");
         setup.data_dir = env.data_dir();
         return new FindMissingImageDialog(w, std::move(setup));
       }},
      {"Bulk Import",
       [image](StickerApp&, QWidget* w) {
         return new BulkImportDialog(w, {{image, "picture", "Zebra", "", ""}}, {"Zebra"},
                                     [](const std::vector<BulkRow>&) { return true; });
       }},
      {"Font Preset Buttons",
       [](StickerApp&, QWidget* w) {
         return new FontPresetDialog(w, TM(), {"Arial"}, {"Arial"}, {"Arial", "DejaVu Sans"}, {});
       }},
      {"Test Print",
       [pic](StickerApp&, QWidget* w) {
         return new TestPrintDialog(w, TM(), {pic, std::nullopt, "Label"}, LabelSettings{}, {"Zebra"}, "Zebra",
                                    DesignerDialogs{});
       }},
      {"Save design", [this](StickerApp&, QWidget* w) { return new SaveConfirmDialog(w, TM(), env.path("a.tvl")); }},
  };
  for (const auto& [name, make] : dialogs) {
    // The dialog is destroyed at the end of each pass, before its parent window. A QObject leaves
    // its parent's child list when deleted, so the window does not delete it again.
    std::unique_ptr<QDialog> d(make(*app, &window));
    // show() returns at once, where exec() would block in its own event loop until someone closed
    // the dialog.
    d->show();
    QTest::qWait(150);  // dialogs that fill themselves a moment after opening
    EXPECT_EQ(unnamed_controls(d.get()), QStringList()) << name;
    d->hide();
  }
}

}  // namespace
}  // namespace tavorin
