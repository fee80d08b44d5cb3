// The frame both report programs run in: an option (or an argument too
// many) is answered before anything is set up; otherwise the console and the
// store are started, the data drive selected (or the usage screen shown),
// the printer and dump settings checked against the stock files
// (output_check.h), a database an interrupted stockdb run left half replaced
// refused (interrupted_replacement.h), and a place above the database
// (stock_files.h), the printer opened, the report runs,
// and the run ends with the printer closed before the stock files, so that a
// printing command's failure, known only once it has ended, is reported by
// the files' close; between the two, a stock file another program wrote
// while the report ran is named (SayIfChangedMeanwhile).
#pragma once

#include <string>
#include <string_view>

#include "stock/drive_argument.h"

namespace stock {

// Answers --help, --version or an unknown option (see AnswerOption), or
// selects the data drive (SelectDataDrive, with `usage`), runs `report` and
// ends the process with exit code 0. `report` may end the process itself.
int RunReportProgram(int argc, char** argv, std::string_view name, std::string (*help)(), const UsageLines& usage,
                     void (*report)());

}  // namespace stock
