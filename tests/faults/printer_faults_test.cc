// A printer that fails: a full device, or a printing command that exits
// without reading all of the printout. The program does not notice where it writes; the error
// waits until the next step on a stock file, which takes it as its own, and
// the program ends in the fatal report with that error number and the name
// of the file of that step. No stock file changes: the close that pushes out
// the last printer bytes fails before it writes its header.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/fault_run.h"
#include "tests/faults/stock_database.h"

namespace faults {
namespace {

enum class Size {
  // Three items: all printing stays in the printer's buffer until the data
  // file is closed, so the close of stockdat.dta takes the error.
  kSmall,
  // 3000 items: the printing passes the printer's buffer and two pipe
  // buffers, so a write fails during the walk, and one that meets a pipe
  // nobody reads cannot get through before its reader is gone.
  kLarge,
};

struct PrinterCase {
  const char* Name;
  const char* Printer;
  Size Database;
  int Code;
};

const PrinterCase kPrinterCases[] = {
    {"FullDeviceSmallReport", "/dev/full", Size::kSmall, ENOSPC},
    {"FullDeviceLargeReport", "/dev/full", Size::kLarge, ENOSPC},
    {"CommandThatExitsAtOnce", "|true", Size::kLarge, EPIPE},
    {"CommandThatClosesItsInput", "|exec 0<&-", Size::kLarge, EPIPE},
    // A printout that fits in the pipe: the writes get through, and only
    // the bytes still in the pipe once the command has ended tell that
    // nothing was read.
    {"CommandThatExitsAtOnceSmallReport", "|true", Size::kSmall, EPIPE},
    {"CommandThatClosesItsInputSmallReport", "|exec 0<&-", Size::kSmall, EPIPE},
    {"CommandThatReadsALineSmallReport", "|head -c 1 >/dev/null", Size::kSmall, EPIPE},
    // Reads everything and then fails, as a print spooler that cannot queue
    // the job would: known only when it ends, reported by the files' close.
    {"CommandThatFails", "|cat >/dev/null; exit 3", Size::kSmall, EIO},
};

using PrinterRun = MatrixRun<PrinterCase>;

class PrinterFaultTest : public FaultTest, public testing::WithParamInterface<PrinterRun> {};

TEST_P(PrinterFaultTest, NextStockFileStepTakesThePrinterErrorIntoTheFatalReport) {
  const PrinterCase& printer = GetParam().Fault;
  if (printer.Database == Size::kSmall) {
    WriteSmallDatabase(drive_, 3);
  } else {
    GenerateDatabase(drive_, 3000);
  }
  const Snapshot before = TakeSnapshot(drive_);

  const FaultRun run = Run(GetParam().Report, printer.Printer);

  // A pipe that breaks must not kill the program with SIGPIPE.
  EXPECT_TRUE(EndedInFatalReport(run));
  if (printer.Database == Size::kSmall) {
    ExpectErrorFile(ErrorFilePath(), printer.Code, kData.Name, 0);
  } else {
    // Which file's step comes next depends on where the walk stands when a
    // write fails: a data record read or an index page read.
    const std::optional<ErrorFile> report = ReadErrorFile(ErrorFilePath());
    ASSERT_TRUE(report.has_value()) << "no RECSTOR.ERR";
    ASSERT_EQ(report->Malformed, "");
    EXPECT_EQ(report->Code, printer.Code);
    EXPECT_THAT(report->File, testing::AnyOf(kData.Name, kCodes.Name, kDescriptions.Name, kTypes.Name));
    EXPECT_GE(report->Record, 0);
  }
  ExpectErrorBox(run.Screen, printer.Code, InfoLine::kReportWritten);
  ExpectStockFiles(drive_, before);
}

INSTANTIATE_TEST_SUITE_P(Printers, PrinterFaultTest, testing::ValuesIn(ForEachProgram(std::span(kPrinterCases))),
                         MatrixRunName<PrinterCase>);

// --- a printer that cannot be opened

// The printer is opened at start, once the drive is selected; its error
// waits for the first step on a stock file, the open of stockdat.dta, which takes it as
// its own. That the data file is there and sound changes nothing: its open
// reports the printer's error.
struct UnopenedCase {
  const char* Name;
  const char* Printer;  // under the scratch directory
  int Code;
};

using UnopenedRun = MatrixRun<UnopenedCase>;

class UnopenedPrinterTest : public FaultTest, public testing::WithParamInterface<UnopenedRun> {};

TEST_P(UnopenedPrinterTest, OpenOfTheDataFileTakesThePrinterError) {
  const UnopenedCase& printer = GetParam().Fault;
  std::filesystem::create_directory(scratch_.File("printer.dir"));
  WriteSmallDatabase(drive_, 3);
  const Snapshot before = TakeSnapshot(drive_);

  const FaultRun run = Run(GetParam().Report, scratch_.File(printer.Printer));

  EXPECT_TRUE(EndedInFatalReport(run));
  ExpectErrorFile(ErrorFilePath(), printer.Code, kData.Name, 0);
  ExpectErrorBox(run.Screen, printer.Code, InfoLine::kReportWritten);
  ExpectStockFiles(drive_, before);
}

const UnopenedCase kDirectoryPrinter[] = {{"Directory", "printer.dir", EISDIR}};
INSTANTIATE_TEST_SUITE_P(Printers, UnopenedPrinterTest, testing::ValuesIn(ForEachProgram(std::span(kDirectoryPrinter))),
                         MatrixRunName<UnopenedCase>);

// A printer path in a directory that does not exist: the open of
// stockdat.dta meets the printer's ENOENT and must report it, not take the
// data file for absent.
const UnopenedCase kPrinterInMissingDirectory[] = {{"InMissingDirectory", "missing/printer.out", ENOENT}};
INSTANTIATE_TEST_SUITE_P(MissingDirectory, UnopenedPrinterTest,
                         testing::ValuesIn(ForEachProgram(std::span(kPrinterInMissingDirectory))),
                         MatrixRunName<UnopenedCase>);

}  // namespace
}  // namespace faults
