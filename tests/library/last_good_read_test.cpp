// The keystroke reads keep the values read last when the store fails, but only once the window runs: while
// the program starts there is nothing read last, and a damaged file must end start-up instead.
#include <gtest/gtest.h>

#include "core/db.h"
#include "library/last_good_read.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

TEST(LastGoodRead, AFailureKeepsTheLastValuesOnlyOnceTheWindowRunsAndALockNeverEndsStartUp) {
  test::TestEnv env;
  struct Case {
    const char* what;
    bool starting;
    int code;
    bool throws;
  };
  const Case cases[] = {
      {"a damaged page while starting", true, 11, true},
      {"a file that is not a database while starting", true, 26, true},
      {"another PC's lock while starting", true, 5, false},
      {"a damaged page once the window runs", false, 11, false},
      {"a lock once the window runs", false, 5, false},
  };
  for (const Case& c : cases) {
    LastGoodRead<int> read;
    if (c.starting) begin_startup_lock_wait();
    const auto failing = [&c]() -> int { throw DbError(QStringLiteral("failed"), c.code); };
    bool threw = false;
    try {
      EXPECT_EQ(read.read(failing, "the number"), 0) << c.what;
    } catch (const DbError&) {
      threw = true;
    }
    if (c.starting) end_startup_lock_wait();
    EXPECT_EQ(threw, c.throws) << c.what;
  }
}

}  // namespace
}  // namespace tavorin
