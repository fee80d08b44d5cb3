// The programs at a real terminal: however a run ends (normally, in the
// fatal report, or stopped by Ctrl-C or SIGTERM at the prompt or in the
// middle of printing), the terminal is left as the user had it: echo and
// line editing back on, colours reset and the cursor shown. And while a
// printer that takes nothing more holds a report up, the terminal shows how
// far the print has come.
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
#include "tests/support/pty_session.h"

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

INSTANTIATE_TEST_SUITE_P(Ends, EndAtTheTerminalTest, testing::ValuesIn(ForEachProgram(std::span(kEnds))),
                         MatrixRunName<NamedValue<End>>);

}  // namespace
}  // namespace faults
