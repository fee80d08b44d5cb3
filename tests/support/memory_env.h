// A whole machine in memory: the scripted machine of test_env.h with files
// that are byte vectors and no directories. Nothing reaches the real machine.
// For fuzzing and for tests that want no disk. Not installed by itself:
// the caller makes it the current Env.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace testing_support {

class MemoryEnv : public ScriptedEnv {
 public:
  using Bytes = std::vector<uint8_t>;

  MemoryEnv() : ScriptedEnv(platform::DefaultEnv()) {}

  // The files by name; tests put files here before a run and look after it.
  std::map<std::string, Bytes> Files;

  int OpenExisting(const char* path, int* handle) override { return Open(path, Mode::kExisting, handle); }
  int CreateNew(const char* path, int* handle) override { return Open(path, Mode::kNew, handle); }
  int CreateOrReplace(const char* path, int* handle) override { return Open(path, Mode::kReplace, handle); }
  int OpenForReading(const char* path, int* handle) override { return Open(path, Mode::kExisting, handle); }
  int FileSize(int handle, int64_t* size) override;
  // Its files change only as the program writes them: no stamps to compare.
  int StampOfFile(int, platform::FileStamp*) override { return ENOSYS; }
  int ReadAt(int handle, int64_t offset, void* buffer, size_t n, size_t* done) override;
  // Its files are vectors that a write may move: read, never mapped.
  platform::FileView MappedView(int) override { return {}; }
  int WriteAt(int handle, int64_t offset, const void* buffer, size_t n, size_t* done) override;
  int Close(int handle) override;
  base::Status SelectDirectory(const char* path) override { return base::Status::System(ENOTDIR, "enter", path); }
  std::string CurrentDirectory() override { return "(memory)"; }

 private:
  enum class Mode { kExisting, kNew, kReplace };
  int Open(const std::string& name, Mode mode, int* handle);
  Bytes* FileOf(int handle);

  std::vector<std::string> open_;  // handle -> file name; "" when closed
};

}  // namespace testing_support
