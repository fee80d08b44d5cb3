// The printer on the real machine: STOCK_LPT1 naming a file, a device or a
// command, and the errors each gives.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "dos/io_error.h"
#include "dos/printer.h"
#include "tests/support/scratch_dir.h"

namespace platform::testing {
namespace {

using testing_support::ReadFile;
using testing_support::ScopedSetting;
using testing_support::ScratchDir;
using testing_support::WorkingDirectoryGuard;
using testing_support::WriteFile;

class PrinterDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetEnv(nullptr);
    TakeIoError();
  }
  void TearDown() override {
    ClosePrinter();
    TakeIoError();
    SetEnv(previous_);
  }

  // Opens the printer on device, prints bytes and closes it; the pending
  // error is the result.
  int Print(const char* device, const std::string& bytes) {
    ScopedSetting lpt1("STOCK_LPT1", device);
    OpenPrinter();
    PrinterWrite(bytes);
    ClosePrinter();
    return TakeIoError();
  }

  ScratchDir dir_;

 private:
  Env* previous_ = nullptr;
};

TEST_F(PrinterDeviceTest, AFileIsReplaced) {
  const std::string path = dir_.File("printout");
  WriteFile(path, "an older and longer printout");
  EXPECT_EQ(Print(path.c_str(), "\x1b@page\r\n\f"), 0);
  EXPECT_EQ(ReadFile(path), "\x1b@page\r\n\f");
}

// The program checks the printer in the directory it started in, and the
// first byte opens it there, whichever directory is current by then.
TEST_F(PrinterDeviceTest, WithoutASettingTheFileIsLpt1PrnInTheStartingDirectory) {
  WorkingDirectoryGuard guard;
  ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
  ScopedSetting lpt1("STOCK_LPT1", nullptr);
  OpenPrinter(dir_.Path());
  ASSERT_EQ(chdir("/"), 0);  // as a drive selection would
  PrinterWrite("report");
  ClosePrinter();
  EXPECT_EQ(TakeIoError(), 0);
  EXPECT_EQ(ReadFile(dir_.File("LPT1.PRN")), "report");
  EXPECT_EQ(CurrentEnv()->PrinterDescription(), "LPT1.PRN in " + dir_.Path() + " (STOCK_LPT1 is unset)");
}

// A run that prints nothing leaves the last printout as it was, makes no
// LPT1.PRN and starts no command.
TEST_F(PrinterDeviceTest, NothingPrintedTouchesNothing) {
  const std::string kept = dir_.File("kept.prn");
  WriteFile(kept, "the last printout");
  struct stat before {};
  ASSERT_EQ(stat(kept.c_str(), &before), 0);
  const std::string started = dir_.File("started");
  const std::string command = "|touch '" + started + "'";
  for (const char* device : {kept.c_str(), static_cast<const char*>(nullptr), command.c_str()}) {
    SCOPED_TRACE(device == nullptr ? "unset" : device);
    ScopedSetting lpt1("STOCK_LPT1", device);
    OpenPrinter(dir_.Path());
    EXPECT_EQ(PendingIoError(), 0);
    FlushPrinter();
    ClosePrinter();
    EXPECT_EQ(TakeIoError(), 0);
  }
  struct stat after {};
  ASSERT_EQ(stat(kept.c_str(), &after), 0);
  EXPECT_EQ(ReadFile(kept), "the last printout");
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("LPT1.PRN")));
  EXPECT_FALSE(std::filesystem::exists(started));
}

// The check at start finds what the first byte's open would meet, creating
// and truncating nothing, and says why in words where the error number
// alone does not.
TEST_F(PrinterDeviceTest, TheCheckAtStartFailsWhereTheOpenWould) {
  WriteFile(dir_.File("plain"), "a file");
  WriteFile(dir_.File("kept.prn"), "the last printout");
  struct Case {
    const char* Name;
    std::string Device;
    int Error;
    std::string Failure;
  };
  const Case cases[] = {
      {"a file there", dir_.File("kept.prn"), 0, ""},
      {"a file not there yet", dir_.File("new.prn"), 0, ""},
      {"a relative name", "new.prn", 0, ""},
      {"a device", "/dev/null", 0, ""},
      {"a full device, which fails only when written", "/dev/full", 0, ""},
      {"a missing directory", dir_.File("missing/x.prn"), ENOENT, "no such directory: " + dir_.File("missing")},
      {"a file in the directory's place", dir_.File("plain/x.prn"), ENOTDIR, "not a directory: " + dir_.File("plain")},
      {"a directory in the file's place", dir_.Path(), EISDIR, "it is a directory"},
      // Never made as a file in the devices' place: a printer unplugged.
      {"a device that is not there", "/dev/no-such-printer", ENODEV, "no such device: /dev/no-such-printer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ScopedSetting lpt1("STOCK_LPT1", c.Device.c_str());
    OpenPrinter(dir_.Path());
    EXPECT_EQ(TakeIoError(), c.Error);
    EXPECT_EQ(CurrentEnv()->PrinterFailure(), c.Failure);
    EXPECT_EQ(CurrentEnv()->PrinterDescription(), c.Device == "new.prn" ? dir_.File("new.prn") : c.Device);
    ClosePrinter();
  }
  EXPECT_EQ(ReadFile(dir_.File("kept.prn")), "the last printout");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("new.prn")));
}

// A spooler's printer where no spooler answers: the check at start says
// where it was looked for (the printers themselves: tests/printing).
TEST_F(PrinterDeviceTest, APrinterOfASpoolerThatDoesNotAnswerFailsTheCheck) {
  const std::string socket = dir_.File("no-spooler.sock");
  ScopedSetting server("CUPS_SERVER", socket.c_str());
  const struct {
    const char* Device;
    const char* Description;
  } cases[] = {
      {"printer:Office", "printer:Office"},
      {"printer:", "the default printer (printer:)"},
      {"raw:dotmatrix", "raw:dotmatrix"},
      {"RAW:", "the default printer (raw:)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Device);
    ScopedSetting lpt1("STOCK_LPT1", c.Device);
    OpenPrinter(dir_.Path());
    EXPECT_EQ(TakeIoError(), EIO);
    EXPECT_EQ(CurrentEnv()->PrinterDescription(), c.Description);
    EXPECT_EQ(CurrentEnv()->PrinterFailure(), "the print spooler does not answer at " + socket);
    ClosePrinter();
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

TEST_F(PrinterDeviceTest, ACommandReceivesTheBytes) {
  const std::string path = dir_.File("piped");
  const std::string command = "|cat > '" + path + "'";
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i % 251);
  EXPECT_EQ(Print(command.c_str(), bytes), 0);
  // ClosePrinter waited for the command, so its output is complete now.
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST_F(PrinterDeviceTest, DeviceFailuresBecomeThePendingError) {
  struct Case {
    const char* Name;
    std::string Device;
    size_t Bytes;
    int Error;
  };
  const Case cases[] = {
      {"a full device", "/dev/full", 10, ENOSPC},
      // More than a pipe holds, so the write meets the command's end for sure;
      // the process must get EPIPE, not die of SIGPIPE.
      {"a command that reads nothing", "|true", 1 << 20, EPIPE},
      {"a directory", dir_.Path(), 10, EISDIR},
      {"a missing directory", dir_.File("missing/printout"), 10, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Print(c.Device.c_str(), std::string(c.Bytes, 'x')), c.Error);
  }
}

}  // namespace
}  // namespace platform::testing
