// The data drive from the command line, or the usage screen.
//
// Both programs take the letter of the drive that holds the stock files as
// their first argument. Without one, the program's five usage lines are shown
// after a cleared screen and a short beep, and the process ends with exit
// code 0 before any stock file is touched. "a"/"A", "b"/"B" and "c"/"C" make
// that drive current (a drive the machine does not have changes nothing);
// anything else, "B:" or "d" say, leaves the current drive as it was.
#pragma once

#include <array>
#include <string_view>

namespace stock {

using UsageLines = std::array<std::string_view, 5>;

void SelectDataDrive(const UsageLines& usage);

}  // namespace stock
