// The data drive from the command line, or the usage screen.
//
// Both programs take the letter of the drive that holds the stock files as
// their first argument. Without one, the program's five usage lines are shown
// after a cleared screen and a short beep (and, with no terminal to show
// them, written to standard error), and the process ends with exit code 0
// before any stock file is touched. "a"/"A", "b"/"B" and "c"/"C" make that
// drive current. Any other argument that names a directory, or a disk image
// (IMAGE[@N][::DIR]), makes that the current one, as if a drive stood for it
// ("quendix ~/stock"). On Windows a drive designator is a path as cmd.exe
// takes it: "E:" the current directory of the PC's drive E, "E:\STOCK" and
// "E:STOCK" paths on it ("B:" too: the letters alone are DOS's drives). An
// argument written as a path (with a / or \, an image's ::, or on Windows a
// drive) that names neither, one whose "@" can be no partition
// ("x.img@100"), or a file that is no disk image, is a
// mistake: it is said on standard error and the process ends with exit code
// 2 before any stock file is looked for. Anything else ("d", "cc", on Linux
// "B:"), or a drive the machine does not have, leaves the current directory
// as it was and says so on standard error, naming the directory the stock
// files are looked for in.
#pragma once

#include <array>
#include <string_view>

namespace stock {

using UsageLines = std::array<std::string_view, 5>;

void SelectDataDrive(const UsageLines& usage);

}  // namespace stock
