// The command line and the end of the process.
#include "dos/system.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/console.h"
#include "dos/printer.h"
#include "tests/support/fake_env_fixture.h"
#include "tests/support/scratch_dir.h"

namespace platform::testing {
namespace {

using testing_support::FakeEnvTest;
using testing_support::ProcessEnded;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WorkingDirectoryGuard;

using Events = std::vector<std::string>;

// Checks which word of the command line is taken as the first argument, and what EndProcess leaves
// behind: the printer closed, the terminal put back, a screen dump if one is set, and the exit
// code. Under the fake environment EndProcess ends in a ProcessEnded exception, so a test can go
// on to read the recorded events, the printed bytes and the error output. Events from setting up
// are cleared where a test compares the exact list.
TEST(CommandLineTest, FirstArgumentIsTheFirstWordAfterTheProgram) {
  struct Case {
    std::vector<std::string> Args;
    const char* First;
  };
  const Case cases[] = {
      {{"quendix"}, ""},
      {{"quendix", "c"}, "c"},
      {{"quendix", "C", "extra"}, "C"},
      {{"quendix", "  b  later words"}, "b"},
      {{"quendix", ""}, ""},
      {{"quendix", "   "}, ""},
  };
  for (const auto& c : cases) {
    // Built like the argv of main: pointers into the case's strings, closed by a null pointer that
    // the count leaves out.
    std::vector<char*> argv;
    for (const auto& a : c.Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    SetCommandLine(static_cast<int>(c.Args.size()), argv.data());
    // The cases have no names, so a failure shows the number of arguments.
    EXPECT_EQ(FirstArgument(), c.First) << c.Args.size();
  }
  // No arguments at all, not even a program name, also gives an empty word. It also leaves no
  // command line of this test set.
  SetCommandLine(0, nullptr);
  EXPECT_EQ(FirstArgument(), "");
}

class EndProcessTest : public FakeEnvTest {};

// The bytes still buffered open the device at the end, and a run that
// printed nothing ends without opening it.
TEST_F(EndProcessTest, PrinterThenTerminalThenDumpThenExit) {
  const struct {
    const char* Name;
    std::string Printed;
    Events Expected;
  } cases[] = {
      {"a last page", "last page\f", {"printer open", "printer write", "printer close", "raw off", "exit 0"}},
      {"nothing printed", "", {"raw off", "exit 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchDir dir;
    const std::string dump = dir.File("screen.txt");
    env_.Settings["STOCK_SCREEN_DUMP"] = dump;
    env_.Printed.clear();
    InitConsole();
    OpenPrinter();
    PrinterWrite(c.Printed);
    Write("Done");
    // Drops what opening the printer recorded, so that the expected list begins with EndProcess.
    env_.Events.clear();

    // EXPECT_THROW checks only the type, so the inner handler checks the exit code and throws the
    // exception on.
    EXPECT_THROW(
        try { EndProcess(0); } catch (const ProcessEnded& exit) {
          EXPECT_EQ(exit.Code, 0);
          throw;
        },
        ProcessEnded);
    EXPECT_EQ(env_.Events, c.Expected);
    EXPECT_EQ(env_.Printed, c.Printed);
    EXPECT_EQ(ReadFile(dump), ScreenText());
    // The comparison above would also hold if dump and screen were both blank, so the text itself
    // is checked too.
    EXPECT_EQ(ReadFile(dump).substr(0, 5), "Done\n");
  }
}

TEST_F(EndProcessTest, EndingAgainAfterAnExitThatReturnedByThrowing) {
  OpenPrinter();
  PrinterWrite("x");
  // The first end delivers the buffered byte and closes the printer, which leaves the second with
  // only the terminal and the exit.
  EXPECT_THROW(EndProcess(0), ProcessEnded);
  env_.Events.clear();
  EXPECT_THROW(EndProcess(3), ProcessEnded);
  // The printer is not closed twice; the terminal is put back again, harmlessly.
  EXPECT_EQ(env_.Events, (Events{"raw off", "exit 3"}));
  EXPECT_EQ(env_.Printed, "x");
}

// The dump is a testing aid: one that cannot be written is said on
// standard error, at a terminal too (after the screen is put away), and the
// exit code stays the program's own.
TEST_F(EndProcessTest, ADumpThatCannotBeWrittenIsSaidAndTheExitCodeStays) {
  ScratchDir dir;
  // The two paths fail at different points: a missing directory prevents opening the file, while
  // the Linux device /dev/full opens but refuses the data with "no space left". The advice in the
  // message differs accordingly. The exit codes differ so that a failed dump replacing them would
  // show.
  const struct {
    std::string Dump;
    bool Terminal;
    int Code;
    std::string Says;
  } cases[] = {
      {dir.File("missing/screen.txt"), false, 0,
       "quendix: screen dump " + dir.File("missing/screen.txt") +
           " could not be written: No such file or directory; set STOCK_SCREEN_DUMP to another file\n"},
      {dir.File("missing/screen.txt"), true, 1,
       "quendix: screen dump " + dir.File("missing/screen.txt") +
           " could not be written: No such file or directory; set STOCK_SCREEN_DUMP to another file\n"},
      {"/dev/full", true, 2,
       "quendix: screen dump /dev/full could not be written: No space left on device; free some space or set "
       "STOCK_SCREEN_DUMP to another file\n"},
  };
  SetProgramName("quendix");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Dump + (c.Terminal ? " at a terminal" : ""));
    env_.Settings["STOCK_SCREEN_DUMP"] = c.Dump;
    env_.OutputTerminal = c.Terminal;
    env_.ErrorOutput.clear();
    // This notice has to come out ahead of the complaint about the dump, as the expected output
    // below puts it first.
    Notice("a line held for the end");
    try {
      EndProcess(c.Code);
      // Reached only if EndProcess comes back, which would otherwise go unnoticed because no
      // exception means no check of the code.
      ADD_FAILURE() << "EndProcess returned";
    } catch (const ProcessEnded& exit) {
      EXPECT_EQ(exit.Code, c.Code);
    }
    EXPECT_EQ(env_.ErrorOutput, "quendix: a line held for the end\n" + c.Says);
  }
  // Takes the program name back, as it outlives the test.
  SetProgramName("");
}

TEST_F(EndProcessTest, NoDumpWithoutTheSetting) {
  ScratchDir dir;
  // Declared after the directory and so destroyed before it: the guard acts before the scratch
  // directory goes.
  WorkingDirectoryGuard guard;
  // A dump written under some relative default name would land here and make the directory not
  // empty.
  std::filesystem::current_path(dir.Path());
  EXPECT_THROW(EndProcess(0), ProcessEnded);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
}  // namespace platform::testing
