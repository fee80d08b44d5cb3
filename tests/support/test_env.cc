/*
 * Stands in for the machine: input and settings are answered from fields a test fills beforehand,
 * and calls that act on the outside append a short text to Events, which gives one order across
 * terminal, speaker and printer. Payloads go to fields of their own, such as Terminal, Tones and
 * Printed. FakeEnv makes itself the current Env when built and puts the earlier one back when
 * destroyed, so nested ones must end in reverse order.
 */
#include "tests/support/test_env.h"

#include <algorithm>

namespace testing_support {

int ScriptedEnv::Count(const std::string& event) const {
  return static_cast<int>(std::count(Events.begin(), Events.end(), event));
}

int ScriptedEnv::ReadInputByte() {
  TerminalAtEachRead.push_back(Terminal);
  // The snapshot above is taken even for a read that finds no key left, so its last entry may
  // belong to a -1.
  if (NextKey >= Keys.size()) return -1;
  // Without the cast a key of 0xFF could come back as -1, the end of input, where char is signed.
  return static_cast<unsigned char>(Keys[NextKey++]);
}

void ScriptedEnv::WriteTerminal(const char* bytes, size_t n) {
  Events.push_back("terminal write");
  Terminal.append(bytes, n);
}

void ScriptedEnv::DrawScreenRows(int firstRow, int count, const platform::Cell* rows) {
  Events.push_back("rows " + std::to_string(firstRow) + "-" + std::to_string(firstRow + count - 1));
  // Cells lies in memory row after row, so one copy fills all the rows; firstRow + count must not
  // exceed kScreenRows.
  std::copy(rows, rows + count * platform::kScreenColumns, &Cells[firstRow][0]);
}

void ScriptedEnv::PlaceScreenCursor(int x, int y) {
  Events.push_back("cursor " + std::to_string(x) + "," + std::to_string(y));
}

void ScriptedEnv::LeaveScreen(int lastRow) { Events.push_back("leave " + std::to_string(lastRow)); }

void ScriptedEnv::WriteErrorOutput(const char* bytes, size_t n) {
  Events.push_back("error output");
  ErrorOutput.append(bytes, n);
}

void ScriptedEnv::ToneOn(int hz) {
  Events.push_back("tone " + std::to_string(hz));
  Tones.push_back({hz, 0});
}

void ScriptedEnv::ToneOff() {
  Events.push_back("tone off");
  Tones.push_back({0, 0});
}

void ScriptedEnv::WaitMilliseconds(int ms) {
  Events.push_back("wait " + std::to_string(ms));
  // Waits add up on the latest entry, silence included: tone 220, wait 200, off, wait 50 leaves
  // {220, 200}, {0, 50}.
  if (!Tones.empty()) Tones.back().WaitMs += ms;
}

int ScriptedEnv::CheckPrinterDevice(const std::string& /*directory*/) {
  Events.push_back("printer check");
  return PrinterCheckError;
}

int ScriptedEnv::OpenPrinterDevice(const std::string& /*directory*/, const std::string& jobTitle) {
  Events.push_back("printer open");
  PrinterJobTitle = jobTitle;
  return PrinterOpenError;
}

int ScriptedEnv::WritePrinterDevice(const void* bytes, size_t n) {
  Events.push_back("printer write");
  PrinterWriteSizes.push_back(n);
  // A refused write has its size recorded above, but its bytes never reach Printed.
  if (PrinterWriteError != 0) return PrinterWriteError;
  Printed.append(static_cast<const char*>(bytes), n);
  return 0;
}

int ScriptedEnv::ClosePrinterDevice() {
  Events.push_back("printer close");
  return 0;
}

const char* ScriptedEnv::Setting(const char* name) {
  auto it = Settings.find(name);
  // The pointer is into Settings and lasts only until that entry is changed or erased.
  return it == Settings.end() ? nullptr : it->second.c_str();
}

void ScriptedEnv::Exit(int code) {
  Events.push_back("exit " + std::to_string(code));
  throw ProcessEnded{code};
}

FakeEnv::FakeEnv() : ScriptedEnv(platform::DefaultEnv()), previous_(platform::SetEnv(this)) {}

FakeEnv::~FakeEnv() { platform::SetEnv(previous_); }

}  // namespace testing_support
