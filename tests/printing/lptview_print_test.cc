// lptview --print: a saved printout as one job for a queue of a cupsd of
// the test's own (see cups_server.h), whose device is a printer of the
// test on 127.0.0.1 that keeps what it gets. Drawn, the job is a PDF with
// a page for each sheet and lptview's own text on each; with --raw it is
// the file's bytes; a printer that cannot take it is said, with no job
// sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/printing/capturing_printer.h"
#include "tests/printing/cups_server.h"
#include "tests/support/named_case.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tests/tools/lptview/preview_runs.h"

namespace printing_test {
namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::ScratchDir;

constexpr int kJobSeconds = 15;

// Three sheets: a form feed after each of the first two, condensed and
// emphasized print on the second, a frame character on the third.
const std::string kPrintout =
    "\x1b@First sheet, pica\r\n\x0c"
    "\x0f" "Second sheet, condensed \x1b" "Eemphasized\x1b" "F\x12\r\n\x0c"
    "Third sheet \xcd\xcd\r\n";

class LptviewPrintTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"lpadmin", "lpstat", "cupsreject"}) {
      if (FindCupsTool(tool).empty()) GTEST_SKIP() << tool << " is not installed (apt-get install cups)";
    }
    std::filesystem::permissions(scratch_.Path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const std::string why = server_.Start(scratch_.File("cups"));
    if (!why.empty()) GTEST_SKIP() << "cupsd cannot start here: " << why;
    testing_support::WriteFile(printout_, kPrintout);
  }

  void AddQueue(const std::string& name) {
    const RunResult added = server_.Client("lpadmin", {"-p", name, "-v", printer_.DeviceUri(), "-E", "-m", "raw"});
    ASSERT_TRUE(added.Exited(0)) << added.Describe() << server_.LogTail();
  }

  RunResult Lptview(std::vector<std::string> args) const {
    RunOptions options;
    options.Args = std::move(args);
    options.Env = {server_.ClientEnvironment(), {"HOME", scratch_.Path()}};
    options.KillAfterSeconds = 30;
    return testing_support::RunProgram(lptview_test::kLptview, options);
  }

  // `lptview --print --raw QUEUE FILE`: one job, the file's bytes as they are.
  void ExpectSentRaw(const std::string& queue, const std::string& file) {
    const RunResult run = Lptview({"--print", "--raw", queue, file});
    ASSERT_TRUE(run.Exited(0)) << run.Describe();
    EXPECT_EQ(run.Stderr, "");
    std::string job;
    ASSERT_TRUE(printer_.WaitForOneJob(kJobSeconds, &job)) << server_.JobsAndLog();
    EXPECT_TRUE(job == testing_support::ReadFile(file)) << job.size() << " bytes received";
  }

  ScratchDir scratch_;
  CupsServer server_;  // after scratch_: it stops before its directory goes
  CapturingPrinter printer_;
  const std::string printout_ = scratch_.File("LISTING.PRN");
};

struct DrawnCase {
  const char* Name;
  std::vector<std::string> Printer;  // the words before the file
  bool Default;                      // the queue made the default one
};

void PrintTo(const DrawnCase& c, std::ostream* os) { *os << c.Name; }

class LptviewPrintDrawnTest : public LptviewPrintTest, public testing::WithParamInterface<DrawnCase> {};

TEST_P(LptviewPrintDrawnTest, OneJobWithAPageForEverySheet) {
  SKIP_WITHOUT_PDF_TOOLS();
  ASSERT_NO_FATAL_FAILURE(AddQueue("office"));
  if (GetParam().Default) {
    ASSERT_TRUE(server_.Client("lpadmin", {"-d", "office"}).Exited(0));
  }

  std::vector<std::string> args = {"--print"};
  args.insert(args.end(), GetParam().Printer.begin(), GetParam().Printer.end());
  args.push_back(printout_);
  const RunResult run = Lptview(args);
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(run.Stdout, "");
  std::string job;
  ASSERT_TRUE(printer_.WaitForOneJob(kJobSeconds, &job)) << server_.JobsAndLog();
  const std::string received = scratch_.File("received.pdf");
  ASSERT_TRUE(ReceivedPdf(job, received));

  EXPECT_EQ(lptview_test::ExpectPagesOfTheSheets(received, printout_), 3u);
}

INSTANTIATE_TEST_SUITE_P(Printers, LptviewPrintDrawnTest,
                         testing::Values(DrawnCase{"NamedPrinter", {"office"}, false},
                                         DrawnCase{"DefaultPrinter", {}, true}),
                         testing_support::CaseName());

TEST_F(LptviewPrintTest, RawSendsTheBytesAsTheyAre) {
  ASSERT_NO_FATAL_FAILURE(AddQueue("epson"));
  ExpectSentRaw("epson", printout_);
}

// A file that is plainly no printout (a PDF given by mistake) would print
// page after page of its bytes: it is refused, unless --raw sends it as it
// is, for a printer that takes it.
TEST_F(LptviewPrintTest, AFileThatIsNoPrintoutIsNotPrintedButSentRaw) {
  ASSERT_NO_FATAL_FAILURE(AddQueue("office"));
  const std::string pdf = scratch_.File("REPORT.PDF");
  testing_support::WriteFile(pdf, "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");

  const RunResult drawn = Lptview({"--print", "office", pdf});
  EXPECT_TRUE(drawn.Exited(1)) << drawn.Describe();
  EXPECT_EQ(drawn.Stderr, "lptview: " + pdf +
                              " looks like a PDF document, not printer output; it is not printed (--raw sends it as "
                              "it is)\n");
  EXPECT_EQ(server_.AllJobs(), "");

  ExpectSentRaw("office", pdf);
}

// --- a printer that cannot take the job: said, exit 1, no job

enum class Setup { kOneQueue, kRejectingQueue };

struct RefusedCase {
  const char* Name;
  Setup Queues;
  std::vector<std::string> Printer;
  std::string Says;  // after "lptview: cannot print FILE "
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.Name; }

class LptviewPrintRefusedTest : public LptviewPrintTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(LptviewPrintRefusedTest, SaysWhyAndSendsNoJob) {
  const RefusedCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(AddQueue("office"));
  if (c.Queues == Setup::kRejectingQueue) {
    ASSERT_TRUE(server_.Client("cupsreject", {"office"}).Exited(0));
  }

  std::vector<std::string> args = {"--print"};
  args.insert(args.end(), c.Printer.begin(), c.Printer.end());
  args.push_back(printout_);
  const RunResult run = Lptview(args);
  EXPECT_TRUE(run.Exited(1)) << run.Describe();
  EXPECT_EQ(run.Stderr, "lptview: cannot print " + printout_ + " " + c.Says + "\n");
  EXPECT_EQ(server_.AllJobs(), "");
  EXPECT_TRUE(printer_.Jobs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Printers, LptviewPrintRefusedTest,
    testing::Values(
        RefusedCase{"NoSuchPrinter", Setup::kOneQueue, {"nosuch"},
                    "to printer:nosuch (no such printer; printers: office)"},
        RefusedCase{"NoDefaultPrinter", Setup::kOneQueue, {},
                    "to the default printer (no default printer; printers: office)"},
        RefusedCase{"RejectingQueue", Setup::kRejectingQueue, {"office"},
                    "to printer:office (the printer is not accepting jobs)"}),
    testing_support::CaseName());

}  // namespace
}  // namespace printing_test
