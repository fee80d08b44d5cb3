// Drawing the screen model on a terminal: only what changed, in the PC's
// colours, and the terminal left tidy at the end.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "dos/printer.h"
#include "dos/speaker.h"
#include "dos/system.h"
#include "tests/support/fake_env_fixture.h"
#include "tests/support/virtual_terminal.h"

namespace platform::testing {
namespace {

using testing_support::FakeEnvTest;
using testing_support::VirtualTerminal;

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

std::string ExpectedSgr(uint8_t attr) {
  // ANSI numbers of the PC colours black, blue, green, cyan, red, magenta,
  // brown, light grey.
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  return std::to_string((fg < 8 ? 30 : 90) + kAnsi[fg & 7]) + ";" + std::to_string(40 + kAnsi[bg]);
}

class TerminalRendererTest : public FakeEnvTest {
 protected:
  void SetUp() override {
    env_.OutputTerminal = true;
    FakeEnvTest::SetUp();
  }
  // Whatever reached the terminal since the last call.
  std::string Drawn() {
    std::string drawn = env_.Terminal;
    env_.Terminal.clear();
    return drawn;
  }
  // Presents the screen and takes what that drew, so that a check sees one
  // step alone.
  std::string Presented() {
    PresentScreen();
    return Drawn();
  }
};

TEST_F(TerminalRendererTest, NothingIsDrawnWhenStdoutIsNoTerminal) {
  env_.OutputTerminal = false;
  InitConsole();
  Write("text");
  ClrScr();
  PresentScreen();
  EXPECT_EQ(ReadKey(), kEndOfInput);
  ShutDownConsole();
  EXPECT_EQ(env_.Terminal, "");
  EXPECT_EQ(env_.Count("raw off"), 1);
}

TEST_F(TerminalRendererTest, FirstPictureClearsTheScreenAndDrawsEveryCell) {
  Write("Hi");
  std::string drawn = Presented();
  EXPECT_THAT(drawn, HasSubstr("\x1b[2J"));
  EXPECT_THAT(drawn, Not(HasSubstr("\x1b[?1049h")));  // the main screen, not the alternate one
  EXPECT_THAT(drawn, HasSubstr("Hi"));
  EXPECT_THAT(drawn, HasSubstr("\x1b[37;40m"));
  EXPECT_GE(drawn.size(), 80u * 25u);
  EXPECT_THAT(drawn, HasSubstr("\x1b[1;3H"));  // the cursor where the model has it
}

// Each step is presented on its own, so that the throttle cannot split or
// merge what a step draws.
TEST_F(TerminalRendererTest, LaterPicturesCarryOnlyTheChanges) {
  Presented();
  EXPECT_EQ(Presented(), "");

  GotoXY(40, 12);
  EXPECT_EQ(Presented(), "\x1b[12;40H");
  Write('\xC9');
  EXPECT_EQ(Presented(), "\x1b[?25l╔\x1b[?25h");

  // The same character again changes no cell; only the cursor moves.
  GotoXY(40, 12);
  EXPECT_EQ(Presented(), "\x1b[12;40H");
  Write('\xC9');
  EXPECT_EQ(Presented(), "\x1b[12;41H");

  GotoXY(1, 1);
  Presented();
  TextColour(14);
  GotoXY(3, 5);
  Write("ab");
  std::string drawn = Presented();
  EXPECT_THAT(drawn, HasSubstr("\x1b[5;3H"));
  EXPECT_THAT(drawn, HasSubstr("\x1b[93;40mab"));
  EXPECT_LT(drawn.size(), 40u);
}

// Whatever the sequence of changes and however the throttle cut it into
// pictures, the terminal ends up showing the model, in its colours.
TEST_F(TerminalRendererTest, TheTerminalShowsTheModel) {
  Write("start");
  PresentScreen();
  for (int i = 0; i < 30; ++i) {
    TextColour(i % 16);
    TextBackground(i % 8);
    Write("line " + std::to_string(i) + " \xC9\xCD\xBB\r\n");
    if (i % 7 == 0) PresentScreen();
  }
  Window(70, 3, 80, 6);
  Write(std::string(50, '\xB1'));  // wraps through the last column
  Window(1, 1, 80, 25);
  GotoXY(80, 1);
  Write('!');
  GotoXY(10, 10);
  ClrEol();
  PresentScreen();

  VirtualTerminal terminal;
  terminal.Feed(env_.Terminal);
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(terminal.RowText(row), RowText(row)) << "row " << row;
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(terminal.Sgr(column, row), ExpectedSgr(CellAt(column, row).Attr))
          << column << "," << row;
    }
  }
  EXPECT_EQ(terminal.CursorColumn(), WhereX());
  EXPECT_EQ(terminal.CursorRow(), WhereY());
}

TEST_F(TerminalRendererTest, PcColoursBecomeAnsiColours) {
  struct Case {
    int Text, Background;
    const char* Sgr;
  };
  const Case cases[] = {
      {0, 0, "\x1b[30;40m"},  {1, 0, "\x1b[34;40m"},  {2, 0, "\x1b[32;40m"},  {3, 0, "\x1b[36;40m"},
      {4, 0, "\x1b[31;40m"},  {5, 0, "\x1b[35;40m"},  {6, 0, "\x1b[33;40m"},  {7, 0, "\x1b[37;40m"},
      {8, 0, "\x1b[90;40m"},  {9, 0, "\x1b[94;40m"},  {10, 0, "\x1b[92;40m"}, {11, 0, "\x1b[96;40m"},
      {12, 0, "\x1b[91;40m"}, {13, 0, "\x1b[95;40m"}, {14, 0, "\x1b[93;40m"}, {15, 0, "\x1b[97;40m"},
      {7, 1, "\x1b[37;44m"},  {7, 2, "\x1b[37;42m"},  {7, 3, "\x1b[37;46m"},  {7, 4, "\x1b[37;41m"},
      {7, 5, "\x1b[37;45m"},  {7, 6, "\x1b[37;43m"},  {15, 7, "\x1b[97;47m"},
  };
  PresentScreen();
  for (const auto& c : cases) {
    Drawn();
    GotoXY(1, 1);
    TextColour(c.Text);
    TextBackground(c.Background);
    Write('x');
    EXPECT_THAT(Presented(), HasSubstr(std::string(c.Sgr) + "x")) << c.Text << " on " << c.Background;
  }
}

TEST_F(TerminalRendererTest, ShutDownLeavesTheTerminalBelowThePicture) {
  GotoXY(1, 3);
  Write("last row with text");
  GotoXY(5, 10);
  TextBackground(0);
  ShutDownConsole();
  std::string drawn = Drawn();
  VirtualTerminal terminal;  // the final picture comes first
  terminal.Feed(drawn);
  EXPECT_EQ(terminal.RowText(3), "last row with text");
  EXPECT_THAT(drawn, HasSubstr("\x1b[0m\x1b[?25h"));
  EXPECT_THAT(drawn, EndsWith("\x1b[3;1H\r\n"));
  EXPECT_EQ(env_.Events.back(), "raw off");

  ShutDownConsole();
  EXPECT_EQ(Drawn(), "");
}

TEST_F(TerminalRendererTest, ColouredBlankRowsCountAsPicture) {
  Window(1, 5, 80, 6);
  TextBackground(1);
  ClrScr();
  ShutDownConsole();
  EXPECT_THAT(Drawn(), EndsWith("\x1b[6;1H\r\n"));
}

TEST_F(TerminalRendererTest, TheScreenIsUpToDateBeforeAKeyIsAwaited) {
  env_.Keys = "k";
  Write("Press a key");
  ReadKey();
  ASSERT_EQ(env_.TerminalAtEachRead.size(), 1u);
  VirtualTerminal terminal;
  terminal.Feed(env_.TerminalAtEachRead[0]);
  EXPECT_EQ(terminal.RowText(1), "Press a key");
}

// Whatever the program waits for, a change it made just before is on the
// terminal first: a listing that writes its "printing" line and then beeps
// once an item must not leave the line to the frame rate, nor to the end of
// the run, and a field waiting outside the model is drawn as well. The
// change comes after a picture, so that it is pending: one change alone is
// never worth a look at the clock.
TEST_F(TerminalRendererTest, EveryWaitFindsTheChangeBeforeItOnTheTerminal) {
  using Events = std::vector<std::string>;
  // The printer is checked at start and opened by the first byte delivered.
  enum class Printer { kNone, kChecked, kOpen };
  const struct {
    const char* Name;
    Printer Device;
    void (*Wait)();
    Events Expected;  // from the change on
  } cases[] = {
      {"a tone's wait", Printer::kNone, [] { Beep(200, 20); }, {"tone 200", "terminal write", "wait 20", "tone off"}},
      {"a key", Printer::kNone, [] { ReadKey(); }, {"terminal write", "raw on"}},
      {"the printer taking its bytes", Printer::kOpen,
       [] {
         PrinterWrite("line\r\n");
         FlushPrinter();
       },
       {"terminal write", "printer write"}},
      {"the first byte starting the printer", Printer::kChecked,
       [] {
         PrinterWrite("line\r\n");
         FlushPrinter();
       },
       {"terminal write", "printer open", "printer write"}},
      {"a printing command's end", Printer::kOpen, [] { ClosePrinter(); }, {"terminal write", "printer close"}},
      {"the end of the process", Printer::kNone, [] { EXPECT_THROW(EndProcess(0), testing_support::ProcessEnded); },
       {"terminal write", "terminal write", "raw off", "exit 0"}},
  };
  constexpr const char* kChange = "Printing.... in processs .... wait...";
  for (const auto& c : cases) {
    for (bool field : {false, true}) {
      SCOPED_TRACE(c.Name + std::string(field ? ", a field waiting" : ""));
      env_.InputTerminal = true;
      Drawn();
      InitConsole();
      if (c.Device != Printer::kNone) OpenPrinter();
      if (c.Device == Printer::kOpen) {
        PrinterWrite("first line\r\n");
        FlushPrinter();
      }
      WriteLn("Banner");
      PresentScreen();
      env_.Events.clear();

      if (field) {
        WriteField(1, 2, kChange, 0);
      } else {
        Write(kChange);
      }
      c.Wait();

      EXPECT_EQ(env_.Events, c.Expected);
      VirtualTerminal terminal;
      terminal.Feed(env_.Terminal);
      EXPECT_EQ(terminal.RowText(2), kChange);
      ClosePrinter();
    }
  }
}

// With nothing changed since the last picture a wait draws nothing: a
// listing's thousands of beeps cost no terminal output.
TEST_F(TerminalRendererTest, AWaitDrawsNothingWhenNothingChanged) {
  Write("Printing");
  PresentScreen();
  env_.Events.clear();
  for (int item = 0; item < 3; ++item) Beep(200, 20);
  EXPECT_EQ(env_.Count("terminal write"), 0);
  EXPECT_EQ(env_.Count("wait 20"), 3);
}

// A printer that is a plain file takes its bytes at once: its writes are no
// wait, and a report printing to one draws at the frame rate, not before
// each of its hundreds of writes.
TEST_F(TerminalRendererTest, AFilePrinterIsNoWait) {
  env_.PrinterFile = true;
  InitConsole();
  OpenPrinter();
  PrinterWrite("first line\r\n");
  FlushPrinter();  // the file opened
  WriteLn("Banner");
  PresentScreen();
  env_.Events.clear();
  Write("Printing");
  PrinterWrite("line\r\n");
  FlushPrinter();
  EXPECT_EQ(env_.Events, std::vector<std::string>{"printer write"});
  ClosePrinter();
}

}  // namespace
// A console of cells (a Windows console) gets the model's rows as they are:
// every row at the first picture, then only the rows that changed, the
// cursor only when it moved, and never an escape sequence.
class CellConsoleTest : public TerminalRendererTest {
 protected:
  void SetUp() override {
    env_.OutputCells = true;
    TerminalRendererTest::SetUp();
  }
  // The events since the last call.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls(env_.Events.begin() + static_cast<long>(seen_), env_.Events.end());
    seen_ = env_.Events.size();
    return calls;
  }
  std::string ConsoleRow(int row) {
    std::string text;
    for (const Cell& cell : env_.Cells[row - 1]) text += static_cast<char>(cell.Ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  size_t seen_ = 0;
};

TEST_F(CellConsoleTest, FirstPictureHandsOverEveryRowThenOnlyTheRowsThatChanged) {
  Write("Hi");
  PresentScreen();
  EXPECT_THAT(Calls(), ::testing::ElementsAre("rows 0-24", "cursor 2,0"));
  EXPECT_EQ(ConsoleRow(1), "Hi");
  EXPECT_EQ(env_.Cells[0][0], (Cell{'H', 0x07}));

  GotoXY(10, 4);
  TextColour(kWhite);
  Write("four");
  GotoXY(1, 5);
  Write("five");
  GotoXY(3, 9);
  TextBackground(1);
  Write("\xc9");
  PresentScreen();
  EXPECT_THAT(Calls(), ::testing::ElementsAre("rows 3-4", "rows 8-8", "cursor 3,8"));
  EXPECT_EQ(ConsoleRow(4), "         four");
  EXPECT_EQ(env_.Cells[3][9], (Cell{'f', 0x0F}));
  EXPECT_EQ(env_.Cells[8][2], (Cell{0xC9, 0x1F}));

  GotoXY(6, 9);
  PresentScreen();
  EXPECT_THAT(Calls(), ::testing::ElementsAre("cursor 5,8"));
  GotoXY(1, 1);
  Write("H");
  GotoXY(6, 9);
  PresentScreen();
  EXPECT_THAT(Calls(), ::testing::ElementsAre("rows 0-0"));
  EXPECT_EQ(env_.Terminal, "");
}

TEST_F(CellConsoleTest, ShutDownLeavesTheScreenStandingAndTheCursorBelowIt) {
  PresentScreen();
  Calls();
  GotoXY(1, 3);
  Write("last row with text");
  GotoXY(5, 10);
  ShutDownConsole();
  EXPECT_THAT(Calls(), ::testing::ElementsAre("rows 2-2", "cursor 4,9", "leave 2", "raw off"));
  EXPECT_EQ(ConsoleRow(3), "last row with text");

  InitConsole();
  ShutDownConsole();
  EXPECT_THAT(Calls(), ::testing::ElementsAre("rows 0-24", "cursor 0,0", "leave -1", "raw off"));
  EXPECT_EQ(env_.Terminal, "");
}

}  // namespace platform::testing
