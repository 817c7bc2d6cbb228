/*
 * Tests the main window's shell on a private database: start-up, tab dragging, page entry, key
 * handling, themes, toolbar switches and the reload after an outside write. The fixture assembles
 * the shell from functions that append their names to one shared list, calls, and build() runs
 * them in order, starts the shell and then connects its signals. A test may swap a builder to put
 * its own widgets on a page, then acts and compares calls, widget state or rows read back from the
 * database. Start-up itself fills calls, so tests that look at later events clear it first.
 */
#include "core/ui/sticker_app.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "core/db.h"
#include "core/settings.h"
#include "core/theme_manager.h"
#include "core/ui/widget_kit.h"
#include "support/child_process.h"
#include "support/shell_parts.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

// Another PC's write: a second process opens the database and commits one row.
TV_CHILD(write_setting) {
  // The child is a fresh process that knows nothing of the test's private database, so the path
  // has to be set before the connection is opened.
  paths().DB_PATH = args.value(0);
  Connection conn = get_conn();
  // The key is the same each time, so a later call replaces the row; a new value still counts as a
  // write to the database.
  conn.exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('probe_from_child', ?)", {args.value(1)});
  return 0;
}

// Starts this same test program again with the child flag and waits for it to end, so the write is
// complete on return. The ASSERTs leave this helper but not the calling test, which goes on with
// the failure recorded.
void write_from_other_process(const QString& value) {
  QProcess p;
  p.start(QCoreApplication::applicationFilePath(), {test::kChildFlag, "write_setting", paths().DB_PATH, value});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Tests fill or change an Areas, pass it to build(), and call show() as well when they need focus,
// keys or painted pixels.
class StickerAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The theme manager is shared by the whole process, so it is reset before and after a test to
    // keep one test's palette or mode out of the next.
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
  }
  void TearDown() override {
    // The shell was made on this window and goes first.
    app.reset();
    window.reset();
    reset_TM();
  }

  // What the workbench does to a shell, reduced to recording fakes.
  struct Areas {
    using Builder = std::function<void(StickerApp&)>;
    // An empty builder is skipped by build().
    Builder build_menu, build_sticker_tab, build_kit_tab, build_statistics_tab, _build_label_builder_tab;
    std::function<void()> load_stickers, load_kits, open_color_theme_editor;
  };

  // Leaves open_color_theme_editor empty, so the editor signal stays unconnected unless a test
  // sets it. The functions returned hold `this` and must not outlive the fixture.
  Areas recording_ops() {
    Areas ops;
    // Two wrappers are needed because loaders take no argument while builders receive the shell,
    // which the recording version ignores.
    const auto rec = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
    const auto build = [this](const char* name) { return [this, name](StickerApp&) { calls.push_back(name); }; };
    ops.build_menu = build("build_menu");
    ops.build_sticker_tab = build("build_sticker_tab");
    ops.build_kit_tab = build("build_kit_tab");
    ops.build_statistics_tab = build("build_statistics_tab");
    ops._build_label_builder_tab = build("_build_label_builder_tab");
    ops.load_stickers = rec("load_stickers");
    ops.load_kits = rec("load_kits");
    return ops;
  }

  // The shell, then the menu and the tabs in order, then start(), as the workbench builds it.
  void build(Areas ops) {
    window = std::make_unique<QMainWindow>();
    window->resize(1400, 900);
    // The loaders are handed over before make() and are called during start(), after the builders
    // have run.
    parts.forms.on_load_stickers = ops.load_stickers;
    parts.forms.on_load_kits = ops.load_kits;
    app.reset(parts.make(window.get()));
    for (const Areas::Builder& b : {ops.build_menu, ops.build_sticker_tab, ops.build_kit_tab, ops.build_statistics_tab,
                                    ops._build_label_builder_tab})
      if (b) b(*app);
    if (ops.open_color_theme_editor)
      QObject::connect(app.get(), &StickerApp::theme_editor_asked, ops.open_color_theme_editor);
    app->start();
    // These connections come after start(), so signals sent during start-up are not recorded.
    QObject::connect(app.get(), &StickerApp::collapse_all_trees, [this] { calls.push_back("_collapse_all_tree"); });
    // The areas' answers to entering a page and to Ctrl+V, as the program connects them.
    QObject::connect(app.get(), &StickerApp::page_entered, [this](QWidget* page) {
      // The setting is read on each entry and the page is compared by pointer, so the answer
      // follows a page that was dragged to another place.
      const Preferences& p = app->preferences();
      if (page == app->page(StickerApp::Page::Stickers) && p.sticker_clear_on_enter->get()) calls.push_back("new_sticker");
      if (page == app->page(StickerApp::Page::Kits) && p.kit_clear_on_enter->get()) calls.push_back("clear_kit_form");
      if (page == app->page(StickerApp::Page::Statistics)) calls.push_back("refresh_statistics");
    });
    QObject::connect(app.get(), &StickerApp::image_paste_asked, [this] { calls.push_back("paste_image_from_clipboard"); });
  }
  void build() { build(recording_ops()); }
  // Focus and key tests need a window that is on screen and asked to be active; with build() alone
  // it may not take the keyboard.
  void show() {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  int count(const char* name) const { return int(std::count(calls.begin(), calls.end(), std::string(name))); }

  // A tab drag on the notebook's bar: press on one tab, move, release at a point.
  void drag_tab(int from, QPoint release_at) {
    QTabBar* bar = app->notebook()->tabBar();
    const QPoint start = bar->tabRect(from).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    // Built by hand so that it says the left button is held during the move: no button changed,
    // but the left one is down. That is what makes it a drag and not a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(release_at), bar->mapToGlobal(QPointF(release_at)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, release_at);
  }
  // In the tab bar's own coordinates, as drag_tab() expects. The centre is taken from the present
  // order, so it is worked out anew after a swap.
  QPoint tab_centre(int i) const { return app->notebook()->tabBar()->tabRect(i).center(); }

  test::TestEnv env;
  test::ShellParts parts;
  std::unique_ptr<QMainWindow> window;
  std::unique_ptr<StickerApp> app;
  std::vector<std::string> calls;
};

TEST_F(StickerAppTest, ConstructorBuildsInOrderAndTheSessionRowFollowsTheWindow) {
  build();
  // The lists load after the last tab is built, so the loaders can rely on widgets that the
  // builders made.
  EXPECT_EQ(calls, (std::vector<std::string>{"build_menu", "build_sticker_tab", "build_kit_tab", "build_statistics_tab",
                                             "_build_label_builder_tab", "load_stickers", "load_kits"}));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("\U0001F985 Tavorin"));
  EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
  // The order of the tabs is not the order of building: Statistics is built before the label
  // builder but stands last.
  const std::vector<QWidget*> pages{app->page(StickerApp::Page::Stickers), app->page(StickerApp::Page::Kits), app->page(StickerApp::Page::LabelBuilder), app->page(StickerApp::Page::Statistics)};
  EXPECT_EQ(app->tab_pages(), pages);
  EXPECT_EQ(app->notebook()->tabText(0), QStringLiteral("  \U0001F5BC\uFE0F  Sticker Manager  "));
  EXPECT_EQ(app->notebook()->tabText(3), QStringLiteral("  \U0001F4CA  Statistics  "));
  EXPECT_EQ(app->toolbar_frame()->height(), 88);
  auto* logo = window->findChild<QLabel*>("tv_logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->pixmap().size(), QSize(90, 90));  // the compiled-in logo, not the emoji fallback
  EXPECT_EQ(app->autosave_button()->text(), QStringLiteral("\U0001F4BE  Auto-Save: OFF"));
  EXPECT_EQ(app->theme_button()->text(), QStringLiteral("\u2600\uFE0F  Light"));
  EXPECT_EQ(app->preferences().color_theme->get(), DEFAULT_THEME_NAME);
  // Defaults of the shared fields that the later tabs rely on.
  EXPECT_TRUE(app->preferences().sticker_clear_on_enter->get());
  EXPECT_FALSE(app->preferences().auto_refresh->get());
  EXPECT_EQ(app->preferences().preview_sizes().at("large"), 685);
  EXPECT_FALSE(app->auto_refresh_timer()->isActive());
  // One open session row while the window is up; closing the window, not destroying the shell, is
  // what fills in its end time.
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT count(*) FROM app_sessions WHERE ended_at IS NULL"), "1");
  window->close();
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT count(*) FROM app_sessions WHERE ended_at IS NOT NULL"), "1");
}

// Another PC holding the file while the window comes up leaves that list empty and the other one still
// loads; any other failure of the store ends the start-up (the caller shows "Database Error").
TEST_F(StickerAppTest, StartUpSkipsABusyListButAnyOtherStoreFailureIsThrown) {
  // 5 is SQLite's code for a busy database and 11 its code for a corrupt one.
  for (const int code : {5, 11}) {
    SCOPED_TRACE(code);
    // The shell of the previous round is still there and has to go before the next is built.
    app.reset();
    window.reset();
    calls.clear();
    Areas ops = recording_ops();
    ops.load_stickers = [this, code] {
      // Recorded before throwing, so the count of 1 at the end of each round also shows that a
      // failed load is not tried again.
      calls.push_back("load_stickers");
      throw DbError(code == 5 ? "database is locked" : "database disk image is malformed", code);
    };
    if (code == 5) {
      build(ops);
      EXPECT_EQ(count("load_kits"), 1);
    } else {
      // The error leaves start() and passes through build(), so the kits are never asked for.
      EXPECT_THROW(build(ops), DbError);
      EXPECT_EQ(count("load_kits"), 0);
    }
    EXPECT_EQ(count("load_stickers"), 1);
  }
}

TEST_F(StickerAppTest, SavedPaletteIsUsedWhenRegisteredAndFallsBackOtherwise) {
  for (const auto& [stored, expected] : std::vector<std::pair<QString, QString>>{
           {"Clear_Sky_Blue", "Clear_Sky_Blue"}, {"Gone_Palette", DEFAULT_THEME_NAME}}) {
    // Stored before build(), because the shell picks its palette up while it is being made and
    // started.
    save_setting("color_theme", stored);
    build();
    EXPECT_EQ(app->preferences().color_theme->get(), expected);
    // The loop does not reset the theme manager itself, so the second round also checks that an
    // unknown name does not leave the first round's palette in force.
    EXPECT_EQ(TM().current_theme_name(), expected);
    app.reset();
    window.reset();
  }
}

TEST_F(StickerAppTest, DraggingATabSwapsExactlyTwoAndActionsFollowThePage) {
  build();
  show();
  // The order Stickers, Kits, LabelBuilder, Statistics becomes LabelBuilder, Kits, Stickers,
  // Statistics. Moving the tab along instead of swapping would have put Kits first.
  drag_tab(0, tab_centre(2));
  EXPECT_EQ(app->tab_pages(),
            (std::vector<QWidget*>{app->page(StickerApp::Page::LabelBuilder), app->page(StickerApp::Page::Kits), app->page(StickerApp::Page::Stickers), app->page(StickerApp::Page::Statistics)}));
  // The dragged page stays the selected one at its new place.
  EXPECT_EQ(app->notebook()->currentWidget(), app->page(StickerApp::Page::Stickers));
  EXPECT_EQ(app->tab_caption(app->page(StickerApp::Page::Stickers)), QStringLiteral("  \U0001F5BC\uFE0F  Sticker Manager  "));

  const auto before = app->tab_pages();
  // 40 pixels past the bar's right edge there is no tab to swap with, so the drag must change
  // nothing.
  drag_tab(1, QPoint(app->notebook()->tabBar()->width() + 40, tab_centre(1).y()));  // beside the tabs
  QTest::mouseClick(app->notebook()->tabBar(), Qt::LeftButton, {}, tab_centre(1));  // a plain click
  EXPECT_EQ(app->tab_pages(), before);

  // Statistics to the first place: selecting it refreshes the statistics, not the sticker form.
  drag_tab(3, tab_centre(0));
  // Swapping places 3 and 0 gives Statistics, Kits, Stickers, LabelBuilder, which the indexes
  // below rely on.
  ASSERT_EQ(app->tab_pages().front(), app->page(StickerApp::Page::Statistics));
  calls.clear();
  // Another page is chosen first, because selecting the tab that is already current sends no
  // change signal.
  app->notebook()->setCurrentIndex(1);  // Kit Manager
  app->notebook()->setCurrentIndex(0);  // Statistics
  EXPECT_EQ(calls, (std::vector<std::string>{"clear_kit_form", "refresh_statistics"}));
  calls.clear();
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Stickers));
  EXPECT_EQ(calls, (std::vector<std::string>{"new_sticker"}));
}

TEST_F(StickerAppTest, EnteringTheStickerTabWithoutClearingCollapsesTheTreesAndKeepsTheForm) {
  save_setting("sticker_clear_on_enter", false);
  build();
  // Leaves the sticker page first, so that coming back is a real entry.
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  calls.clear();
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Stickers));
  // The collapse takes the place of new_sticker, which the test above saw alone when clearing was
  // on.
  EXPECT_EQ(calls, (std::vector<std::string>{"_collapse_all_tree"}));
}

TEST_F(StickerAppTest, CtrlVPastesAnImageOnlyOnTheStickerTabOutsideTextFields) {
  auto ops = recording_ops();
  QLineEdit* entry = nullptr;
  QPushButton* neutral = nullptr;
  // The lambda fills the local pointers by reference; they are null until build() has run it.
  ops.build_sticker_tab = [&](StickerApp& a) {
    auto* lay = new QVBoxLayout(a.page(StickerApp::Page::Stickers));
    entry = new QLineEdit(a.page(StickerApp::Page::Stickers));
    neutral = new QPushButton("neutral", a.page(StickerApp::Page::Stickers));
    neutral->setFocusPolicy(Qt::StrongFocus);
    lay->addWidget(entry);
    lay->addWidget(neutral);
  };
  build(ops);
  show();
  const auto ctrl_v_in = [](QWidget* w) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
  };
  // In a text field Ctrl+V belongs to the field, so the image paste must not be asked for.
  ctrl_v_in(entry);
  EXPECT_EQ(count("paste_image_from_clipboard"), 0);
  ctrl_v_in(neutral);
  EXPECT_EQ(count("paste_image_from_clipboard"), 1);
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  // The count stays at 1: the same key on another page asks for nothing.
  ctrl_v_in(app->page(StickerApp::Page::Kits));
  EXPECT_EQ(count("paste_image_from_clipboard"), 1);
  // Still only on the Sticker Manager after it moved to another place.
  drag_tab(0, tab_centre(3));
  // The page now stands at place 3, so a check by tab index would fail here.
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Stickers));
  ctrl_v_in(neutral);
  EXPECT_EQ(count("paste_image_from_clipboard"), 2);
}

TEST_F(StickerAppTest, EveryKeyReachesTheScannerOnceAndReturnEndsTheScan) {
  auto ops = recording_ops();
  std::vector<int> keys;
  QPushButton* neutral = nullptr;
  ops.build_kit_tab = [&](StickerApp& a) {
    neutral = new QPushButton("neutral", a.page(StickerApp::Page::Kits));
    neutral->setFocusPolicy(Qt::StrongFocus);
    (new QVBoxLayout(a.page(StickerApp::Page::Kits)))->addWidget(neutral);
  };
  build(ops);
  // The lambda stores the key codes in order, so a key reported twice would show up as an extra
  // entry.
  QObject::connect(app.get(), &StickerApp::key_pressed, [&](QKeyEvent* e) { keys.push_back(e->key()); });
  QObject::connect(app.get(), &StickerApp::return_pressed, [this] { calls.push_back("on_scan_complete"); });
  show();
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  neutral->setFocus();
  // Entering the Kits page has just recorded clear_kit_form, which is not part of the scan.
  calls.clear();
  QTest::keyClicks(neutral, "12");
  QTest::keyClick(neutral, Qt::Key_Return);
  // Return is reported as a key as well as through return_pressed. Qt offers an unhandled key to
  // one parent after another, and it must still be counted once.
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_1, Qt::Key_2, Qt::Key_Return}));
  EXPECT_EQ(calls, (std::vector<std::string>{"on_scan_complete"}));
}

TEST_F(StickerAppTest, ScannerHelpShowsItsText) {
  build();
  QString title, text;
  // The help box blocks in its own event loop, so the timer is set beforehand and fires inside
  // that loop, where it reads the box and closes it. Without it the call below would not return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    title = box->windowTitle();
    text = box->text();
    box->accept();
  });
  app->show_scanner_help();
  EXPECT_EQ(title, "Scanner Help");
  EXPECT_TRUE(text.startsWith("How to use your scanner:\n\n1. Create kits in the Kit Manager tab\n"));
  EXPECT_TRUE(text.contains(QStringLiteral("4. Scan the barcode \u2014 Tavorin will auto-print the kit!\n\nTip:")));
  EXPECT_TRUE(text.endsWith("silently with no confirmation popup."));
}

TEST_F(StickerAppTest, AutoRefreshReloadsAfterAnotherProcessWritesUnlessTyping) {
  // Set before build(), so polling is already on when the shell starts.
  save_setting("auto_refresh", true);
  auto ops = recording_ops();
  QLineEdit* entry = nullptr;
  ops.build_sticker_tab = [&](StickerApp& a) {
    entry = new QLineEdit(a.page(StickerApp::Page::Stickers));
    (new QVBoxLayout(a.page(StickerApp::Page::Stickers)))->addWidget(entry);
  };
  build(ops);
  show();
  ASSERT_TRUE(app->auto_refresh_timer()->isActive());
  EXPECT_EQ(app->auto_refresh_timer()->interval(), StickerApp::AUTO_REFRESH_MS);
  calls.clear();

  // Polls are called directly, so the test need not wait for the timer's interval.
  app->_poll_db_refresh();
  EXPECT_TRUE(calls.empty());  // nothing changed since the start

  write_from_other_process("a");
  app->_poll_db_refresh();
  EXPECT_EQ(calls, (std::vector<std::string>{"load_stickers", "load_kits"}));
  // The first poll took the change as its new baseline, so the second finds nothing and the count
  // stays at two.
  app->_poll_db_refresh();
  EXPECT_EQ(calls.size(), 2u);

  // Typing: the reload is skipped but the change counts as seen.
  entry->setFocus();
  // Makes sure that the skipped reload below is due to typing and not to some other cause.
  ASSERT_EQ(QApplication::focusWidget(), entry);
  write_from_other_process("b");
  calls.clear();
  app->_poll_db_refresh();
  EXPECT_TRUE(calls.empty());
  entry->clearFocus();
  // The write of "b" is not made up for once the focus is gone; the lists wait for the next
  // outside change.
  app->_poll_db_refresh();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(app->auto_refresh_timer()->isActive());

  // Switched off: no poll pending, and a poll stops without scheduling another.
  app->preferences().auto_refresh->set(false);
  // Setting the field alone changes just the value; this call applies it, stopping the timer and
  // storing "0".
  app->_on_auto_refresh_toggle();
  EXPECT_FALSE(app->auto_refresh_timer()->isActive());
  EXPECT_EQ(load_setting("auto_refresh"), QString("0"));
  write_from_other_process("c");
  app->_poll_db_refresh();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(app->auto_refresh_timer()->isActive());
  // On again: no new baseline, so the first poll sees the change made while it was off.
  app->preferences().auto_refresh->set(true);
  app->_on_auto_refresh_toggle();
  EXPECT_TRUE(app->auto_refresh_timer()->isActive());
  app->_poll_db_refresh();
  // The reload is for "c", written while polling was off; the polls made in that time did not move
  // the baseline.
  EXPECT_EQ(calls, (std::vector<std::string>{"load_stickers", "load_kits"}));
}

TEST_F(StickerAppTest, LightDarkSwitchRestylesTheShellAndTheManagerTabs) {
  auto ops = recording_ops();
  QLabel *safe_label = nullptr, *accent_label = nullptr;
  QLineEdit* plain = nullptr;
  QTreeView* tree = nullptr;
  int tags_applied = 0;
  ops.build_sticker_tab = [&](StickerApp& a) {
    auto* lay = new QVBoxLayout(a.page(StickerApp::Page::Stickers));
    // The labels sit one level below the page, so the restyling has to go deeper than the page's
    // direct children.
    auto* inner = new QFrame(a.page(StickerApp::Page::Stickers));
    lay->addWidget(inner);
    safe_label = new QLabel("safe", inner);
    QPalette p = safe_label->palette();
    p.setColor(QPalette::Window, QColor("#3A8060"));  // the light safe colour
    safe_label->setPalette(p);
    // A label paints its Window colour only with this set, and the pixel checks below depend on
    // it.
    safe_label->setAutoFillBackground(true);
    accent_label = new QLabel("accent", inner);
    p.setColor(QPalette::Window, QColor("#D46878"));  // the dark accent colour
    accent_label->setPalette(p);
    accent_label->setAutoFillBackground(true);
    plain = new QLineEdit(a.page(StickerApp::Page::Stickers));
    tree = new QTreeView(a.page(StickerApp::Page::Stickers));
    lay->addWidget(plain);
    lay->addWidget(tree);
  };
  build(ops);
  QObject::connect(app.get(), &StickerApp::theme_changed, [&] { ++tags_applied; });
  show();
  app->_toggle_theme();
  EXPECT_EQ(TM().mode(), "dark");
  EXPECT_EQ(app->theme_button()->text(), QStringLiteral("\U0001F319  Dark"));
  // One signal for one switch, however many widgets are restyled.
  EXPECT_EQ(tags_applied, 1);
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor("#2A1520"));
  EXPECT_EQ(app->toolbar_frame()->palette().color(QPalette::Window), QColor("#1E0C16"));
  EXPECT_EQ(app->page(StickerApp::Page::Stickers)->palette().color(QPalette::Window), QColor("#2A1520"));
  // The label whose background matched a safe colour moves to the dark background, while the
  // accent label keeps its own.
  EXPECT_EQ(safe_label->palette().color(QPalette::Window), QColor("#2A1520"));
  EXPECT_EQ(safe_label->palette().color(QPalette::WindowText), QColor("#F0DDE0"));
  EXPECT_EQ(accent_label->palette().color(QPalette::Window), QColor("#D46878"));
  // A pixel near the corner, where the label's text does not reach, shows the background as
  // painted and not just the palette's value.
  EXPECT_EQ(safe_label->grab().toImage().pixelColor(1, 1), QColor("#2A1520"));
  EXPECT_EQ(accent_label->grab().toImage().pixelColor(1, 1), QColor("#D46878"));
  // What is painted: each entry's colour inside, the border colour at its edge.
  const auto inside = [](QLineEdit* e) { return e->grab().toImage().pixelColor(4, 4); };
  EXPECT_EQ(inside(plain), QColor("#3A1E28"));
  // The leftmost pixel at half height lies on the straight part of the border, away from the
  // corners.
  EXPECT_EQ(plain->grab().toImage().pixelColor(0, plain->height() / 2), QColor("#502838"));
  // Style rules take effect when a widget is polished, so this is forced before its palette is
  // read.
  tree->ensurePolished();
  EXPECT_EQ(tree->palette().color(QPalette::Base), QColor("#301828"));
  EXPECT_TRUE(qApp->styleSheet().contains("QTreeView { background: #301828;"));

  app->_toggle_theme();
  EXPECT_EQ(app->theme_button()->text(), QStringLiteral("\u2600\uFE0F  Light"));
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor("#F8F1F1"));
}

TEST_F(StickerAppTest, ThemeWalkRepaintsFifteenLevelsAndRedrawsDrawnButtons) {
  auto ops = recording_ops();
  std::vector<QFrame*> chain;
  RoundButton* round = nullptr;
  ops.build_kit_tab = [&](StickerApp& a) {
    QWidget* parent = a.page(StickerApp::Page::Kits);  // depth 0
    // chain[i] is at depth i + 1, so chain[13] is at depth 14 and chain[14] at 15. Counting the
    // page as depth 0, the walk covers depths 0 to 14, which makes fifteen levels.
    for (int depth = 1; depth <= 16; ++depth) {
      chain.push_back(new QFrame(parent));
      parent = chain.back();
    }
    round = _rnd_btn(a.page(StickerApp::Page::Kits), "Go", nullptr, QString("#123456"));
  };
  build(ops);
  // Draws the button in a foreign colour first, so that finding its own colour after the switch
  // proves it was drawn again.
  round->_redraw("#ffffff");
  app->_toggle_theme();
  EXPECT_EQ(chain[13]->palette().color(QPalette::Window), QColor("#2A1520"));  // depth 14
  EXPECT_NE(chain[14]->palette().color(QPalette::Window), QColor("#2A1520"));  // depth 15: left alone
  EXPECT_EQ(round->fill(), "#123456");
}

TEST_F(StickerAppTest, ChoosingAPaletteSavesItsKeyAndUserDefinedWithoutAPaletteOpensTheEditor) {
  auto ops = recording_ops();
  // Must be set before build(), which connects the editor signal only when this is filled.
  ops.open_color_theme_editor = [this] { calls.push_back("open_color_theme_editor"); };
  build(ops);
  app->_on_color_theme_change(USER_DEFINED_THEME);
  EXPECT_EQ(count("open_color_theme_editor"), 1);
  // Asking for the editor stores nothing: no row exists for the palette until a real one is
  // chosen.
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT count(*) FROM settings WHERE key = 'color_theme'"), "0");
  app->_on_color_theme_change("Soaring_Verdelle");
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key = 'color_theme'"),
            "Soaring_Verdelle");
  EXPECT_EQ(app->preferences().color_theme->get(), "Soaring_Verdelle");
  EXPECT_EQ(TM().current_theme_name(), "Soaring_Verdelle");
  // The choice takes effect at once on the open window, besides being stored.
  EXPECT_EQ(window->palette().color(QPalette::Window), TM().color("bg"));
}

TEST_F(StickerAppTest, ToolbarSwitchesSaveAndShowTheirState) {
  build();
  app->_toggle_global_lock();
  // The argument stands for an item's own lock: with the global lock on, false still gives locked;
  // with it off, the answer equals the argument.
  EXPECT_TRUE(app->is_effectively_locked(false));
  // Qt reads a single & in a button's text as a shortcut mark, so the doubled one is what shows as
  // one &.
  EXPECT_EQ(app->lock_button()->text(), QStringLiteral("\U0001F512  Lock && Auto-Print: ON"));
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key = 'global_lock'"), "1");
  app->_toggle_global_lock();
  EXPECT_FALSE(app->is_effectively_locked(false));
  EXPECT_TRUE(app->is_effectively_locked(true));
  app->_toggle_autosave();
  EXPECT_EQ(app->autosave_button()->text(), QStringLiteral("\U0001F4BE  Auto-Save: ON"));
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key = 'autosave'"), "1");
  // The preview switch is compared with the stored setting instead of a fixed value, so the test
  // holds whichever default is in use.
  EXPECT_EQ(app->should_show_preview(), setting_switch("show_preview"));
}

}  // namespace
}  // namespace tavorin
