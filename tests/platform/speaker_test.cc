#include "platform/speaker.h"

#include <climits>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "tests/platform/fake_env.h"
#include "tests/platform/scratch_dir.h"

namespace platform::testing {
namespace {

using SpeakerTest = FakeEnvTest;
using Events = std::vector<std::string>;

TEST_F(SpeakerTest, ABeepIsAToneAroundAWait) {
  Beep(220, 200);
  EXPECT_EQ(env_.events, (Events{"tone 220", "wait 200", "tone off"}));
}

TEST_F(SpeakerTest, NoWaitForNothing) {
  Delay(0);
  Delay(-5);
  EXPECT_EQ(env_.events, Events{});
}

TEST_F(SpeakerTest, TheConsoleBellSoundsTheSpeaker) {
  Write("\a");
  EXPECT_EQ(env_.events.size(), 2u);
  EXPECT_EQ(env_.events.back(), "tone off");
  EXPECT_EQ(CellAt(1, 1).ch, ' ');
}

// With the speaker off the real machine skips its waits: a day-long wait
// would otherwise outlast the test's time limit.
TEST(SilencedSpeakerTest, WaitsAreSkipped) {
  ScopedSetting speaker("STOCK_SPEAKER", "off");
  Env* previous = SetEnv(nullptr);
  Beep(440, INT_MAX);
  Delay(24 * 60 * 60 * 1000);
  SetEnv(previous);
}

}  // namespace
}  // namespace platform::testing
