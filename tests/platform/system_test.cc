// The command line and the end of the process.
#include "platform/system.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/printer.h"
#include "tests/platform/fake_env.h"
#include "tests/platform/scratch_dir.h"

namespace platform::testing {
namespace {

using Events = std::vector<std::string>;

TEST(CommandLineTest, FirstArgumentIsTheFirstWordAfterTheProgram) {
  struct Case {
    std::vector<std::string> args;
    const char* first;
  };
  // One argument may hold several words: "  b  later words" gives "b", its leading blanks skipped
  // and the rest dropped, and blanks alone give an empty word.
  const Case cases[] = {
      {{"quendix"}, ""},
      {{"quendix", "c"}, "c"},
      {{"quendix", "C", "extra"}, "C"},
      {{"quendix", "  b  later words"}, "b"},
      {{"quendix", ""}, ""},
      {{"quendix", "   "}, ""},
  };
  for (const auto& c : cases) {
    // The pointers borrow the strings of c.args, which outlive the FirstArgument call; the closing
    // null is not counted in the size passed.
    std::vector<char*> argv;
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    SetCommandLine(static_cast<int>(c.args.size()), argv.data());
    EXPECT_EQ(FirstArgument(), c.first) << c.args.size();
  }
  // A count of zero, without even a program name, comes with a null vector and must still give an
  // empty word.
  SetCommandLine(0, nullptr);
  EXPECT_EQ(FirstArgument(), "");
}

class EndProcessTest : public FakeEnvTest {};

TEST_F(EndProcessTest, PrinterThenTerminalThenDumpThenExit) {
  ScratchDir dir;
  const std::string dump = dir.File("screen.txt");
  env_.settings["STOCK_SCREEN_DUMP"] = dump;
  OpenPrinter();
  PrinterWrite("last page\f");
  Write("Done");
  // Cleared after PrinterWrite, so the "printer write" expected below shows the bytes reaching the
  // device only once EndProcess runs.
  env_.events.clear();

  // The inner catch checks the exit code, then rethrows so that EXPECT_THROW still sees the
  // exception.
  EXPECT_THROW(
      try { EndProcess(0); } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.code, 0);
        throw;
      },
      ExitCalled);
  EXPECT_EQ(env_.events, (Events{"printer write", "printer close", "raw off", "exit 0"}));
  EXPECT_EQ(env_.printed, "last page\f");
  EXPECT_EQ(ReadFile(dump), ScreenText());
  // The fifth character is the line end: the row is dumped without its trailing blanks.
  EXPECT_EQ(ReadFile(dump).substr(0, 5), "Done\n");
}

TEST_F(EndProcessTest, EndingAgainAfterAnExitThatReturnedByThrowing) {
  OpenPrinter();
  PrinterWrite("x");
  EXPECT_THROW(EndProcess(0), ExitCalled);
  env_.events.clear();
  EXPECT_THROW(EndProcess(3), ExitCalled);
  // The printer is not closed twice; the terminal is put back again, harmlessly.
  EXPECT_EQ(env_.events, (Events{"raw off", "exit 3"}));
  EXPECT_EQ(env_.printed, "x");
}

TEST_F(EndProcessTest, NoDumpWithoutTheSetting) {
  ScratchDir dir;
  // Declared after dir, the guard is destroyed before it.
  WorkingDirectoryGuard guard;
  std::filesystem::current_path(dir.path());
  EXPECT_THROW(EndProcess(0), ExitCalled);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace platform::testing
