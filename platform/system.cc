#include "platform/system.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/printer.h"

namespace platform {
namespace {

const char* FirstArgumentText = "";
// The working directory at start: a relative dump path names a file there,
// whichever drive the program made current meanwhile.
std::string StartDirectory;
EndReport EndReportHook = nullptr;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void SetCommandLine(int argc, char** argv) {
  FirstArgumentText = argc > 1 && argv[1] != nullptr ? argv[1] : "";
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr) StartDirectory = cwd;
}

std::string_view FirstArgument() {
  // A quoted argument may hold several words; the programs want the first.
  const char* start = FirstArgumentText;
  while (IsBlank(*start)) ++start;
  const char* end = start;
  while (*end != '\0' && !IsBlank(*end)) ++end;
  return std::string_view(start, static_cast<size_t>(end - start));
}

void SelectDrive(char letter) { CurrentEnv()->SelectDrive(letter); }

DateTime Now() { return CurrentEnv()->Now(); }

size_t FreeMemory() { return CurrentEnv()->FreeMemory(); }

void SetEndReport(EndReport report) { EndReportHook = report; }

void EndProcess(int code) {
  // Each step may run again if a test's Exit throws and the process goes on
  // to end a second time: the printer and the console remember that they
  // were closed.
  ClosePrinter();
  ShutDownConsole();
  Env* env = CurrentEnv();
  if (const char* dump = env->Setting("STOCK_SCREEN_DUMP"); dump != nullptr && dump[0] != '\0') {
    if (dump[0] != '/' && !StartDirectory.empty()) {
      DumpScreen((StartDirectory + "/" + dump).c_str());
    } else {
      DumpScreen(dump);
    }
  }
  if (EndReportHook != nullptr) EndReportHook();
  env->Exit(code);
  std::abort();  // an Exit that returns breaks its contract
}

}  // namespace platform
