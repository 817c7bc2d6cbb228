// The PIN gate through the real main window: which actions ask, the pad's box rules, the lock-out and
// its 800 ms auto-close, and the Security & PIN Settings dialog as stored in the database.
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>

#include "core/pin_gate.h"
#include "core/ui/pin_pad.h"
#include "core/ui/security_settings_dialog.h"
#include "shell_fixture.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using test::sqlite3_cli;

const QString PAD_TITLE = QStringLiteral("\U0001F510 PIN Required");
const QString TRY_AGAIN = QStringLiteral("\u274C  Incorrect PIN. Try again.");

class PinGateUi : public test::ShellFixture {
 protected:
  // Writes the settings straight to the store, so the tests here call it before build(). The
  // defaults protect edits alone, with the PIN 1234.
  void secure(const QString& pin = QStringLiteral("1234"), bool edits = true, bool print = false,
              bool settings = false) {
    save_setting("security_mode", true);
    save_setting("security_protect_edits", edits);
    save_setting("security_protect_print", print);
    save_setting("security_protect_settings", settings);
    // An empty PIN is stored as an empty string and not as the hash of one, because an empty value
    // is what "no PIN set" looks like in the store.
    save_setting("security_pin", pin.isEmpty() ? QString() : _hash_pin(pin));
  }
  // A gate whose clock the test moves.
  void use_test_clock() {
    // Replaces the gate inside the application, so it needs build() first. The lambda reads the
    // member at each call, and a test lets time pass by adding to now.
    app->pin_gate() = PinGate([this] { return now; });
  }
  QString db_value(const char* key) {
    return sqlite3_cli(env.db_path(), QStringLiteral("SELECT value FROM settings WHERE key='%1'").arg(key));
  }
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

TEST_F(PinGateUi, AsksExactlyWhereSecurityModeProtects) {
  struct Case {
    bool mode, edits, print, settings;
    QString pin;
    const char* action;
    bool asks;
  };
  // The rows show three rules. "change database settings" goes with the switch for edits and not
  // with the one for settings; "change security settings" asks even when its switch is off; and
  // without security mode or without a stored PIN nothing asks.
  const Case cases[] = {
      {true, true, false, false, "1234", "save sticker", true},
      {true, true, false, false, "1234", "delete kit", true},
      {true, true, false, false, "1234", "print kit", false},
      {true, true, false, false, "1234", "print sticker", false},
      {true, true, false, false, "1234", "change settings", false},
      {true, true, false, false, "1234", "change database settings", true},
      {true, true, false, false, "1234", "change security settings", true},
      {true, true, false, false, "1234", "perform this action", false},
      {true, false, false, true, "1234", "change database settings", false},
      {true, false, false, true, "1234", "change settings", true},
      {true, true, true, false, "1234", "print kit", true},
      {true, true, false, false, "", "save sticker", false},
      {true, true, false, false, "", "change security settings", false},
      {false, true, true, true, "1234", "save sticker", false},
      {false, true, true, true, "1234", "change security settings", false},
  };
  for (const Case& c : cases) {
    secure(c.pin, c.edits, c.print, c.settings);
    // secure() has just turned the mode on, so the row's own value must be written after it.
    // build() follows both, so the shell is built on the settings of this row.
    save_setting("security_mode", c.mode);
    build();
    titles.clear();
    const bool allowed = app->_require_pin(c.action);
    // The recorded titles tell whether a pad was opened, and the return value tells what came of
    // it. Both are needed, since a wrong refusal without a pad would pass the first check alone.
    EXPECT_EQ(titles.size() == 1, c.asks) << c.action << " mode " << c.mode;
    // Asked and answered with Cancel: refused; not asked: allowed.
    EXPECT_EQ(allowed, !c.asks) << c.action;
    if (c.asks) {
      EXPECT_EQ(titles.value(0), PAD_TITLE);
    }
  }
}

TEST_F(PinGateUi, PadShowsItsTextsAndAcceptsTheRightPin) {
  secure();
  build();
  window->setGeometry(100, 50, 1200, 800);
  drive = [this](QDialog& d) {
    auto& pad = static_cast<PinPad&>(d);
    // The window's centre is (100 + 600, 50 + 400) = (700, 450). The pad's corner lies 175 to the
    // left and 90 above it, at (525, 360).
    EXPECT_EQ(pad.pos(), QPoint(100 + 600 - 175, 50 + 400 - 90));
    EXPECT_EQ(pad.minimumSize(), pad.maximumSize()) << "not resizable";
    EXPECT_EQ(pad.action_line()->text(), "Required to: save kit");
    EXPECT_EQ(pad.unlock_button()->text(), QStringLiteral("\u2705  Unlock"));
    EXPECT_EQ(pad.cancel_button()->text(), QStringLiteral("\u274C  Cancel"));
    EXPECT_TRUE(pad.findChildren<QLabel*>().size() >= 3);
    // The heading has no accessor on the pad, so it is looked for by its text among all the
    // labels.
    bool heading = false;
    for (QLabel* l : pad.findChildren<QLabel*>()) heading |= l->text() == QStringLiteral("\U0001F510  Enter 4-digit PIN");
    EXPECT_TRUE(heading);
    EXPECT_EQ(QApplication::focusWidget(), pad.box(0));
    EXPECT_EQ(pad.box(0)->echoMode(), QLineEdit::Password);
    // No click on Unlock follows: the fourth digit starts the check by itself, and the pad's
    // result is already set when it is read.
    type("1234");
    return pad.result();
  };
  EXPECT_TRUE(app->_require_pin("save kit"));
  EXPECT_EQ(app->_pin_fail_count(), 0);
}

TEST_F(PinGateUi, BoxRules) {
  secure();
  build();
  drive = [](QDialog& d) {
    auto& pad = static_cast<PinPad&>(d);
    type("a");  // a letter empties its box and the focus stays
    EXPECT_EQ(pad.box(0)->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), pad.box(0));
    type("12");
    EXPECT_EQ(pad.box(0)->text(), "1");
    EXPECT_EQ(pad.box(1)->text(), "2");
    EXPECT_EQ(QApplication::focusWidget(), pad.box(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);  // empty third box: back to the second
    EXPECT_EQ(QApplication::focusWidget(), pad.box(1));
    EXPECT_EQ(pad.box(1)->text(), "");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);  // the second is empty now too
    EXPECT_EQ(QApplication::focusWidget(), pad.box(0));
    EXPECT_EQ(pad.box(0)->text(), "");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);  // the first stays
    EXPECT_EQ(QApplication::focusWidget(), pad.box(0));

    type("12");
    // The third and fourth boxes are empty here. A short entry is reported in the pad and is not
    // treated as a wrong PIN, so the digits stay.
    QTest::mouseClick(pad.unlock_button(), Qt::LeftButton);
    EXPECT_EQ(pad.error_line()->text(), "Please enter all 4 digits.");
    EXPECT_TRUE(pad.isVisible());
    EXPECT_EQ(pad.box(1)->text(), "2");  // a short entry keeps what was typed

    // A digit typed into a filled fourth box replaces it and checks again.
    pad.box(3)->setFocus();
    // The boxes now hold 1, 2, empty, 9. The next digit must replace the 9 without the box being
    // cleared first, and with the third box empty no check can succeed yet.
    type("9");
    EXPECT_EQ(pad.box(3)->text(), "9");
    type("4");
    EXPECT_EQ(pad.box(3)->text(), "4");
    EXPECT_TRUE(pad.isVisible());  // still short: the third box is empty
    pad.box(2)->setFocus();
    // This fills the gap and gives 1, 2, 3, 4, but the pad waits for the fourth box. Typing its
    // digit once more starts the check, which then succeeds.
    type("3");  // focus moves on to the filled fourth box
    EXPECT_EQ(QApplication::focusWidget(), pad.box(3));
    type("4");
    return pad.result();
  };
  EXPECT_TRUE(app->_require_pin("save sticker"));
}

TEST_F(PinGateUi, MissesLockOutAndThePadClosesAfter800ms) {
  secure();
  build();
  use_test_clock();
  // Starts below any real time, so the comparison after the call also fails if the pad was not
  // shown at all.
  qint64 closed_after_ms = -1;
  drive = [&](QDialog& d) {
    auto& pad = static_cast<PinPad&>(d);
    // The first four misses give the plain retry text, empty the boxes and return the focus to the
    // first, so the next round can type without a click.
    for (int miss = 1; miss <= 4; ++miss) {
      type("0000");
      EXPECT_EQ(pad.error_line()->text(), TRY_AGAIN) << miss;
      EXPECT_EQ(pad.box(0)->text() + pad.box(3)->text(), "");
      EXPECT_EQ(QApplication::focusWidget(), pad.box(0));
    }
    type("0000");
    EXPECT_EQ(pad.error_line()->text(),
              QStringLiteral("\u274C  Incorrect PIN. Locked out for 60s after too many attempts."));
    // Real time, unlike the gate's clock. The auto-close runs on a Qt timer that the test clock
    // does not move, so the test has to wait for it.
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(pad.isVisible());
    QTest::qWait(PinPad::AUTO_CLOSE_MS - 200);
    EXPECT_TRUE(pad.isVisible()) << "closed before 800 ms";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pad.isVisible(); }, 2000));
    closed_after_ms = t.elapsed();
    return pad.result();
  };
  EXPECT_FALSE(app->_require_pin("save sticker"));
  // The stopwatch starts a little after the pad's own timer, and Qt timers may fire slightly
  // early, hence the 50 ms of slack.
  EXPECT_GE(closed_after_ms, PinPad::AUTO_CLOSE_MS - 50);
  EXPECT_EQ(app->_pin_fail_count(), 5);

  // 10 s later the gate refuses with the warning and does not show the pad.
  now += 10s;
  drive = nullptr;
  titles.clear();
  texts.clear();
  EXPECT_FALSE(app->_require_pin("save sticker"));
  ASSERT_EQ(titles, QStringList{"Too Many Attempts"});
  // 10 of the 60 seconds have passed, so 50 remain, and the message gives one more than that: 51.
  EXPECT_EQ(texts.value(0), "Too many incorrect PIN attempts.\nPlease wait 51 second(s) before trying again.");

  // After the lock-out the next miss doubles it.
  now += 51s;
  // 10 s and 51 s make 61, just past the lock-out of 60. The pad opens again, but the count of
  // misses is still 5, so a single further miss locks for 2 x 60 = 120 s without four new tries.
  drive = [](QDialog& d) {
    type("9999");
    EXPECT_EQ(static_cast<PinPad&>(d).error_line()->text(),
              QStringLiteral("\u274C  Incorrect PIN. Locked out for 120s after too many attempts."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 2000));
    return d.result();
  };
  EXPECT_FALSE(app->_require_pin("save sticker"));
  EXPECT_EQ(app->_pin_fail_count(), 6);
}

TEST_F(PinGateUi, CorrectPinDuringTheAutoCloseStillUnlocks) {
  secure();
  build();
  use_test_clock();
  drive = [](QDialog& d) {
    auto& pad = static_cast<PinPad&>(d);
    // The fifth miss starts both the lock-out and the closing delay, but the pad still takes input
    // until it closes.
    for (int i = 0; i < 5; ++i) type("0000");
    EXPECT_TRUE(pad.closing_after_lockout());
    type("1234");
    QTest::qWait(PinPad::AUTO_CLOSE_MS + 100);  // the pending auto-close must not turn it into a refusal
    return pad.result();
  };
  EXPECT_TRUE(app->_require_pin("delete sticker"));
  // The right PIN clears the count and the lock-out time together, so the next request is not
  // turned away with the waiting message.
  EXPECT_EQ(app->_pin_fail_count(), 0);
  EXPECT_FALSE(app->_pin_unlock_at().has_value());
}

TEST_F(PinGateUi, PlainStoredPinBecomesItsHashAtTheFirstCorrectEntry) {
  secure();
  // Overwrites the hash that secure() has just stored with the bare digits, so the order of the
  // two calls matters.
  save_setting("security_pin", QStringLiteral("2468"));
  build();
  drive = [](QDialog& d) {
    type("2468");
    return d.result();
  };
  EXPECT_TRUE(app->_require_pin("save sticker"));
  const QString stored = db_value("security_pin");
  // The size shows that the four digits are gone from the store, and the next line that the value
  // is the same hash the settings dialog would store.
  EXPECT_EQ(stored.size(), 64);
  EXPECT_EQ(stored, _hash_pin("2468"));
  EXPECT_TRUE(app->_require_pin("save sticker"));  // the next entry compares hashes
}

TEST_F(PinGateUi, RealModalLoopReturnsWhenThePadCloses) {
  secure();
  build();
  // Without a runner the pad is executed for real, and _require_pin() does not return before it
  // closes. The keys must therefore be queued before the call, by the timer below.
  app->set_modal_runner({});  // the pad's own nested loop
  QTimer::singleShot(0, [] {
    (void)QTest::qWaitFor([] { return qobject_cast<PinPad*>(QApplication::activeModalWidget()) != nullptr; }, 2000);  // the ASSERT below says if not
    auto* pad = qobject_cast<PinPad*>(QApplication::activeModalWidget());
    ASSERT_NE(pad, nullptr);
    // The keys go straight to the boxes, so the test does not rely on the focus moving. '1' + i
    // gives the digits 1 to 4.
    for (int i = 0; i < 4; ++i) QTest::keyClick(pad->box(i), char('1' + i));
  });
  EXPECT_TRUE(app->_require_pin("save sticker"));
}

TEST_F(PinGateUi, SettingsDialogAsksFirstAndIsNotOpenedWhenRefused) {
  secure();
  build();
  app->open_security_settings();  // the pad is answered with Cancel
  // The pad's title is the sole entry; had the refusal been ignored, the title of the settings
  // dialog would stand after it.
  EXPECT_EQ(titles, QStringList{PAD_TITLE});
}

TEST_F(PinGateUi, SetPinMessagesAndStoredHash) {
  build();  // security mode off: the dialog opens at once
  struct Case {
    QString pin, again, status, colour;
  };
  const QString danger = TM().danger();
  // In turn: nothing entered, a letter, too few digits, four Arabic-Indic digits, and a repeat
  // that differs. The fourth row matters because a general Unicode digit test would accept those
  // characters, while the rule is 0 to 9.
  const Case cases[] = {
      {"", "", "Enter a new PIN to change it.", danger},
      {"12a4", "12a4", QStringLiteral("PIN must be exactly 4 digits (0\u20139)."), danger},
      {"123", "123", QStringLiteral("PIN must be exactly 4 digits (0\u20139)."), danger},
      {QStringLiteral("\u0661\u0662\u0663\u0664"), QStringLiteral("\u0661\u0662\u0663\u0664"),
       QStringLiteral("PIN must be exactly 4 digits (0\u20139)."), danger},
      {"1234", "1235", "PINs do not match.", danger},
  };
  drive = [&](QDialog& d) {
    auto& dlg = static_cast<SecuritySettingsDialog&>(d);
    EXPECT_EQ(dlg.current_pin_line()->text(), "Current PIN: Not set");
    for (const Case& c : cases) {
      dlg.new_pin()->setText(c.pin);
      dlg.confirm_pin()->setText(c.again);
      QTest::mouseClick(dlg.set_pin_button(), Qt::LeftButton);
      EXPECT_EQ(dlg.status_line()->text(), c.status) << c.pin.toStdString();
      EXPECT_TRUE(dlg.status_line()->styleSheet().contains(c.colour));
      // Read from the database inside the loop, so a value stored by a rejected entry shows at the
      // row that caused it.
      EXPECT_EQ(db_value("security_pin"), "") << "nothing stored for " << c.pin.toStdString();
    }
    // Blanks around the PIN are dropped before the two entries are compared, so " 4321 " and
    // "4321" match and the hash is that of the four digits.
    dlg.new_pin()->setText(" 4321 ");
    dlg.confirm_pin()->setText("4321");
    QTest::mouseClick(dlg.set_pin_button(), Qt::LeftButton);
    EXPECT_EQ(dlg.status_line()->text(), QStringLiteral("\u2705  PIN saved."));
    EXPECT_EQ(dlg.current_pin_line()->text(), QStringLiteral("Current PIN: \u25CF\u25CF\u25CF\u25CF  (set)"));
    EXPECT_EQ(dlg.new_pin()->text() + dlg.confirm_pin()->text(), "");
    // Set PIN stores at once, so leaving by Cancel afterwards does not take it back.
    QTest::mouseClick(dlg.cancel_button(), Qt::LeftButton);  // the PIN stays set
    return dlg.result();
  };
  app->open_security_settings();
  ASSERT_EQ(titles, QStringList{"Security & PIN Settings"});
  EXPECT_EQ(db_value("security_pin"), _hash_pin("4321"));
}

TEST_F(PinGateUi, ClearPinThenCancelKeepsTheModeAndDropsTicks) {
  secure("1234", true, false, false);
  // Turned off again after secure(), so the dialog opens without asking for the stored PIN.
  save_setting("security_mode", false);
  build();
  drive = [&](QDialog& d) {
    auto& dlg = static_cast<SecuritySettingsDialog&>(d);
    EXPECT_EQ(dlg.current_pin_line()->text(), QStringLiteral("Current PIN: \u25CF\u25CF\u25CF\u25CF  (set)"));
    dlg.mode_check()->setChecked(true);
    dlg.print_check()->setChecked(true);
    // Two kinds of change meet here: clearing the PIN takes effect at once, while the two ticks
    // set before wait for Save and are lost with Cancel.
    QTest::mouseClick(dlg.clear_pin_button(), Qt::LeftButton);
    EXPECT_EQ(dlg.status_line()->text(), "PIN cleared. Security mode will not prompt for a PIN.");
    EXPECT_EQ(dlg.current_pin_line()->text(), "Current PIN: Not set");
    QTest::mouseClick(dlg.cancel_button(), Qt::LeftButton);
    return dlg.result();
  };
  app->open_security_settings();
  EXPECT_EQ(db_value("security_pin"), "");
  EXPECT_EQ(db_value("security_mode"), "0");
  EXPECT_EQ(db_value("security_protect_print"), "0");
  // The live preferences must agree with the stored rows, since a tick that had reached them would
  // be in force although it was cancelled.
  EXPECT_FALSE(app->preferences().security_mode->get());
  EXPECT_FALSE(app->preferences().security_protect_print->get());
}

TEST_F(PinGateUi, SaveAndCloseStoresTheFourSwitches) {
  build();
  drive = [&](QDialog& d) {
    auto& dlg = static_cast<SecuritySettingsDialog&>(d);
    EXPECT_TRUE(dlg.edits_check()->isChecked());  // edits are protected unless "0"
    EXPECT_EQ(dlg.edits_check()->text(), "Saving && deleting stickers / kits");
    dlg.mode_check()->setChecked(true);
    dlg.edits_check()->setChecked(false);
    dlg.settings_check()->setChecked(true);
    QTest::mouseClick(dlg.save_button(), Qt::LeftButton);
    return dlg.result();
  };
  app->open_security_settings();
  // The four rows are joined into one string so that a single comparison covers them all. The
  // inner ORDER BY puts the keys in alphabetical order, which the expected text follows.
  EXPECT_EQ(sqlite3_cli(env.db_path(),
                        "SELECT group_concat(key || '=' || value, ' ') FROM (SELECT * FROM settings WHERE key IN "
                        "('security_mode','security_protect_edits','security_protect_print',"
                        "'security_protect_settings') ORDER BY key)"),
            "security_mode=1 security_protect_edits=0 security_protect_print=0 security_protect_settings=1");
  // Saving must also reach the preferences of the running application, so that the new protection
  // holds without a restart.
  EXPECT_TRUE(app->preferences().security_mode->get());
  EXPECT_FALSE(app->preferences().security_protect_edits->get());
  EXPECT_TRUE(app->preferences().security_protect_settings->get());
}

}  // namespace
}  // namespace tavorin
