// The reports printed through a real print spooler, as a user sets it up:
// STOCK_LPT1=printer:QUEUE (the pages drawn, a PDF job), printer: (the
// same on the default queue), raw:QUEUE (the Epson stream as it is), or a
// command: `|lp -s -d QUEUE -o raw` for a printer that takes the Epson
// stream, `|lptview --pdf - | lp -s -d QUEUE` for any other. Each test runs
// a cupsd of its own (see cups_server.h) with raw queues whose device is a
// printer of the test on 127.0.0.1, which keeps what it gets (a raw queue
// hands a PDF job on as it is, too). Not a file: device: cupsd writes one
// only from the end of a filter chain, and a raw queue has no filter, so
// its jobs would complete with nothing written.
//
// A printer that cannot be printed to ends the run in the fatal store
// report, the stock files as they were: one that cannot be reached at
// start (no such queue, a queue that takes no jobs, a missing directory)
// at the first stock file step; a command that fails once the spooler
// refuses its job, at the next step after that.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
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

  // `program C` on the sample database, printing to `printer` (a file,
  // |COMMAND, printer:QUEUE, ...), its screen dumped to screen_. A pinned
  // clock (where libfaketime is installed) makes two runs print the same
  // date; it is preloaded into every program of the run, lp and lptview as
  // well.
  RunResult Print(const Program& program, const std::string& printer,
                  Clock clock = Clock::kRunning) {
    return Run(program, {"C"}, program.Keys, printer, clock);
  }

  // `program ARGS` with `input` on standard input; STOCK_LPT1 left unset
  // when `printer` is nullopt.
  RunResult Run(const Program& program, std::vector<std::string> args, const std::string& input,
                const std::optional<std::string>& printer, Clock clock = Clock::kRunning) {
    RunOptions options;
    options.Args = std::move(args);
    options.Input = input;
    options.WorkingDirectory = work_;
    options.Env = {{"STOCK_DRIVE_C", drive_},
                   {"STOCK_SCREEN_DUMP", screen_},
                   server_.ClientEnvironment(),
                   {"HOME", scratch_.Path()}};
    if (printer.has_value()) {
      options.Env.emplace_back("STOCK_LPT1", *printer);
    } else {
      options.Unset.push_back("STOCK_LPT1");
    }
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

  // Expects `job` to be exactly the bytes `program` prints to a file, with
  // the clock pinned.
  void ExpectThePrintout(const Program& program, const std::string& job) {
    const std::string file = scratch_.File("printed.prn");
    const RunResult direct = Print(program, file, Clock::kPinned);
    ASSERT_TRUE(direct.Exited(0)) << direct.Describe();
    const std::string printed = ReadFile(file);
    ASSERT_GT(printed.size(), 10000u);
    EXPECT_TRUE(job == printed) << FirstDifference(job, printed);
  }

  // The spooler never took a job, and none reached `printer`.
  void ExpectNoJob(CapturingPrinter& printer) const {
    EXPECT_EQ(server_.AllJobs(), "");
    EXPECT_TRUE(printer.Jobs().empty());
  }

  ScratchDir scratch_;
  CupsServer server_;  // after scratch_: it stops before its directory goes
  const std::string drive_ = scratch_.File("db");
  const std::string work_ = scratch_.File("work");
  const std::string screen_ = scratch_.File("screen.txt");
};

// The program's name, as its lines on standard error begin.
std::string NameOf(const Program& program) { return std::filesystem::path(program.Path).filename().string(); }

// A table's case run by each program: its test named by both ("OnARawPrinterListing").
template <typename Case>
using CaseByProgram = std::tuple<Case, Program>;

struct CaseAndProgramName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<CaseByProgram<Case>>& p) const {
    return std::string(std::get<0>(p.param).Name) + std::get<1>(p.param).Name;
  }
};

// --- the Epson stream as it is: through `lp -o raw`, or raw:QUEUE

struct RawCase {
  const char* Name;
  std::string Printer;  // STOCK_LPT1, for the queue "dotmatrix"
  bool Titled;          // the job named by the program (lp names a job from its input itself)
};

class PrintingRawTest : public PrintingTest, public testing::WithParamInterface<CaseByProgram<RawCase>> {};

// The printer behind the queue gets one job of exactly the bytes the
// program prints to a file.
TEST_P(PrintingRawTest, ThePrinterReceivesThePrintedBytes) {
  const auto& [c, program] = GetParam();
  CapturingPrinter printer;
  ASSERT_NO_FATAL_FAILURE(AddRawQueue("dotmatrix", printer));

  const RunResult queued = Print(program, c.Printer, Clock::kPinned);
  ASSERT_TRUE(queued.Exited(0)) << queued.Describe();
  EXPECT_EQ(queued.Stderr, "");
  // lp's "request id is ..." (-s keeps it back) would land on the program's screen.
  EXPECT_EQ(queued.Stdout.find("request id"), std::string::npos);
  std::string job;
  ASSERT_TRUE(printer.WaitForOneJob(kJobSeconds, &job)) << server_.JobsAndLog();

  ExpectThePrintout(program, job);
  EXPECT_EQ(printer.Jobs().size(), 1u);
  if (c.Titled) {
    // Named after the program and the database.
    EXPECT_EQ(server_.JobTitles("dotmatrix"), std::vector<std::string>{NameOf(program) + " " + drive_});
  }
}

INSTANTIATE_TEST_SUITE_P(Printers, PrintingRawTest,
                         testing::Combine(testing::Values(RawCase{"ThroughLp", "|lp -s -d dotmatrix -o raw", false},
                                                          RawCase{"OnARawPrinter", "raw:dotmatrix", true}),
                                          testing::Values(kQuendix, kPhysical)),
                         CaseAndProgramName());

// --- the pages drawn by lptview on the way: `|lptview --pdf - | lp`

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
  std::string job;
  ASSERT_TRUE(printer.WaitForOneJob(kJobSeconds, &job)) << server_.JobsAndLog();
  const std::string received = scratch_.File("received.pdf");
  ASSERT_TRUE(ReceivedPdf(job, received));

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
  // The program's own line names the command as the printer that failed.
  EXPECT_THAT(run.Stderr, testing::HasSubstr("quendix: cannot print to " + command + " (the printing command "));
  EXPECT_THAT(run.Stderr, testing::HasSubstr("); the database is not at fault."));
  const std::optional<testing_support::ErrorFile> report = testing_support::ReadErrorFile(drive_ + "/RECSTOR.ERR");
  ASSERT_TRUE(report.has_value()) << "no RECSTOR.ERR in the database directory";
  ASSERT_EQ(report->Malformed, "");
  EXPECT_THAT(c.Codes, testing::Contains(report->Code));
  EXPECT_THAT(report->File, testing::AnyOf(faults::kData.Name, faults::kCodes.Name,
                                           faults::kDescriptions.Name, faults::kTypes.Name));
  testing_support::ExpectErrorBox(ScreenRows(), report->Code, testing_support::InfoLine::kReportWritten);
  faults::ExpectStockFiles(drive_, before);
  ExpectNoJob(printer);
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

// --- STOCK_LPT1 naming the spooler's printer to draw the pages for: printer:QUEUE, printer:

struct RenderedCase {
  const char* Name;
  std::string Printer;  // STOCK_LPT1
  bool Default;         // the queue made the default one
};

class PrintingRenderedJobTest : public PrintingTest,
                                public testing::WithParamInterface<CaseByProgram<RenderedCase>> {};

// printer:QUEUE and printer: draw the pages into one PDF job: a page for
// each sheet the stream fills, each with the words lptview's text form
// shows on that sheet.
TEST_P(PrintingRenderedJobTest, ThePrinterReceivesThePagesAsAPdf) {
  SKIP_WITHOUT_PDF_TOOLS();
  const auto& [c, program] = GetParam();
  CapturingPrinter printer;
  ASSERT_NO_FATAL_FAILURE(AddRawQueue("office", printer));
  if (c.Default) {
    const RunResult chosen = server_.Client("lpadmin", {"-d", "office"});
    ASSERT_TRUE(chosen.Exited(0)) << chosen.Describe();
  }

  const RunResult queued = Print(program, c.Printer, Clock::kPinned);
  ASSERT_TRUE(queued.Exited(0)) << queued.Describe();
  EXPECT_EQ(queued.Stderr, "");
  std::string job;
  ASSERT_TRUE(printer.WaitForOneJob(kJobSeconds, &job)) << server_.JobsAndLog();
  EXPECT_EQ(server_.JobTitles("office"), std::vector<std::string>{NameOf(program) + " " + drive_});
  const std::string received = scratch_.File("received.pdf");
  ASSERT_TRUE(ReceivedPdf(job, received));

  const std::string stream = scratch_.File("printed.prn");
  ASSERT_TRUE(Print(program, stream, Clock::kPinned).Exited(0));
  EXPECT_GT(lptview_test::ExpectPagesOfTheSheets(received, stream), 1u);
}

INSTANTIATE_TEST_SUITE_P(Printers, PrintingRenderedJobTest,
                         testing::Combine(testing::Values(RenderedCase{"OnANamedPrinter", "printer:office", false},
                                                          RenderedCase{"OnTheDefaultPrinter", "printer:", true}),
                                          testing::Values(kQuendix, kPhysical)),
                         CaseAndProgramName());

// --- a run that prints nothing: no job, no command, no file made or truncated

struct SilentRun {
  const char* Name;
  Program Report;
  enum class Place { kNone, kNothing, kDrive } Argument;
  std::string Input;
  int ExitCode;
};

class PrintingNothingTest : public PrintingTest, public testing::WithParamInterface<SilentRun> {};

TEST_P(PrintingNothingTest, SendsNoJobAndLeavesTheLastPrintoutAsItWas) {
  const SilentRun& c = GetParam();
  CapturingPrinter printer;
  ASSERT_NO_FATAL_FAILURE(AddRawQueue("office", printer));
  const RunResult chosen = server_.Client("lpadmin", {"-d", "office"});
  ASSERT_TRUE(chosen.Exited(0)) << chosen.Describe();
  const std::string last = scratch_.File("last.prn");
  testing_support::WriteFile(last, "the last printout\f");
  struct stat before {};
  ASSERT_EQ(::stat(last.c_str(), &before), 0);
  std::vector<std::string> args;
  if (c.Argument == SilentRun::Place::kNothing) args = {scratch_.File("nothing/here")};
  if (c.Argument == SilentRun::Place::kDrive) args = {"C"};

  const std::optional<std::string> settings[] = {"printer:office", "printer:", "raw:office", last, std::nullopt};
  for (const std::optional<std::string>& setting : settings) {
    SCOPED_TRACE(setting.value_or("STOCK_LPT1 unset"));
    const RunResult run = Run(c.Report, args, c.Input, setting);
    EXPECT_TRUE(run.Exited(c.ExitCode)) << run.Describe();
    EXPECT_EQ(server_.AllJobs(), "");
    EXPECT_FALSE(std::filesystem::exists(work_ + "/LPT1.PRN"));
  }
  EXPECT_TRUE(printer.Jobs().empty());
  EXPECT_EQ(ReadFile(last), "the last printout\f");
  struct stat after {};
  ASSERT_EQ(::stat(last.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PrintingNothingTest,
    testing::Values(SilentRun{"ListingUsage", kQuendix, SilentRun::Place::kNone, "", 0},
                    SilentRun{"PhysicalInventoryUsage", kPhysical, SilentRun::Place::kNone, "", 0},
                    SilentRun{"ListingOfAPathThatNamesNothing", kQuendix, SilentRun::Place::kNothing, "T", 2},
                    SilentRun{"PhysicalInventoryOfAPathThatNamesNothing", kPhysical, SilentRun::Place::kNothing,
                              "\n", 2},
                    // quendix prints nothing before its index is chosen.
                    SilentRun{"ListingWhoseInputEndedAtTheIndexPrompt", kQuendix, SilentRun::Place::kDrive, "", 2}),
    testing_support::CaseName());

// --- a printer that cannot be printed to: found at start, or at the first write

enum class Queues { kNone, kTwo, kTwoOneRejecting };

constexpr std::string_view kScratch = "SCRATCH";

struct FailingPrinter {
  const char* Name;
  Queues SetUp;
  // SCRATCH in each stands for the test's scratch directory.
  std::string Printer;      // STOCK_LPT1
  std::string Description;  // what the line names the printer
  std::string Why;
  int Code;                 // the store error, RECSTOR.ERR's too
};

class PrintingFailureTest : public PrintingTest, public testing::WithParamInterface<CaseByProgram<FailingPrinter>> {};

TEST_P(PrintingFailureTest, TheLineNamesThePrinterAndTheDatabaseIsNotAtFault) {
  const auto& [c, program] = GetParam();
  CapturingPrinter printer;
  if (c.SetUp != Queues::kNone) {
    ASSERT_NO_FATAL_FAILURE(AddRawQueue("office", printer));
    ASSERT_NO_FATAL_FAILURE(AddRawQueue("closed", printer));
  }
  if (c.SetUp == Queues::kTwoOneRejecting) {
    const RunResult rejected = server_.Client("cupsreject", {"closed"});
    ASSERT_TRUE(rejected.Exited(0)) << rejected.Describe();
  }
  const auto inScratch = [&](std::string text) {
    for (size_t at; (at = text.find(kScratch)) != std::string::npos;) text.replace(at, kScratch.size(), scratch_.Path());
    return text;
  };
  const faults::Snapshot before = faults::TakeSnapshot(drive_);

  const RunResult run = Print(program, inScratch(c.Printer));

  EXPECT_TRUE(run.Exited(1)) << run.Describe();
  EXPECT_EQ(run.Stderr, NameOf(program) + ": cannot print to " + inScratch(c.Description) + " (" + inScratch(c.Why) +
                            "); the database is not at fault. The report is in " + drive_ +
                            "/RECSTOR.ERR (store error " + std::to_string(c.Code) +
                            " on stockdat.dta, record 0). Next: correct STOCK_LPT1, or the printer it names, and "
                            "run again\n");
  testing_support::ExpectErrorFile(drive_ + "/RECSTOR.ERR", c.Code, faults::kData.Name, 0);
  testing_support::ExpectErrorBox(ScreenRows(), c.Code, testing_support::InfoLine::kReportWritten);
  faults::ExpectStockFiles(drive_, before);
  ExpectNoJob(printer);
}

INSTANTIATE_TEST_SUITE_P(
    Printers, PrintingFailureTest,
    testing::Combine(
        testing::Values(
            FailingPrinter{"MissingPrinter", Queues::kTwo, "printer:nosuch", "printer:nosuch",
                           "no such printer; printers: closed, office", ENODEV},
            FailingPrinter{"MissingRawPrinter", Queues::kTwo, "raw:nosuch", "raw:nosuch",
                           "no such printer; printers: closed, office", ENODEV},
            FailingPrinter{"NoDefaultPrinter", Queues::kTwo, "printer:", "the default printer (printer:)",
                           "no default printer; printers: closed, office", ENODEV},
            FailingPrinter{"NoPrinters", Queues::kNone, "printer:office", "printer:office",
                           "no printers are set up", ENODEV},
            FailingPrinter{"RejectingQueue", Queues::kTwoOneRejecting, "printer:closed", "printer:closed",
                           "the printer is not accepting jobs", EIO},
            FailingPrinter{"RejectingRawQueue", Queues::kTwoOneRejecting, "raw:closed", "raw:closed",
                           "the printer is not accepting jobs", EIO},
            // Found at the first write, and said in the error number's words.
            FailingPrinter{"FullDevice", Queues::kNone, "/dev/full", "/dev/full", "No space left on device", ENOSPC},
            FailingPrinter{"MissingDirectory", Queues::kNone, "SCRATCH/no/such/dir/x.prn", "SCRATCH/no/such/dir/x.prn",
                           "no such directory: SCRATCH/no/such/dir", ENOENT}),
        testing::Values(kQuendix, kPhysical)),
    CaseAndProgramName());

}  // namespace
}  // namespace printing_test
