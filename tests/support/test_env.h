// Test doubles for the platform: a working directory of one's own, and an Env
// whose end of process throws so that a fatal report can be looked at in
// the test's own process.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

namespace testing_support {

// A fresh temporary directory made the working directory for the object's
// life; removed with everything in it afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
};

// Thrown by FakeEnv::Exit.
struct ProcessEnded {
  int code;
};

// The real machine, except: the process end throws ProcessEnded, the speaker
// is recorded and never waits, the clock is fixed, keys come from a script
// (end of input after it), and nothing is drawn on a terminal.
class FakeEnv : public platform::EnvWrapper {
 public:
  FakeEnv();
  ~FakeEnv() override;  // restores the previous Env

  struct Tone {
    int hz;       // 0 = off
    int waitMs;   // the wait that followed, 0 if none
  };
  std::vector<Tone> tones;
  std::string keys;
  size_t nextKey = 0;
  platform::DateTime now{1988, 11, 28, 14, 3, 9};
  size_t freeMemory = size_t{1} << 30;

  int ReadInputByte() override;
  bool InputIsTerminal() override { return false; }
  bool OutputIsTerminal() override { return false; }
  void WriteTerminal(const char*, size_t) override {}
  void SetRawInput(bool) override {}
  void ToneOn(int hz) override { tones.push_back({hz, 0}); }
  void ToneOff() override { tones.push_back({0, 0}); }
  void WaitMilliseconds(int ms) override;
  platform::DateTime Now() override { return now; }
  size_t FreeMemory() override { return freeMemory; }
  [[noreturn]] void Exit(int code) override { throw ProcessEnded{code}; }

 private:
  platform::Env* previous_;
};

// The contents of a file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

}  // namespace testing_support
