// --help and --version, answered before anything else happens.
//
// The programs' one argument is a drive letter; an argument that starts with
// "--" is no drive a user meant, so it is taken as an option and answered
// before the console, the store or the printer is set up: asking for help
// creates and opens nothing (no stock file, no LPT1.PRN). So is an argument
// after the first, which the programs would otherwise pass over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stock {

// For argv[1] "--help" (or "-h"): `help` on standard output, exit code 0;
// "--version": "NAME VERSION", 0; any other "--" argument: a line naming it
// and how to get help on standard error, 2; a second argument: a line naming
// it and the usage, 2. Nothing for a drive letter alone or no argument at
// all: the program goes on.
// `help` is called only when the help is asked for.
std::optional<int> AnswerOption(int argc, char** argv, std::string_view name, std::string (*help)());

// What both programs' help says of the options and the environment, in the
// words of the system built for: on Windows an unset drive is the PC's own
// and an unset printer the default one.
extern const std::string_view kCommonHelp;
// The help's examples, in the shell of the system built for (sh, or
// cmd.exe, where a printing command must be set in quotes). `key` is what
// the program's question is answered with from a pipe: a letter, or 0 for
// Enter.
std::string ExamplesHelp(std::string_view name, char key);
// The help's paragraph on files, after a program's own settings.
extern const std::string_view kFilesHelp;

}  // namespace stock
