// The PIN gate's decisions, its lock-out schedule, and the PIN hash against Python's hashlib.
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "core/pin_gate.h"
#include "core/settings.h"
#include "platform/machine_identity.h"
#include "support/test_env.h"

using namespace tavorin;
using namespace std::chrono_literals;
using tavorin::test::sqlite3_cli;
using tavorin::test::TestEnv;

// Holds the gate to three things: which kinds an action phrase falls under, when the answer is to
// allow, ask or refuse, and how a stored PIN is hashed and matched. The switches and the phrase
// settle whether decide() asks; check() counts misses, and enough of them start the lock-out that
// decide() then reports. The clock and the PIN reader are passed in as callables, so the tests
// move time by hand and count the reads.
TEST(PinGate, ClassifierFindsWordsAnywhere) {
  struct Case {
    const char* action;
    bool edit, print, settings;
  };
  // A phrase can be of several kinds at once, and a word counts in capitals or inside a longer
  // word: "Reprint PRESETS" is both print and settings.
  const Case cases[] = {
      {"save sticker", true, false, false},       {"delete kit", true, false, false},
      {"print kit", false, true, false},          {"change settings", false, false, true},
      {"change database settings", true, false, true}, {"perform this action", false, false, false},
      {"Reprint PRESETS", false, true, true},     {"Remove item", true, false, false},
  };
  for (const Case& c : cases) {
    const ActionKind k = classify_action(c.action);
    EXPECT_EQ(k.edit, c.edit) << c.action;
    EXPECT_EQ(k.print, c.print) << c.action;
    EXPECT_EQ(k.settings, c.settings) << c.action;
  }
}

// The first switch turns the gate on; the other three protect edits, prints and settings. A phrase
// that is both edit and settings follows the edit switch: "change database settings" asks when
// edits are protected and passes when only settings are. With an empty PIN there is nothing to ask
// for, so those cases are Allow.
TEST(PinGate, AsksOnlyWhereTheModeProtects) {
  struct Case {
    SecuritySwitches sw;
    QString pin;
    const char* action;
    GateStep expected;
  };
  const SecuritySwitches defaults{true, true, false, false};
  const SecuritySwitches settings_only{true, false, false, true};
  const Case cases[] = {
      {defaults, "1234", "save sticker", GateStep::AskPin},
      {defaults, "1234", "print kit", GateStep::Allow},
      {defaults, "1234", "change settings", GateStep::Allow},
      {defaults, "1234", "change database settings", GateStep::AskPin},
      {defaults, "1234", "change security settings", GateStep::AskPin},
      {defaults, "1234", "perform this action", GateStep::Allow},
      {settings_only, "1234", "change database settings", GateStep::Allow},
      {settings_only, "1234", "change settings", GateStep::AskPin},
      {defaults, "", "save sticker", GateStep::Allow},
      {defaults, "", "change security settings", GateStep::Allow},
      {SecuritySwitches{false, true, true, true}, "1234", "change security settings", GateStep::Allow},
      {SecuritySwitches{true, true, true, false}, "1234", "print sticker", GateStep::AskPin},
  };
  for (const Case& c : cases) {
    PinGate gate;
    gate.switches = c.sw;
    int reads = 0;
    EXPECT_EQ(gate.decide(c.action, [&] { ++reads; return c.pin; }), c.expected) << c.action;
  }
  // No PIN is read when nothing is protected: the common case costs no database trip.
  PinGate off;
  int reads = 0;
  off.decide("save sticker", [&] { ++reads; return QString("1234"); });
  EXPECT_EQ(reads, 0);
}

// From the fifth miss the wait is 60 * 2^(misses - 5) seconds, held to 3600: ten misses give 1920,
// eleven would give 3840 and are cut to 3600.
TEST(PinGate, LockOutDoublesFromTheFifthMissUpToAnHour) {
  const int expected[] = {0, 0, 0, 0, 0, 60, 120, 240, 480, 960, 1920, 3600, 3600};
  for (int misses = 0; misses <= 12; ++misses) EXPECT_EQ(lockout_seconds(misses), expected[misses]) << misses;
  // Doubling this many times overflows the built-in integer types, so the cap has to take effect
  // before the arithmetic does.
  EXPECT_EQ(lockout_seconds(1000000), 3600);
  EXPECT_EQ(lockout_seconds(INT32_MAX), 3600);
}

TEST(PinGate, MissesLockOutOnTheMonotonicClockAndAMatchResets) {
  TestEnv env;
  auto now = std::chrono::steady_clock::time_point{} + 1000s;
  // The lambda refers to now itself, so each addition below moves the gate's clock without
  // sleeping.
  PinGate gate([&] { return now; });
  gate.switches = {true, true, false, false};
  const QString stored = _hash_pin("2468");
  for (int i = 1; i <= 4; ++i) {
    auto r = gate.check("1111", stored);
    EXPECT_EQ(r.error, "\u274C  Incorrect PIN. Try again.");
    EXPECT_FALSE(r.locked_out);
  }
  EXPECT_EQ(gate.check("12", stored).error, "Please enter all 4 digits.");
  EXPECT_EQ(gate.fail_count(), 4) << "a short entry is not a miss";
  // The fifth miss comes at 1000 s and puts the end of the lock-out at 1060 s.
  auto fifth = gate.check("1111", stored);
  EXPECT_TRUE(fifth.locked_out);
  EXPECT_EQ(fifth.error, "\u274C  Incorrect PIN. Locked out for 60s after too many attempts.");
  now += 10s;
  EXPECT_EQ(gate.decide("save sticker", [&] { return stored; }), GateStep::LockedOut);
  // The answer is the whole seconds left plus one: at 1010 s exactly 50 s remain and it says 51,
  // and half a second later 49.5 s remain and it says 50.
  EXPECT_EQ(gate.wait_seconds(), 51);
  now += std::chrono::milliseconds(500);
  EXPECT_EQ(gate.wait_seconds(), 50);
  EXPECT_EQ(PinGate::lockout_text(50), "Too many incorrect PIN attempts.\nPlease wait 50 second(s) before trying again.");
  now += 60s;
  EXPECT_EQ(gate.decide("save sticker", [&] { return stored; }), GateStep::AskPin);
  // The clock stands at 1070.5 s, past the end of the first lock-out, so this sixth miss goes on
  // to 120 s instead of starting again at 60.
  EXPECT_EQ(gate.check("1111", stored).lockout_s, 120) << "time never lowers the miss count";
  EXPECT_TRUE(gate.check("2468", stored).matched) << "a correct PIN still unlocks during a lock-out";
  EXPECT_EQ(gate.fail_count(), 0);
  EXPECT_FALSE(gate.locked_out());
}

TEST(PinHash, MatchesPythonHashlibForAFixedMachine) {
  const QString machine = "0123456789abcdef0123456789abcdef01234567";
  for (const char* pin : {"0000", "2468", "9999"}) {
    QProcess py;
    // The salt is the text of the 40 digits, not the 20 bytes they spell. Changing the salt form,
    // the 100000 rounds or the 32-byte length would stop hashes already stored from matching.
    py.start("/usr/bin/python3", {"-c", "import hashlib,sys; print(hashlib.pbkdf2_hmac('sha256', sys.argv[1].encode(),"
                                        " sys.argv[2].encode(), 100000, 32).hex())",
                                  pin, machine});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(hash_pin_with_salt(pin, machine), QString::fromLatin1(py.readAllStandardOutput()).trimmed()) << pin;
  }
}

TEST(PinHash, MachineIdentityIsFortyHexDigitsOfTheMachineId) {
  TestEnv env;
  QFile f(env.path("machine-id"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The absent path and the leading blank line both have to be passed over to reach the id.
  f.write("\n5f3b2c9e1d4a4b7c8e9f0a1b2c3d4e5f\n");
  f.close();
  EXPECT_EQ(read_machine_guid({env.path("absent"), env.path("machine-id")}), "5f3b2c9e1d4a4b7c8e9f0a1b2c3d4e5f")
      << "the first non-empty line";
  EXPECT_EQ(read_machine_guid({env.path("absent")}), "");
  const QString id = get_machine_id();
  EXPECT_EQ(id.size(), 40);
  EXPECT_EQ(id, id.toLower());
  EXPECT_EQ(get_machine_id(), id) << "stable across calls";
  EXPECT_TRUE(fallback_machine_id().contains(':'));
}

// The stored value may be the plain PIN or its hash. A miss leaves the plain text in the settings
// table; a match replaces it with the 64-digit hash, which the same PIN must then match too.
TEST(PinHash, PlainStoredPinMigratesToItsHashOnTheFirstMatch) {
  TestEnv env;
  save_setting("security_pin", QString("4321"));
  EXPECT_FALSE(_verify_pin("1234", "4321"));
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key='security_pin'"), "4321");
  EXPECT_TRUE(_verify_pin("4321", "4321"));
  const QString stored = sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key='security_pin'");
  EXPECT_EQ(stored, _hash_pin("4321"));
  EXPECT_EQ(stored.size(), 64);
  EXPECT_TRUE(_verify_pin("4321", stored));
  EXPECT_FALSE(_verify_pin("4321", ""));
  EXPECT_FALSE(_verify_pin("", ""));
}
