// Keys and lines from scripted input bytes, and the echo of a line on the
// screen model.
#include "dos/keyboard.h"

#include <string>

#include <gtest/gtest.h>

#include "dos/console.h"
#include "tests/support/fake_env_fixture.h"

namespace platform::testing {
namespace {

using testing_support::FakeEnvTest;

using KeyboardTest = FakeEnvTest;

// Feeds scripted bytes to ReadKey and ReadLine and checks the keys returned, the edited line and
// its echo on the screen model. Where a table reuses the fixture, new bytes in Keys go together
// with NextKey set back to 0, as reading would otherwise not begin at their start. A ReadKey after
// a line shows how much input the line used up.
TEST_F(KeyboardTest, ReadKeyTakesOneByteAndReportsTheEnd) {
  env_.Keys = std::string("a\r\x1b\xff", 4);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), '\r');
  EXPECT_EQ(ReadKey(), 0x1b);
  // The byte comes back as 255 and not as a negative character.
  EXPECT_EQ(ReadKey(), 0xff);
  EXPECT_EQ(ReadKey(), kEndOfInput);
  // The end of input is reported again on a further read.
  EXPECT_EQ(ReadKey(), kEndOfInput);
  EXPECT_EQ(RowText(1), "");  // no echo
}

struct LineCase {
  const char* Name;
  std::string Input;
  // Counts the terminator, so a capacity of 4 holds three characters.
  size_t Capacity;
  std::string Text;
  bool Ended;
  int NextKey;  // what the following ReadKey returns
};

TEST_F(KeyboardTest, ReadLineFromInputBytes) {
  // Dropped characters still count for backspace: with capacity 4, "abcde" keeps "abc", three
  // backspaces take back e, d and c, and X then gives "abX". Some literals are split because a hex
  // escape would take a following c as another digit.
  const LineCase cases[] = {
      {"LF ends the line", "12\nx", 16, "12", false, 'x'},
      {"CR before LF is dropped", "12\r\nx", 16, "12", false, 'x'},
      {"empty line", "\nx", 16, "", false, 'x'},
      {"end of input ends the line", "12", 16, "12", true, kEndOfInput},
      {"no input at all", "", 16, "", true, kEndOfInput},
      {"backspace takes back a character", "abc\bd\n", 16, "abd", false, kEndOfInput},
      {"delete works as backspace", "ab\x7f\x7f\x7f" "c\n", 16, "c", false, kEndOfInput},
      {"the rest of a long line is dropped", "abcdef\nx", 4, "abc", false, 'x'},
      {"backspace over dropped characters", "abcde\b\b\bX\n", 4, "abX", false, kEndOfInput},
      {"room for the terminator only", "abc\n", 1, "", false, kEndOfInput},
      {"control bytes are no text", "a\tb\x1b" "c\n", 16, "abc", false, kEndOfInput},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    env_.Keys = c.Input;
    env_.NextKey = 0;
    char text[16];
    // Filled with marks, so that even an empty line passes only if ReadLine wrote the terminator.
    std::fill(std::begin(text), std::end(text), '#');
    // Starts as the opposite of the expected value, so ReadLine has to set it either way.
    bool ended = !c.Ended;
    size_t length = ReadLine(text, c.Capacity, &ended);
    EXPECT_EQ(length, c.Text.size());
    EXPECT_EQ(std::string(text), c.Text);
    EXPECT_EQ(ended, c.Ended);
    EXPECT_EQ(ReadKey(), c.NextKey);
  }
}

TEST_F(KeyboardTest, ATerminalEndsALineWithCrAndIsPutIntoKeyMode) {
  env_.InputTerminal = true;
  // CR alone ends the line here, with no LF to follow, and k is left for the next read.
  env_.Keys = "hi\rk";
  char text[8];
  EXPECT_EQ(ReadLine(text, sizeof text), 2u);
  EXPECT_STREQ(text, "hi");
  EXPECT_EQ(env_.Events.front(), "raw on");
  EXPECT_EQ(ReadKey(), 'k');
}

TEST_F(KeyboardTest, StdinThatIsNoTerminalKeepsItsMode) {
  env_.Keys = "k";
  ReadKey();
  EXPECT_EQ(env_.Count("raw on"), 0);
}

TEST_F(KeyboardTest, TheLineIsEchoedAtTheCursor) {
  const struct {
    const char* Name;
    const char* Shown;  // at column 5 of row 3; the line is read from column 6
    std::string Input;
    // The echo overwrites in place: 7 replaces the blank in column 6 and the old 100 stays behind
    // it. Backspace blanks the cell it returns to.
    const char* Row;
  } cases[] = {
      {"typed", ">", "50\n", "    >50"},
      {"taken back", ">", "501\b\b\n", "    >5"},
      {"over what was there", "> 100", "7\n", "    >7100"},
      {"beyond capacity not shown", ">", "123456789\n", "    >1234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    InitConsole();
    GotoXY(5, 3);
    Write(c.Shown);
    GotoXY(6, 3);
    env_.Keys = c.Input;
    env_.NextKey = 0;
    // Room for four characters, which is why the echo of 123456789 stops at 4.
    char text[5];
    ReadLine(text, sizeof text);
    EXPECT_EQ(RowText(3), c.Row);
    // Enter moves to the start of the next line.
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 4);
  }
}

TEST_F(KeyboardTest, BackspaceTakesBackAcrossAWrappedLine) {
  // In a window three columns wide, c fills row 1 and d goes to row 2. The second backspace must
  // therefore climb back to column 3 of row 1 to erase c.
  Window(1, 1, 3, 25);
  env_.Keys = "abcd\b\b\n";
  char text[16];
  ReadLine(text, sizeof text);
  EXPECT_STREQ(text, "ab");
  EXPECT_EQ(RowText(1), "ab");
  EXPECT_EQ(RowText(2), "");
}

}  // namespace
}  // namespace platform::testing
