#include "dos/system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/status.h"
#include "dos/console.h"
#include "platform/path.h"
#include "dos/printer.h"

namespace platform {
namespace {

const char* FirstArgumentText = "";
std::string_view Name = "";
// Notices held back while the screen owns the terminal: a fixed buffer, as
// the fatal report may need one when memory is short.
char HeldNotices[4096];
size_t HeldLength = 0;
// The working directory at start: a relative dump path names a file there,
// whichever drive the program made current meanwhile.
std::string StartDirectory;
EndReport EndReportHook = nullptr;
bool DumpLeftOut = false;
std::string RecordedDataLocation;  // "": the current directory

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void SetCommandLine(int argc, char** argv) {
  FirstArgumentText = argc > 1 && argv[1] != nullptr ? argv[1] : "";
  StartDirectory = CurrentEnv()->CurrentDirectory();
}

std::string_view FirstArgument() {
  // A quoted argument may hold several words; the programs want the first.
  const char* start = FirstArgumentText;
  while (IsBlank(*start)) ++start;
  const char* end = start;
  while (*end != '\0' && !IsBlank(*end)) ++end;
  return std::string_view(start, static_cast<size_t>(end - start));
}

std::string_view WholeFirstArgument() { return FirstArgumentText; }

void SetProgramName(std::string_view name) { Name = name; }

std::string_view ProgramName() { return Name; }

const std::string& StartingDirectory() { return StartDirectory; }

std::string InStartingDirectory(const char* path) {
  return IsAbsolutePath(path) || StartDirectory.empty() ? std::string(path) : JoinPath(StartDirectory, path);
}

std::string ScreenDumpPath() {
  const char* dump = CurrentEnv()->Setting("STOCK_SCREEN_DUMP");
  if (dump == nullptr || dump[0] == '\0') return {};
  return InStartingDirectory(dump);
}

void LeaveScreenUndumped() { DumpLeftOut = true; }

std::string CurrentDirectory() { return CurrentEnv()->CurrentDirectory(); }

std::string DataLocation() { return RecordedDataLocation.empty() ? CurrentDirectory() : RecordedDataLocation; }

void SetDataLocation(std::string_view place) { RecordedDataLocation = place; }

namespace {

// `atOnce`: written now even at a terminal, for a line that comes after
// EndProcess has put the screen away.
void WriteNotice(std::string_view name, std::string_view line, bool atOnce = false) {
  char text[1024];
  size_t n = 0;
  const auto add = [&](std::string_view part) {
    const size_t take = std::min(part.size(), sizeof text - n);
    if (take > 0) std::memcpy(text + n, part.data(), take);
    n += take;
  };
  if (!name.empty()) {
    add(name);
    add(": ");
  }
  add(line);
  add("\n");
  text[n - 1] = '\n';  // a line cut short still ends
  Env* env = CurrentEnv();
  if (atOnce || !env->OutputIsTerminal()) {
    env->WriteErrorOutput(text, n);
    return;
  }
  if (n > sizeof HeldNotices - HeldLength) return;
  std::memcpy(HeldNotices + HeldLength, text, n);
  HeldLength += n;
}

// The dump is a testing aid: its failure is said, and the exit code stays
// what the program's end made it.
void DumpScreenAtEnd(const char* path, const char* shown) {
  const int error = DumpScreen(path);
  if (error == 0) return;
  WriteNotice(Name,
              std::string("screen dump ") + shown + " could not be written: " + std::strerror(error) +
                  (base::IsNoRoom(error) ? "; free some space or set STOCK_SCREEN_DUMP to another file"
                        : "; set STOCK_SCREEN_DUMP to another file"),
              true);
}

}  // namespace

void Notice(std::string_view line) { WriteNotice(Name, line); }
void NoticeText(std::string_view line) { WriteNotice({}, line); }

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
  if (HeldLength > 0) {
    env->WriteErrorOutput(HeldNotices, HeldLength);
    HeldLength = 0;
  }
  if (const char* dump = env->Setting("STOCK_SCREEN_DUMP"); dump != nullptr && dump[0] != '\0' && !DumpLeftOut) {
    DumpScreenAtEnd(ScreenDumpPath().c_str(), dump);
  }
  if (EndReportHook != nullptr) EndReportHook();
  env->Exit(code);
  std::abort();  // an Exit that returns breaks its contract
}

}  // namespace platform
