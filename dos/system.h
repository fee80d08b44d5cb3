// Process start, end and system facts.
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"

namespace platform {

// Records the command line. Call first thing in main.
void SetCommandLine(int argc, char** argv);
// The first blank-delimited word after the program name; empty when none.
std::string_view FirstArgument();
// The whole first argument, blanks and all (a path may hold them); empty
// when none.
std::string_view WholeFirstArgument();

// The working directory when SetCommandLine was called, before any drive
// was selected; "" when it could not be told.
const std::string& StartingDirectory();
// A path a setting names, as the program takes it whatever drive it has
// selected since: a relative one in the starting directory.
std::string InStartingDirectory(const char* path);
// The file STOCK_SCREEN_DUMP names, as the end writes it: a relative name
// taken in the starting directory. "" when unset.
std::string ScreenDumpPath();
// Makes the end write no screen dump: for a dump path refused at start,
// which must stay as it was.
void LeaveScreenUndumped();

// The program's name, as its lines on standard error begin ("quendix").
void SetProgramName(std::string_view name);
std::string_view ProgramName();

// The current directory's path; "" when it cannot be told.
std::string CurrentDirectory();
// Where the program reads its data from, as its lines name it (a printer
// job's title, the fatal report): what SetDataLocation last recorded, the
// current directory while that is "".
std::string DataLocation();
// Records the place the data is read from when it is no directory of the
// machine ("c.img::STOCK", stock/data_drive.h); "" for the current one.
void SetDataLocation(std::string_view place);

// A line for the user on standard error, after "NAME: ". With no terminal
// on standard output (a batch run, a pipe) it goes out at once, into the
// log; with one, the screen owns the terminal, and the line waits until
// EndProcess has put the screen away. Lines past a few kilobytes are lost.
void Notice(std::string_view line);
// The same without the name: a line of text that stands on its own, as the
// usage screen's lines do.
void NoticeText(std::string_view line);

DateTime Now();
size_t FreeMemory();

// Ends the process: the printer is flushed and closed, the screen drawn for
// the last time and the terminal restored, the notices that waited for it
// written, the screen model written to STOCK_SCREEN_DUMP when that is set,
// the end report (if any) run, then Env::Exit(code).
[[noreturn]] void EndProcess(int code);

// A function EndProcess runs last, e.g. to print counters (one at a time).
using EndReport = void (*)();
void SetEndReport(EndReport report);

}  // namespace platform
