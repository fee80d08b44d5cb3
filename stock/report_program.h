// The frame both report programs run in: an option is answered before
// anything is set up; otherwise the console, the store and the printer are
// started, the report runs, and the run ends with the printer closed before
// the stock files, so that a printing command's failure, known only once it
// has ended, is reported by the files' close; between the two, a stock file
// another program wrote while the report ran is named (SayIfChangedMeanwhile).
#pragma once

#include <string>
#include <string_view>

namespace stock {

// Answers --help, --version or an unknown option (see AnswerOption), or runs
// `report` and ends the process with exit code 0. `report` may end the
// process itself.
int RunReportProgram(int argc, char** argv, std::string_view name, std::string (*help)(), void (*report)());

}  // namespace stock
