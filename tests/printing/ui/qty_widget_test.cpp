// The quantity widget: its print roads, the self-fitting preset row, the bonus and reset buttons, the
// per-button change and the Quantity Presets dialog.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/db.h"
#include "core/settings.h"
#include "core/theme_manager.h"
#include "printing/ui/qty_presets_dialog.h"
#include "printing/ui/qty_widget.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

class QtyWidgetTest : public ::testing::Test {
 protected:
  // The theme manager is shared by the whole process, so a theme toggled in one test would
  // otherwise reach the next.
  void SetUp() override { reset_TM(); }
  void TearDown() override { reset_TM(); }

  // Shows a widget in a host of the given width. A second call replaces the host and deletes the
  // earlier widget with it, so pointers from the first call must not be used afterwards.
  QtyWidget* make(int width, QtyPresets presets = {1, 4, 7, 10, 13, 16}) {
    presets_ = presets;
    host = std::make_unique<QWidget>();
    host->resize(width, 200);
    auto* v = new QVBoxLayout(host.get());
    v->setContentsMargins(0, 0, 0, 0);
    QtyWidgetArgs a;
    a.entry_var = &qty;
    a.on_print = [this](std::int64_t n) { printed.push_back(n); };
    a.bonus_qty_var = &bonus_qty;
    a.bonus_on_var = &bonus_on;
    // Read through the fixture, so a test can change presets_ and have the next render pick it up.
    a.presets_getter = [this] { return presets_; };
    a.on_preset_change = [this](int i, std::int64_t v) { changes.emplace_back(i, v); };
    a.on_reset = [this] { ++resets; };
    a.on_render_ready = [this](std::function<void()> r) { render = std::move(r); };
    // Answers inside the call with the value in answer, and notes the title together with the
    // number the button had.
    a.ask_value = [this](const QString& title, int current, std::function<void(int)> cb) {
      asked.push_back(title + ":" + QString::number(current));
      cb(answer);
    };
    auto* w = new QtyWidget(host.get(), a);
    v->addWidget(w);
    host->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    // Lets the layout and the font fitting that follow the first show settle before a test
    // measures the row.
    QTest::qWait(200);
    return w;
  }
  // Sends a press without a release: the buttons have to react to the press itself.
  void right_click(QWidget* w) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::RightButton,
                  Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }

  test::TestEnv env;
  std::unique_ptr<QWidget> host;
  // The next three variables are shared with the widget: tests set them to steer it and read them
  // to see what it stored.
  TextVar qty{QStringLiteral("1")};
  NumberVar bonus_qty{1};
  SwitchVar bonus_on{false};
  QtyPresets presets_;
  std::vector<std::int64_t> printed;
  std::vector<std::pair<int, std::int64_t>> changes;
  std::vector<QString> asked;
  int answer = 25;
  int resets = 0;
  std::function<void()> render;
};

TEST_F(QtyWidgetTest, PresetPressAddsTheBonusWhilePrintNowDoesNot) {
  QtyWidget* w = make(600);
  bonus_qty.set(2);
  bonus_on.set(true);
  auto buttons = w->preset_buttons();
  ASSERT_EQ(buttons.size(), 6u);
  // 10 from the button plus a bonus of 2 gives 12, which goes into the entry and is printed by the
  // same press.
  QTest::mousePress(buttons[3], Qt::LeftButton);  // ×10
  EXPECT_EQ(w->entry()->text(), "12");
  EXPECT_EQ(qty.get(), "12");
  // The bonus is still on, yet a number standing in the entry is printed as it is.
  w->entry()->setText("10");
  w->print_now();
  EXPECT_EQ(printed, (std::vector<std::int64_t>{12, 10}));
  // Print Now refuses what is not a whole number and raises the rest to 1.
  for (const char* bad : {"", "2.5", "abc", "99999999999999999999", "²"}) {
    // Empty, a fraction, a word, a number beyond 64 bits and a superscript two, which is a digit
    // character but no decimal digit: none of them adds to printed.
    w->entry()->setText(bad);
    w->print_now();
  }
  // Blanks around the number are accepted, and -3 is a whole number, so it prints as 1 instead of
  // being refused.
  w->entry()->setText(" -3 ");
  w->print_now();
  EXPECT_EQ(printed, (std::vector<std::int64_t>{12, 10, 1}));
}

TEST_F(QtyWidgetTest, RowFitsItsFontToTheWidthAndCountsAHiddenBonus) {
  QtyWidget* wide = make(600);
  // Copied now, because the second make() deletes this widget.
  const int wide_size = wide->font_size();
  ASSERT_GE(wide_size, 8);
  ASSERT_LE(wide_size, 28);
  // The whole row fits the width it was fitted to.
  int total = 0;
  for (auto* b : wide->preset_buttons()) total += b->width() + 4;
  // The bonus is off in this test, but its button still counts towards the width.
  total += wide->bonus_button()->width() + 4;
  EXPECT_LE(total, 600);
  QtyWidget* narrow = make(300);
  EXPECT_LT(narrow->font_size(), wide_size);
}

// The caption under the bonus button, in both of its texts and both modes, is drawn whole: as wide as
// its text and inside the row. 280 is about the Kit Manager's narrowest form, where the widget keeps
// the width of its top line; the reset button, which the font rule leaves out, fits from 300 on.
TEST_F(QtyWidgetTest, TheBonusCaptionIsNeverClippedNarrowOrWide) {
  for (const bool dark : {false, true}) {
    // Toggled only when the theme differs, and before make(), so the widget is built in the theme
    // under test.
    if (dark != TM().is_dark()) TM().toggle();
    for (const int width : {240, 280, 300, 600}) {
      QtyWidget* w = make(width);
      // Back to off at the end, so the caption is also checked after changing from its other text,
      // and the next width starts with the bonus off as well.
      for (const bool on : {false, true, false}) {
        SCOPED_TRACE(testing::Message() << (dark ? "dark" : "light") << ", " << width << " px, bonus "
                                        << (on ? "on" : "off"));
        if (bonus_on.get() != on) QTest::mousePress(w->bonus_button(), Qt::LeftButton);
        QTest::qWait(30);  // the caption's new text lays the row out again
        // The caption is found as the label that shares the bonus button's parent.
        auto* caption = w->bonus_button()->parentWidget()->findChild<QLabel*>();
        ASSERT_NE(caption, nullptr);
        ASSERT_EQ(caption->text(), bonus_caption(on));
        const int text = QFontMetrics(caption->font()).horizontalAdvance(caption->text());
        // Measured inside the margins, where the text is drawn; the outer width could hide a
        // clipped caption.
        EXPECT_GE(caption->contentsRect().width(), text);
        const QRect row(QPoint(0, 0), w->preset_row()->size());
        const QRect in_row(caption->mapTo(w->preset_row(), QPoint(0, 0)), caption->size());
        EXPECT_TRUE(row.contains(in_row)) << "caption at " << in_row.x() << "+" << in_row.width() << " in "
                                          << row.width();
        std::vector<QWidget*> fitting{w->preset_buttons().back()};
        if (width >= 300) fitting.push_back(w->reset_button());
        // Maps each button's right edge into the row's coordinates, so nested parents do not
        // matter.
        for (QWidget* b : fitting) EXPECT_LE(b->mapTo(w->preset_row(), QPoint(b->width(), 0)).x(), row.width());
      }
    }
  }
}

TEST_F(QtyWidgetTest, RightClickChangesOneButtonAndTheBonusButtonToggles) {
  QtyWidget* w = make(600);
  // Index 2 is the third preset, 7; the answer 25 comes back as the change {2, 25}.
  right_click(w->preset_buttons()[2]);
  EXPECT_EQ(asked, std::vector<QString>{"Set Button Value:7"});
  EXPECT_EQ(changes, (std::vector<std::pair<int, std::int64_t>>{{2, 25}}));
  // The callback here only notes the change and presets_ still holds 7, so the new text comes from
  // the widget itself.
  EXPECT_EQ(w->preset_buttons()[2]->_cur_text, "×25");
  QTest::mousePress(w->bonus_button(), Qt::LeftButton);
  EXPECT_TRUE(bonus_on.get());
  EXPECT_EQ(w->bonus_button()->fill(), "#E65100");
  answer = 5;
  // For the bonus button the answer goes straight into bonus_qty, and its text follows.
  right_click(w->bonus_button());
  EXPECT_EQ(bonus_qty.get(), 5);
  EXPECT_EQ(w->bonus_button()->_cur_text, "+5");
  QTest::mouseClick(w->reset_button(), Qt::LeftButton);
  EXPECT_EQ(resets, 1);
  // The render function handed out redraws from the getter.
  presets_ = {3};
  // One preset now, so the six buttons must be replaced and not just relabelled.
  render();
  ASSERT_EQ(w->preset_buttons().size(), 1u);
  EXPECT_EQ(w->preset_buttons()[0]->_cur_text, "×3");
}

TEST_F(QtyWidgetTest, PresetsDialogKeepsDigitsOnceAtMostTwelveAndStoresThem) {
  QtyPresetsDialog dlg(nullptr, {1, 4, 7});
  EXPECT_EQ(dlg.box()->toPlainText(), "1\n4\n7");
  // Line by line: 5 is kept, 0 dropped, the second 5 is a duplicate, abc is no number, 007 counts
  // as 7, and 9 loses its blanks. The order of first appearance stays.
  dlg.box()->setPlainText("  5\n0\n 5 \nabc\n007\n9  ");
  dlg.save();
  EXPECT_EQ(dlg.result_list(), (QtyPresets{5, 7, 9}));
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key = 'qty_presets'"), "5,7,9");
  QtyPresetsDialog many(nullptr, {});
  QString lines;
  for (int i = 1; i <= 15; ++i) lines += QString::number(i) + "\n";
  many.box()->setPlainText(lines);
  many.save();
  EXPECT_EQ(many.result_list().size(), 12u);
  QtyPresetsDialog empty(nullptr, {});
  // With no usable line left the list falls back to a single 1, so it is not stored empty.
  empty.box()->setPlainText("x\n0");
  empty.save();
  EXPECT_EQ(empty.result_list(), (QtyPresets{1}));
}

}  // namespace
}  // namespace tavorin

namespace tavorin {
namespace {

// The real popover: typed text, then OK, with the callback's calls noted.
std::vector<int> popover_answers(const QString& typed) {
  // Filled by the callback during the modal call, so it is complete when _ask_btn_value returns.
  std::vector<int> got;
  // Armed before the popover opens, because the call below blocks until it closes; the timer then
  // fires inside its event loop.
  QTimer::singleShot(50, [typed] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    auto* spin = dlg->findChild<QSpinBox*>();
    spin->setFocus();
    // Replaces the 7 the popover starts with; otherwise the typed text would be added to it.
    spin->selectAll();
    QTest::keyClicks(spin, typed);
    for (auto* b : dlg->findChildren<QPushButton*>()) {
      if (b->text().contains("OK")) b->click();
    }
  });
  _ask_btn_value(nullptr, "Set Button Value", 7, [&got](int v) { got.push_back(v); });
  return got;
}

TEST(QtyPopover, ANumberIsClampedAndTextThatIsNoNumberClosesWithoutCallingBack) {
  reset_TM();
  // 150 is cut to the upper limit of 100, and 7.9 in the next line loses its fraction instead of
  // being rounded to 8.
  EXPECT_EQ(popover_answers("150"), std::vector<int>{100});
  EXPECT_EQ(popover_answers("7.9"), std::vector<int>{7});
  EXPECT_EQ(popover_answers("abc"), std::vector<int>{}) << "the old value must not come back as the answer";
}

TEST_F(QtyWidgetTest, AStoredListOf20000ShowsThirtyButtonsAndStopsRendering) {
  QtyPresets many;
  for (int i = 1; i <= 20000; ++i) many.push_back(i);
  QtyWidget* w = make(600, many);
  EXPECT_EQ(w->preset_buttons().size(), MAX_PRESET_BUTTONS);
  // A render must not resize the row into another render of its own.
  int renders = 0;
  const int before = w->font_size();
  for (int i = 0; i < 5; ++i) {
    // A render builds new buttons, so a different first pointer after the pause, or an empty row,
    // means that one took place. Five pauses of 120 ms watch for 600 ms.
    auto first = w->preset_buttons().front();
    QTest::qWait(120);
    if (w->preset_buttons().empty() || w->preset_buttons().front() != first) ++renders;
  }
  EXPECT_EQ(renders, 0);
  EXPECT_EQ(w->font_size(), before);
  EXPECT_LE(host->width(), 600 + 1) << "the buttons never widen the form";
}

TEST_F(QtyWidgetTest, PresetsDialogSaveUnderALockedDatabaseSaysSoAndChangesNothing) {
  // Read before the lock is taken, to compare with what is stored after the failed save.
  const QString stored = test::sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key = 'qty_presets'");
  // Keeps the save from waiting long for the lock; it gives up after about 100 ms.
  set_db_busy_timeout_ms(100);
  test::LockHolder other_pc(env.db_path());
  ASSERT_TRUE(other_pc.holding());
  QtyPresetsDialog dlg(nullptr, {1, 4, 7});
  dlg.box()->setPlainText("5\n6");
  QString shown;
  // Armed before save(), which blocks on the lock and then in the message box. The timer falls due
  // during the wait for the lock and runs once the box has its event loop.
  QTimer::singleShot(50, [&shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->windowTitle() + "|" + box->text();
      box->done(QMessageBox::Ok);
    }
  });
  dlg.save();
  // Released before the command-line query below, so the check itself does not meet the lock.
  other_pc.release();
  EXPECT_TRUE(shown.startsWith("Save Error|The presets could not be saved:\ndatabase is locked")) << shown.toStdString();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(dlg.result_list().empty());
  EXPECT_EQ(test::sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key = 'qty_presets'"), stored);
}

// Show Bonus Button over a row of frames: off takes each registered frame out of its row, on puts it back
// last (before the row's stretch); an entry whose button is gone is dropped.
TEST(ShowBonusButtons, TakeTheFramesOutAndPutThemBackLast) {
  QWidget row;
  auto* lay = new QHBoxLayout(&row);
  QWidget* preset = new QWidget(&row);
  QWidget* bonus = new QWidget(&row);
  auto* bonus_btn = new QWidget(bonus);
  lay->addWidget(preset);
  lay->addWidget(bonus);
  lay->addStretch();
  // This frame is in no layout and outlives its button, so its entry has to be dropped because of
  // the button alone.
  auto* gone = new QWidget(&row);
  auto* gone_btn = new QWidget(gone);
  std::vector<BonusButtonEntry> registry{{bonus, bonus_btn, nullptr, nullptr, nullptr},
                                         {gone, gone_btn, nullptr, nullptr, nullptr}};
  delete gone_btn;

  show_bonus_buttons(registry, false);
  // Out of the layout and hidden as well: it stays a child of the row, so it would otherwise still
  // be drawn at its old place.
  EXPECT_EQ(lay->indexOf(bonus), -1);
  EXPECT_TRUE(bonus->isHidden());
  EXPECT_EQ(registry.size(), 1u) << "entries whose button is gone are dropped";

  show_bonus_buttons(registry, true);
  EXPECT_FALSE(bonus->isHidden());
  // The preset has index 0 and the stretch ends up at 2; behind the stretch the frame would be
  // pushed to the far edge.
  EXPECT_EQ(lay->indexOf(bonus), 1) << "last of the row, before its stretch";
  // The alignment belongs to the layout item and is lost when the frame is taken out, so it has to
  // be given again on the way back.
  EXPECT_EQ(lay->itemAt(1)->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace
}  // namespace tavorin
