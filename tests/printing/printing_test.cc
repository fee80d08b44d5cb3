// The reports printed through a real print spooler, as a user sets it up:
// the printer is `|lp -s -d QUEUE -o raw` for a printer that takes the
// Epson stream, or `|lptview --pdf - | lp -s -d QUEUE` for any other. Each
// test runs a cupsd of its own (see cups_server.h) with raw queues whose
// device is a printer of the test on 127.0.0.1, which keeps what it gets.
// Not a file: device: cupsd writes one only from the end of a filter chain,
// and a raw queue has no filter, so its jobs would complete with nothing
// written.
//
// When the spooler refuses the job, lp ends with an error; the program
// learns of it at its next stock file step and ends in the fatal store
// report, the stock files as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/faults/fault_run.h"
#include "tests/faults/stock_database.h"
#include "tests/printing/capturing_printer.h"
#include "tests/printing/cups_server.h"
#include "tests/support/fatal_report_check.h"
#include "tests/support/named_case.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tests/tools/lptview/preview_runs.h"

namespace printing_test {
namespace {

using faults::Program;
using testing_support::PrintTo;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::ScratchDir;

// How long a job may take from the program's end to the printer.
constexpr int kJobSeconds = 15;

// The programs and keys of the fault tests, under the names these tests
// have always had.
const Program kQuendix{"Listing", faults::kQuendix.Path, faults::kQuendix.Keys};
const Program kPhysical{"PhysicalInventory", faults::kPhysical.Path, faults::kPhysical.Keys};

// Where two streams first differ, instead of printing kilobytes.
std::string FirstDifference(const std::string& got, const std::string& expected) {
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  if (at == got.size() && at == expected.size()) return "equal";
  return "first difference at byte " + std::to_string(at) + " of " + std::to_string(got.size()) +
         " received, " + std::to_string(expected.size()) + " printed to a file";
}

class PrintingTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"lp", "lpadmin", "lpstat", "cupsreject"}) {
      if (FindCupsTool(tool).empty())
        GTEST_SKIP() << tool << " is not installed (apt-get install cups)";
    }
    // The spool lies under the scratch directory; see CupsServer::Start.
    std::filesystem::permissions(scratch_.Path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const std::string why = server_.Start(scratch_.File("cups"));
    if (!why.empty()) GTEST_SKIP() << "cupsd cannot start here: " << why;
    std::filesystem::create_directory(work_);
    faults::GenerateDatabase(drive_, 300);
  }

  // A raw queue: the spooler hands the job's bytes to the device unchanged.
  void AddRawQueue(const std::string& name, const CapturingPrinter& printer) {
    const RunResult added =
        server_.Client("lpadmin", {"-p", name, "-v", printer.DeviceUri(), "-E", "-m", "raw"});
    ASSERT_TRUE(added.Exited(0)) << added.Describe() << server_.LogTail();
  }

  enum class Clock { kRunning, kPinned };

  // `program C` on the sample database, printing to `printer` (a file or
  // |COMMAND), its screen dumped to screen_. A pinned clock (where
  // libfaketime is installed) makes two runs print the same date; it is
  // preloaded into every program of the run, lp and lptview as well.
  RunResult Print(const Program& program, const std::string& printer,
                  Clock clock = Clock::kRunning) {
    RunOptions options;
    options.Args = {"C"};
    options.Input = program.Keys;
    options.WorkingDirectory = work_;
    options.Env = {{"STOCK_DRIVE_C", drive_},
                   {"STOCK_LPT1", printer},
                   {"STOCK_SCREEN_DUMP", screen_},
                   server_.ClientEnvironment(),
                   {"HOME", scratch_.Path()}};
    if (clock == Clock::kPinned && testing_support::FakeTimeAvailable()) {
      options.FakeTime = "1988-11-28 14:03:09";
    }
    options.KillAfterSeconds = 30;
    return testing_support::RunProgram(program.Path, options);
  }

  std::vector<std::string> ScreenRows() const {
    std::vector<std::string> rows;
    const std::string screen = ReadFile(screen_);
    size_t start = 0;
    for (size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1) {
      rows.push_back(screen.substr(start, end - start));
    }
    return rows;
  }

  // Every job the spooler knows, whatever its state, one line each.
  std::string AllJobs() const {
    const RunResult jobs = server_.Client("lpstat", {"-W", "all", "-o"});
    return jobs.Stdout;
  }

  ScratchDir scratch_;
  CupsServer server_;  // after scratch_: it stops before its directory goes
  const std::string drive_ = scratch_.File("db");
  const std::string work_ = scratch_.File("work");
  const std::string screen_ = scratch_.File("screen.txt");
};

class PrintingRawQueueTest : public PrintingTest, public testing::WithParamInterface<Program> {};

// The printer behind the queue gets exactly the bytes the program prints to a file.
TEST_P(PrintingRawQueueTest, DeviceReceivesThePrintedBytes) {
  CapturingPrinter printer;
  ASSERT_NO_FATAL_FAILURE(AddRawQueue("raw", printer));

  const RunResult queued = Print(GetParam(), "|lp -s -d raw -o raw", Clock::kPinned);
  ASSERT_TRUE(queued.Exited(0)) << queued.Describe();
  EXPECT_EQ(queued.Stderr, "");
  // -s: lp's "request id is ..." would land on the program's screen.
  EXPECT_EQ(queued.Stdout.find("request id"), std::string::npos);
  const std::vector<std::string> jobs = printer.WaitForJobs(1, kJobSeconds);
  ASSERT_EQ(jobs.size(), 1u) << "jobs: " << AllJobs() << server_.LogTail();

  const std::string file = scratch_.File("printed.prn");
  const RunResult direct = Print(GetParam(), file, Clock::kPinned);
  ASSERT_TRUE(direct.Exited(0)) << direct.Describe();
  const std::string printed = ReadFile(file);
  ASSERT_GT(printed.size(), 10000u);
  EXPECT_TRUE(jobs[0] == printed) << FirstDifference(jobs[0], printed);
}

class PrintingPdfQueueTest : public PrintingTest, public testing::WithParamInterface<Program> {};

// Through lptview the queue gets a PDF with a page for every sheet the
// stream fills, the same pages lptview makes of the stream from a file.
TEST_P(PrintingPdfQueueTest, DeviceReceivesThePreviewAsAPdf) {
  SKIP_WITHOUT_PDF_TOOLS();
  CapturingPrinter printer;
  ASSERT_NO_FATAL_FAILURE(AddRawQueue("pdfq", printer));

  const RunResult queued =
      Print(GetParam(), "|" + lptview_test::kLptview + " --pdf - | lp -s -d pdfq");
  ASSERT_TRUE(queued.Exited(0)) << queued.Describe();
  EXPECT_EQ(queued.Stderr, "");
  const std::vector<std::string> jobs = printer.WaitForJobs(1, kJobSeconds);
  ASSERT_EQ(jobs.size(), 1u) << "jobs: " << AllJobs() << server_.LogTail();
  ASSERT_EQ(jobs[0].rfind("%PDF-", 0), 0u) << jobs[0].substr(0, 64);
  const std::string received = scratch_.File("received.pdf");
  testing_support::WriteFile(received, jobs[0]);

  const std::string stream = scratch_.File("printed.prn");
  ASSERT_TRUE(Print(GetParam(), stream).Exited(0));
  const RunResult text = lptview_test::RunLptview({"--text", stream});
  ASSERT_TRUE(text.Exited(0)) << text.Describe();
  const int sheets = static_cast<int>(lptview_test::TextSheets(text.Stdout).size());
  ASSERT_GT(sheets, 1);
  const std::string preview = scratch_.File("preview.pdf");
  ASSERT_TRUE(lptview_test::RunLptview({"--pdf", preview, stream}).Exited(0));

  EXPECT_EQ(lptview_test::PdfPageCount(received), sheets);
  EXPECT_EQ(lptview_test::PdfPageCount(preview), sheets);
  EXPECT_EQ(lptview_test::PdfPageTexts(received), lptview_test::PdfPageTexts(preview));
}

INSTANTIATE_TEST_SUITE_P(Programs, PrintingRawQueueTest, testing::Values(kQuendix, kPhysical),
                         testing_support::CaseName());
INSTANTIATE_TEST_SUITE_P(Programs, PrintingPdfQueueTest, testing::Values(kQuendix, kPhysical),
                         testing_support::CaseName());

// --- the spooler refuses the job

enum class Queue { kRejecting, kMissing };
enum class Recipe { kRaw, kPreview };

struct RefusalCase {
  const char* Name;
  Queue Kind;
  Recipe Printer;
  std::string LpSays;  // what lp's complaint on standard error says
  // The error numbers the report may name. lp ends without reading the
  // job: a write into the pipe after that fails with 32 (broken pipe);
  // when every write came before, the command's failure shows at the
  // close, as 5 (input/output error). Behind lptview, which reads the
  // whole stream first, only 5.
  std::vector<int> Codes;
};

class PrintingRefusedTest : public PrintingTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(PrintingRefusedTest, ProgramEndsInTheFatalReportWithTheStockFilesUnchanged) {
  const RefusalCase& c = GetParam();
  CapturingPrinter printer;
  std::string queue = "nosuchqueue";
  if (c.Kind == Queue::kRejecting) {
    queue = "closed";
    ASSERT_NO_FATAL_FAILURE(AddRawQueue(queue, printer));
    const RunResult rejected = server_.Client("cupsreject", {queue});
    ASSERT_TRUE(rejected.Exited(0)) << rejected.Describe();
  }
  const faults::Snapshot before = faults::TakeSnapshot(drive_);

  const std::string command = c.Printer == Recipe::kRaw
                                  ? "|lp -s -d " + queue + " -o raw"
                                  : "|" + lptview_test::kLptview + " --pdf - | lp -s -d " + queue;
  const RunResult run = Print(kQuendix, command);

  EXPECT_TRUE(run.Exited(1)) << run.Describe();
  EXPECT_THAT(run.Stderr, testing::HasSubstr("lp: ")) << run.Stderr;
  EXPECT_THAT(run.Stderr, testing::HasSubstr(c.LpSays)) << run.Stderr;
  const std::optional<testing_support::ErrorFile> report = testing_support::ReadErrorFile(drive_ + "/RECSTOR.ERR");
  ASSERT_TRUE(report.has_value()) << "no RECSTOR.ERR in the database directory";
  ASSERT_EQ(report->Malformed, "");
  EXPECT_THAT(c.Codes, testing::Contains(report->Code));
  EXPECT_THAT(report->File, testing::AnyOf(faults::kData.Name, faults::kCodes.Name,
                                           faults::kDescriptions.Name, faults::kTypes.Name));
  testing_support::ExpectErrorBox(ScreenRows(), report->Code, testing_support::InfoLine::kReportWritten);
  faults::ExpectStockFiles(drive_, before);

  // The spooler never took a job.
  EXPECT_EQ(AllJobs(), "");
  EXPECT_TRUE(printer.Jobs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Queues, PrintingRefusedTest,
    testing::Values(
        RefusalCase{
            "RejectingQueue", Queue::kRejecting, Recipe::kRaw, "is not accepting jobs", {EIO, EPIPE}},
        RefusalCase{"MissingQueue", Queue::kMissing, Recipe::kRaw, "does not exist", {EIO, EPIPE}},
        RefusalCase{"RejectingQueueBehindThePreview",
                    Queue::kRejecting,
                    Recipe::kPreview,
                    "is not accepting jobs",
                    {EIO}},
        RefusalCase{"MissingQueueBehindThePreview",
                    Queue::kMissing,
                    Recipe::kPreview,
                    "does not exist",
                    {EIO}}),
    testing_support::CaseName());

}  // namespace
}  // namespace printing_test
