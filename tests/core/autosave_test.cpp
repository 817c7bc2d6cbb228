// The shared autosave timer: one save 800 ms after a burst, none while loading, the other form flushed.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/autosave.h"

using namespace tavorin;

namespace {
struct Forms {
  bool loading = false, enabled = true;
  bool sticker_ready = true, kit_ready = true;
  std::vector<AutosaveForm> saved;
  AutosaveScheduler scheduler{{[this] { return loading; }, [this] { return enabled; },
                               [this](AutosaveForm f) { return f == AutosaveForm::Sticker ? sticker_ready : kit_ready; },
                               [this](AutosaveForm f) { saved.push_back(f); }}};
};
// The save is due 800 ms after the last edit; a loaded machine may run the timer late, never early.
bool saved_within(Forms& f, std::size_t count, int ms = 5000) {
  for (int waited = 0; f.saved.size() < count && waited < ms; waited += 20) QTest::qWait(20);
  return f.saved.size() >= count;
}
}  // namespace

TEST(Autosave, OneSaveEightHundredMillisecondsAfterTheLastEdit) {
  Forms f;
  for (int i = 0; i < 5; ++i) {
    f.scheduler._schedule_autosave_sticker();
    QTest::qWait(100);
  }
  EXPECT_TRUE(f.saved.empty());
  ASSERT_TRUE(saved_within(f, 1));
  EXPECT_EQ(f.saved, std::vector<AutosaveForm>{AutosaveForm::Sticker});
  EXPECT_FALSE(f.scheduler.pending());
}

TEST(Autosave, LoadingOffSwitchAndUnreadyFormsSaveNothing) {
  Forms f;
  f.loading = true;
  f.scheduler._schedule_autosave_sticker();
  EXPECT_FALSE(f.scheduler.pending()) << "a load never starts the timer";
  f.loading = false;
  f.enabled = false;
  f.scheduler._schedule_autosave_kit();
  EXPECT_FALSE(f.scheduler.pending());
  f.enabled = true;
  f.sticker_ready = false;  // a new sticker without image or printer
  f.scheduler._schedule_autosave_sticker();
  QTest::qWait(850);
  EXPECT_TRUE(f.saved.empty());
  // Switched off while pending: the timer runs out and finds the switch off.
  f.sticker_ready = true;
  f.scheduler._schedule_autosave_sticker();
  f.enabled = false;
  QTest::qWait(850);
  EXPECT_TRUE(f.saved.empty());
}

TEST(Autosave, AnEditInTheOtherFormFlushesThePendingSave) {
  Forms f;
  f.scheduler._schedule_autosave_sticker();
  QTest::qWait(200);
  f.scheduler._schedule_autosave_kit();
  EXPECT_EQ(f.saved, std::vector<AutosaveForm>{AutosaveForm::Sticker}) << "saved at once, not dropped";
  ASSERT_TRUE(saved_within(f, 2));
  EXPECT_EQ(f.saved, (std::vector<AutosaveForm>{AutosaveForm::Sticker, AutosaveForm::Kit}));
  f.scheduler._schedule_autosave_kit();
  f.scheduler.cancel();
  QTest::qWait(850);
  EXPECT_EQ(f.saved.size(), 2u) << "a deleted record's pending save is dropped";
}
