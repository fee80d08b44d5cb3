// The printer stream over a recording device: buffering, and what a device
// failure does to the rest of the output.
#include "dos/printer.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/console.h"
#include "dos/io_error.h"
#include "dos/system.h"
#include "tests/support/fake_env_fixture.h"

namespace platform::testing {
namespace {

using testing_support::FakeEnvTest;

constexpr size_t kBuffer = 64 * 1024;

using PrinterTest = FakeEnvTest;

TEST_F(PrinterTest, SmallWritesLeaveInOneDeviceWrite) {
  OpenPrinter();
  const size_t before = PrinterDeviceWrites();
  std::string expected;
  for (int line = 0; line < 500; ++line) {
    std::string text = "item " + std::to_string(line);
    PrinterWrite(text);
    PrinterWrite('\r');
    PrinterWrite('\n');
    expected += text + "\r\n";
  }
  EXPECT_EQ(env_.Count("printer write"), 0);
  FlushPrinter();
  FlushPrinter();  // nothing left: no empty write
  EXPECT_EQ(env_.Printed, expected);
  EXPECT_EQ(PrinterDeviceWrites() - before, 1u);
  EXPECT_EQ(env_.Count("printer write"), 1);
}

TEST_F(PrinterTest, AFullBufferGoesOutAndBytesKeepTheirOrder) {
  struct Case {
    const char* Name;
    size_t Piece;
    size_t Pieces;
    int WritesBeforeClose;
  };
  const Case cases[] = {
      {"pieces that fill the buffer exactly", 1024, 64, 0},
      {"one byte too many", 1, kBuffer + 1, 1},
      {"pieces that straddle the end", 1000, 70, 1},
      {"one piece larger than the buffer", 3 * kBuffer + 5, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    env_.Printed.clear();
    env_.Events.clear();
    OpenPrinter();
    std::string expected;
    for (size_t i = 0; i < c.Pieces; ++i) {
      std::string piece(c.Piece, static_cast<char>('a' + i % 26));
      if (c.Piece == 1) PrinterWrite(piece[0]);
      else PrinterWrite(piece);
      expected += piece;
    }
    EXPECT_EQ(env_.Count("printer write"), c.WritesBeforeClose);
    ClosePrinter();
    EXPECT_EQ(env_.Printed, expected);
    EXPECT_EQ(env_.Count("printer close"), 1);
  }
}

// Lines, pieces and bytes mixed, of every length up to the longest line:
// the device gets whole blocks of 64 KiB until the last, and every byte in
// order.
TEST_F(PrinterTest, TheDeviceGetsWholeBlocksAndEveryByteInOrder) {
  OpenPrinter();
  env_.PrinterWriteSizes.clear();
  std::string expected;
  for (size_t i = 0; expected.size() < 5 * kBuffer; ++i) {
    const size_t length = (i * 7919) % (kPrinterLineMax + 1);
    const std::string text(length, static_cast<char>('A' + i % 26));
    switch (i % 3) {
      case 0: {
        PrinterLine line(kPrinterLineMax);
        line.Write(text);
        break;
      }
      case 1:
        PrinterWrite(text);
        break;
      default:
        for (char c : text) PrinterWrite(c);
    }
    expected += text;
  }
  PrinterWrite(std::string(3 * kBuffer + 17, 'z'));
  expected += std::string(3 * kBuffer + 17, 'z');
  ClosePrinter();
  EXPECT_EQ(env_.Printed, expected);
  ASSERT_FALSE(env_.PrinterWriteSizes.empty());
  for (size_t i = 0; i + 1 < env_.PrinterWriteSizes.size(); ++i) {
    EXPECT_EQ(env_.PrinterWriteSizes[i] % kBuffer, 0u) << "write " << i;
  }
}

// The device is only checked at start and opened by the first byte that
// reaches it: a run that prints nothing makes no file, starts no command and
// sends no job.
TEST_F(PrinterTest, TheFirstByteDeliveredOpensTheDeviceAndNothingPrintedOpensNothing) {
  SetProgramName("quendix");
  OpenPrinter();
  EXPECT_EQ(env_.Events, (std::vector<std::string>{"printer check"}));
  PrinterWrite("page\f");
  EXPECT_EQ(env_.Count("printer open"), 0);  // still in the buffer
  ClosePrinter();
  EXPECT_EQ(env_.Events, (std::vector<std::string>{"printer check", "printer open", "printer write", "printer close"}));
  // The job is named after the program and the database it reports on.
  EXPECT_EQ(env_.PrinterJobTitle, "quendix " + DataLocation());
  EXPECT_EQ(env_.Printed, "page\f");

  env_.Events.clear();
  OpenPrinter();
  FlushPrinter();
  ClosePrinter();
  EXPECT_EQ(env_.Events, (std::vector<std::string>{"printer check"}));
  SetProgramName("");
}

TEST_F(PrinterTest, AFailedCheckOrOpenRaisesTheErrorAndDropsOutput) {
  struct Case {
    const char* Name;
    int CheckError;
    int OpenError;
    std::vector<std::string> Events;
  };
  const Case cases[] = {
      {"the check at start", EACCES, 0, {"printer check"}},
      {"the open at the first byte", 0, ENOSPC, {"printer check", "printer open"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    env_.Events.clear();
    env_.PrinterCheckError = c.CheckError;
    env_.PrinterOpenError = c.OpenError;
    OpenPrinter();
    EXPECT_EQ(PendingIoError(), c.CheckError);
    PrinterWrite("lost");
    FlushPrinter();
    EXPECT_EQ(TakeIoError(), c.CheckError != 0 ? c.CheckError : c.OpenError);
    PrinterWrite("lost too");
    FlushPrinter();
    ClosePrinter();
    // Nothing written, and nothing closed that was not opened.
    EXPECT_EQ(env_.Events, c.Events);
    EXPECT_EQ(PendingIoError(), 0);
  }
}

TEST_F(PrinterTest, FailedWriteRaisesItsErrorAndDropsTheRest) {
  for (int error : {EIO, ENOSPC, EPIPE}) {
    SCOPED_TRACE(error);
    env_.Events.clear();
    env_.PrinterWriteError = error;
    OpenPrinter();
    PrinterWrite("first");
    FlushPrinter();
    EXPECT_EQ(PendingIoError(), error);
    // The store takes the error; what is printed after it is lost all the same.
    EXPECT_EQ(TakeIoError(), error);
    env_.PrinterWriteError = 0;
    PrinterWrite("second");
    FlushPrinter();
    ClosePrinter();
    EXPECT_EQ(env_.Count("printer write"), 1);
    EXPECT_EQ(env_.Printed, "");
    EXPECT_EQ(PendingIoError(), 0);
  }
}

TEST_F(PrinterTest, PrinterFailureSilencesTheConsoleUntilTaken) {
  env_.PrinterWriteError = EIO;
  OpenPrinter();
  PrinterWrite("page");
  FlushPrinter();
  Write("not shown");
  EXPECT_EQ(RowText(1), "");
  TakeIoError();
  Write("shown");
  EXPECT_EQ(RowText(1), "shown");
}

TEST_F(PrinterTest, PendingErrorFromElsewhereDropsPrinterOutput) {
  OpenPrinter();
  RaiseIoError(EIO);
  PrinterWrite("dropped");
  TakeIoError();
  PrinterWrite("kept");
  ClosePrinter();
  EXPECT_EQ(env_.Printed, "kept");
}

TEST_F(PrinterTest, ClosingTwiceClosesTheDeviceOnce) {
  OpenPrinter();
  PrinterWrite("x");
  ClosePrinter();
  ClosePrinter();
  EXPECT_EQ(env_.Printed, "x");
  EXPECT_EQ(env_.Count("printer close"), 1);
}

}  // namespace
}  // namespace platform::testing
