// The quantity widget: its print roads, the self-fitting preset row, the bonus and reset buttons, the
// per-button change and the Quantity Presets dialog.
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/theme_manager.h"
#include "printing/ui/qty_presets_dialog.h"
#include "printing/ui/qty_widget.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

class QtyWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_TM(); }
  void TearDown() override { reset_TM(); }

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
    a.presets_getter = [this] { return presets_; };
    a.on_preset_change = [this](int i, std::int64_t v) { changes.emplace_back(i, v); };
    a.on_reset = [this] { ++resets; };
    a.on_render_ready = [this](std::function<void()> r) { render = std::move(r); };
    a.ask_value = [this](const QString& title, int current, std::function<void(int)> cb) {
      asked.push_back(title + ":" + QString::number(current));
      cb(answer);
    };
    auto* w = new QtyWidget(host.get(), a);
    v->addWidget(w);
    host->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    QTest::qWait(200);
    return w;
  }
  void right_click(QWidget* w) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::RightButton,
                  Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }

  test::TestEnv env;
  std::unique_ptr<QWidget> host;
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
  QTest::mousePress(buttons[3], Qt::LeftButton);  // ×10
  EXPECT_EQ(w->entry()->text(), "12");
  EXPECT_EQ(qty.get(), "12");
  w->entry()->setText("10");
  w->print_now();
  EXPECT_EQ(printed, (std::vector<std::int64_t>{12, 10}));
  // Print Now refuses what is not a whole number and raises the rest to 1.
  for (const char* bad : {"", "2.5", "abc", "99999999999999999999", "²"}) {
    w->entry()->setText(bad);
    w->print_now();
  }
  w->entry()->setText(" -3 ");
  w->print_now();
  EXPECT_EQ(printed, (std::vector<std::int64_t>{12, 10, 1}));
}

TEST_F(QtyWidgetTest, RowFitsItsFontToTheWidthAndCountsAHiddenBonus) {
  QtyWidget* wide = make(600);
  const int wide_size = wide->font_size();
  ASSERT_GE(wide_size, 8);
  ASSERT_LE(wide_size, 28);
  // The whole row fits the width it was fitted to.
  int total = 0;
  for (auto* b : wide->preset_buttons()) total += b->width() + 4;
  total += wide->bonus_button()->width() + 4;
  EXPECT_LE(total, 600);
  QtyWidget* narrow = make(300);
  EXPECT_LT(narrow->font_size(), wide_size);
}

TEST_F(QtyWidgetTest, RightClickChangesOneButtonAndTheBonusButtonToggles) {
  QtyWidget* w = make(600);
  right_click(w->preset_buttons()[2]);
  EXPECT_EQ(asked, std::vector<QString>{"Set Button Value:7"});
  EXPECT_EQ(changes, (std::vector<std::pair<int, std::int64_t>>{{2, 25}}));
  EXPECT_EQ(w->preset_buttons()[2]->_cur_text, "×25");
  QTest::mousePress(w->bonus_button(), Qt::LeftButton);
  EXPECT_TRUE(bonus_on.get());
  EXPECT_EQ(w->bonus_button()->fill(), "#E65100");
  answer = 5;
  right_click(w->bonus_button());
  EXPECT_EQ(bonus_qty.get(), 5);
  EXPECT_EQ(w->bonus_button()->_cur_text, "+5");
  QTest::mouseClick(w->reset_button(), Qt::LeftButton);
  EXPECT_EQ(resets, 1);
  // The render function handed out redraws from the getter.
  presets_ = {3};
  render();
  ASSERT_EQ(w->preset_buttons().size(), 1u);
  EXPECT_EQ(w->preset_buttons()[0]->_cur_text, "×3");
}

TEST_F(QtyWidgetTest, PresetsDialogKeepsDigitsOnceAtMostTwelveAndStoresThem) {
  QtyPresetsDialog dlg(nullptr, {1, 4, 7});
  EXPECT_EQ(dlg.box()->toPlainText(), "1\n4\n7");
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
  empty.box()->setPlainText("x\n0");
  empty.save();
  EXPECT_EQ(empty.result_list(), (QtyPresets{1}));
}

}  // namespace
}  // namespace tavorin
