// Golden printouts: what a report program sent to its printer for a fixed
// database, kept as a text file beside its test and compared exactly. The
// file shows the printer bytes so that every line can be checked by eye:
// each LF ends a line of the file, the control codes stand as names in
// angle brackets. Run with STOCK_UPDATE_GOLDEN=1 to write the files from
// the programs instead of comparing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

// The printer bytes as a golden file holds them: printable ASCII as it is,
// LF as the end of a line, "<<" for '<', and every other byte in angle
// brackets, by name where it has one (<ESC>, <CR>, <FF>, <SI>, <NUL>) and
// otherwise as hex (<x08>). No two byte strings show alike.
std::string ShownControls(std::string_view bytes);

// The printed pages, split at the form feeds.
std::vector<std::string> PrintedPages(const std::string& printed);

// Whether the golden files are to be written rather than compared.
bool UpdatingGoldens();

// `printed` compared with the golden file `path`, after each `from` in the
// file is replaced by its `to` (for a date other than the one it was
// written with). Updating, the file is written from `printed` when no
// replacement is asked for, and the comparison then passes.
testing::AssertionResult MatchesGolden(const std::string& printed, const std::string& path,
                                       const std::vector<std::pair<std::string, std::string>>& replacements = {});

}  // namespace testing_support
