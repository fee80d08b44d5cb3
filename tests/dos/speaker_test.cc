#include "dos/speaker.h"

#include <chrono>
#include <climits>

#include <gtest/gtest.h>

#include "dos/console.h"
#include "platform/posix_env.h"
#include "tests/support/fake_env_fixture.h"
#include "tests/support/scratch_dir.h"

namespace platform::testing {
namespace {

using testing_support::FakeEnvTest;
using testing_support::ScopedSetting;

using SpeakerTest = FakeEnvTest;
using Events = std::vector<std::string>;

TEST_F(SpeakerTest, ABeepIsAToneAroundAWait) {
  Beep(220, 200);
  EXPECT_EQ(env_.Events, (Events{"tone 220", "wait 200", "tone off"}));
}

TEST_F(SpeakerTest, NoWaitForNothing) {
  Delay(0);
  Delay(-5);
  EXPECT_EQ(env_.Events, Events{});
}

TEST_F(SpeakerTest, TheConsoleBellSoundsTheSpeaker) {
  Write("\a");
  EXPECT_EQ(env_.Events.size(), 2u);
  EXPECT_EQ(env_.Events.back(), "tone off");
  EXPECT_EQ(CellAt(1, 1).Ch, ' ');
}

// Whether the speaker sounds: STOCK_SPEAKER off or on decides everywhere;
// unset, only a terminal on standard output makes it sound. A batch run of
// a 300-item listing, one beep an item, records neither tone nor wait.
TEST_F(SpeakerTest, TheSettingOrATerminalDecidesWhetherTonesSoundAndWait) {
  const struct {
    const char* Name;
    const char* Setting;  // nullptr: unset
    bool Terminal;
    bool Sounds;
  } cases[] = {
      {"unset, no terminal", nullptr, false, false}, {"unset, a terminal", nullptr, true, true},
      {"off, a terminal", "off", true, false},       {"on, no terminal", "on", false, true},
      {"on, a terminal", "on", true, true},          {"anything else, no terminal", "loud", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::FakeEnv machine;  // a machine made anew reads the setting anew
    machine.Settings.clear();
    if (c.Setting != nullptr) machine.Settings["STOCK_SPEAKER"] = c.Setting;
    machine.OutputTerminal = c.Terminal;
    const long long waitedBefore = SpeakerWaitedMilliseconds();
    for (int item = 0; item < 300; ++item) Beep(200, 20);
    EXPECT_EQ(machine.Tones.size(), c.Sounds ? 600u : 0u);
    EXPECT_EQ(machine.Count("wait 20"), c.Sounds ? 300 : 0);
    EXPECT_EQ(SpeakerWaitedMilliseconds() - waitedBefore, c.Sounds ? 300 * 20 : 0);
  }
}

// With the speaker off the real machine skips its waits: a day-long wait
// would otherwise outlast the test's time limit.
TEST(SilencedSpeakerTest, WaitsAreSkipped) {
  // The real machine reads the setting when it is made.
  ScopedSetting speaker("STOCK_SPEAKER", "off");
  PosixEnv machine;
  Env* previous = SetEnv(&machine);
  const auto start = std::chrono::steady_clock::now();
  Beep(440, INT_MAX);
  Delay(24 * 60 * 60 * 1000);
  const auto took = std::chrono::steady_clock::now() - start;
  SetEnv(previous);
  EXPECT_LT(took, std::chrono::seconds(10));
}

}  // namespace
}  // namespace platform::testing
