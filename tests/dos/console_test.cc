// The screen model: what writing, moving, windows, clearing and colours do to
// the cells, read back as text.
#include "dos/console.h"

#include <cerrno>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dos/io_error.h"
#include "tests/support/fake_env_fixture.h"
#include "tests/support/scratch_dir.h"

namespace platform::testing {
namespace {

using testing_support::FakeEnvTest;
using testing_support::ReadFile;
using testing_support::ScratchDir;

using ConsoleTest = FakeEnvTest;

// Drives the console calls against a screen of 25 rows of 80 cells held in memory and reads the
// result back as text, cells and cursor position. RowText and CellAt take screen coordinates,
// while GotoXY, WhereX and WhereY count from the corner of the current window, so many
// expectations depend on adding the two. Table cases begin with InitConsole so that colours,
// window and cursor of one case do not reach the next. The last part replays lists of steps twice,
// once through WriteField and once as a move plus a write, and compares snapshots of the whole
// screen.
std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

struct WriteCase {
  const char* Name;
  std::string Bytes;
  // RowText drops trailing blanks, so an empty string here asserts a blank row. Rows past the end
  // of the list are not checked.
  std::vector<std::string> Rows;  // rows 1.. as text
  int X, Y;                       // cursor afterwards
};

// LF keeps the column: in "AB\nC" the cursor stands at column 3 when the line feed comes, so C
// lands in column 3 of row 2 and the cursor ends at 4,2.
TEST_F(ConsoleTest, BytesWrittenAtTheCursor) {
  const WriteCase cases[] = {
      {"plain", "AB", {"AB"}, 3, 1},
      {"CR returns to column 1", "AB\rC", {"CB"}, 2, 1},
      {"LF moves down only", "AB\nC", {"AB", "  C"}, 4, 2},
      {"BS moves back without erasing", "AB\bC", {"AC"}, 3, 1},
      {"BS stops at column 1", "\b\bA", {"A"}, 2, 1},
      {"bell takes no cell", "A\aB", {"AB"}, 3, 1},
      {"last column wraps at once", Repeat('x', 80), {Repeat('x', 80), ""}, 1, 2},
      {"wrap continues on the next row", Repeat('x', 80) + "yz", {Repeat('x', 80), "yz"}, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    InitConsole();
    Write(c.Bytes);
    for (size_t i = 0; i < c.Rows.size(); ++i) EXPECT_EQ(RowText(static_cast<int>(i) + 1), c.Rows[i]);
    EXPECT_EQ(WhereX(), c.X);
    EXPECT_EQ(WhereY(), c.Y);
  }
}

TEST_F(ConsoleTest, LineFeedAtTheBottomScrollsOnlyTheWindow) {
  // Labels rows 1 to 8 in columns 1 to 4, left of the window opened below, so that a scroll
  // reaching outside the window would move a label.
  for (int row = 1; row <= 8; ++row) {
    GotoXY(1, row);
    Write("row" + std::to_string(row));
  }
  TextBackground(1);
  Window(11, 5, 20, 7);
  // The window has three rows, so the third line feed scrolls "a" out and d lands on window row 3,
  // which is screen row 7.
  Write("a\r\nb\r\nc\r\nd");
  EXPECT_EQ(RowText(4), "row4");
  EXPECT_EQ(RowText(5), "row5      b");
  EXPECT_EQ(RowText(6), "row6      c");
  EXPECT_EQ(RowText(7), "row7      d");
  EXPECT_EQ(RowText(8), "row8");
  EXPECT_EQ(WhereY(), 3);
  // The row scrolled in has the background of the moment.
  EXPECT_EQ(CellAt(15, 7), (Cell{' ', 0x17}));
  // Column 21 is one past the window's right edge, so it keeps the attribute from before the
  // background changed.
  EXPECT_EQ(CellAt(21, 7), (Cell{' ', 0x07}));
}

TEST_F(ConsoleTest, WritingTheBottomRightCellScrolls) {
  GotoXY(1, 1);
  Write("top");
  GotoXY(80, 25);
  // A write in the last column wraps at once, and below row 25 there is nothing to wrap to. The
  // whole screen moves up: "top" is lost and Z ends on row 24.
  Write('Z');
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(RowText(24), Repeat(' ', 79) + "Z");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(ConsoleTest, ClrScrFillsTheWindowWithTheCurrentColoursAndHomes) {
  // Six full rows are written before the colours change, so untouched cells still carry 0x07.
  Write(Repeat('#', 80 * 6));
  TextColour(14);
  TextBackground(4);
  Window(3, 2, 6, 4);
  // Moves off the window's corner first, as the homing by ClrScr could not be seen otherwise.
  GotoXY(2, 2);
  ClrScr();
  EXPECT_EQ(RowText(1), Repeat('#', 80));
  // The window spans columns 3 to 6, so a cleared row reads as 2 marks, 4 blanks and 74 marks.
  for (int row = 2; row <= 4; ++row) EXPECT_EQ(RowText(row), "##    " + Repeat('#', 74));
  // Background 4 in the high half and text colour 14 in the low half give 0x4E.
  EXPECT_EQ(CellAt(3, 2), (Cell{' ', 0x4E}));
  EXPECT_EQ(CellAt(7, 2), (Cell{'#', 0x07}));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(ConsoleTest, ClrEolClearsToTheWindowEdgeAndKeepsTheCursor) {
  Write(Repeat('#', 80));
  GotoXY(5, 1);
  ClrEol();
  EXPECT_EQ(RowText(1), "####");
  GotoXY(1, 2);
  Write(Repeat('#', 80));
  // With the left edge at 11, window column 4 is screen column 14. Clearing runs from there to the
  // window edge at 20, which is 7 cells between 13 and 60 that stay.
  Window(11, 2, 20, 3);
  GotoXY(4, 1);
  ClrEol();
  EXPECT_EQ(RowText(2), Repeat('#', 13) + Repeat(' ', 7) + Repeat('#', 60));
  EXPECT_EQ(WhereX(), 4);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(ConsoleTest, GotoXYIsRelativeToTheWindowAndIgnoredOutsideIt) {
  Window(11, 5, 20, 7);
  GotoXY(3, 2);
  Write('*');
  EXPECT_EQ(CellAt(13, 6).Ch, '*');
  // The window is 10 wide and 3 high, so 11 and 4 are just past its edges. Pairs with one good
  // coordinate show that a move is dropped as a whole: taking only the 1 would change a cursor
  // that stands at 2,2.
  const int outside[][2] = {{0, 1}, {1, 0}, {11, 1}, {1, 4}, {-1, -1}};
  for (const auto& p : outside) {
    // Returns to a known place, so that each ignored move is judged by itself.
    GotoXY(2, 2);
    GotoXY(p[0], p[1]);
    EXPECT_EQ(WhereX(), 2) << p[0] << "," << p[1];
    EXPECT_EQ(WhereY(), 2) << p[0] << "," << p[1];
  }
  // The far corner still belongs to the window, which fixes the limits as inclusive.
  GotoXY(10, 3);
  EXPECT_EQ(WhereX(), 10);
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(ConsoleTest, InvalidWindowsAreIgnored) {
  Window(11, 5, 20, 7);
  GotoXY(2, 2);
  // Each entry breaks one rule: left or top below 1, right above 80, bottom above 25, left beyond
  // right, top beyond bottom.
  const int invalid[][4] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},
                            {1, 1, 80, 26}, {6, 1, 5, 25},  {1, 6, 80, 5}};
  for (const auto& w : invalid) Window(w[0], w[1], w[2], w[3]);
  // An accepted Window homes the cursor, so finding it still at 2,2 shows that none was taken. The
  // star at 12,6 shows that the origin stayed at 11,5 as well.
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 2);
  Write('*');
  EXPECT_EQ(CellAt(12, 6).Ch, '*');
}

TEST_F(ConsoleTest, WindowHomesTheCursor) {
  GotoXY(30, 10);
  Window(5, 3, 6, 4);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  Write('*');
  EXPECT_EQ(CellAt(5, 3).Ch, '*');
}

// The attribute is the background times 16 plus the text colour. LowVideo clears the bit worth 8,
// so 9 on background 2 becomes 0x21, and a background of 9 keeps only its low three bits, giving
// 0x17.
TEST_F(ConsoleTest, ColoursSetTheAttributeOfWhatIsWritten) {
  struct Case {
    const char* Name;
    void (*Set)();
    uint8_t Attr;
  };
  const Case cases[] = {
      {"start", [] {}, 0x07},
      {"text colour", [] { TextColour(14); }, 0x0E},
      {"background", [] { TextBackground(4); }, 0x47},
      {"both", [] { TextBackground(1); TextColour(15); }, 0x1F},
      {"low video clears the bright bit", [] { TextColour(15); LowVideo(); }, 0x07},
      {"low video leaves a dark colour", [] { TextColour(4); LowVideo(); }, 0x04},
      {"low video keeps the background", [] { TextBackground(2); TextColour(9); LowVideo(); }, 0x21},
      {"background has three bits", [] { TextBackground(9); }, 0x17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    InitConsole();
    c.Set();
    Write('x');
    EXPECT_EQ(CellAt(1, 1), (Cell{'x', c.Attr}));
  }
}

TEST_F(ConsoleTest, NumbersAndTextRightAligned) {
  struct Case {
    long Value;
    int Width;
    const char* Text;
  };
  // The width is a minimum: shorter numbers are padded on the left, and 123456 in width 3 is still
  // written in full.
  const Case numbers[] = {{42, 5, "   42"}, {-7, 3, " -7"}, {123456, 3, "123456"}, {0, 0, "0"},
                          {-2147483648L, 1, "-2147483648"}};
  for (const auto& c : numbers) {
    InitConsole();
    WriteInt(c.Value, c.Width);
    EXPECT_EQ(RowText(1), c.Text);
  }
  InitConsole();
  // The pieces follow each other from the cursor: "ab" fills four columns, the bar takes the
  // fifth, and "longer" overruns its width of 2 without being cut.
  WriteRight("ab", 4);
  Write('|');
  WriteRight("longer", 2);
  EXPECT_EQ(RowText(1), "  ab|longer");
}

TEST_F(ConsoleTest, WriteLnEndsTheLine) {
  // The window starts at column 3, so the two leading blanks in the rows show that WriteLn returns
  // to the window's edge and not the screen's.
  Window(3, 1, 80, 25);
  WriteLn("one");
  WriteLn();
  Write("two");
  EXPECT_EQ(RowText(1), "  one");
  EXPECT_EQ(RowText(2), "");
  EXPECT_EQ(RowText(3), "  two");
}

TEST_F(ConsoleTest, FrameCharactersReadAsBoxDrawing) {
  // These are code page 437 bytes, one per cell. RowText gives them back as UTF-8, where each
  // takes several bytes.
  const char top[] = {'\xC9', '\xCD', '\xCD', '\xCD', '\xBB', 0};
  const char side[] = {'\xBA', ' ', ' ', ' ', '\xBA', 0};
  const char bottom[] = {'\xC8', '\xCD', '\xCD', '\xCD', '\xBC', 0};
  GotoXY(3, 2);
  Write(top);
  GotoXY(3, 3);
  Write(side);
  GotoXY(3, 4);
  Write(bottom);
  EXPECT_EQ(RowText(2), "  ╔═══╗");
  EXPECT_EQ(RowText(3), "  ║   ║");
  EXPECT_EQ(RowText(4), "  ╚═══╝");
}

TEST_F(ConsoleTest, ScreenTextIsTwentyFiveTrimmedLines) {
  Write("first  ");
  GotoXY(80, 2);
  Write('\xC9');  // wraps; the cursor is on row 3
  GotoXY(1, 25);
  Write("last");
  // One line each for rows 1 and 2, 22 empty ones for rows 3 to 24, and the last make 25. The
  // blanks after "first" are trimmed, but those before the corner character stay.
  std::string expected = "first\n" + Repeat(' ', 79) + "╔\n" + Repeat('\n', 22) + "last\n";
  EXPECT_EQ(ScreenText(), expected);

  ScratchDir dir;
  ASSERT_EQ(DumpScreen(dir.File("screen.txt").c_str()), 0);
  EXPECT_EQ(ReadFile(dir.File("screen.txt")), expected);
  // DumpScreen returns the error number of the failure, here for a directory that does not exist,
  // and 0 on success.
  EXPECT_EQ(DumpScreen(dir.File("missing/screen.txt").c_str()), ENOENT);
}

TEST_F(ConsoleTest, PendingIoErrorDropsTextButNotMoves) {
  Write("keep");
  // While the error is pending, the writes and both clearing calls have no effect, so "keep"
  // survives ClrScr. GotoXY and TextColour still work.
  RaiseIoError(EIO);
  Write("lost");
  Write('x');
  WriteInt(12, 4);
  WriteRight("r", 3);
  WriteLn("line");
  GotoXY(1, 1);
  ClrEol();
  ClrScr();
  GotoXY(7, 3);
  TextColour(12);
  EXPECT_EQ(ScreenText(), "keep\n" + Repeat('\n', 24));
  EXPECT_EQ(WhereX(), 7);
  EXPECT_EQ(WhereY(), 3);
  // Taking the error lets output through again, at the position and in the colour that were set
  // while it was pending.
  TakeIoError();
  Write('y');
  EXPECT_EQ(CellAt(7, 3), (Cell{'y', 0x0C}));
}


// A field written again and again may wait outside the model (WriteField),
// but whatever can be seen afterwards is what GotoXY and the write leave:
// each sequence is run both ways and every cell, colour and the cursor
// compared, at the end and, in a second run, after every step.
struct Step {
  // The helpers below fill the members by position, so their order must not change without them.
  enum Kind { kNumber, kText, kWrite, kColour, kWindow, kRaise, kTake } Kind;
  // For a window these are its left and top edges.
  int Column = 0, Row = 0;
  // The number to write, or the colour of a colour step.
  long Value = 0;
  std::string Text;
  // The field's width, or for a window the distance from its left to its right edge.
  int Width = 0;
};

Step Number(int column, int row, long value, int width) { return {Step::kNumber, column, row, value, "", width}; }
Step Text(int column, int row, std::string text, int width) {
  return {Step::kText, column, row, 0, std::move(text), width};
}

Step Plain(std::string text) { return {Step::kWrite, 0, 0, 0, std::move(text), 0}; }
Step Colour(int colour) { return {Step::kColour, 0, 0, colour, "", 0}; }
// The right edge is left plus width, so 30, 5, 30 covers columns 30 to 60, and Take makes it four
// rows high.
Step OpenWindow(int left, int top, int width) { return {Step::kWindow, left, top, 0, "", width}; }
Step Raise() { return {Step::kRaise, 0, 0, 0, "", 0}; }
Step TakeError() { return {Step::kTake, 0, 0, 0, "", 0}; }

// A field's step: through WriteField, or as the cursor move and the write
// it stands for.
template <typename Value, typename Write>
void TakeField(const Step& step, Value value, bool viaField, Write write) {
  if (viaField) {
    WriteField(step.Column, step.Row, value, step.Width);
    return;
  }
  // The reference path, whose result WriteField has to match.
  GotoXY(step.Column, step.Row);
  write(value, step.Width);
}

// Only number and text steps depend on viaField. The others run the same way on both paths, so
// they can come between waiting fields.
void Take(const Step& step, bool viaField) {
  switch (step.Kind) {
    case Step::kNumber:
      TakeField(step, step.Value, viaField, [](long value, int width) { WriteInt(value, width); });
      return;
    case Step::kText:
      TakeField(step, std::string_view(step.Text), viaField,
                [](std::string_view text, int width) { WriteRight(text, width); });
      return;
    case Step::kWrite:
      Write(step.Text);
      return;
    case Step::kColour:
      TextColour(static_cast<int>(step.Value));
      return;
    case Step::kWindow:
      Window(step.Column, step.Row, step.Column + step.Width, step.Row + 3);
      return;
    case Step::kRaise:
      RaiseIoError(EIO);
      return;
    case Step::kTake:
      TakeIoError();
      return;
  }
}

// Every cell with its colour, then the cursor.
std::vector<int> Seen() {
  std::vector<int> seen;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell cell = CellAt(column, row);
      // Packs character and attribute into one number, so a difference in either makes the
      // snapshots unequal.
      seen.push_back(cell.Ch << 8 | cell.Attr);
    }
  }
  seen.push_back(WhereX());
  seen.push_back(WhereY());
  return seen;
}

TEST_F(ConsoleTest, AFieldLeavesWhatItsWriteLeaves) {
  std::vector<Step> progress;
  // The count goes from five to six digits at 100000, one more than its width of 5, in the middle
  // of the run.
  for (long item = 99990; item <= 100010; ++item) {
    progress.push_back(Number(42, 6, item % 7, 5));
    progress.push_back(Text(42, 8, item < 100000 ? "nails" : "screws", 8));
    progress.push_back(Number(42, 9, item, 5));
    progress.push_back(Number(1, 24, item % 7, 5));
  }
  // Overruns must leave their tail behind on both paths: 123456 at column 42 reaches column 47,
  // and the 7 after it rewrites only 42 to 46, so the 6 stays.
  const struct {
    const char* Name;
    std::vector<Step> Steps;
  } cases[] = {
      {"a report's progress, a count outgrowing its width", progress},
      {"a longer number, then a shorter one over it",
       {Number(42, 6, 123456, 5), Number(42, 6, 7, 5), Number(42, 6, -32768, 5), Number(42, 6, 12, 5)}},
      {"numbers of either sign about their width",
       {Number(42, 6, -5, 5), Number(42, 6, -9999, 5), Number(42, 6, -10000, 5), Number(42, 6, -99999, 5),
        Number(42, 6, 3, 5), Number(42, 6, 99999, 5), Number(42, 6, -100000, 5), Number(42, 6, 0, 5),
        Number(10, 3, -1, 1), Number(10, 3, 7, 1), Number(10, 3, -3, 1), Number(10, 3, 12, 0), Number(10, 3, 5, 0),
        Number(20, 4, std::numeric_limits<long>::min(), 5), Number(20, 4, std::numeric_limits<long>::max(), 5),
        Number(20, 4, 1, 5), Number(30, 5, 99999, 5), Number(30, 5, 100000, 5), Number(30, 5, 1, 5),
        Number(30, 7, -9999, 5), Number(30, 7, -10000, 5), Number(30, 7, -1, 5)}},
      {"a text longer than its width, then a short one", {Text(42, 8, "ABCDEFGHIJ", 8), Text(42, 8, "AB", 8)}},
      {"texts that move the cursor or ring",
       {Text(42, 8, "ab\rcd", 8), Text(42, 8, "x\ny", 8), Text(42, 8, "b\bc", 8), Text(42, 8, "r\ag", 8)}},
      {"fields up to and into the last column",
       {Number(75, 3, 1, 5), Number(76, 3, 2, 5), Text(70, 4, "0123456789", 4), Number(76, 25, 5, 5),
        Number(80, 1, 9, 1)}},
      {"fields outside the screen", {Number(0, 5, 1, 3), Number(5, 0, 2, 3), Number(5, 26, 3, 3), Number(90, 1, 4, 3)}},
      {"two fields on one row over each other",
       {Number(40, 7, 1, 5), Number(42, 7, 22, 5), Number(40, 7, 333, 3), Text(41, 7, "zz", 1)}},
      {"a colour between the writes",
       {Number(42, 6, 1, 5), Colour(12), Number(42, 7, 2, 5), Number(42, 7, 3, 5)}},
      {"a window opened over waiting fields (the error box)",
       {Number(42, 6, 1, 5), Number(42, 9, 2, 5), OpenWindow(30, 5, 30), Plain("box\r\nline"), Number(2, 2, 77, 5)}},
      {"output dropped: the cursor moves, the text does not land",
       {Number(42, 6, 1, 5), Number(42, 7, 2, 5), Raise(), Number(42, 6, 3, 5), Text(42, 8, "lost", 8),
        TakeError(), Number(42, 7, 4, 5)}},
      {"a plain write after the fields", {Number(42, 6, 1, 5), Number(1, 24, 1, 5), Plain("here")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Looking at the screen might itself settle a waiting field, so one run looks only at the end
    // and lets the writes pile up unseen.
    for (bool everyStep : {false, true}) {
      std::vector<std::vector<int>> expected, actual;
      for (bool viaField : {false, true}) {
        // An error left pending would drop the text of the replay.
        TakeIoError();
        InitConsole();
        std::vector<std::vector<int>>& seen = viaField ? actual : expected;
        for (const Step& step : c.Steps) {
          Take(step, viaField);
          if (everyStep) seen.push_back(Seen());
        }
        // The only snapshot when looking at the end. After a run seen step by step it repeats the
        // last one, equally on both paths.
        seen.push_back(Seen());
      }
      EXPECT_EQ(actual, expected) << (everyStep ? "looked at after every step" : "looked at the end");
    }
  }
  TakeIoError();
}

}  // namespace
}  // namespace platform::testing
