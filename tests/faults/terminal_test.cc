// The programs at a real terminal: however a run ends (normally, in the
// fatal report, or stopped by Ctrl-C or SIGTERM at the prompt or in the
// middle of printing), the terminal is left as the user had it: echo and
// line editing back on, colours reset and the cursor shown. The terminal
// is never behind a wait: while a printer that takes nothing more holds a
// report up it shows how far the print has come, while a listing beeps it
// shows that it prints, and at the end it shows the screen as the program
// left it, the lines for standard error after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <span>
#include <string>
#include <vector>

#include "tests/faults/fault_run.h"
#include "tests/faults/stock_database.h"
#include "tests/support/fatal_report_check.h"
#include "tests/support/pty_session.h"
#include "tests/support/virtual_terminal.h"

namespace faults {
namespace {

// Keys that take a program past its question at a terminal: Enter is CR.
std::string TerminalKeys(const Program& program) { return std::string(program.Keys) == "\n" ? "\r" : program.Keys; }

// The output's last word on colours is a reset (ESC [0m) and on the cursor
// a show (ESC [?25h): nothing that sets a colour or hides the cursor comes
// after them.
testing::AssertionResult LeavesTheTerminalPlain(const std::string& output) {
  size_t lastColour = std::string::npos, lastReset = std::string::npos;
  for (size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 2)) {
    size_t end = at + 2;
    while (end < output.size() && (std::isdigit(static_cast<unsigned char>(output[end])) || output[end] == ';')) ++end;
    if (end >= output.size() || output[end] != 'm') continue;
    const std::string parameters = output.substr(at + 2, end - at - 2);
    if (parameters == "0" || parameters.empty()) {
      lastReset = at;
    } else {
      lastColour = at;
    }
  }
  const size_t hidden = output.rfind("\x1b[?25l");
  const size_t shown = output.rfind("\x1b[?25h");
  const std::string tail = output.substr(output.size() > 200 ? output.size() - 200 : 0);
  if (lastReset == std::string::npos || (lastColour != std::string::npos && lastColour > lastReset)) {
    return testing::AssertionFailure() << "colours are not reset at the end; output ends with: "
                                       << testing::PrintToString(tail);
  }
  if (shown == std::string::npos || (hidden != std::string::npos && hidden > shown)) {
    return testing::AssertionFailure() << "the cursor is not shown at the end; output ends with: "
                                       << testing::PrintToString(tail);
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult ModesRestored(const struct termios& modes) {
  if ((modes.c_lflag & ECHO) != 0 && (modes.c_lflag & ICANON) != 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "echo " << ((modes.c_lflag & ECHO) != 0 ? "on" : "off") << ", line editing "
                                     << ((modes.c_lflag & ICANON) != 0 ? "on" : "off");
}

std::string DescribeStatus(int status) {
  if (status < 0) return "still running, killed by the test";
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

// Whether terminal output shows a report in progress: quendix's line that
// it prints, physical's count of lines in row 24, written only after an
// item has been printed.
bool ShowsPrinting(const Program& program, const std::string& output) {
  if (std::string(program.Name) == "quendix")
    return output.find("Printing.... in processs .... wait...") != std::string::npos;
  return output.find("\x1b[24;") != std::string::npos;
}

class TerminalTest : public FaultTest {
 protected:
  testing_support::RunOptions SessionFor(const std::string& printer) {
    testing_support::RunOptions options;
    options.Args = {"C"};
    options.WorkingDirectory = work_;
    options.Env = {{"STOCK_DRIVE_C", drive_}, {"STOCK_LPT1", printer}};
    return options;
  }
};

// --- stopped by a signal

enum class Stop {
  kCtrlC,    // the interrupt key typed at the terminal
  kSigTerm,  // kill -TERM
};

enum class Stage {
  kAtThePrompt,    // waiting for the index key or the page length
  kWhilePrinting,  // its printer output has begun and cannot all get through
  kAtTheErrorBox,  // a missing data record: the error box waits for a key
};

struct StopCase {
  const char* Name;
  Stop How;
  Stage When;
};

constexpr StopCase kStopCases[] = {
    {"AtThePrompt_CtrlC", Stop::kCtrlC, Stage::kAtThePrompt},
    {"AtThePrompt_SigTerm", Stop::kSigTerm, Stage::kAtThePrompt},
    {"WhilePrinting_CtrlC", Stop::kCtrlC, Stage::kWhilePrinting},
    {"WhilePrinting_SigTerm", Stop::kSigTerm, Stage::kWhilePrinting},
    {"AtTheErrorBox_CtrlC", Stop::kCtrlC, Stage::kAtTheErrorBox},
    {"AtTheErrorBox_SigTerm", Stop::kSigTerm, Stage::kAtTheErrorBox},
};

class StoppedAtTheTerminalTest : public TerminalTest, public testing::WithParamInterface<MatrixRun<StopCase>> {};

TEST_P(StoppedAtTheTerminalTest, EndsWithTheTerminalRestored) {
  const Program& program = GetParam().Report;
  const Stop how = GetParam().Fault.How;
  const Stage when = GetParam().Fault.When;
  if (when == Stage::kAtTheErrorBox) {
    WriteDataFile(drive_, NumberedRecords(3));
    WriteIndexes(drive_, {1, 2, 7});
  } else {
    GenerateDatabase(drive_, 3000);
  }
  // The printer is a pipe that the test holds open and never reads: once
  // it is full the program waits in its printing for as long as it takes.
  const std::string fifo = scratch_.File("printer.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int printer = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(printer, 0);

  testing_support::PtySession session(program.Path, SessionFor(fifo));
  ASSERT_TRUE(session.WaitUntil([&] { return session.KeysAreRaw(); }))
      << "the program never waited for a key; output: " << testing::PrintToString(session.Output());
  if (when == Stage::kWhilePrinting) {
    const size_t typedAt = session.Output().size();
    session.Type(TerminalKeys(program));
    ASSERT_TRUE(session.WaitUntil([&] {
      pollfd fd{printer, POLLIN, 0};
      return ::poll(&fd, 1, 0) == 1;
    })) << "nothing was printed";
    // A printer that takes no more holds the program in its write; the
    // screen must show how far the print has come, not what it showed at
    // the key press.
    EXPECT_TRUE(session.WaitUntil([&] { return ShowsPrinting(program, session.Output().substr(typedAt)); }))
        << "the screen was not brought up to date before the printer stalled; output since the key: "
        << testing::PrintToString(session.Output().substr(typedAt));
  }
  if (when == Stage::kAtTheErrorBox) {
    session.Type(TerminalKeys(program));
    ASSERT_TRUE(session.WaitUntil([&] { return session.Output().find("Record Store Error") != std::string::npos; }))
        << "no error box was drawn";
  }
  const int signal = how == Stop::kCtrlC ? SIGINT : SIGTERM;
  if (how == Stop::kCtrlC) {
    session.Type("\x03");
  } else {
    session.Signal(SIGTERM);
  }
  const int status = session.WaitForEnd();
  ::close(printer);

  ASSERT_GE(status, 0) << "the program did not end";
  EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
      << DescribeStatus(status);
  EXPECT_TRUE(ModesRestored(session.Modes()));
  EXPECT_TRUE(LeavesTheTerminalPlain(session.Output()));
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedAtTheTerminalTest, testing::ValuesIn(ForEachProgram(std::span(kStopCases))),
                         MatrixRunName<StopCase>);

// --- ending by itself

enum class End {
  kNormal,       // the report printed, the files closed: exit 0
  kFatalReport,  // a missing data record: the error box, a key, exit 1
};

constexpr NamedValue<End> kEnds[] = {{"Normal", End::kNormal}, {"FatalReport", End::kFatalReport}};

class EndAtTheTerminalTest : public TerminalTest, public testing::WithParamInterface<MatrixRun<NamedValue<End>>> {};

TEST_P(EndAtTheTerminalTest, EndsWithTheTerminalRestored) {
  const Program& program = GetParam().Report;
  const End how = GetParam().Fault.Value;
  WriteDataFile(drive_, NumberedRecords(3));
  WriteIndexes(drive_, how == End::kNormal ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{1, 2, 7});

  testing_support::PtySession session(program.Path, SessionFor(printerFile_));
  ASSERT_TRUE(session.WaitUntil([&] { return session.KeysAreRaw(); }))
      << "the program never waited for a key; output: " << testing::PrintToString(session.Output());
  // Typed ahead: the key that closes the error box waits until it is asked for.
  session.Type(TerminalKeys(program) + (how == End::kFatalReport ? "x" : ""));
  const int status = session.WaitForEnd();

  ASSERT_GE(status, 0) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (how == End::kNormal ? 0 : 1)) << DescribeStatus(status);
  EXPECT_TRUE(ModesRestored(session.Modes()));
  EXPECT_TRUE(LeavesTheTerminalPlain(session.Output()));
  if (how == End::kFatalReport) {
    EXPECT_NE(session.Output().find("Record Store Error"), std::string::npos) << "no error box was drawn";
  }
}

// The terminal's last picture is the screen as the program left it, every
// row of it (physical's progress in row 24 included), and the lines for
// standard error come only after the screen is put away: at a fatal
// report, the one line that says what the box does not (where RECSTOR.ERR
// is, what to do next).
TEST_P(EndAtTheTerminalTest, TheTerminalShowsTheLastScreenThenTheLinesForStandardError) {
  const Program& program = GetParam().Report;
  const End how = GetParam().Fault.Value;
  WriteDataFile(drive_, NumberedRecords(3));
  WriteIndexes(drive_, how == End::kNormal ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{1, 2, 7});
  testing_support::RunOptions options = SessionFor(printerFile_);
  options.Env.emplace_back("STOCK_SCREEN_DUMP", screenFile_);

  testing_support::PtySession session(program.Path, options);
  ASSERT_TRUE(session.WaitUntil([&] { return session.KeysAreRaw(); }))
      << "the program never waited for a key; output: " << testing::PrintToString(session.Output());
  session.Type(TerminalKeys(program) + (how == End::kFatalReport ? "x" : ""));
  const int status = session.WaitForEnd();
  ASSERT_GE(status, 0) << "the program did not end";

  // The screen is put away with its colours reset and its cursor shown.
  const std::string& output = session.Output();
  const size_t putAway = output.rfind("\x1b[0m\x1b[?25h");
  ASSERT_NE(putAway, std::string::npos) << testing::PrintToString(output);
  const std::string screen = output.substr(0, putAway);
  const std::string after = output.substr(putAway);
  testing_support::VirtualTerminal terminal;
  terminal.Feed(screen);
  const std::string dump = ReadFile(screenFile_);
  std::vector<std::string> dumped;
  for (size_t start = 0, end; (end = dump.find('\n', start)) != std::string::npos; start = end + 1)
    dumped.push_back(dump.substr(start, end - start));
  ASSERT_EQ(dumped.size(), 25u) << dump;
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(terminal.RowText(row), dumped[row - 1]) << "row " << row;

  const std::string name = std::string(program.Name) + ": ";
  EXPECT_EQ(screen.find(name), std::string::npos) << "a line for standard error on the screen";
  if (how == End::kFatalReport) {
    // On the terminal its LF arrives as CR LF.
    EXPECT_NE(after.find("\r\n" + name + "store error 100 on stockdat.dta, record 7: " +
                         testing_support::kFatalExplanation + " The report is in " + drive_ +
                         "/RECSTOR.ERR. Next: stockdb check " + drive_ + " names the damage; stockdb rebuild " +
                         drive_ + " writes damaged indexes anew\r\n"),
              std::string::npos)
        << testing::PrintToString(after);
  } else {
    EXPECT_EQ(after.find(name), std::string::npos) << testing::PrintToString(after);
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, EndAtTheTerminalTest, testing::ValuesIn(ForEachProgram(std::span(kEnds))),
                         MatrixRunName<NamedValue<End>>);

// --- while printing

// A listing beeps 20 ms an item at a terminal. Its "Printing" line shows
// at the key, while the beeps go by, not after the last of them.
TEST_F(TerminalTest, TheListingShowsItIsPrintingBeforeItsBeepsGoBy) {
  // At least 10 s of beeps, far longer than the line may take to come
  // however loaded the machine; and a print that fits in the printer's
  // buffer, so that no delivery draws the screen before the end.
  GenerateDatabase(drive_, 500);
  testing_support::RunOptions options = SessionFor(printerFile_);
  options.Env.emplace_back("STOCK_SPEAKER", "on");

  testing_support::PtySession session(kQuendix.Path, options);
  ASSERT_TRUE(session.WaitUntil([&] { return session.KeysAreRaw(); }))
      << "the program never waited for a key; output: " << testing::PrintToString(session.Output());
  const size_t typedAt = session.Output().size();
  session.Type("T");
  const auto printing = [&] { return ShowsPrinting(kQuendix, session.Output().substr(typedAt)); };
  ASSERT_TRUE(session.WaitUntil([&] { return printing() || session.Ended(); }));
  EXPECT_TRUE(printing()) << testing::PrintToString(session.Output().substr(typedAt));
  EXPECT_FALSE(session.Ended()) << "the line came only when the listing was done";

  session.Signal(SIGTERM);
  EXPECT_GE(session.WaitForEnd(), 0) << "the program did not end";
  EXPECT_TRUE(ModesRestored(session.Modes()));
}

}  // namespace
}  // namespace faults
