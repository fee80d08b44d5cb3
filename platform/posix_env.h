// The real machine: POSIX calls behind the Env interface.
//
// Files are the installed FileSystem's (file_table.h; posix_file_system.cc
// on this machine), read from a guarded mapping where one could be made.
// The printer device, the terminal state and the buffered
// keyboard bytes belong to the one PosixEnv of the process (under
// DefaultEnv()); a second instance would fight over them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_table.h"
#include "platform/print_job.h"

namespace platform {

class PosixEnv : public FileTableEnv {
 public:
  PosixEnv();

  // STOCK_LPT1: "|command" pipes to /bin/sh -c command; "printer:NAME" is a
  // job drawn for the spooler's printer NAME, "printer:" for its default
  // one; "raw:NAME" (or "raw:") a job of the bytes as they are; any other
  // value is a file or device; unset (or empty), LPT1.PRN in the directory
  // given.
  int CheckPrinterDevice(const std::string& directory) override;
  int OpenPrinterDevice(const std::string& directory, const std::string& jobTitle) override;
  int WritePrinterDevice(const void* bytes, size_t n) override;
  int ClosePrinterDevice() override;
  bool PrinterIsFile() override { return printerIsFile_; }
  std::string PrinterDescription() override { return printerDescription_; }
  std::string PrinterFailure() override { return printerFailure_; }

  int ReadInputByte() override;
  bool InputIsTerminal() override { return inputIsTerminal_; }

  bool OutputIsTerminal() override { return outputIsTerminal_; }
  void WriteTerminal(const char* bytes, size_t n) override;
  void WriteErrorOutput(const char* bytes, size_t n) override;
  void SetRawInput(bool raw) override;

  void ToneOn(int hz) override;
  void ToneOff() override {}
  void WaitMilliseconds(int ms) override;

  DateTime Now() override;
  size_t FreeMemory() override;
  const char* Setting(const char* name) override;
  [[noreturn]] void Exit(int code) override;

 private:
  int OpenPrinterPipe(const char* command, const std::string& directory);

  bool inputIsTerminal_;
  bool outputIsTerminal_;

  int printerFd_ = -1;
  bool printerIsFile_ = false;
  pid_t printerChild_ = -1;
  std::unique_ptr<PrintJob> printerJob_;
  std::string printerDescription_;
  std::string printerFailure_;

  // Keyboard bytes are read in chunks; a terminal in key-at-a-time mode hands
  // over only what was typed, so this never waits for more than one key.
  unsigned char input_[256];
  size_t inputNext_ = 0;
  size_t inputEnd_ = 0;
  bool inputEnded_ = false;
};

}  // namespace platform
