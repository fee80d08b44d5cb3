// Process start, end and system facts.
#pragma once

#include <string_view>

#include "platform/env.h"

namespace platform {

// Records the command line. Call first thing in main.
void SetCommandLine(int argc, char** argv);
// The first blank-delimited word after the program name; empty when none.
std::string_view FirstArgument();

// Makes drive A, B or C current; a drive that does not exist changes nothing.
void SelectDrive(char letter);

DateTime Now();
size_t FreeMemory();

// Ends the process: the printer is flushed and closed, the screen drawn for
// the last time and the terminal restored, the screen model written to
// STOCK_SCREEN_DUMP when that is set, the end report (if any) run, then
// Env::Exit(code).
[[noreturn]] void EndProcess(int code);

// A function EndProcess runs last, e.g. to print counters (one at a time).
using EndReport = void (*)();
void SetEndReport(EndReport report);

}  // namespace platform
