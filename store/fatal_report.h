// The fatal store report: the one way the store fails once a file is open.
//
// It sounds a low beep, writes RECSTOR.ERR in the current directory (lines
// ending CR LF):
//
//   Record Store Fatal Error generated at  14:3:9 11/28/1988
//
//   Error 1003: Check the disk and the data files for damage or mismatch.
//               (for 1011, a clash of names, kNameClashExplanation)
//
//   File: stockdat.dta          (these two only when there is a file name)
//   Record: 0
//
// says it all in one line on standard error (platform::Notice: at a
// terminal, once the screen is put away), shows the same code in a framed
// box on the screen (columns 5-75, rows 18-23), waits for a key (end of
// input counts as one) and ends the process with exit code 1. Open files are left as they are: the store does not close
// or save anything after a failure.
#pragma once

#include <cstdint>
#include <string_view>

namespace store {

inline constexpr std::string_view kErrorFileName = "RECSTOR.ERR";
inline constexpr std::string_view kExplanation = "Check the disk and the data files for damage or mismatch.";
// A clash of names (1011) is no damage: the files are sound, and the user
// has to say which one is meant.
inline constexpr std::string_view kNameClashExplanation = "More than one file has this name in other case: keep one.";

// The explanation the report gives for a store code.
std::string_view ExplanationOf(uint16_t code);

// Reads StoreIoCode itself; never returns.
[[noreturn]] void ReportFatalStoreError(std::string_view fileName, int32_t recordNumber);

}  // namespace store
