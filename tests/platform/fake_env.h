// A scripted machine for the platform tests: keyboard bytes from a string,
// terminal output, speaker, printer and terminal-mode calls recorded, settings
// from a map (the real environment is not consulted), Exit throwing. Files,
// the clock and drives are the real machine's.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/env.h"
#include "platform/io_error.h"

namespace platform::testing {

struct ExitCalled {
  int code;
};

class FakeEnv : public EnvWrapper {
 public:
  FakeEnv() : EnvWrapper(DefaultEnv()) {}

  // --- Keyboard.
  std::string input;
  size_t next_input = 0;
  bool input_terminal = false;
  std::vector<std::string> terminal_at_each_read;  // what had been drawn when a key was awaited

  int ReadInputByte() override {
    terminal_at_each_read.push_back(terminal);
    if (next_input >= input.size()) return -1;
    return static_cast<unsigned char>(input[next_input++]);
  }
  bool InputIsTerminal() override { return input_terminal; }

  // --- Terminal.
  bool output_terminal = false;
  std::string terminal;
  bool OutputIsTerminal() override { return output_terminal; }
  void WriteTerminal(const char* bytes, size_t n) override { terminal.append(bytes, n); }
  void SetRawInput(bool raw) override { events.push_back(raw ? "raw on" : "raw off"); }

  // --- Speaker.
  void ToneOn(int hz) override { events.push_back("tone " + std::to_string(hz)); }
  void ToneOff() override { events.push_back("tone off"); }
  void WaitMilliseconds(int ms) override { events.push_back("wait " + std::to_string(ms)); }

  // --- Printer device.
  int printer_open_error = 0;
  int printer_write_error = 0;
  std::string printed;
  int OpenPrinterDevice() override {
    events.push_back("printer open");
    return printer_open_error;
  }
  int WritePrinterDevice(const void* bytes, size_t n) override {
    events.push_back("printer write");
    if (printer_write_error != 0) return printer_write_error;
    printed.append(static_cast<const char*>(bytes), n);
    return 0;
  }
  int ClosePrinterDevice() override {
    events.push_back("printer close");
    return 0;
  }

  // --- Settings and the end.
  std::map<std::string, std::string> settings;
  const char* Setting(const char* name) override {
    auto it = settings.find(name);
    return it == settings.end() ? nullptr : it->second.c_str();
  }
  [[noreturn]] void Exit(int code) override {
    events.push_back("exit " + std::to_string(code));
    throw ExitCalled{code};
  }

  std::vector<std::string> events;
  int Count(const std::string& event) const {
    int n = 0;
    for (const auto& e : events) n += e == event;
    return n;
  }
};

// Installs a FakeEnv and starts every test with a fresh console and no
// pending error.
class FakeEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetEnv(&env_);
    TakeIoError();
    InitConsole();
  }
  void TearDown() override {
    TakeIoError();
    SetEnv(previous_);
  }

  FakeEnv env_;

 private:
  Env* previous_ = nullptr;
};

}  // namespace platform::testing
