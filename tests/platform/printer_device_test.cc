// The printer on the real machine: STOCK_LPT1 naming a file, a device or a
// command, and the errors each gives.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/io_error.h"
#include "platform/printer.h"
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

TEST_F(PrinterDeviceTest, WithoutASettingTheFileIsLpt1PrnInTheStartingDirectory) {
  WorkingDirectoryGuard guard;
  ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
  ScopedSetting lpt1("STOCK_LPT1", nullptr);
  OpenPrinter();
  ASSERT_EQ(chdir("/"), 0);  // as a drive selection would
  PrinterWrite("report");
  ClosePrinter();
  EXPECT_EQ(TakeIoError(), 0);
  EXPECT_EQ(ReadFile(dir_.File("LPT1.PRN")), "report");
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
