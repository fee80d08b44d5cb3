// The fake machines the tests run the platform, the store and the reports
// on. One family: ScriptedEnv answers everything a test wants to script or
// look at afterwards (keys, terminal, speaker, printer, clock, memory,
// settings, the end of the process); FakeEnv adds the real files and drives,
// MemoryEnv (memory_env.h) files held in memory.
//
// The end of the process throws ProcessEnded, so that a fatal report can be
// looked at in the test's own process.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/env.h"
#include "tests/support/scratch_dir.h"

namespace testing_support {

// Thrown by the fake machines' Exit.
struct ProcessEnded {
  int Code;
};

// Files and drives go to `machine`; everything else is scripted or recorded
// here and never reaches it. Settings come from Settings only, so that the
// environment the tests run in cannot change what they see.
class ScriptedEnv : public platform::EnvWrapper {
 public:
  explicit ScriptedEnv(platform::Env* machine) : EnvWrapper(machine) {}

  // Every call that has an effect outside the program, in order: "terminal
  // write", "rows 0-24", "cursor 2,0", "leave 3", "error output", "raw on", "tone 220", "wait 200", "tone off",
  // "printer open", "printer write", "printer close", "exit 1".
  std::vector<std::string> Events;
  int Count(const std::string& event) const;

  // The keyboard: these bytes, then the end of input.
  std::string Keys;
  size_t NextKey = 0;
  bool InputTerminal = false;
  // What had been drawn on the terminal each time a key was awaited.
  std::vector<std::string> TerminalAtEachRead;

  bool OutputTerminal = false;
  std::string Terminal;  // every byte drawn
  // A console of cells in place of the terminal (with OutputTerminal): the
  // cells it holds, and an event for each call ("rows 0-24", "cursor 2,0",
  // "leave 3").
  bool OutputCells = false;
  platform::Cell Cells[platform::kScreenRows][platform::kScreenColumns];
  std::string ErrorOutput;  // every byte written to standard error

  // The speaker, which never makes a test wait.
  struct Tone {
    int Hz;      // 0 = off
    int WaitMs;  // the wait that followed, 0 if none
  };
  std::vector<Tone> Tones;

  // The printer device: what it took, or the error it gives at the check at
  // start, at the open at the first byte, at a write.
  int PrinterCheckError = 0;
  int PrinterOpenError = 0;
  int PrinterWriteError = 0;
  std::string PrinterJobTitle;  // what the open named the job
  bool PrinterFile = false;  // a plain file, which never holds a write up
  std::string Printed;
  std::vector<size_t> PrinterWriteSizes;  // each device write's length

  // The speaker sounds by default, as on a terminal, so that a test sees
  // every tone (and never waits for one); a test of the speaker's own rule
  // takes the setting away.
  std::map<std::string, std::string> Settings{{"STOCK_SPEAKER", "on"}};
  platform::DateTime Clock{1988, 11, 28, 14, 3, 9};
  size_t FreeBytes = size_t{1} << 30;

  int ReadInputByte() override;
  bool InputIsTerminal() override { return InputTerminal; }
  bool OutputIsTerminal() override { return OutputTerminal; }
  void WriteTerminal(const char* bytes, size_t n) override;
  bool OutputTakesCells() override { return OutputCells; }
  void DrawScreenRows(int firstRow, int count, const platform::Cell* rows) override;
  void PlaceScreenCursor(int x, int y) override;
  void LeaveScreen(int lastRow) override;
  void WriteErrorOutput(const char* bytes, size_t n) override;
  void SetRawInput(bool raw) override { Events.push_back(raw ? "raw on" : "raw off"); }
  void ToneOn(int hz) override;
  void ToneOff() override;
  void WaitMilliseconds(int ms) override;
  int CheckPrinterDevice(const std::string& directory) override;
  int OpenPrinterDevice(const std::string& directory, const std::string& jobTitle) override;
  int WritePrinterDevice(const void* bytes, size_t n) override;
  int ClosePrinterDevice() override;
  bool PrinterIsFile() override { return PrinterFile; }
  platform::DateTime Now() override { return Clock; }
  size_t FreeMemory() override { return FreeBytes; }
  const char* Setting(const char* name) override;
  [[noreturn]] void Exit(int code) override;
};

// The real machine's files and drives, the rest scripted; the current Env
// for the object's life.
class FakeEnv : public ScriptedEnv {
 public:
  FakeEnv();
  ~FakeEnv() override;
  FakeEnv(const FakeEnv&) = delete;
  FakeEnv& operator=(const FakeEnv&) = delete;

 private:
  platform::Env* previous_;
};

}  // namespace testing_support
