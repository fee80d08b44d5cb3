// A whole machine in memory: files are byte vectors, the printer and the
// terminal swallow what they get, no key is ever pressed, the speaker is
// silent and the end of the process throws ProcessEnded. For fuzzing and for
// tests that want no disk.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/env.h"
#include "tests/support/test_env.h"

namespace testing_support {

class MemoryEnv : public platform::Env {
 public:
  using Bytes = std::vector<uint8_t>;

  // The files by name; tests put files here before a run and look after it.
  std::map<std::string, Bytes> files;
  platform::DateTime now{1988, 3, 7, 10, 0, 0};

  int OpenExisting(const char* path, int* handle) override;
  int CreateNew(const char* path, int* handle) override;
  int CreateOrReplace(const char* path, int* handle) override;
  int FileSize(int handle, int64_t* size) override;
  int ReadAt(int handle, int64_t offset, void* buf, size_t n, size_t* done) override;
  int WriteAt(int handle, int64_t offset, const void* buf, size_t n, size_t* done) override;
  int Close(int handle) override;

  int OpenPrinterDevice() override { return 0; }
  int WritePrinterDevice(const void*, size_t) override { return 0; }
  int ClosePrinterDevice() override { return 0; }
  int ReadInputByte() override { return -1; }
  bool InputIsTerminal() override { return false; }
  bool OutputIsTerminal() override { return false; }
  void WriteTerminal(const char*, size_t) override {}
  void SetRawInput(bool) override {}
  void ToneOn(int) override {}
  void ToneOff() override {}
  void WaitMilliseconds(int) override {}
  platform::DateTime Now() override { return now; }
  bool SelectDrive(char) override { return false; }
  size_t FreeMemory() override { return size_t{1} << 30; }
  const char* Setting(const char*) override { return nullptr; }
  [[noreturn]] void Exit(int code) override { throw ProcessEnded{code}; }

 private:
  Bytes* FileOf(int handle);
  int Bind(const std::string& name, int* handle);

  std::vector<std::string> open_;  // handle -> file name; "" when closed
};

}  // namespace testing_support
